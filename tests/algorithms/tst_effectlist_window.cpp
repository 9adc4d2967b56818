/*
 * Drives the main window's effect list through EditorFixture: the list at start-up, clicks that
 * open the effect settings window, arrow keys, and start-up and button paths whose resources are
 * missing. Clicks go to a row's centre in the list viewport, as a user's would. Results are read
 * from the fixture's log, prompts, simulated pedal and pacer.
 */
#include "EditorFixture.h"
#include "parameters/FXsettingsWindow.h"
#include "widgets/ArcDial.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace gravoc;
using test::EditorFixture;

namespace {

// Device entry passed to EditorFixture by the tests that connect to a pedal through menuConnect.
const FtDeviceEntry Pedal{"GVA001", "FT230X Basic UART"};

void clickRow(QListWidget* list, int row)
{
    // Clicks the visual centre of the row, so the list handles it as a real mouse press rather
    // than a programmatic selection.
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class TestEffectListWindow : public QObject {
    Q_OBJECT

private slots:
    void startUpListsTheShippedEffect()
    {
        EditorFixture e;
        QCOMPARE(e.main().ui().lstEffects->count(), 1);
        QCOMPARE(e.main().ui().lstEffects->item(0)->text(), QStringLiteral("Gravoc MK3 0004"));
        QVERIFY(e.prompts.messages.isEmpty());
    }

    void clickingAnEffectOpensTheSettingsWindowBesideTheMainWindow()
    {
        EditorFixture e;
        TformMain& m = e.main();
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        // Two clicks on the same row: each must log the index again, so the second is not dropped
        // as an unchanged selection.
        for (int click = 0; click < 2; ++click)
            clickRow(m.ui().lstEffects, 0);
        QCOMPARE(e.log.lines().mid(0, 2),
                 QStringList({"efx index :0", "selected effect name: Gravoc MK3 0004"}));
        QCOMPARE(e.log.lines().count(QStringLiteral("efx index :0")), 2);
        QCOMPARE(e.effects.selectedEffectName, QStringLiteral("Gravoc MK3 0004"));
        QVERIFY(m.ui().btnGetFXInfo->isEnabled());
        TformFXsettings& settings = *e.windows->formFXsettings;
        QVERIFY(settings.isVisible());
        QCOMPARE(settings.windowTitle(), QStringLiteral("Gravoc MK3 0004"));
        // The settings window's left edge sits at the main window's right edge, that is, its left
        // plus its width.
        QCOMPARE(settings.frameGeometry().left(),
                 m.frameGeometry().left() + m.frameGeometry().width());
        QVERIFY(!settings.dialInputLevel->isEnabled()); // not connected
    }

    void arrowKeysMoveExactlyOneEntry_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("selected"); // -1: none
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("down from the first")
            << 3 << 0 << int(Qt::Key_Down) << 1 << "arrow down pressed";
        QTest::newRow("up from the last") << 3 << 2 << int(Qt::Key_Up) << 1 << "arrow up pressed";
        QTest::newRow("up on the first") << 3 << 0 << int(Qt::Key_Up) << 0 << "arrow up pressed";
        QTest::newRow("down on the last")
            << 3 << 2 << int(Qt::Key_Down) << 2 << "arrow down pressed";
        QTest::newRow("down with none selected")
            << 3 << -1 << int(Qt::Key_Down) << 0 << "arrow down pressed";
        // Up with nothing selected selects nothing, while Down selects row 0.
        QTest::newRow("up with none selected")
            << 3 << -1 << int(Qt::Key_Up) << -1 << "arrow up pressed";
        QTest::newRow("one entry") << 1 << 0 << int(Qt::Key_Down) << 0 << "arrow down pressed";
    }
    void arrowKeysMoveExactlyOneEntry()
    {
        QFETCH(int, entries);
        QFETCH(int, selected);
        QFETCH(int, key);
        QFETCH(int, after);
        QFETCH(QString, logLine);
        EditorFixture e;
        TformMain& m = e.main();
        // Adds rows after the shipped effect until the list holds the wanted count.
        for (int i = m.ui().lstEffects->count(); i < entries; ++i)
            m.ui().lstEffects->addItem(QStringLiteral("Effect %1").arg(i));
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        m.ui().lstEffects->setFocus();
        // Cleared first so that setCurrentRow alone decides the starting selection, and -1 leaves
        // none.
        m.ui().lstEffects->clearSelection();
        if (selected >= 0)
            m.ui().lstEffects->setCurrentRow(selected);
        QTest::keyClick(m.ui().lstEffects, Qt::Key(key));
        const QList<QListWidgetItem*> now = m.ui().lstEffects->selectedItems();
        QCOMPARE(now.isEmpty() ? -1 : m.ui().lstEffects->row(now.first()), after);
        // Exactly one log line per key press, naming the direction the handler saw.
        QCOMPARE(e.log.lines(), QStringList{logLine});
        QVERIFY(!e.windows->formFXsettings->isVisible()); // keys never open the settings window
    }

    // An effect whose algorithm is missing: the error is shown and ends the click. The window
    // does not stay open under the effect's name, and no control is enabled for it.
    void aMissingAlgorithmEndsTheClick()
    {
        EditorFixture e({Pedal});
        TformMain& m = e.main();
        m.ui().menuConnect->trigger();
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        m.ui().lstEffects->addItem(QStringLiteral("No Such Effect"));
        TformFXsettings& settings = *e.windows->formFXsettings;
        // Disabled beforehand so that only a successful click could enable the dials.
        settings.SetSettingsControlsEnabled(false);
        clickRow(m.ui().lstEffects, 1);
        QCOMPARE(e.prompts.messages, QStringList{"Resource No_Such_Effect not found"});
        QVERIFY(!settings.isVisible());
        QVERIFY(settings.windowTitle() != QStringLiteral("No Such Effect"));
        QVERIFY(!settings.dialInputLevel->isEnabled());

        // The next good effect opens as usual.
        clickRow(m.ui().lstEffects, 0);
        QVERIFY(settings.isVisible());
        QCOMPARE(settings.windowTitle(), QStringLiteral("Gravoc MK3 0004"));
        QVERIFY(settings.dialInputLevel->isEnabled());
    }

    // Without the effect list the start-up says so, and still builds the MIDI channel menu.
    void aMissingEffectListStillBuildsTheMidiMenu()
    {
        test::RecordingPrompts quiet;
        EffectLibrary registersTheResources(quiet); // the embedded resources are registered
        // Unregistered before EditorFixture builds the window, so its start-up finds no octave
        // list; registered again right after.
        Q_CLEANUP_RESOURCE(resources);
        EditorFixture e;
        Q_INIT_RESOURCE(resources);
        QCOMPARE(e.prompts.messages, QStringList{"Resource octave not found"});
        QCOMPARE(e.main().ui().lstEffects->count(), 0);
        // The channel menu is still built after the failed list load, with 17 actions.
        QCOMPARE(e.main().ui().menuMIDIchannel->actions().size(), 17);
    }

    void hiddenOpenEffectButtonSendsTheRequestThenStopsAtTheMissingList()
    {
        EditorFixture e({Pedal});
        TformMain& m = e.main();
        m.ui().menuConnect->trigger();
        m.ui().btnOpenEffect->click();
        // The button writes one two-byte request to the pedal and pauses 100 ms through the pacer
        // before it looks for the list resource.
        QCOMPARE(e.pedal(Pedal.serialNumber).messages(),
                 QList<QByteArray>{QByteArray("\x05\x00", 2)});
        QCOMPARE(e.pacer.pauses, QList<int>{100});
        // The missing effect_list resource ends the click with a message but leaves the button
        // usable.
        QVERIFY(m.ui().btnOpenEffect->isEnabled());
        QCOMPARE(e.prompts.messages, QStringList{"Resource effect_list not found"});
    }
};

QTEST_MAIN(TestEffectListWindow)
#include "tst_effectlist_window.moc"
