// The status line after each command, the connection mark, the settings window in upgrade mode,
// and the tick on the MIDI channel last sent.

#include "SettingsSession.h"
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
            const QString path = QDir(m.presets().presetFolder()).filePath(QStringLiteral("p1.txt"));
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
};

QTEST_MAIN(TestStatusLine)
#include "tst_status_line.moc"
