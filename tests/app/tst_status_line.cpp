// The status line after each command and event (its text, its tooltip, what fits its width), the
// connection mark, the settings window in upgrade mode, and the tick on the MIDI channel last sent.

#include "SettingsSession.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "firmware/UpgradeProgress.h"
#include "notecut/NoteTrackingFilterWindow.h"
#include "presets/EditHistory.h"
#include "presets/PresetFiles.h"
#include "widgets/ConnectionMark.h"
#include "widgets/MenuMnemonics.h"
#include "widgets/StatusLine.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

namespace {

// A preset file of the values with two live parameters changed, in the preset folder.
QString writePreset(TformMain& m, const QString& name, PresetValues values)
{
    values[11] = 0x200000;
    values[12] = 0x400000;
    QDir().mkpath(m.presets().presetFolder());
    const QString path = QDir(m.presets().presetFolder()).filePath(name);
    QStringList lines;
    for (std::uint32_t v : values)
        lines << hexNumber(v, 8);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(presetFileBytes(lines.join(QLatin1Char('\r'))));
    return path;
}

// The line as the player meets it: its text, the tooltip that holds all of it, and what of it
// the label draws in its designed width. `whole` is the news whole, where the line says a
// shorter form of it.
void checkLine(const TformMain& m, const QString& text, const QString& whole = QString())
{
    const StatusLabel* label = m.ui().lblStatus;
    QCOMPARE(label->text(), text);
    // The tooltip is the whole news, and under it what the line has in detail.
    const QString first = whole.isEmpty() ? text : whole;
    QVERIFY2(label->toolTip() == first || label->toolTip().startsWith(first + QLatin1Char('\n')),
             qPrintable(label->toolTip()));
    QCOMPARE(label->geometry(), QRect(9, 113, 174, 17));
    const QString shown = label->shownText();
    QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width(),
             qPrintable(shown));
}

} // namespace

Q_DECLARE_METATYPE(gravoc::ConnectionMark::State)

class TestStatusLine : public QObject {
    Q_OBJECT

private slots:
    void eachCommandSaysWhatItSent_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("status");
        QTest::newRow("assign") << "assign"
                                << "Status: Assignments sent";
        QTest::newRow("footswitch") << "footswitch"
                                    << "Status: Footswitch behaviour sent";
        QTest::newRow("save parameters") << "store"
                                         << "Status: Save Parameters sent";
        QTest::newRow("midi") << "midi"
                              << "Status: MIDI channel 3 sent";
        QTest::newRow("note cut") << "notecut"
                                  << "Status: Note cut sent: A#2, E3";
        QTest::newRow("preset") << "preset"
                                << "Status: Preset p1.txt: 2 sent";
    }
    void eachCommandSaysWhatItSent()
    {
        QFETCH(QString, command);
        QFETCH(QString, status);
        Session t;
        TformMain& m = t.e.main();
        t.request();
        t.sent();
        if (command == QLatin1String("assign")) {
            m.ui().btnAssign->click();
        } else if (command == QLatin1String("footswitch")) {
            m.ui().btnSetFootswitchMode->click();
        } else if (command == QLatin1String("store")) {
            m.ui().btnSaveParameters->click();
        } else if (command == QLatin1String("midi")) {
            t.e.midiItem(QStringLiteral("3"))->trigger();
        } else if (command == QLatin1String("notecut")) {
            TformNoteTrackingFilter& n = *t.e.windows->formNoteTrackingFilter;
            n.chkE3->setChecked(true);
            n.chkAdiesis2->setChecked(true);
            n.btnSave->click();
        } else {
            PresetValues values = currentValues(t.e.parameters);
            values[11] = 0x200000;
            values[12] = 0x400000;
            QDir().mkpath(m.presets().presetFolder());
            const QString path =
                QDir(m.presets().presetFolder()).filePath(QStringLiteral("p1.txt"));
            QStringList lines;
            for (std::uint32_t v : values)
                lines << hexNumber(v, 8);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(presetFileBytes(lines.join(QLatin1Char('\r'))));
            f.close();
            m.presets().loadPresetFile(path);
        }
        // Short enough to be read whole in the designed label.
        checkLine(m, status);
        QCOMPARE(m.ui().lblStatus->shownText(), status);
        QVERIFY(!t.sent().isEmpty());
    }

    // Every event replaces the line: a preset loaded first says so, and whatever comes next says
    // what it is, so the line never keeps what is no longer so.
    void everyEventReplacesTheLine_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("status");
        QTest::newRow("disconnect") << "disconnect"
                                    << "Status: Disconnected";
        QTest::newRow("disconnect, then connect") << "reconnect"
                                                  << "Status: Connected";
        QTest::newRow("pedal unplugged") << "unplug"
                                         << "Status: Pedal unplugged";
        QTest::newRow("request") << "request"
                                 << "Status: Values read from the pedal";
        QTest::newRow("request, no answer") << "request silent"
                                            << "Status: Request failed: no answer";
        // The offer to finish the upgrade answered No.
        QTest::newRow("request, pedal in its bootloader") << "request bootloader"
                                                          << "Status: Pedal in its bootloader";
        QTest::newRow("preset that is no preset") << "refused preset"
                                                  << "Status: Preset bad.txt not loaded";
        QTest::newRow("preset that is gone") << "missing preset"
                                             << "Status: Preset gone.txt not loaded";
        QTest::newRow("preset saved") << "save preset"
                                      << "Status: Preset mine.txt saved";
        QTest::newRow("undo the preset") << "undo"
                                         << "Status: Undone: Load Preset p1.txt";
        QTest::newRow("redo the preset") << "redo"
                                         << "Status: Redone: Load Preset p1.txt";
        QTest::newRow("upgrade mode on, values read: a backup kept")
            << "upgrade mode"
            << "Status: Disconnect, then Connect";
        QTest::newRow("upgrade mode off") << "upgrade mode off"
                                          << "Status: Upgrade Mode off";
        QTest::newRow("disconnect, then scan") << "scan"
                                               << "Status: Scan: pedal found";
        QTest::newRow("midi channel refused by the driver") << "midi fails"
                                                            << "Status: MIDI channel 3 not sent";
        QTest::newRow("upload") << "upload"
                                << "Upload successful";
        QTest::newRow("firmware upgraded") << "upgrade"
                                           << "Status: Firmware upgraded";
        QTest::newRow("firmware upgrade refused by the bootloader")
            << "upgrade fails"
            << "Status: Firmware upgrade failed";
    }
    void everyEventReplacesTheLine()
    {
        QFETCH(QString, event);
        QFETCH(QString, status);
        Session t;
        TformMain& m = t.e.main();
        t.request();
        m.presets().loadPresetFile(
            writePreset(m, QStringLiteral("p1.txt"), currentValues(t.e.parameters)));
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Preset p1.txt: 2 sent"));
        t.e.prompts.messages.clear();
        if (event == QLatin1String("disconnect")) {
            m.ui().menuDisconnect->trigger();
        } else if (event == QLatin1String("reconnect")) {
            m.ui().menuDisconnect->trigger();
            t.connect();
        } else if (event == QLatin1String("unplug")) {
            t.e.driver.unplugDevice(Pedal.serialNumber);
            m.ui().btnRequest->click();
        } else if (event == QLatin1String("request")) {
            m.ui().btnRequest->click();
        } else if (event == QLatin1String("request silent")) {
            t.pedal().faults().noAnswer = true;
            m.ui().btnRequest->click();
        } else if (event == QLatin1String("request bootloader")) {
            t.pedal().receive(QByteArray(1, char(0x7F))); // an upgrade's first byte
            m.ui().btnRequest->click();
        } else if (event == QLatin1String("refused preset")) {
            QFile bad(QDir(m.presets().presetFolder()).filePath(QStringLiteral("bad.txt")));
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write("not a preset");
            bad.close();
            m.presets().loadPresetFile(bad.fileName());
        } else if (event == QLatin1String("missing preset")) {
            m.presets().loadPresetFile(
                QDir(m.presets().presetFolder()).filePath(QStringLiteral("gone.txt")));
        } else if (event == QLatin1String("save preset")) {
            t.e.prompts.fileNames.enqueue(
                QDir(m.presets().presetFolder()).filePath(QStringLiteral("mine.txt")));
            m.ui().menuSavePreset->trigger();
        } else if (event == QLatin1String("undo")) {
            m.ui().menuUndo->trigger();
        } else if (event == QLatin1String("redo")) {
            m.ui().menuUndo->trigger();
            m.ui().menuRedo->trigger();
        } else if (event == QLatin1String("upgrade mode")) {
            m.ui().menuFirmwareUpgradeMode->trigger();
        } else if (event == QLatin1String("upgrade mode off")) {
            m.ui().menuFirmwareUpgradeMode->trigger();
            m.ui().menuFirmwareUpgradeMode->trigger();
        } else if (event == QLatin1String("scan")) {
            m.ui().menuDisconnect->trigger();
            m.ui().menuScan->trigger();
        } else if (event == QLatin1String("midi fails")) {
            t.e.driver.failNext(SimulatedDriver::Call::Write, FT_IO_ERROR);
            t.e.midiItem(QStringLiteral("3"))->trigger();
        } else if (event.startsWith(QLatin1String("upgrade"))) {
            // Connected again in upgrade mode, with the firmware window closed.
            m.ui().menuDisconnect->trigger();
            m.ui().menuFirmwareUpgradeMode->trigger();
            t.connect();
            QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Status: Bootloader connected"));
            TformFirmwareUpgrade& firmware = *t.e.windows->formFirmwareUpgrade;
            firmware.cmbFirmwareChoose->setCurrentIndex(0);
            if (event.endsWith(QLatin1String("fails")))
                t.pedal().bootloader().faults().nackAtFrame = 4; // the first write command
            firmware.btnUpgradeFirmware->click();
        } else {
            t.e.prompts.answers.enqueue(true);
            m.ui().btnUpload->click();
        }
        QTRY_COMPARE(m.ui().lblStatus->text(), status);
        // The driver's reason does not fit the designed width: it is in the tooltip. So is the
        // whole news of a pedal in its bootloader.
        QString whole;
        if (event == QLatin1String("midi fails"))
            whole = QStringLiteral("Status: MIDI channel 3 not sent: General IO error");
        else if (event == QLatin1String("request bootloader"))
            whole = QStringLiteral("Status: Pedal in its bootloader: upgrade not finished");
        checkLine(m, status, whole);
    }

    // What does not fit is drawn cut with an ellipsis; the whole text is the tooltip.
    void aLongTextIsCutOnScreenAndWholeInItsTooltip()
    {
        EditorFixture e;
        TformMain& m = e.main();
        const QString name = QStringLiteral("a preset with a very long name indeed.txt");
        m.statusLine().show(QStringLiteral("Preset %1: 2 values sent").arg(name));
        const QString whole = QStringLiteral("Status: Preset %1: 2 values sent").arg(name);
        checkLine(m, whole);
        const QString shown = m.ui().lblStatus->shownText();
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(whole.startsWith(shown.chopped(1)));
        QVERIFY(shown.size() > 20);
        // The designed label stays where it is, and so does its text's start.
        QVERIFY(shown.startsWith(QStringLiteral("Status: Preset")));
        // Nothing is left of the tooltip that was: it is the line.
        QVERIFY(!m.ui().lblStatus->toolTip().contains(QStringLiteral("What the pedal")));
    }

    void aFailureSaysSoOnTheStatusLine()
    {
        EditorFixture e; // nothing connected
        e.midiItem(QStringLiteral("3"))->trigger();
        QCOMPARE(e.prompts.messages.size(), 1); // the box, as before
        // The box says which driver call failed; the line says it in a few words.
        QVERIFY(e.prompts.messages.first().contains(QStringLiteral("Invalid handle")));
        // The reason does not fit the designed width: it is in the tooltip.
        checkLine(e.main(), QStringLiteral("Status: MIDI channel 3 not sent"),
                  QStringLiteral("Status: MIDI channel 3 not sent: not connected"));
        // Nothing was sent, so nothing is ticked.
        for (QAction* a : e.main().ui().menuMIDIchannel->actions())
            QVERIFY(!a->isChecked());
    }

    void theLastMidiChannelSentIsTicked()
    {
        Session t;
        const auto ticked = [&] {
            QStringList on;
            for (QAction* a : t.e.main().ui().menuMIDIchannel->actions()) {
                if (a->isChecked())
                    on << withoutMnemonic(a->text());
            }
            return on;
        };
        QVERIFY(ticked().isEmpty());
        t.e.midiItem(QStringLiteral("3"))->trigger();
        QCOMPARE(ticked(), QStringList{"3"});
        t.e.midiItem(QStringLiteral("OMNI"))->trigger();
        QCOMPARE(ticked(), QStringList{"OMNI"});
    }

    void theMarkFollowsTheConnection()
    {
        Session t(false);
        TformMain& m = t.e.main();
        TformFXsettings& s = t.s();
        const auto state = [&] { return m.ui().connectionMark->state(); };
        QCOMPARE(state(), ConnectionMark::State::NotConnected);
        t.connect();
        QCOMPARE(state(), ConnectionMark::State::Connected);
        QVERIFY(s.dialInputLevel->isEnabled());
        m.ui().menuDisconnect->trigger();
        QCOMPARE(state(), ConnectionMark::State::NotConnected);

        // The bootloader: the settings window's controls wait.
        m.ui().menuFirmwareUpgradeMode->trigger();
        t.connect();
        QCOMPARE(state(), ConnectionMark::State::Bootloader);
        QCOMPARE(m.ui().connectionMark->toolTip(),
                 QStringLiteral("Connected to the pedal's bootloader (upgrade mode)"));
        for (QWidget* w : std::initializer_list<QWidget*>{
                 s.dialInputLevel, s.dialClipWave, s.cmbVariableWavePitch, s.cmbAssignCtrlUNO})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        m.ui().menuDisconnect->trigger();
        QCOMPARE(state(), ConnectionMark::State::NotConnected);
    }

    // A connect in upgrade mode: the mark, its words and Request follow what the pedal answered
    // to the synchronisation byte. Only an acknowledgement shows the bootloader.
    void theMarkSaysWhatThePedalAnswered_data()
    {
        QTest::addColumn<int>("answer"); // -1: silence
        QTest::addColumn<ConnectionMark::State>("mark");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("request");
        QTest::addColumn<bool>("upgrade");
        QTest::newRow("acknowledged")
            << 0x79 << ConnectionMark::State::Bootloader
            << "Connected to the pedal's bootloader (upgrade mode)" << false << true;
        QTest::newRow("refused") << 0x1F << ConnectionMark::State::BootloaderSilent
                                 << "Connected to the pedal; its bootloader did not answer" << true
                                 << false;
        QTest::newRow("silence") << -1 << ConnectionMark::State::BootloaderSilent
                                 << "Connected to the pedal; its bootloader did not answer" << true
                                 << false;
    }
    void theMarkSaysWhatThePedalAnswered()
    {
        QFETCH(int, answer);
        QFETCH(ConnectionMark::State, mark);
        QFETCH(QString, words);
        QFETCH(bool, request);
        QFETCH(bool, upgrade);
        Session t(false);
        TformMain& m = t.e.main();
        m.ui().menuFirmwareUpgradeMode->trigger();
        if (answer != 0x79) {
            t.pedal().faults().noAnswer = true;
            if (answer >= 0)
                t.pedal().send(QByteArray(1, char(answer)));
        }
        t.connect();
        ConnectionMark& shown = *m.ui().connectionMark;
        QCOMPARE(shown.state(), mark);
        QCOMPARE(shown.accessibleName(), words);
        QCOMPARE(shown.toolTip(), words);
        QCOMPARE(m.ui().btnRequest->isEnabled(), request);
        QCOMPARE(m.ui().menuStartFirmwareUpgrade->isEnabled(), upgrade);
        // Nothing is offered as to a pedal known to be in normal mode.
        QVERIFY(!m.ui().menuNoteCut->isEnabled());
    }

    // What the status line says of an upgrade while it runs: one percentage over the whole
    // upgrade, and the time left once it is known; short enough for the label.
    void upgradeProgressInWords_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<qint64>("msLeft"); // negative: not known yet
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing written yet: no time to tell")
            << 0 << qint64(-1) << "Upgrading: 0 %";
        QTest::newRow("whole seconds") << 45 << qint64(12000) << "Upgrading: 45 %, 12 s left";
        QTest::newRow("a part of a second left counts as one")
            << 99 << qint64(1) << "Upgrading: 99 %, 1 s left";
        QTest::newRow("nothing left") << 100 << qint64(0) << "Upgrading: 100 %, 0 s left";
        QTest::newRow("a minute or more in minutes, rounded up")
            << 5 << qint64(60001) << "Upgrading: 5 %, 2 min left";
        QTest::newRow("the longest") << 99 << qint64(59000) << "Upgrading: 99 %, 59 s left";
        QTest::newRow("past the end") << 130 << qint64(-1) << "Upgrading: 100 %";
    }
    void upgradeProgressInWords()
    {
        QFETCH(int, percent);
        QFETCH(qint64, msLeft);
        QFETCH(QString, text);
        const std::optional<qint64> left =
            msLeft < 0 ? std::nullopt : std::optional<qint64>(msLeft);
        QCOMPARE(upgradeStatusText(percent, left), text);
        EditorFixture e;
        e.main().statusLine().show(text);
        checkLine(e.main(), QStringLiteral("Status: ") + text);
        QCOMPARE(e.main().ui().lblStatus->shownText(), QStringLiteral("Status: ") + text);
    }
};

QTEST_MAIN(TestStatusLine)
#include "tst_status_line.moc"
