// The simulated pedal with its serial bootloader: the synchronisation byte hands every later byte
// to the bootloader, Go starts the firmware in the flash with the marker's version, a power cycle
// ends the bootloader (or starts it, with the boot pin held), the flash outlasts it, and the
// bootloader's faults are reached through the pedal.

#include "BootloaderFrames.h"
#include "ManualPacer.h"
#include "RecordingPrompts.h"
#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "firmware/FirmwareUpgrade.h"
#include "pedal/PedalSimulator.h"
#include "pedal/SimulatedDriver.h"

#include <QTest>

using namespace gravoc;
using namespace gravoc::test::boot;

namespace {

const QByteArray InfoRequest("\x02\x00", 2);
constexpr int DefaultFirmwareVersion = 18;

QByteArray testImage(int size)
{
    QByteArray image(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 37 + i / 256 + 5) & 0xFF);
    return image;
}

// The first field of a device-information record, or -1 when the bytes are none.
int firmwareField(const QByteArray& record)
{
    bool ok = false;
    const int value = record.left(record.indexOf('\r')).toInt(&ok);
    return ok && record.contains('\n') ? value : -1;
}

struct Pedal {
    double clock = 0;
    PedalSimulator pedal{[this] { return clock; }};

    // Sends the bytes as one run and returns what was answered by the time the answers came.
    QByteArray exchange(const QByteArray& in, double waitMs = 1000)
    {
        pedal.receive(in);
        clock += waitMs;
        return pedal.take(1 << 20);
    }
    // Sends each frame as its own run; returns all the answers.
    QByteArray exchangeEach(const QList<QByteArray>& frames)
    {
        QByteArray answers;
        for (const QByteArray& f : frames)
            answers += exchange(f, 100);
        return answers;
    }
};

} // namespace

class TestPedalBootloader : public QObject {
    Q_OBJECT

private slots:
    void afterTheSyncEveryByteGoesToTheBootloader_data()
    {
        QTest::addColumn<QList<QByteArray>>("runs"); // after the sync, each its own run
        QTest::addColumn<bool>("withSync");          // the first run follows the sync in its run
        QTest::addColumn<QByteArray>("answers");     // after the sync's ACK

        QTest::newRow("a device-information request is refused")
            << QList<QByteArray>{InfoRequest} << false << QByteArray(1, Nack);
        QTest::newRow("request and MIDI channel, both refused")
            << QList<QByteArray>{InfoRequest, bytes({0x07, 0x0A})} << false << QByteArray(2, Nack);
        QTest::newRow("Get Version") << QList<QByteArray>{bytes({0x01, 0xFE})} << false
                                     << bytes({0x79, 0x22, 0x00, 0x00, 0x79});
        QTest::newRow("Get ID in the sync's run") << QList<QByteArray>{bytes({0x02, 0xFD})} << true
                                                  << bytes({0x79, 0x01, 0x04, 0x10, 0x79});
        QTest::newRow("Read Memory byte by byte")
            << QList<QByteArray>{bytes({0x11}), bytes({0xEE}), bytes({0x08}),
                                 bytes({0x00}), bytes({0x00}), bytes({0x00}),
                                 bytes({0x08}), bytes({0x01}), bytes({0xFE})}
            << false << bytes({0x79, 0x79, 0x79, 0xFF, 0xFF});
    }
    void afterTheSyncEveryByteGoesToTheBootloader()
    {
        QFETCH(QList<QByteArray>, runs);
        QFETCH(bool, withSync);
        QFETCH(QByteArray, answers);
        Pedal p;
        QByteArray got;
        if (withSync) {
            got = p.exchange(Sync + runs.takeFirst());
        } else {
            got = p.exchange(Sync);
        }
        got += p.exchangeEach(runs);

        QCOMPARE(got.toHex(' '), (QByteArray(1, Ack) + answers).toHex(' '));
        QVERIFY(p.pedal.state().bootloader);
        QVERIFY(p.pedal.bootloader().synchronised());
        // The firmware took the sync; the rest were the bootloader's frames.
        QCOMPARE(p.pedal.messages(), QList<QByteArray>{Sync});
        QCOMPARE(p.pedal.bootloader().frames().first(), Sync);
        QVERIFY(p.pedal.bootloader().received().startsWith(Sync));
    }

    void goStartsTheFirmwareWithTheMarkersVersion_data()
    {
        QTest::addColumn<int>("version"); // of the marker written; -1: none
        QTest::addColumn<bool>("requestInGosRun");
        QTest::addColumn<int>("reported");

        QTest::newRow("marker 2") << 2 << false << 2;
        QTest::newRow("marker 0") << 0 << false << 0;
        QTest::newRow("marker 1, the request in the run of Go's address") << 1 << true << 1;
        QTest::newRow("no marker: the version from before")
            << -1 << false << DefaultFirmwareVersion;
    }
    void goStartsTheFirmwareWithTheMarkersVersion()
    {
        QFETCH(int, version);
        QFETCH(bool, requestInGosRun);
        QFETCH(int, reported);
        Pedal p;
        const QByteArray image = testImage(600); // two full blocks and one of 88 bytes
        QList<QByteArray> frames = upgradeFrames(image, version);
        if (requestInGosRun)
            frames.last() += InfoRequest;

        QByteArray answers = p.exchange(Sync);
        answers += p.exchangeEach(frames);
        const QByteArray record = answers.mid(1 + frames.size());
        QCOMPARE(answers.left(1 + frames.size()), QByteArray(1 + frames.size(), Ack));
        QCOMPARE(p.pedal.bootloader().flash(), flashWith(image, version));
        QVERIFY(p.pedal.bootloader().running());
        QVERIFY(!p.pedal.state().bootloader);

        const QByteArray got = requestInGosRun ? record : p.exchange(InfoRequest);
        QCOMPARE(firmwareField(got), reported);
        QCOMPARE(int(p.pedal.state().firmwareVersion), reported);
        // The firmware takes normal-mode messages again.
        p.exchange(bytes({0x07, 0x0A}));
        QCOMPARE(p.pedal.state().midiChannel, std::uint8_t(10));
    }

    void theEditorsUpgradeThroughTheSimulatedDriver()
    {
        test::ManualPacer pacer;
        SimulatedDriver driver{[&pacer] { return pacer.nowMs(); }};
        test::RecordingPrompts prompts;
        DebugLog log;
        DeviceLink link{driver, prompts};
        Connection connection{link, log, pacer, prompts};
        PedalSimulator& pedal = driver.addDevice("SER1", "FT230X Basic UART");
        connection.SetUartDefaults();
        connection.firmwareUpgradeMode = true;
        QCOMPARE(link.Open_USB_Device_By_Serial_Number(QStringLiteral("SER1")), FT_OK);
        link.TxBuffer()[0] = 0x7F;
        QCOMPARE(link.WriteToDevice(1), 1u);
        QCOMPARE(connection.ReadReplyText().text, QByteArray("79"));

        FirmwareUpgrade upgrade{link, connection, log, pacer, prompts};
        const QByteArray image = testImage(1000);
        upgrade.setImage(image);
        upgrade.firmwareVersionNumber = 2;
        QCOMPARE(upgrade.run().result, FirmwareUpgrade::Result::Completed);
        QCOMPARE(prompts.messages, QStringList{FirmwareUpgrade::CompletionMessage});

        QCOMPARE(pedal.bootloader().flash(), flashWith(image, 2));
        QVERIFY(!pedal.state().bootloader);
        pedal.discardOutput();
        pedal.receive(InfoRequest);
        pacer.clock += 1000;
        QCOMPARE(firmwareField(pedal.take(1 << 20)), 2);
    }

    void aPowerCycleEndsTheBootloader_data()
    {
        QTest::addColumn<QList<QByteArray>>("before"); // frames after the sync, before the cut
        QTest::addColumn<bool>("bootPin");

        QTest::newRow("just after the sync") << QList<QByteArray>{} << false;
        QTest::newRow("in the middle of a data block")
            << QList<QByteArray>{Write, address(FlashStart), block(testImage(256)).left(100)}
            << false;
        QTest::newRow("boot pin held: back in the bootloader") << QList<QByteArray>{} << true;
        QTest::newRow("boot pin held, in the middle of a data block")
            << QList<QByteArray>{Write, address(FlashStart), block(testImage(256)).left(100)}
            << true;
    }
    void aPowerCycleEndsTheBootloader()
    {
        QFETCH(QList<QByteArray>, before);
        QFETCH(bool, bootPin);
        Pedal p;
        if (bootPin)
            p.pedal.setBootPinHeld(true);
        QVERIFY(p.pedal.state().bootloader == bootPin);
        QCOMPARE(p.exchange(Sync), QByteArray(1, Ack));
        p.exchangeEach(before);
        p.pedal.receive(Erase); // its ACK is on its way when the power goes
        p.pedal.powerCycle();
        p.clock += 1000;
        QCOMPARE(p.pedal.available(), qsizetype(0));

        QCOMPARE(p.pedal.state().bootloader, bootPin);
        if (bootPin) {
            // The bootloader waits for its sync again and hears nothing else before it; what it
            // was taking is gone, so Get ID is a command of its own.
            QCOMPARE(p.exchange(InfoRequest), QByteArray());
            QCOMPARE(p.exchange(Sync + bytes({0x02, 0xFD})),
                     bytes({0x79, 0x79, 0x01, 0x04, 0x10, 0x79}));
        } else {
            QCOMPARE(firmwareField(p.exchange(InfoRequest)), DefaultFirmwareVersion);
            // A later sync starts the bootloader afresh.
            QCOMPARE(p.exchange(Sync + bytes({0x02, 0xFD})),
                     bytes({0x79, 0x79, 0x01, 0x04, 0x10, 0x79}));
        }
        QCOMPARE(p.pedal.bootloader().flash(), flashWith({}, -1));
    }

    void theFlashOutlastsAPowerCycle()
    {
        Pedal p;
        const QByteArray image = testImage(300);
        p.exchange(Sync);
        p.exchangeEach(upgradeFrames(image, 1));
        p.pedal.state().firmwareVersion = 7; // forgotten: the firmware reads its marker
        p.pedal.powerCycle();
        QCOMPARE(p.pedal.bootloader().flash(), flashWith(image, 1));
        QCOMPARE(firmwareField(p.exchange(InfoRequest)), 1);
        // The boot pin brings back the bootloader over the same flash, which Read Memory shows.
        p.pedal.setBootPinHeld(true);
        QCOMPARE(p.exchange(Sync + bytes({0x11, 0xEE}) + address(FlashStart) + bytes({0x03, 0xFC})),
                 bytes({0x79, 0x79, 0x79, 0x79}) + image.left(4));
    }

    void faultsSetThroughThePedalReachTheBootloader_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<QByteArray>>("frames"); // after the sync, sent together
        QTest::addColumn<QByteArray>("answers");       // including the sync's
        QTest::addColumn<double>("lastDueMs");         // the last answer byte comes no sooner

        const QList<QByteArray> erase{Erase, GlobalErase};
        const QByteArray acks = QByteArray(3, Ack);
        QTest::newRow("NACK at the erase command")
            << "nack" << 1 << erase << bytes({0x79, 0x1F, 0x1F}) << 0.0;
        QTest::newRow("NACK at the erase argument")
            << "nack" << 2 << erase << bytes({0x79, 0x79, 0x1F}) << 0.0;
        QTest::newRow("silent from the erase argument")
            << "silent" << 2 << erase << bytes({0x79, 0x79}) << 0.0;
        QTest::newRow("silent from the sync") << "silent" << 0 << erase << QByteArray() << 0.0;
        QTest::newRow("garbage for the erase's ACK")
            << "garbage" << 2 << erase << bytes({0x79, 0x79, 0x55}) << 0.0;
        QTest::newRow("slow erase") << "erase-ms" << 1500 << erase << acks << 1500.0;
        QTest::newRow("the pedal answers nothing")
            << "no-answer" << 0 << erase << QByteArray() << 0.0;
        // A block of 258 bytes reaches the pedal 22.4 ms after it was written, and its ACK takes
        // its own wire time on the way back.
        QTest::newRow("wire speed")
            << "wire-speed" << 0
            << QList<QByteArray>{Write, address(FlashStart), block(testImage(256))}
            << QByteArray(4, Ack) << (1 + 2 + 5 + 258 + 1) / PedalSimulator::WireBytesPerMs;
    }
    // A reader of a line may take the bytes some time after they came: their wire time then
    // counts from when they may have been on their way, not from when they were read.
    void wireTimeCountsFromWhenTheBytesMayHaveComeIn_data()
    {
        QTest::addColumn<double>("onTheWayForMs"); // before they were read; -1: sent just now
        QTest::addColumn<double>("lastDueMs");     // after they were read
        const double frameMs = (1 + 2 + 5 + 258) / PedalSimulator::WireBytesPerMs;
        const double ackMs = 1 / PedalSimulator::WireBytesPerMs;
        QTest::newRow("sent just now") << -1.0 << frameMs + ackMs;
        QTest::newRow("on their way for 10 ms") << 10.0 << frameMs - 10 + ackMs;
        QTest::newRow("on their way for longer than the wire takes") << 100.0 << 4 * ackMs;
    }
    void wireTimeCountsFromWhenTheBytesMayHaveComeIn()
    {
        QFETCH(double, onTheWayForMs);
        QFETCH(double, lastDueMs);
        Pedal p;
        p.pedal.faults().wireSpeed = true;
        p.clock = 1000;
        const QByteArray sent = Sync + Write + address(FlashStart) + block(testImage(256));
        p.pedal.receive(reinterpret_cast<const std::uint8_t*>(sent.constData()), sent.size(),
                        onTheWayForMs < 0 ? -1 : p.clock - onTheWayForMs);
        p.clock = 1000 + lastDueMs - 0.01;
        QCOMPARE(p.pedal.available(), qsizetype(3));
        p.clock = 1000 + lastDueMs + 0.01;
        QCOMPARE(p.pedal.take(8), QByteArray(4, Ack));
    }

    void faultsSetThroughThePedalReachTheBootloader()
    {
        QFETCH(QString, fault);
        QFETCH(int, value);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QByteArray, answers);
        QFETCH(double, lastDueMs);
        Pedal p;
        BootloaderFaults& f = p.pedal.bootloader().faults();
        if (fault == QLatin1String("nack"))
            f.nackAtFrame = value;
        else if (fault == QLatin1String("silent"))
            f.silentFromFrame = value;
        else if (fault == QLatin1String("garbage"))
            f.garbageAtFrame = value;
        else if (fault == QLatin1String("erase-ms"))
            f.eraseMs = value;
        else if (fault == QLatin1String("no-answer"))
            p.pedal.faults().noAnswer = true;
        else if (fault == QLatin1String("wire-speed"))
            p.pedal.faults().wireSpeed = true;

        p.pedal.receive(Sync + frames.join());
        if (lastDueMs > 0) {
            p.clock = lastDueMs - 0.01;
            QCOMPARE(p.pedal.available(), answers.size() - 1);
        }
        p.clock = lastDueMs + 1000;
        QCOMPARE(p.pedal.take(1 << 20).toHex(' '), answers.toHex(' '));
        if (fault == QLatin1String("garbage") || fault == QLatin1String("erase-ms"))
            QCOMPARE(p.pedal.bootloader().eraseCount(), 1); // carried out all the same
    }
};

QTEST_GUILESS_MAIN(TestPedalBootloader)
#include "tst_pedalbootloader.moc"
