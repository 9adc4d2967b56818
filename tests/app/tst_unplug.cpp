// The pedal's cable pulled while the editor is connected, and the pedal plugged back in: the
// whole editor over the simulated driver.

#include "DeviceControls.h"
#include "EditorFixture.h"
#include "ProcessCpu.h"
#include "device/PedalWatch.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "widgets/WrapButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace gravoc;
using test::cpuMsWhileIdle;
using test::deviceControls;
using test::EditorFixture;

namespace {

const FtDeviceEntry Pedal{"GVA001", "FT230X Basic UART"};

const QString Disconnected = QStringLiteral(
    "The pedal was disconnected.\n\nCheck its USB cable. When the pedal is plugged back in, the "
    "editor finds it and Connect works again.");

// As after Disconnect: Scan and Connect only (the upgrade-mode box stays as Connect left it).
const QString NotConnected = QStringLiteral("1100 0000000");

} // namespace

class TestUnplug : public QObject {
    Q_OBJECT

private slots:
    // Wherever the editor is when the cable is pulled, it ends up as after Disconnect, with one
    // message, a few log lines and an idle processor.
    void anUnplugEndsInTheDisconnectedWindow_data()
    {
        QTest::addColumn<QString>("during");
        QTest::newRow("idle") << QStringLiteral("idle");
        QTest::newRow("a Request") << QStringLiteral("request");
        QTest::newRow("an upload") << QStringLiteral("upload");
        QTest::newRow("a firmware upgrade") << QStringLiteral("firmware");
    }
    void anUnplugEndsInTheDisconnectedWindow()
    {
        QFETCH(QString, during);
        EditorFixture e({Pedal});
        TformMain& m = e.main();
        TformFirmwareUpgrade& firmware = *e.windows->formFirmwareUpgrade;
        m.ui().TimerCheckWebVersion->stop(); // its line would fall into the quiet second
        const bool upgrade = during == QLatin1String("firmware");
        if (upgrade)
            m.ui().menuFirmwareUpgradeMode->trigger();
        m.ui().menuConnect->trigger();
        QVERIFY(e.connection.isConnected);
        if (upgrade) {
            m.ui().menuStartFirmwareUpgrade->trigger();
            firmware.cmbFirmwareChoose->setCurrentIndex(0);
        }
        e.effects.selectedEffectName = QStringLiteral("Gravoc MK3 0004");
        // The pedal takes its time to answer, so that the cable goes while the editor waits.
        e.pedal(Pedal.serialNumber).faults().replyDelayMs = 1500;
        e.prompts.messages.clear();

        // Out goes the cable: at once when idle, at the 40th look of the wait for an answer, or
        // as the third chunk of an upgrade starts (the bootloader's answers are waiting by the
        // time the editor looks, so an upgrade's waits hardly sleep).
        int idlesWhileBusy = 0;
        bool unplugged = false;
        qsizetype logAtUnplug = 0;
        const auto unplug = [&] {
            unplugged = true;
            logAtUnplug = e.log.lineCount();
            e.driver.unplugDevice(Pedal.serialNumber);
        };
        if (upgrade)
            connect(&firmware.upgrade(), &FirmwareUpgrade::progressChanged, this, [&](int chunk) {
                if (!unplugged && chunk == 2)
                    unplug();
            });
        else
            e.pacer.onIdle = [&] {
                if (!unplugged && e.connection.isBusy() && ++idlesWhileBusy == 40)
                    unplug();
            };
        const double clockBefore = e.pacer.clock;
        if (during == QLatin1String("idle")) {
            unplug();
        } else if (during == QLatin1String("request")) {
            m.ui().btnRequest->click();
        } else if (during == QLatin1String("upload")) {
            e.prompts.answers.enqueue(true);
            m.ui().btnUpload->click();
            QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Upload Failed"));
            QVERIFY(!m.ui().UploadCheckTimer->isActive());
        } else {
            firmware.btnUpgradeFirmware->click();
        }
        QVERIFY(unplugged);
        // The wait ended at the next look: no bound ran out.
        QVERIFY2(e.pacer.clock - clockBefore < 1000 || upgrade,
                 qPrintable(QString::number(e.pacer.clock - clockBefore)));
        QVERIFY(!e.connection.isBusy());
        QTRY_VERIFY(!e.connection.isConnected);

        QCOMPARE(deviceControls(m), NotConnected);
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("No device found"));
        QVERIFY(!firmware.isVisible());
        QCOMPARE(e.prompts.messages.size(), 1);
        if (upgrade) {
            // The upgrade's own failure is the one message, and it says what happened.
            const QString failure = e.prompts.messages.first();
            QVERIFY2(failure.contains(QStringLiteral("stopped at chunk")), qPrintable(failure));
            QVERIFY(failure.contains(QStringLiteral("the pedal was disconnected")));
            QVERIFY(failure.contains(QStringLiteral("stays in its bootloader")));
            QVERIFY(!failure.contains(QStringLiteral("Complete")));
        } else {
            QCOMPARE(e.prompts.messages.first(), Disconnected);
        }
        // From the unplug on, a handful of lines: no line per failed call.
        const QStringList newLines = e.log.lines().mid(logAtUnplug);
        QVERIFY2(newLines.size() <= 8, qPrintable(newLines.join(u'\n')));
        QCOMPARE(newLines.filter(QStringLiteral("Connection lost: ")).size(), 1);
        QCOMPARE(newLines.filter(QStringLiteral("The pedal was disconnected")).size(), 1);

        // The second after: nothing more is said, and the processor idles.
        const qsizetype settled = e.log.lineCount();
        const double cpuMs = cpuMsWhileIdle(1000);
        QVERIFY2(cpuMs < 200, qPrintable(QStringLiteral("%1 ms of CPU in a second").arg(cpuMs)));
        QCOMPARE(e.prompts.messages.size(), 1);
        QVERIFY2(e.log.lineCount() == settled, qPrintable(e.log.lines().mid(settled).join(u'\n')));
    }

    // The cable goes after the answer's first byte was seen, at the look before the first read:
    // the read finds the pedal gone. The log says that the answer was lost with the pedal, and
    // shows no empty answer ("num of bytes received: 0", an empty "received: ").
    void aReadThatFindsThePedalGoneLogsTheLoss_data()
    {
        QTest::addColumn<QString>("during");
        QTest::newRow("a Request") << QStringLiteral("request");
        QTest::newRow("an upload's answer") << QStringLiteral("upload");
        QTest::newRow("the bootloader's answer to Connect") << QStringLiteral("connect");
        QTest::newRow("a firmware upgrade") << QStringLiteral("firmware");
    }
    void aReadThatFindsThePedalGoneLogsTheLoss()
    {
        QFETCH(QString, during);
        EditorFixture e({Pedal});
        TformMain& m = e.main();
        TformFirmwareUpgrade& firmware = *e.windows->formFirmwareUpgrade;
        m.ui().TimerCheckWebVersion->stop();
        const bool bootloader =
            during == QLatin1String("connect") || during == QLatin1String("firmware");
        if (bootloader)
            m.ui().menuFirmwareUpgradeMode->trigger();
        if (during != QLatin1String("connect")) {
            m.ui().menuConnect->trigger();
            QVERIFY(e.connection.isConnected);
        }
        if (during == QLatin1String("firmware")) {
            m.ui().menuStartFirmwareUpgrade->trigger();
            firmware.cmbFirmwareChoose->setCurrentIndex(0);
        }
        e.effects.selectedEffectName = QStringLiteral("Gravoc MK3 0004");
        e.prompts.messages.clear();

        // The cable goes just as the first read of an answer is made: the answer is waiting, and
        // the read finds the pedal gone.
        PedalSimulator& pedal = e.pedal(Pedal.serialNumber);
        bool unplugged = false;
        qsizetype logAtStart = e.log.lineCount();
        e.driver.beforeCall = [&](SimulatedDriver::Call call) {
            if (!unplugged && call == SimulatedDriver::Call::Read && e.connection.isBusy() &&
                pedal.available() > 0) {
                unplugged = true;
                e.driver.unplugDevice(Pedal.serialNumber);
            }
        };
        if (during == QLatin1String("request")) {
            m.ui().btnRequest->click();
        } else if (during == QLatin1String("upload")) {
            e.prompts.answers.enqueue(true);
            m.ui().btnUpload->click();
            QCOMPARE(m.ui().lblStatus->text(), QStringLiteral("Upload Failed"));
        } else if (during == QLatin1String("connect")) {
            m.ui().menuConnect->trigger();
        } else {
            firmware.btnUpgradeFirmware->click();
        }
        QVERIFY(unplugged);
        QTRY_VERIFY(!e.connection.isConnected);

        const QStringList lines = e.log.lines().mid(logAtStart);
        QCOMPARE(lines.count(QStringLiteral("No answer was read: the pedal was disconnected during "
                                            "the read")),
                 1);
        QCOMPARE(lines.filter(QStringLiteral("Connection lost: ")).size(), 1);
        QVERIFY2(!lines.contains(QStringLiteral("num of bytes received: 0")),
                 qPrintable(lines.join(u'\n')));
        for (const QString& empty : {QStringLiteral("received:"), QStringLiteral("received Byte:")})
            QVERIFY2(!lines.contains(empty + u' ') && !lines.contains(empty),
                     qPrintable(lines.join(u'\n')));
        // One box, and it says what happened.
        QCOMPARE(e.prompts.messages.size(), 1);
        QVERIFY2(e.prompts.messages.first().contains(QStringLiteral("disconnected")),
                 qPrintable(e.prompts.messages.first()));
    }

    // Plugged back in, the pedal is found at the watch's next look, the label says so, and
    // Connect and Request work as before.
    void aPedalPluggedBackInIsFoundAndConnects()
    {
        EditorFixture e({Pedal});
        TformMain& m = e.main();
        QCOMPARE(m.connection().pedalWatch->timer().interval(), 2000);
        QVERIFY(m.connection().pedalWatch->timer().isActive());
        m.ui().menuConnect->trigger();
        e.driver.unplugDevice(Pedal.serialNumber);
        QTRY_VERIFY(!e.connection.isConnected);
        m.connection().pedalWatch->look();
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("No device found"));

        e.prompts.messages.clear();
        QVERIFY(e.driver.plugDeviceBack(Pedal.serialNumber));
        m.connection().pedalWatch->look();
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("Gravoc MK3"));
        QCOMPARE(e.log.lines().last(),
                 QStringLiteral("Found Gravoc MK3 (serial number GVA001): click Connect"));
        m.connection().pedalWatch->look(); // nothing new: nothing said again
        QCOMPARE(e.log.lines().last(),
                 QStringLiteral("Found Gravoc MK3 (serial number GVA001): click Connect"));

        m.ui().menuConnect->trigger();
        QVERIFY(e.connection.isConnected);
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("Gravoc MK3 connected"));
        m.ui().btnRequest->click();
        QCOMPARE(m.ui().lblFirmwareVersion->text(), QStringLiteral("Firmware Version: 12"));
        QVERIFY(e.prompts.messages.isEmpty());
    }

    // A pedal plugged in after start-up is found without a Scan; one pulled out while not
    // connected takes the label with it.
    void theWatchFollowsPedalsWhileDisconnected()
    {
        EditorFixture e;
        TformMain& m = e.main();
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("No device found"));
        e.driver.addDevice(Pedal.serialNumber, Pedal.description);
        m.connection().pedalWatch->look();
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("Gravoc MK3"));
        QCOMPARE(e.connection.deviceSerialNumber, QStringLiteral("GVA001"));
        e.driver.unplugDevice(Pedal.serialNumber);
        m.connection().pedalWatch->look();
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("No device found"));
        QVERIFY(e.prompts.messages.isEmpty());
    }
};

QTEST_MAIN(TestUnplug)
#include "tst_unplug.moc"
