#include "device/DriverFactory.h"
#include "pedal/SimulatedDriver.h"

#include <QSignalSpy>
#include <QTest>

#include <array>

using namespace gravoc;

// The simulated backend has to answer the nine driver calls as the real library does, since every
// window test and the --simulate mode stand on it.
class TestSimulatedDriver : public QObject {
    Q_OBJECT

private slots:
    void listsDevicesInOrder_data()
    {
        QTest::addColumn<int>("devices");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void listsDevicesInOrder()
    {
        QFETCH(int, devices);
        SimulatedDriver driver;
        for (int i = 0; i < devices; ++i)
            driver.addDevice("SN" + QByteArray::number(i), "Desc" + QByteArray::number(i));
        std::uint32_t count = 99;
        QCOMPARE(driver.listDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
        QCOMPARE(count, std::uint32_t(devices));
        std::array<char, FT_LIST_AREA_SIZE> area{};
        for (int i = 0; i < devices; ++i) {
            void* index = reinterpret_cast<void*>(std::uintptr_t(i));
            QCOMPARE(
                driver.listDevices(index, area.data(), FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
                FT_OK);
            QCOMPARE(QByteArray(area.data()), "SN" + QByteArray::number(i));
            QCOMPARE(
                driver.listDevices(index, area.data(), FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION),
                FT_OK);
            QCOMPARE(QByteArray(area.data()), "Desc" + QByteArray::number(i));
        }
        void* past = reinterpret_cast<void*>(std::uintptr_t(devices));
        QCOMPARE(driver.listDevices(past, area.data(), FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
                 FT_DEVICE_NOT_FOUND);
        QCOMPARE(driver.listDevices(&count, nullptr, 0x1234), FT_INVALID_PARAMETER);
    }

    void openWriteReadPurgeClose()
    {
        SimulatedDriver driver;
        PedalSimulator& pedal = driver.addDevice("SN1", "FT230X Basic UART");
        FtHandle handle = 0;
        QCOMPARE(driver.openEx("nope", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_DEVICE_NOT_FOUND);
        QCOMPARE(driver.openEx("SN1", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
        QVERIFY(handle != 0);
        FtHandle second = 0;
        QCOMPARE(driver.openEx("SN1", FT_OPEN_BY_SERIAL_NUMBER, &second), FT_DEVICE_NOT_OPENED);
        QCOMPARE(driver.setBaudRate(handle, 115200), FT_OK);
        QCOMPARE(driver.setBaudRate(handle, 0), FT_INVALID_BAUD_RATE);
        QCOMPARE(driver.setDataCharacteristics(handle, 8, 0, 0), FT_OK);
        QCOMPARE(driver.setDataCharacteristics(handle, 9, 0, 0), FT_INVALID_PARAMETER);

        std::uint32_t n = 0;
        QCOMPARE(driver.write(handle, "\x05\x00", 2, &n), FT_OK);
        QCOMPARE(n, 2u);
        QCOMPARE(pedal.received(), QByteArray("\x05\x00", 2));

        pedal.send("hello");
        std::uint32_t waiting = 0;
        QCOMPARE(driver.getQueueStatus(handle, &waiting), FT_OK);
        QCOMPARE(waiting, 5u);
        char buffer[8] = {};
        QCOMPARE(driver.read(handle, buffer, 3, &n), FT_OK);
        QCOMPARE(QByteArray(buffer, int(n)), QByteArray("hel"));
        QCOMPARE(driver.purge(handle, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
        QCOMPARE(driver.getQueueStatus(handle, &waiting), FT_OK);
        QCOMPARE(waiting, 0u);
        QCOMPARE(driver.read(handle, buffer, 8, &n), FT_OK); // never waits
        QCOMPARE(n, 0u);

        QCOMPARE(driver.close(handle), FT_OK);
        QCOMPARE(driver.close(handle), FT_INVALID_HANDLE);
        QCOMPARE(driver.write(handle, "x", 1, &n), FT_INVALID_HANDLE);
        QCOMPARE(driver.getQueueStatus(0, &waiting), FT_INVALID_HANDLE);
        // A closed device can be opened again, with a fresh handle.
        FtHandle again = 0;
        QCOMPARE(driver.openEx("SN1", FT_OPEN_BY_SERIAL_NUMBER, &again), FT_OK);
        QVERIFY(again != handle);
    }

    void injectedFailureHitsOnce()
    {
        SimulatedDriver driver;
        driver.addDevice("SN1", "d");
        FtHandle handle = 0;
        driver.failNext(SimulatedDriver::Call::Open, FT_DEVICE_NOT_OPENED);
        QCOMPARE(driver.openEx("SN1", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_DEVICE_NOT_OPENED);
        QCOMPARE(driver.openEx("SN1", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
    }

    void closingTheDeviceSwitchesThePedalOffAndOn_data()
    {
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("ownPower");
        QTest::addColumn<bool>("answers"); // whether the request after the bootloader is answered
        QTest::newRow("closed and opened again: normal firmware") << true << false << true;
        // The bootloader refuses the request as a command of its own with a NACK.
        QTest::newRow("left open: still the bootloader") << false << false << false;
        QTest::newRow("its own power, closed and opened again: still the bootloader")
            << true << true << false;
    }
    void closingTheDeviceSwitchesThePedalOffAndOn()
    {
        QFETCH(bool, close);
        QFETCH(bool, ownPower);
        QFETCH(bool, answers);
        double clock = 0;
        SimulatedDriver driver([&clock] { return clock; });
        driver.setKeepsPower(ownPower);
        driver.addDevice("SN1", "d");
        FtHandle handle = 0;
        QCOMPARE(driver.openEx("SN1", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
        std::uint32_t n = 0;
        // A connect in upgrade mode: the synchronisation byte starts the bootloader.
        QCOMPARE(driver.write(handle, "\x7F", 1, &n), FT_OK);
        clock += 100;
        char answer[512] = {};
        QCOMPARE(driver.read(handle, answer, sizeof answer, &n), FT_OK);
        QCOMPARE(QByteArray(answer, int(n)), QByteArray("\x79"));
        QVERIFY(driver.pedal("SN1")->state().bootloader);

        if (close) {
            QCOMPARE(driver.close(handle), FT_OK);
            QCOMPARE(driver.openEx("SN1", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
        }
        QCOMPARE(driver.write(handle, "\x02\x00", 2, &n), FT_OK);
        clock += 100;
        QCOMPARE(driver.read(handle, answer, sizeof answer, &n), FT_OK);
        const QByteArray got(answer, int(n));
        if (answers)
            QVERIFY2(got.startsWith("18\r\n"), got.toHex(' ').constData());
        else
            QCOMPARE(got, QByteArray("\x1F"));
        QCOMPARE(driver.pedal("SN1")->state().bootloader, !answers);
    }

    // A pedal with its own power goes on with what its bootloader was doing when the host let go
    // of the port: a block's ACK comes out to the next handle, once the block has come down the
    // line at 115200 baud (87 us a byte) and the flash has written it.
    void aLateAnswerComesOutAfterTheNextOpen()
    {
        double clock = 0;
        SimulatedDriver driver([&clock] { return clock; });
        driver.setKeepsPower(true);
        PedalSimulator& pedal = driver.addDevice("SN1", "d");
        pedal.setBootPinHeld(true);
        pedal.faults().wireSpeed = true;
        pedal.bootloader().faults().writeMs = 5;
        FtHandle handle = 0;
        QCOMPARE(driver.openEx("SN1", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
        std::uint32_t n = 0;
        const QByteArray start = QByteArray::fromHex("7F31CE0800000008");
        QCOMPARE(driver.write(handle, start.constData(), std::uint32_t(start.size()), &n), FT_OK);
        clock += 10;
        char answer[16] = {};
        QCOMPARE(driver.read(handle, answer, sizeof answer, &n), FT_OK);
        QCOMPARE(QByteArray(answer, int(n)), QByteArray(3, '\x79'));

        // The block, whole, and the host gone at once; the next one opens the port.
        QByteArray block(1, char(0xFF));
        block.append(QByteArray(256, 'x'));
        block.append(char(0xFF)); // 0xFF and 256 times 'x' XOR to 0xFF
        const double sent = clock;
        QCOMPARE(driver.write(handle, block.constData(), std::uint32_t(block.size()), &n), FT_OK);
        QCOMPARE(driver.close(handle), FT_OK);
        QCOMPARE(driver.openEx("SN1", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
        // 258 bytes of line, the flash's 5 ms, the ACK's own byte of line.
        const double due = sent + 259 / PedalSimulator::WireBytesPerMs + 5;
        std::uint32_t waiting = 0;
        clock = due - 0.5;
        QCOMPARE(driver.getQueueStatus(handle, &waiting), FT_OK);
        QCOMPARE(waiting, 0u);
        clock = due + 0.1;
        QCOMPARE(driver.getQueueStatus(handle, &waiting), FT_OK);
        QCOMPARE(waiting, 1u);
        QCOMPARE(driver.read(handle, answer, sizeof answer, &n), FT_OK);
        QCOMPARE(QByteArray(answer, int(n)), QByteArray(1, '\x79'));
        QVERIFY(pedal.bootloader().flashAt(0x08000000, 256) == QByteArray(256, 'x'));
    }

    void theSimulatedPedalKeepsABoundedRecord()
    {
        // --simulate: a pedal that takes live messages for hours must not grow without end.
        DriverOptions options;
        options.simulate = true;
        DriverChoice choice = createDriver(options, makeSimulatedDriver);
        auto* driver = qobject_cast<SimulatedDriver*>(choice.driver.get());
        QVERIFY(driver);
        PedalSimulator* pedal = driver->pedal(SimulatedDriver::DefaultSerialNumber);
        QVERIFY(pedal);
        FtHandle handle = 0;
        QCOMPARE(
            driver->openEx(SimulatedDriver::DefaultSerialNumber, FT_OPEN_BY_SERIAL_NUMBER, &handle),
            FT_OK);
        const char live[] = {0x01, 0x00, 0x0B, 0x00, 0x00, 0x01, 0x23};
        std::uint32_t n = 0;
        for (int i = 0; i < 300'000; ++i)
            driver->write(handle, live, sizeof live, &n);
        QVERIFY(pedal->received().size() <= PedalSimulator::DefaultRecordBytes);
        QVERIFY(pedal->messages().size() <= PedalSimulator::DefaultRecordMessages);
        QCOMPARE(pedal->messages().last(), QByteArray(live, sizeof live));
    }

    void unpluggedDeviceReportsLossOnceAndComesBackAsNew()
    {
        SimulatedDriver driver;
        PedalSimulator& pedal = driver.addDevice("SN1", "d");
        pedal.state().firmwareVersion = 7;
        FtHandle handle = 0;
        QCOMPARE(driver.openEx("SN1", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
        QSignalSpy lost(&driver, &FtdiDriver::deviceLost);
        driver.unplugDevice("SN1");
        QCOMPARE(lost.count(), 1);
        QCOMPARE(lost.first().at(0).value<FtHandle>(), handle);
        std::uint32_t count = 99;
        QCOMPARE(driver.listDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
        QCOMPARE(count, 0u);
        std::uint32_t waiting = 0;
        QCOMPARE(driver.getQueueStatus(handle, &waiting), FT_IO_ERROR);
        FtHandle again = 0;
        QCOMPARE(driver.openEx("SN1", FT_OPEN_BY_SERIAL_NUMBER, &again), FT_DEVICE_NOT_FOUND);

        // Back in: listed, opened anew with what it had stored, while the old handle stays dead
        // until it is closed.
        QVERIFY(driver.plugDeviceBack("SN1"));
        QVERIFY(!driver.plugDeviceBack("SN1"));
        QCOMPARE(driver.listDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
        QCOMPARE(count, 1u);
        QCOMPARE(driver.getQueueStatus(handle, &waiting), FT_IO_ERROR);
        QCOMPARE(driver.openEx("SN1", FT_OPEN_BY_SERIAL_NUMBER, &again), FT_OK);
        QCOMPARE(driver.getQueueStatus(again, &waiting), FT_OK);
        QCOMPARE(driver.pedal("SN1")->state().firmwareVersion, 7);
        QCOMPARE(driver.close(handle), FT_OK);
        QCOMPARE(lost.count(), 1);
    }

    // The bridge's latency timer: what the pedal sent waits in the bridge until the timer runs
    // out (it starts at the open, and again with every packet), or goes at once as a full
    // packet of 62 bytes.
    void answersWaitForTheLatencyTimer_data()
    {
        QTest::addColumn<bool>("modelled");
        QTest::addColumn<bool>("lowLatency");
        QTest::addColumn<int>("answerBytes");
        QTest::addColumn<QList<double>>("times");   // when the driver looks
        QTest::addColumn<QList<int>>("readable");   // what it finds then
        QTest::addColumn<double>("msUntilAtFirst"); // what the driver says at the first look
        // The answer is sent at 5.5 ms.
        QTest::newRow("16 ms: an ACK waits for the run-out at 16")
            << true << false << 1 << QList<double>{5.5, 15.9, 16} << QList<int>{0, 0, 1} << 10.5;
        QTest::newRow("low latency: an ACK waits for the run-out at 6")
            << true << true << 1 << QList<double>{5.5, 5.9, 6} << QList<int>{0, 0, 1} << 0.5;
        // At the wire's speed the 62nd byte comes at 5.5 + 62 / 11.52 = 10.88 ms, the 100th at
        // 14.18 ms; the rest waits for the timer, which started again with the packet.
        QTest::newRow("16 ms: a full packet goes at once, the rest at the run-out")
            << true << false << 100 << QList<double>{5.5, 10.8, 10.9, 26.8, 26.9}
            << QList<int>{0, 0, 62, 62, 100} << 5.38;
        QTest::newRow("not modelled: every byte as it arrives")
            << false << false << 1 << QList<double>{5.5} << QList<int>{1} << 0.0;
    }
    void answersWaitForTheLatencyTimer()
    {
        QFETCH(bool, modelled);
        QFETCH(bool, lowLatency);
        QFETCH(int, answerBytes);
        QFETCH(QList<double>, times);
        QFETCH(QList<int>, readable);
        QFETCH(double, msUntilAtFirst);
        double clock = 0;
        SimulatedDriver driver([&clock] { return clock; });
        driver.setLatencyTimerModelled(modelled);
        PedalSimulator& pedal = driver.addDevice("SN1", "FT230X Basic UART");
        pedal.faults().wireSpeed = answerBytes > 1;
        FtHandle handle = 0;
        QCOMPARE(driver.openEx("SN1", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
        QCOMPARE(driver.setLowLatency(handle, lowLatency), FT_OK);
        QCOMPARE(driver.latencyTimerMs(), lowLatency ? 1 : 16);
        clock = 5.5;
        pedal.send(QByteArray(answerBytes, char(0x79)));
        for (int i = 0; i < times.size(); ++i) {
            clock = times[i];
            std::uint32_t waiting = 0;
            QCOMPARE(driver.getQueueStatus(handle, &waiting), FT_OK);
            QCOMPARE(int(waiting), readable[i]);
            if (i == 0)
                QVERIFY2(qAbs(driver.msUntilNextByte(handle) - msUntilAtFirst) < 0.01,
                         qPrintable(QString::number(driver.msUntilNextByte(handle))));
        }
        // A read takes only what was passed on.
        std::array<char, 128> buffer{};
        std::uint32_t got = 0;
        QCOMPARE(driver.read(handle, buffer.data(), 128, &got), FT_OK);
        QCOMPARE(int(got), readable.last());
    }

    // The timer is 1 ms while low latency is on, and back to its setting after it, or after a
    // close; a port that refuses (as a pseudo-terminal does) stays as it is.
    void lowLatencyIsPutBack_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<bool>("byClose");
        QTest::newRow("16 ms") << 16 << false << false;
        QTest::newRow("5 ms, by the close") << 5 << false << true;
        QTest::newRow("refused") << 16 << true << false;
    }
    void lowLatencyIsPutBack()
    {
        QFETCH(int, setting);
        QFETCH(bool, refuses);
        QFETCH(bool, byClose);
        SimulatedDriver driver;
        driver.addDevice("SN1", "FT230X Basic UART");
        driver.setLatencyTimerSetting(setting);
        driver.setRefusesLowLatency(refuses);
        FtHandle handle = 0;
        QCOMPARE(driver.setLowLatency(handle, true), FT_INVALID_HANDLE);
        QCOMPARE(driver.openEx("SN1", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
        QCOMPARE(driver.setLowLatency(handle, true), refuses ? FT_OTHER_ERROR : FT_OK);
        QCOMPARE(driver.latencyTimerMs(), refuses ? setting : 1);
        if (byClose)
            QCOMPARE(driver.close(handle), FT_OK);
        else
            QCOMPARE(driver.setLowLatency(handle, false), refuses ? FT_OTHER_ERROR : FT_OK);
        QCOMPARE(driver.latencyTimerMs(), setting);
        QVERIFY(!driver.lowLatency());
    }
};

QTEST_GUILESS_MAIN(TestSimulatedDriver)
#include "tst_simulateddriver.moc"
