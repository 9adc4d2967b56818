// Every control of every window says what it does, the settings window's from the effect's
// information page, and the display-only ones that they show the pedal's value.

#include "SettingsSession.h"
#include "algorithms/EffectHints.h"
#include "app/PrintConsole.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "notecut/NoteTrackingFilterWindow.h"
#include "preferences/FXInfoWindow.h"
#include "widgets/ArcDial.h"
#include "widgets/Switch.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextBrowser>

using namespace gravoc;
using namespace gravoc::test;

// Each test opens a settings session and checks tooltips on the real windows, or parses an effect
// information page directly.
class TestControlHints : public QObject {
    Q_OBJECT

private slots:
    void everyControlSaysWhatItDoes()
    {
        Session t; // the effect is open: its settings window has read its page
        EditorWindows& w = *t.e.windows;
        QStringList silent;
        // The six editor windows are scanned, including ones that are not shown, because tooltips
        // are set on the widgets whether or not they are visible.
        for (QWidget* window : std::initializer_list<QWidget*>{
                 w.formMain.get(), w.formFXsettings.get(), w.formFirmwareUpgrade.get(),
                 w.formPrint.get(), w.formNoteTrackingFilter.get(), w.formFXInfo.get()}) {
            for (QWidget* c : window->findChildren<QWidget*>()) {
                // Only these widget kinds count as controls; labels, frames and other plain
                // containers may have no tooltip.
                const bool control = qobject_cast<QAbstractButton*>(c) ||
                                     qobject_cast<QComboBox*>(c) || qobject_cast<QListWidget*>(c) ||
                                     qobject_cast<ArcDial*>(c) || qobject_cast<QProgressBar*>(c) ||
                                     qobject_cast<QPlainTextEdit*>(c) ||
                                     qobject_cast<QTextBrowser*>(c);
                // Controls the design keeps hidden, and the parts Qt builds inside a control,
                // are left out.
                if (!control || c->isHidden() || c->objectName().isEmpty())
                    continue;
                // A tooltip of only whitespace counts as missing. Each silent control is listed as
                // window.control so that the failure message names all of them at once.
                if (c->toolTip().trimmed().isEmpty())
                    silent << window->objectName() + QLatin1Char('.') + c->objectName();
            }
        }
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QStringLiteral(", "))));
    }

    void settingsHintsComeFromTheEffectsPage_data()
    {
        // control is an object name in the settings window, says is text the tooltip must contain,
        // and displayOnly tells whether the tooltip must mark the value as set on the pedal.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("displayOnly");
        QTest::newRow("a level dial") << "dialWave2Level"
                                      << "Level of the second wave voice." << false;
        QTest::newRow("a filter") << "dialLowPass"
                                  << "Low-pass filter, 0 to 24" << true;
        QTest::newRow("a switch") << "swtSplit"
                                  << "separate outputs" << true;
        QTest::newRow("the pitch list") << "cmbVariableWavePitch"
                                        << "-12 to +12 semitones" << false;
    }
    void settingsHintsComeFromTheEffectsPage()
    {
        QFETCH(QString, control);
        QFETCH(QString, says);
        QFETCH(bool, displayOnly);
        Session t;
        const QString tip = t.s().findChild<QWidget*>(control)->toolTip();
        QVERIFY2(tip.contains(says), qPrintable(tip));
        // The phrase must appear exactly for the display-only controls and never on the ones the
        // user can change.
        QCOMPARE(tip.contains(QStringLiteral("set on the pedal")), displayOnly);
    }

    void aPageTableIsReadAsPlainText()
    {
        // The page mixes upper- and lower-case tags, an attribute, inline bold, an entity and a
        // line break inside a cell, plus a third cell in one row.
        const QHash<QString, QString> hints = parameterHintsOfPage(QStringLiteral(
            "<table><tr><th>Parameter</th><th>What</th></tr>\n"
            "<tr><td>Dry</td><td>Level of the <b>dry</b>\n signal &gt; 0.</td><td>no</td></tr>"
            "<TR><TD align=\"left\">-1 OCT</TD><TD>One &amp; two.</TD></TR></table>"));
        // Tags are dropped, the entity is decoded, and the line break with its following space
        // collapses to one space; the third cell does not change the hint.
        QCOMPARE(hints.value(QStringLiteral("Dry")),
                 QStringLiteral("Level of the dry signal > 0."));
        QCOMPARE(hints.value(QStringLiteral("-1 OCT")), QStringLiteral("One & two."));
        QVERIFY(!hints.contains(QStringLiteral("Parameter"))); // the header row has no <td>
        // An effect name with no page gives an empty set of hints rather than failing.
        QVERIFY(parameterHints(QStringLiteral("No Such Effect")).isEmpty());
    }
};

QTEST_MAIN(TestControlHints)
#include "tst_control_hints.moc"
