// The status line after each command, the connection mark, the settings window in upgrade mode,
// and the tick on the MIDI channel last sent.

#include "SettingsSession.h"
#include "firmware/UpgradeProgress.h"
#include "notecut/NoteTrackingFilterWindow.h"
#include "presets/PresetFiles.h"
#include "widgets/ConnectionMark.h"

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

Q_DECLARE_METATYPE(gravoc::UpgradePhase)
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
                                         << "Status: Values sent for the pedal to store";
        QTest::newRow("midi") << "midi"
                              << "Status: MIDI channel 3 sent";
        QTest::newRow("note cut") << "notecut"
                                  << "Status: Note cut sent: A#2, E3";
        QTest::newRow("preset") << "preset"
                                << "Status: Preset p1.txt loaded: 2 values sent";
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
        QCOMPARE(m.ui().lblStatus->text(), status);
        QVERIFY(!t.sent().isEmpty());
    }

    void aFailureSaysSoOnTheStatusLine()
    {
        EditorFixture e; // nothing connected
        e.midiItem(QStringLiteral("3"))->trigger();
        QCOMPARE(e.prompts.messages.size(), 1); // the box, as before
        QVERIFY2(e.main().ui().lblStatus->text().startsWith(QStringLiteral("Status: not sent")),
                 qPrintable(e.main().ui().lblStatus->text()));
        QVERIFY(e.main().ui().lblStatus->text().contains(QStringLiteral("Invalid handle")));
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
                    on << a->text();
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

    // What the status line says of an upgrade while the firmware window is closed.
    void upgradeProgressInWords_data()
    {
        QTest::addColumn<UpgradePhase>("phase");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("text");
        const auto writing = UpgradePhase::Writing;
        const auto checking = UpgradePhase::Checking;
        QTest::newRow("nothing written yet: no time to tell")
            << writing << 0 << 206 << qint64(900) << "Upgrading: 0 %";
        QTest::newRow("40 % in 6.666 s")
            << writing << 40 << 100 << qint64(6666) << "Upgrading: 40 %, 10 s left";
        QTest::newRow("a part of a second left counts as one")
            << writing << 205 << 206 << qint64(4100) << "Upgrading: 99 %, 1 s left";
        QTest::newRow("checking") << checking << 150 << 200 << qint64(6000)
                                  << "Checking: 75 %, 2 s left";
        QTest::newRow("checked") << checking << 207 << 207 << qint64(3000)
                                 << "Checking: 100 %, 0 s left";
        QTest::newRow("past the end")
            << checking << 300 << 207 << qint64(3000) << "Checking: 100 %, 0 s left";
        QTest::newRow("no range yet")
            << writing << 5 << 0 << qint64(3000) << "Upgrading: 0 %";
    }
    void upgradeProgressInWords()
    {
        QFETCH(UpgradePhase, phase);
        QFETCH(int, position);
        QFETCH(int, maximum);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, text);
        QCOMPARE(upgradeProgressText(phase, position, maximum, elapsedMs), text);
    }
};

QTEST_MAIN(TestStatusLine)
#include "tst_status_line.moc"
