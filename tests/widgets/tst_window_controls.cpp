// The custom controls and lists as they sit in the editor's windows: what a user sees of them and
// what assistive technology finds.

#include "EditorFixture.h"
#include "PitchPopup.h"
#include "SettingsSession.h"
#include "app/PrintConsole.h"
#include "device/HexText.h"
#include "widgets/ArcDial.h"
#include "widgets/Switch.h"
#include "widgets/WrapButton.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;
using test::EditorFixture;
using test::Pedal;
using test::Session;

namespace {

QLabel* labelWithText(QWidget* parent, const QString& text)
{
    for (QLabel* label : parent->findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

QWidget* visibleToolTip()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            return w;
    }
    return nullptr;
}

} // namespace

class TestWindowControls : public QObject {
    Q_OBJECT

private slots:
    // The pitch list opens with twelve rows and a scroll bar, whatever the style.
    void pitchListOpensWithTwelveRows_data()
    {
        QTest::addColumn<QString>("style");
        for (const QString& key : QStyleFactory::keys())
            QTest::newRow(qPrintable(key)) << key;
    }
    void pitchListOpensWithTwelveRows()
    {
        QFETCH(QString, style);
        QApplication::setStyle(QStyleFactory::create(style));
        EditorFixture e;
        const test::PopupRows rows = test::pitchPopupRows(e);
        QCOMPARE(rows.whole, 12);
        QCOMPARE(rows.seen, 12);
    }

    // Every control a user names by its caption carries that caption for assistive technology (the
    // assign lists a name of their own that begins with it), and is labelled by its caption.
    void controlsAreNamedByTheirCaptions_data()
    {
        QTest::addColumn<bool>("inSettings");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        const auto dial = [](const char* control, const char* name) {
            QTest::newRow(control) << true << control << int(QAccessible::Dial) << name;
        };
        dial("dialDry", "Dry");
        dial("dialMinus1Oct", "-1 OCT");
        dial("dialSubMix", "Sub Mix");
        dial("dialMinus2Oct", "-2 OCT");
        dial("dialLowPass", "Low Pass");
        dial("dialHighPass", "High Pass");
        dial("dialRange", "Range");
        dial("dialAttack", "Attack");
        dial("dialClipWave", "Wave Clip");
        dial("dialInputLevel", "Input Level");
        dial("dialWave2Level", "Wave II Level");
        const auto other = [](const char* control, QAccessible::Role role, const char* name) {
            QTest::newRow(control) << true << control << int(role) << name;
        };
        other("swtBalance", QAccessible::CheckBox, "Balance");
        other("swtWave", QAccessible::CheckBox, "Wave");
        other("swtSplit", QAccessible::CheckBox, "Split");
        other("cmbVariableWavePitch", QAccessible::ComboBox, "Wave II Pitch");
        // The assign lists are named for what they set, beyond the caption above them.
        other("cmbAssignCtrlUNO", QAccessible::ComboBox, "Control I assignment");
        other("cmbAssignCtrlDUE", QAccessible::ComboBox, "Control II assignment");
        other("cmbAssignCtrlTRE", QAccessible::ComboBox, "Control III assignment");
        other("cmbAssignRemote", QAccessible::ComboBox, "Remote footswitch assignment");
        QTest::newRow("lstEffects") << false << "lstEffects" << int(QAccessible::List) << "Effects";
    }
    void controlsAreNamedByTheirCaptions()
    {
        QFETCH(bool, inSettings);
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        EditorFixture e;
        QWidget* window = inSettings ? static_cast<QWidget*>(&e.settings()) : &e.main();
        QWidget* widget = window->findChild<QWidget*>(control);
        QVERIFY(widget);
        QCOMPARE(widget->accessibleName(), name);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        // A drop-down list too is named by its name, not by the row it shows.
        QCOMPARE(iface->text(QAccessible::Name), name);
        if (!inSettings)
            return;
        QStringList labelledBy;
        for (const auto& [label, relation] : iface->relations(QAccessible::Label))
            labelledBy << label->text(QAccessible::Name);
        QCOMPARE(labelledBy.size(), 1);
        QVERIFY2(name.startsWith(labelledBy.first(), Qt::CaseInsensitive),
                 qPrintable(labelledBy.first()));
    }

    // Keys and assistive technology turn a dial as the mouse does: each step sends one live
    // message, the one a turn to the same angle sends.
    void keysAndAssistiveTechnologySendTheLiveMessage_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << QVariant();
        QTest::newRow("End") << int(Qt::Key_End) << QVariant();
        QTest::newRow("value set to the top") << 0 << QVariant(90);
    }
    void keysAndAssistiveTechnologySendTheLiveMessage()
    {
        QFETCH(int, key);
        QFETCH(QVariant, value);
        Session t;
        ArcDial* dial = t.s().dialInputLevel;
        QCOMPARE(dial->angle(), ArcDial::MinimumStop);
        if (key != 0) {
            QTest::keyClick(dial, Qt::Key(key));
        } else {
            QAccessibleValueInterface* dialValue =
                QAccessible::queryAccessibleInterface(dial)->valueInterface();
            QVERIFY(dialValue);
            dialValue->setCurrentValue(value);
        }
        const int angle = dial->angle();
        QVERIFY(angle != ArcDial::MinimumStop);
        const QStringList sent = t.sent();
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().startsWith(QStringLiteral("01000A")));

        {
            const QSignalBlocker quiet(dial);
            dial->setAngle(ArcDial::MinimumStop);
        }
        dial->setAngle(angle);
        QCOMPARE(t.sent(), sent);
    }

    // The caption of the Wave II dial sits whole inside the frame, clear of its edge and of the
    // pitch list.
    void waveTwoLevelCaptionClearsFrameAndPitchList()
    {
        EditorFixture e;
        TformFXsettings& s = e.settings();
        QLabel* caption = labelWithText(s.RoundRect1, QStringLiteral("Wave II Level"));
        QVERIFY(caption);
        const QRect place = caption->geometry();
        QVERIFY(caption->fontMetrics().horizontalAdvance(caption->text()) <= place.width());
        QVERIFY2(
            s.RoundRect1->rect().adjusted(3, 3, -3, -3).contains(place),
            qPrintable(QStringLiteral("caption at %1..%2").arg(place.left()).arg(place.right())));
        QVERIFY(!s.cmbVariableWavePitch->geometry().adjusted(-2, -2, 2, 2).intersects(place));
    }

    // The Input Level hint wraps onto several lines of a reasonable width.
    void inputLevelHintWraps()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1280, 1024));
        EditorFixture e;
        ArcDial* dial = e.settings().dialInputLevel;
        e.settings().show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.settings()));
        const QPoint at(5, 5);
        QHelpEvent help(QEvent::ToolTip, at, dial->mapToGlobal(at));
        QApplication::sendEvent(dial, &help);
        QWidget* tip = visibleToolTip();
        QVERIFY(tip);
        QVERIFY2(tip->width() <= 400, qPrintable(QString::number(tip->width())));
        QVERIFY(tip->height() >= 3 * tip->fontMetrics().lineSpacing());
        QVERIFY(static_cast<QLabel*>(tip)->text().contains(
            QStringLiteral("By deafult it's set to max.")));
    }

    // The debug console's check box shows its whole text, and so does "Save Log…" beside it.
    void scrollDownShowsItsWholeText()
    {
        DebugLog log;
        test::RecordingPrompts prompts;
        TformPrint console(log, prompts);
        QVERIFY(console.CheckBox1->width() >= console.CheckBox1->sizeHint().width());
        QVERIFY(console.CheckBox1->width() >= 89);
        QVERIFY(console.btnSaveLog->width() >= console.btnSaveLog->sizeHint().width());
        QVERIFY(console.btnSaveLog->x() > console.CheckBox1->geometry().right());
    }

    // The designed families are served by themselves or a metric-compatible stand-in, so that
    // the texts take the room they were designed for.
    void designedFontsAreMetricCompatible_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("accepted");
        QTest::newRow("Arial") << "Arial" << QStringList{"Arial", "Liberation Sans", "Arimo"};
        QTest::newRow("Tahoma") << "Tahoma" << QStringList{"Tahoma"};
    }
    void designedFontsAreMetricCompatible()
    {
        QFETCH(QString, family);
        QFETCH(QStringList, accepted);
        const QString served = QFontInfo(designFont(family, 10.5)).family();
        QVERIFY2(accepted.contains(served), qPrintable(served));
    }

    // The main window's wrapping buttons hold their text at the designed size.
    void wrappingButtonsFitAtTheDesignedSize_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("btnUpload") << "btnUpload";
        QTest::newRow("btnSaveParameters") << "btnSaveParameters";
        QTest::newRow("btnSetFootswitchMode") << "btnSetFootswitchMode";
    }
    void wrappingButtonsFitAtTheDesignedSize()
    {
        QFETCH(QString, button);
        EditorFixture e;
        auto* b = e.main().findChild<WrapButton*>(button);
        QVERIFY(b);
        QStyleOptionButton option;
        option.initFrom(b);
        const QRect area = b->style()
                               ->subElementRect(QStyle::SE_PushButtonContents, &option, b)
                               .adjusted(1, 0, -1, 0);
        const QRect text =
            b->fontMetrics().boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, b->text());
        QVERIFY2(area.contains(text), qPrintable(QStringLiteral("%1 x %2 in %3 x %4")
                                                     .arg(text.width())
                                                     .arg(text.height())
                                                     .arg(area.width())
                                                     .arg(area.height())));
    }
};

// The offscreen screen is as large as the one the editor is tried on (1280 x 1024), so that a
// tooltip or a popup has the room it would have there: on the default 800-pixel-wide offscreen
// screen an unwrapped hint would be wrapped all the same.
int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1280, "height": 1024,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestWindowControls test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_controls.moc"
