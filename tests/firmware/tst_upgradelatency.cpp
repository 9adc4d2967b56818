// The bridge's latency timer during an upgrade, through the simulated driver with its bridge
// modelled: 1 ms from the first frame to Go's answer, and put back as it was however the upgrade
// ends (completed, refused by the bootloader, interrupted); a port that refuses low latency
// upgrades all the same at the timer's pace.

#include "BootloaderFixture.h"
#include "ManualPacer.h"
#include "RecordingPrompts.h"
#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "firmware/FirmwareUpgrade.h"
#include "pedal/SimulatedDriver.h"

#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

namespace {

constexpr int ImageSize = 700; // three chunks

// The editor's side over the simulated driver, the pedal in its bootloader.
struct LatencyFixture {
    ManualPacer pacer;
    SimulatedDriver driver{[this] { return pacer.nowMs(); }};
    PedalSimulator& pedal =
        driver.addDevice(SimulatedDriver::DefaultSerialNumber, SimulatedDriver::DefaultDescription);
    RecordingPrompts prompts;
    DebugLog log;
    DeviceLink link{driver, prompts};
    Connection connection{link, log, pacer, prompts};
    FirmwareUpgrade upgrade{link, connection, log, pacer, prompts};
    // The timer in force at each write of the upgrade.
    QList<int> timerAtWrites;

    explicit LatencyFixture(int setting, bool refuses)
    {
        driver.setLatencyTimerModelled(true);
        driver.setLatencyTimerSetting(setting);
        driver.setRefusesLowLatency(refuses);
        connection.SetUartDefaults();
        connection.firmwareUpgradeMode = true;
        link.Open_USB_Device_By_Serial_Number(
            QString::fromLatin1(SimulatedDriver::DefaultSerialNumber));
        link.TxBuffer()[0] = BootloaderProtocol::Sync;
        link.WriteToDevice(1);
        connection.ReadReplyText();
        driver.beforeCall = [this](SimulatedDriver::Call call) {
            if (call == SimulatedDriver::Call::Write)
                timerAtWrites.append(driver.latencyTimerMs());
        };
        upgrade.setImage(testImage(ImageSize));
        upgrade.firmwareVersionNumber = 4;
    }
};

} // namespace

class TestUpgradeLatency : public QObject {
    Q_OBJECT

private slots:
    void theTimerIsLowForTheUpgradeAndPutBack_data()
    {
        QTest::addColumn<int>("setting"); // the timer before the upgrade
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("result");
        const int completed = int(FirmwareUpgrade::Result::Completed);
        const int failed = int(FirmwareUpgrade::Result::Failed);
        const int cancelled = int(FirmwareUpgrade::Result::Cancelled);
        QTest::newRow("paced, completed") << 16 << false << false << "" << completed;
        QTest::newRow("fast, completed") << 16 << false << true << "" << completed;
        QTest::newRow("fast, completed, 5 ms before") << 5 << false << true << "" << completed;
        QTest::newRow("fast, a chunk refused") << 16 << false << true << "nack" << failed;
        QTest::newRow("paced, a chunk refused") << 16 << false << false << "nack" << failed;
        QTest::newRow("fast, interrupted") << 16 << false << true << "stop" << cancelled;
        QTest::newRow("fast, a port that refuses") << 16 << true << true << "" << completed;
    }
    void theTimerIsLowForTheUpgradeAndPutBack()
    {
        QFETCH(int, setting);
        QFETCH(bool, refuses);
        QFETCH(bool, fast);
        QFETCH(QString, ending);
        QFETCH(int, result);
        LatencyFixture f(setting, refuses);
        f.upgrade.fast = fast;
        if (ending == QLatin1String("nack"))
            f.pedal.bootloader().faults().nackAtFrame = BootloaderFixture::dataFrame(1);
        int chunksStarted = 0;
        QObject::connect(&f.upgrade, &FirmwareUpgrade::progressChanged,
                         [&](int) { ++chunksStarted; });
        if (ending == QLatin1String("stop"))
            f.upgrade.setStopRequest([&] { return chunksStarted >= 2; });

        const FirmwareUpgrade::Outcome outcome = f.upgrade.run();
        QCOMPARE(int(outcome.result), result);
        if (ending == QLatin1String("nack"))
            QCOMPARE(outcome.failure.chunk, 1);

        // Every frame of the upgrade went out with the timer at 1 ms (or, refused, as it was).
        QVERIFY(!f.timerAtWrites.isEmpty());
        const int during = refuses ? setting : SimulatedDriver::LowLatencyTimerMs;
        QCOMPARE(f.timerAtWrites.count(during), f.timerAtWrites.size());
        // And it is back as it was.
        QCOMPARE(f.driver.latencyTimerMs(), setting);
        QVERIFY(!f.driver.lowLatency());
        QCOMPARE(f.driver.lowLatencyCalls(), refuses ? QList<bool>() : QList<bool>({true, false}));
        if (outcome.result == FirmwareUpgrade::Result::Completed)
            QVERIFY(f.pedal.bootloader().running());
        // A port that refuses says nothing of it: the console keeps to the frames.
        QVERIFY(!f.log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("latency")));
    }
};

QTEST_GUILESS_MAIN(TestUpgradeLatency)
#include "tst_upgradelatency.moc"
