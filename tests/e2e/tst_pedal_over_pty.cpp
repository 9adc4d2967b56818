// The editor reaching the pedal the way it reaches a real one: gravoc-pedal-sim serves the
// simulated pedal on a pseudo-terminal, and the editor, started with --port on it, goes through
// the serial driver. The pedal's side reports every message it received.

#include "ProcessCpu.h"
#include "RecordingPrompts.h"
#include "SettingsWindowReset.h"
#include "algorithms/AlgorithmController.h"
#include "algorithms/EffectLibrary.h"
#include "app/EditorWindows.h"
#include "app/MainWindow.h"
#include "base/DebugLog.h"
#include "connection/PedalFollower.h"
#include "context/EditorContext.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/DriverFactory.h"
#include "device/Pacer.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "parameters/FXsettingsWindow.h"
#include "parameters/ParameterModel.h"
#include "pedal/BootloaderSimulator.h"
#include "widgets/ArcDial.h"
#include "widgets/MenuMnemonics.h"
#include "widgets/WrapButton.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <memory>

using namespace gravoc;

namespace {

// The pedal tool, ended when the test ends.
struct PedalProcess {
    QProcess process;
    QString port;
    QStringList received; // "rx ..." lines, in order

    bool start(const QStringList& extra = {})
    {
        process.start(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                      QStringList{QStringLiteral("--delay"), QStringLiteral("20")} + extra);
        if (!process.waitForStarted(5000) || !process.waitForReadyRead(5000))
            return false;
        port = QString::fromLocal8Bit(process.readLine()).trimmed();
        return port.startsWith(QLatin1Char('/'));
    }
    // Collects the messages reported so far, waiting until count have come or the time is up.
    QStringList messages(int count)
    {
        for (int i = 0; i < 50 && received.size() < count; ++i) {
            process.waitForReadyRead(100);
            while (process.canReadLine())
                received.append(QString::fromLocal8Bit(process.readLine()).trimmed());
        }
        return received;
    }
    // Waits for a line of the tool that starts so; the lines before it are kept as received.
    bool waitForLine(const QString& lineStart)
    {
        for (int i = 0; i < 50; ++i) {
            while (process.canReadLine()) {
                const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
                if (line.startsWith(lineStart))
                    return true;
                received.append(line);
            }
            process.waitForReadyRead(100);
        }
        return false;
    }
    // Takes the lines printed until none has come for a moment.
    void drain()
    {
        do {
            while (process.canReadLine())
                received.append(QString::fromLocal8Bit(process.readLine()).trimmed());
        } while (process.waitForReadyRead(300));
    }
    // Ends the tool (writing its flash when asked to) and takes every line it printed.
    bool stop()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            return false;
        for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                received.append(QString::fromLocal8Bit(line).trimmed());
        return true;
    }
    // Signals the tool (SIGUSR1 pulls the cable, SIGUSR2 plugs it back in) and waits for the
    // line it prints when done.
    bool signalAndWait(int signal, const QString& lineStart)
    {
        ::kill(pid_t(process.processId()), signal);
        return waitForLine(lineStart);
    }
    ~PedalProcess()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
    }
};

// The editor as main() assembles it, on the driver that --port PATH selects.
struct Editor {
    // documentsFolder: the editor's folders of an earlier run, else a folder of its own.
    explicit Editor(const QString& port, const QString& documentsFolder = {})
        : choice(createDriver({false, {port}, {}}))
    {
        const QString folder = documentsFolder.isEmpty() ? documents.path() : documentsFolder;
        link = std::make_unique<DeviceLink>(*choice.driver, prompts);
        connection = std::make_unique<Connection>(*link, log, pacer, prompts);
        context = std::make_unique<EditorContext>(
            // As with --allow-stand-in: the stand-in algorithm goes to the pty pedal unasked.
            EditorContext{
                log, prompts, *link, pacer, *connection, effects, parameters, true, {}, folder});
        windows = std::make_unique<EditorWindows>(*context);
    }
    TformMain& main() { return *windows->formMain; }

    DriverChoice choice;
    QTemporaryDir documents; // the editor's folders, never in the user's documents
    test::RecordingPrompts prompts;
    DebugLog log;
    RealPacer pacer;
    EffectLibrary effects{prompts};
    ParameterSet parameters;
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<EditorContext> context;
    std::unique_ptr<EditorWindows> windows;
};

} // namespace

class TestPedalOverPty : public QObject {
    Q_OBJECT

private slots:
    // Follow the Pedal, as a player meets it: the pedal's own knob is turned (a line on the
    // simulated pedal's stdin), and within a few seconds of leaving the editor alone the dial
    // shows it, with no Request, the status line names it, and the pedal got nothing but reads.
    void knobTurnedOnThePedalReachesTheDial()
    {
        PedalProcess pedal;
        QVERIFY(pedal.start({QStringLiteral("--hold"), QStringLiteral("Input Level=852")}));
        Editor e(pedal.port);
        TformMain& m = e.main();
        m.ui().TimerCheckWebVersion->stop();
        m.ui().menuConnect->trigger(); // Read on Connect
        QCOMPARE(e.parameters.value(11), 852u << 13);
        pedal.process.write("turn Input Level=256\n");
        QVERIFY(pedal.waitForLine(QStringLiteral("turned Input Level=256")));
        pedal.received.clear();
        m.follower().start();
        QTRY_COMPARE_WITH_TIMEOUT(e.parameters.value(11), 256u << 13, 5000);
        QCOMPARE(m.ui().lblStatus->toolTip().section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Status: Pedal: Input Level 852 \u2192 256"));
        m.follower().timer().stop();
        const QStringList received = pedal.messages(1);
        QVERIFY(!received.isEmpty());
        QCOMPARE(received.filter(QStringLiteral("rx 0200")), received);
        QVERIFY(e.prompts.messages.isEmpty());
        QVERIFY(e.prompts.questions.isEmpty());
    }

    // The settings kept before a firmware upgrade come back after it, as a player meets it: the
    // pedal holds Input Level 700 and Range 5; the upgrade's erase takes both; the next read
    // offers the kept settings, Yes sends the level, and the words say that Range, which no
    // message sets, was not put back.
    void keptSettingsComeBackAfterAnUpgrade()
    {
        PedalProcess pedal;
        QVERIFY(pedal.start({QStringLiteral("--hold"), QStringLiteral("Input Level=700"),
                             QStringLiteral("--hold"), QStringLiteral("Range=5")}));
        Editor e(pedal.port);
        TformMain& m = e.main();
        m.ui().TimerCheckWebVersion->stop();
        const auto shown = [&](int index) { return e.parameters.value(index); };
        m.ui().menuConnect->trigger(); // Read on Connect
        QCOMPARE(shown(11), 700u << 13);
        QCOMPARE(shown(10), 5u);

        if (!m.ui().menuFastUpgrade->isChecked())
            m.ui().menuFastUpgrade->trigger();     // the test's time: the pedal sets no pace here
        m.ui().menuFirmwareUpgradeMode->trigger(); // keeps the settings
        QVERIFY2(m.ui().lblStatus->toolTip().contains(QStringLiteral("Settings backup kept")),
                 qPrintable(m.ui().lblStatus->toolTip()));
        m.ui().menuDisconnect->trigger();
        m.ui().menuConnect->trigger(); // the bootloader
        QCOMPARE(e.prompts.messages,
                 QStringList{QStringLiteral(
                     "Connection to bootloader succeeded, ready for firmware upgrade")});
        e.prompts.messages.clear();
        QVERIFY(m.ui().menuStartFirmwareUpgrade->isEnabled());
        m.ui().menuStartFirmwareUpgrade->trigger();
        TformFirmwareUpgrade& w = *e.windows->formFirmwareUpgrade;
        QVERIFY(w.isVisible());
        w.btnUpgradeFirmware->click(); // the carried firmware, chosen as the only one
        QCOMPARE(e.prompts.messages,
                 QStringList{QStringLiteral("Firmware Upgrade Complete, device will now restart")});
        w.close();
        e.prompts.messages.clear();

        // Upgrade Mode went off with the upgrade; the port stays open.
        QVERIFY(!e.connection->firmwareUpgradeMode);
        m.ui().menuDisconnect->trigger();
        pedal.messages(0);
        pedal.received.clear();
        e.prompts.answers.enqueue(true);
        m.ui().menuConnect->trigger(); // reads the factory values, and offers the kept ones
        QCOMPARE(e.prompts.questions.size(), 1);
        const QString question = e.prompts.questions.first();
        QVERIFY2(question.contains(QStringLiteral("Input Level 0 \u2192 700")),
                 qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral(
                     "Not restored:\nRange (the backup holds 5, the pedal 0): no message sets it")),
                 qPrintable(question));
        QCOMPARE(question.count(QStringLiteral("Range")), 1);
        // The words: put back, except Range; the level went out, and the pedal reports it.
        QVERIFY2(m.ui().lblStatus->text().contains(QStringLiteral("except Range")),
                 qPrintable(m.ui().lblStatus->text()));
        QVERIFY2(m.ui().lblStatus->text().contains(QStringLiteral("ut back")),
                 qPrintable(m.ui().lblStatus->text()));
        QVERIFY2(m.ui().lblStatus->toolTip().contains(QStringLiteral("no message sets it")),
                 qPrintable(m.ui().lblStatus->toolTip()));
        QVERIFY(pedal.messages(8).contains(QStringLiteral("rx 01000A00578000")));
        QCOMPARE(shown(11), 700u << 13);
        QCOMPARE(shown(10), 0u);
        // The closing message names what the pedal now reports, and Range only as not restored.
        QCOMPARE(e.prompts.messages.size(), 1);
        const QString end = e.prompts.messages.first();
        QVERIFY2(end.contains(QStringLiteral("The pedal now reports:\nInput Level 0 \u2192 700")),
                 qPrintable(end));
        QVERIFY2(!end.contains(QStringLiteral("Range 0")), qPrintable(end));
    }

    // A pedal left in its bootloader, as an upgrade that did not end leaves it: an earlier run
    // kept the settings (Input Level 700), connected to the bootloader and ended there. The next
    // run's Connect reads the pedal, meets its bootloader and offers to finish the upgrade. Yes
    // runs the whole upgrade with the carried firmware and its read-back, and the next read is
    // the new firmware's, with the kept settings offered back. No sends nothing more.
    void aLeftUpgradeIsFinishedOnConnect_data()
    {
        QTest::addColumn<bool>("finish");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void aLeftUpgradeIsFinishedOnConnect()
    {
        QFETCH(bool, finish);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString flashFile = dir.filePath(QStringLiteral("flash"));
        PedalProcess pedal;
        // Its own power: closing the port leaves the bootloader where it was.
        QVERIFY(pedal.start({QStringLiteral("--keep-power"), QStringLiteral("--hold"),
                             QStringLiteral("Input Level=700"), QStringLiteral("--dump-flash"),
                             flashFile}));
        {
            Editor earlier(pedal.port, dir.path());
            TformMain& m = earlier.main();
            m.ui().TimerCheckWebVersion->stop();
            m.ui().menuConnect->trigger();             // Read on Connect
            m.ui().menuFirmwareUpgradeMode->trigger(); // keeps the settings
            m.ui().menuDisconnect->trigger();
            m.ui().menuConnect->trigger(); // the bootloader; the run ends there
            QVERIFY(m.ui().menuStartFirmwareUpgrade->isEnabled());
        }
        pedal.drain();
        pedal.received.clear();

        Editor e(pedal.port, dir.path());
        TformMain& m = e.main();
        m.ui().TimerCheckWebVersion->stop();
        if (!m.ui().menuFastUpgrade->isChecked())
            m.ui().menuFastUpgrade->trigger(); // the test's time
        e.prompts.answers.enqueue(finish);
        m.ui().menuConnect->trigger();
        QCOMPARE(e.prompts.questions,
                 QStringList{QStringLiteral("The pedal is waiting in its bootloader, as after an "
                                            "interrupted firmware upgrade. Finish the upgrade "
                                            "now?")});
        // The bootloader's answer is the offer, no box of its own.
        TformFirmwareUpgrade& w = *e.windows->formFirmwareUpgrade;
        if (!finish) {
            QVERIFY2(e.prompts.messages.isEmpty(), qPrintable(e.prompts.messages.join('\n')));
            QVERIFY(!e.connection->firmwareUpgradeMode);
            QVERIFY(!m.ui().menuFirmwareUpgradeMode->isChecked());
            QVERIFY(!w.isVisible());
            QVERIFY2(m.ui().lblStatus->text().contains(QStringLiteral("bootloader")),
                     qPrintable(m.ui().lblStatus->text()));
            QVERIFY2(m.ui().lblStatus->toolTip().contains(QStringLiteral("To finish it later")),
                     qPrintable(m.ui().lblStatus->toolTip()));
            m.ui().menuDisconnect->trigger();
            // The request alone went out: the bootloader took it for a command and refused it.
            QVERIFY(pedal.stop());
            QCOMPARE(pedal.received.join(' '), QStringLiteral("boot 0200"));
            QFile flash(flashFile);
            QVERIFY(flash.open(QIODevice::ReadOnly));
            QCOMPARE(flash.readAll(), QByteArray(BootloaderSimulator::FlashSize, char(0xFF)));
            return;
        }
        // Upgrade Mode on, the bootloader connected on the open port, the upgrade run in the
        // window with the carried firmware and completed; Upgrade Mode goes off with it.
        QCOMPARE(e.prompts.messages,
                 QStringList{QStringLiteral("Firmware Upgrade Complete, device will now restart")});
        e.prompts.messages.clear();
        QCOMPARE(w.cmbFirmwareChoose->currentText(), QStringLiteral("Firmware_2"));
        QCOMPARE(w.ProgressBar1->value(), w.ProgressBar1->maximum());
        QVERIFY(e.context->pedal().firmwareUpgrade().lastOutcome().checked);
        QVERIFY(!e.connection->firmwareUpgradeMode);
        QVERIFY(!m.ui().menuFirmwareUpgradeMode->isChecked());
        QVERIFY(e.log.lines().contains(
            QStringLiteral("Connection to bootloader succeeded, ready for firmware upgrade")));
        pedal.drain();
        const QStringList upgrade = pedal.received;
        QVERIFY(!upgrade.isEmpty());
        QCOMPARE(upgrade.first(), QStringLiteral("boot 0200"));
        // Brought in step and confirmed with Get, erased, written, read back, started.
        for (const char* frame : {"boot 00FF", "boot 43BC", "boot 31CE", "boot 11EE", "boot 21DE"})
            QVERIFY2(upgrade.contains(QLatin1String(frame)), frame);
        pedal.received.clear();

        // The next read is the new firmware's, and offers the settings kept before the upgrade.
        e.prompts.answers.enqueue(true);
        m.ui().btnRequest->click();
        QCOMPARE(m.ui().lblFirmwareVersion->text(), QStringLiteral("Firmware Version: 02"));
        QCOMPARE(e.prompts.questions.size(), 2);
        QVERIFY2(e.prompts.questions.last().contains(QStringLiteral("Input Level 0 \u2192 700")),
                 qPrintable(e.prompts.questions.last()));
        QVERIFY(pedal.messages(8).contains(QStringLiteral("rx 01000A00578000")));
        QCOMPARE(e.parameters.value(11), 700u << 13);
        m.ui().menuDisconnect->trigger();

        const QByteArray image = e.context->pedal().firmwareUpgrade().image();
        QVERIFY(!image.isEmpty());
        QVERIFY(pedal.stop());
        QFile flash(flashFile);
        QVERIFY(flash.open(QIODevice::ReadOnly));
        QVERIFY(flash.readAll().startsWith(image));
    }

    void connectRequestMidiDisconnect()
    {
        PedalProcess pedal;
        QVERIFY(pedal.start());
        Editor e(pedal.port);
        QCOMPARE(e.choice.driver->backendName(), QStringLiteral("serial"));
        TformMain& m = e.main();
        // The named port is listed last with its path as serial number, so Connect opens it.
        QVERIFY(m.ui().menuSerialNumber->text().endsWith(pedal.port));
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("Gravoc MK3"));

        m.ui().menuConnect->trigger();
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("Gravoc MK3 connected"));
        QVERIFY(e.connection->isConnected);

        m.ui().btnRequest->click();
        QCOMPARE(m.ui().lblFirmwareVersion->text(), QStringLiteral("Firmware Version: 12"));
        QVERIFY(m.ui().btnAssign->isEnabled());
        QVERIFY(e.log.lines().contains(QStringLiteral("Algorithm version: 0004")));

        QAction* channel10 = nullptr;
        for (QAction* a : m.ui().menuMIDIchannel->actions())
            channel10 = withoutMnemonic(a->text()) == QLatin1String("10") ? a : channel10;
        QVERIFY(channel10);
        channel10->trigger();

        m.ui().menuDisconnect->trigger();
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("Gravoc MK3"));
        QVERIFY(!e.connection->isConnected);
        QVERIFY2(e.prompts.messages.isEmpty(), qPrintable(e.prompts.messages.join('\n')));

        // Connect read the pedal (Read on Connect: its first record confirmed by a second
        // answer), then the Request and the channel.
        QCOMPARE(pedal.messages(4), QStringList({"rx 0200", "rx 0200", "rx 0200", "rx 070A"}));
    }

    // The cable pulled while idle and while a Request waits, and the pedal plugged back in on a
    // new pseudo-terminal behind the same path, as /dev/serial/by-id keeps its names.
    void unplugAndPlugBackThroughAPathThatComesBack()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("usb-FTDI_FT230X_Basic_UART_GV1-if00"));
        PedalProcess pedal;
        QVERIFY(pedal.start(
            {QStringLiteral("--link"), path, QStringLiteral("--delay"), QStringLiteral("1500")}));
        Editor e(path);
        TformMain& m = e.main();
        m.ui().TimerCheckWebVersion->stop();
        const QString unpluggedText = QStringLiteral(
            "The pedal was disconnected.\n\nCheck its USB cable. When the pedal is plugged back "
            "in, the editor finds it and Connect works again.");
        const auto connectAndRequest = [&] {
            m.ui().menuConnect->trigger();
            QVERIFY(e.connection->isConnected);
            m.ui().btnRequest->click();
            QCOMPARE(m.ui().lblFirmwareVersion->text(), QStringLiteral("Firmware Version: 12"));
            QVERIFY2(e.prompts.messages.isEmpty(), qPrintable(e.prompts.messages.join('\n')));
        };
        const auto plugBackIn = [&] {
            QVERIFY(pedal.signalAndWait(SIGUSR2, QStringLiteral("plugged")));
            // Found at the watch's next look, at most two seconds on.
            QTRY_COMPARE_WITH_TIMEOUT(m.ui().lblDeviceName->text(), QStringLiteral("Gravoc MK3"),
                                      3000);
        };
        connectAndRequest();

        // Idle: the serial port tells the event loop.
        QVERIFY(pedal.signalAndWait(SIGUSR1, QStringLiteral("unplugged")));
        QTRY_VERIFY_WITH_TIMEOUT(!e.connection->isConnected, 2000);
        QCOMPARE(e.prompts.messages, QStringList{unpluggedText});
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("No device found"));
        QVERIFY(!m.ui().menuDisconnect->isEnabled());
        QVERIFY(!m.ui().btnRequest->isEnabled());
        const qsizetype linesBefore = e.log.lineCount();
        const double cpu = test::cpuMsWhileIdle(1000);
        QVERIFY2(cpu < 200, qPrintable(QStringLiteral("%1 ms of CPU in a second").arg(cpu)));
        QCOMPARE(e.log.lineCount(), linesBefore);
        QCOMPARE(e.prompts.messages.size(), 1);
        e.prompts.messages.clear();
        plugBackIn();
        connectAndRequest();

        // During a Request: the pedal takes 1.5 s to answer, and the cable goes 0.5 s into the
        // wait. The wait ends then, not at the answer or at its bound.
        QTimer::singleShot(500, [&] { ::kill(pid_t(pedal.process.processId()), SIGUSR1); });
        QElapsedTimer waited;
        waited.start();
        m.ui().btnRequest->click();
        QVERIFY2(waited.elapsed() < 1300, qPrintable(QString::number(waited.elapsed())));
        QVERIFY(pedal.waitForLine(QStringLiteral("unplugged")));
        QTRY_VERIFY_WITH_TIMEOUT(!e.connection->isConnected, 2000);
        QCOMPARE(e.prompts.messages, QStringList{unpluggedText});
        QVERIFY(!m.ui().lblStatus->text().contains(QStringLiteral("waiting")));
        e.prompts.messages.clear();
        plugBackIn();
        connectAndRequest();
    }

    // The whole round of an effect's settings: what the editor sent, the pedal holds and shows
    // in its next device information.
    void effectSettingsReachThePedalAndComeBack()
    {
        PedalProcess pedal;
        QVERIFY(pedal.start());
        Editor e(pedal.port);
        TformMain& m = e.main();
        TformFXsettings& s = *e.windows->formFXsettings;
        // Connect reads the pedal as Request does (Read on Connect).
        m.ui().menuConnect->trigger();
        QCOMPARE(m.ui().lblFirmwareVersion->text(), QStringLiteral("Firmware Version: 12"));
        m.algorithms().effetto_cliccato(m.ui().lstEffects->item(0));
        QVERIFY(s.isVisible() && s.dialInputLevel->isEnabled());

        // Each message is taken by the pedal before the next click, at a person's pace: "Save
        // Parameters" and "Request" purge the transmit queue before they send.
        // The count leaves out the request that confirmed the connection's first record.
        const auto pedalGot = [&pedal](int count) {
            return pedal.messages(count + 1).value(count);
        };
        s.dialInputLevel->setAngle(0);
        QCOMPARE(pedalGot(2), QStringLiteral("rx 01000A006A8000"));
        s.cmbVariableWavePitch->setCurrentIndex(19); // +7
        QCOMPARE(pedalGot(3), QStringLiteral("rx 01008900655558"));
        s.cmbAssignCtrlUNO->setCurrentIndex(2); // Wave Clip
        s.cmbAssignRemote->setCurrentIndex(1);  // Bypass
        m.ui().btnAssign->click();
        QCOMPARE(pedalGot(4), QStringLiteral("rx 04010000010105FFFFFFFFFFFE"));
        s.chkChangePresetShortPress->setChecked(true);
        m.ui().btnSetFootswitchMode->click();
        QCOMPARE(pedalGot(5), QStringLiteral("rx 080100"));
        m.ui().btnSaveParameters->click();
        QCOMPARE(pedalGot(6), QStringLiteral("rx 03006A8000000000000000000000655558"));
        e.prompts.answers.enqueue(true);
        m.ui().btnUpload->click();
        QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Upload successful"));
        QCOMPARE(pedalGot(7), QStringLiteral("rx image 5024 bytes 0013A0"));

        test::resetSettingsWindowQuietly(s);
        m.ui().btnRequest->click();
        QVERIFY2(e.prompts.messages.isEmpty(), qPrintable(e.prompts.messages.join('\n')));
        QCOMPARE(s.dialInputLevel->angle(), -1); // 0x6A8000 shows one degree short of 0
        QCOMPARE(s.cmbVariableWavePitch->currentText(), QStringLiteral("+7"));
        QCOMPARE(s.cmbAssignCtrlUNO->currentText(), QStringLiteral("Wave Clip"));
        QCOMPARE(s.cmbAssignRemote->currentText(), QStringLiteral("Bypass"));
        QVERIFY(s.chkChangePresetShortPress->isChecked() &&
                s.chkChangePresetLongPress->isChecked());

        QCOMPARE(pedalGot(8), QStringLiteral("rx 0200"));
    }
};

QTEST_MAIN(TestPedalOverPty)
#include "tst_pedal_over_pty.moc"
