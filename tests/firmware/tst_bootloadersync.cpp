// Reaching the bootloader: a quiet line, the synchronisation byte, Get to confirm it, and a
// resynchronisation when Get's answer is not the bootloader's. Then the run after an upgrade that
// ended abruptly (the program killed, or the port reopened at once) on a pedal that keeps its
// power and a line at 115200 baud: it must complete.

#include "BootloaderFixture.h"
#include "BootloaderFrames.h"
#include "ManualPacer.h"
#include "RecordingPrompts.h"
#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "firmware/BootloaderProtocol.h"
#include "firmware/FirmwareUpgrade.h"
#include "pedal/SimulatedDriver.h"
#include "procedures/PedalProcedures.h"

#include <QTest>

#include <algorithm>

using namespace gravoc;
using namespace gravoc::test;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The host's side on a bootloader that waits for its synchronisation byte.
struct SyncFixture : BootloaderFixture {
    SyncFixture() : BootloaderFixture(Start::WaitingForSync) {}
    BootloaderProtocol protocol{link, connection, log, pacer};

    // What the host wrote, in order.
    QByteArray written() const
    {
        QByteArray all;
        for (const QString& t : trace)
            if (t.startsWith(QLatin1Char('W')))
                all += QByteArray::fromHex(t.mid(1).toLatin1());
        return all;
    }
};

// One run of the program: its own link, connection and procedures on the shared driver.
struct Host {
    Host(SimulatedDriver& driver, ManualPacer& pacer)
        : link(driver, prompts), connection(link, log, pacer, prompts),
          procedures(link, connection, log, pacer, prompts)
    {
        procedures.choosePedal(QString::fromLatin1(SimulatedDriver::DefaultSerialNumber));
        procedures.setUpgradeMode(true);
    }
    RecordingPrompts prompts;
    DebugLog log;
    DeviceLink link;
    Connection connection;
    PedalProcedures procedures;
};

// Thrown from inside the driver: the program dies there.
struct Killed {};

} // namespace

class TestBootloaderSync : public QObject {
    Q_OBJECT

private slots:
    void synchronise_data()
    {
        QTest::addColumn<QString>("before"); // where the bootloader stands
        QTest::addColumn<bool>("inStep");
        QTest::addColumn<QByteArray>("sentFirst"); // the host's first bytes
        QTest::addColumn<QString>("logged");       // a line of the log that tells the path
        QTest::newRow("waiting for the synchronisation")
            << "waiting" << true << hex("7F00FF")
            << "Bootloader version 2.2, commands 00 01 02 "
               "11 21 31 43";
        // It takes 0x7F as a command byte and refuses the pair that a second one completes.
        QTest::newRow("synchronised before") << "synchronised" << true << hex("7F7F00FF")
                                             << "The bootloader was synchronised before";
        // The answer to another program's frame is on the line: dropped before the byte goes.
        QTest::newRow("an old answer on the line")
            << "old answer" << true << hex("7F7F00FF")
            << "Dropped 1 byte that came before the synchronisation byte (an answer to a frame "
               "sent before): 1F";
        // A block whose flash takes longer than the quiet line: its ACK comes after 0x7F and
        // passes for its answer, but Get's answer is a refusal, so the bootloader is brought
        // back in step and synchronised again.
        QTest::newRow("a late answer after the byte")
            << "late answer" << true << hex("7F00FFFF00")
            << "The answer to Get is not the bootloader's: bringing it back in step";
        // Left inside a block: both 0x7F go into it, and only the invalid commands end it.
        QTest::newRow("inside a frame") << "inside a frame" << true << hex("7F7FFF00")
                                        << "No answer to the synchronisation byte; sending another";
        QTest::newRow("Get answered with another byte")
            << "Get garbled" << true << hex("7F00FFFF00")
            << "The answer to Get is not the bootloader's: bringing it back in step";
        QTest::newRow("silent") << "silent" << false << hex("7F7FFF00")
                                << "No answer to the synchronisation byte; sending another";
    }
    void synchronise()
    {
        QFETCH(QString, before);
        QFETCH(bool, inStep);
        QFETCH(QByteArray, sentFirst);
        QFETCH(QString, logged);
        SyncFixture f;
        BootloaderSimulator& b = f.bootloader;
        const auto sync = [&] {
            b.receive(hex("7F"));
            b.discardOutput();
        };
        if (before == QLatin1String("synchronised")) {
            sync();
        } else if (before == QLatin1String("old answer")) {
            sync();
            b.receive(hex("FF00")); // an invalid command: its NACK waits on the line
        } else if (before == QLatin1String("late answer")) {
            sync();
            b.faults().writeMs = BootloaderProtocol::SyncQuietMs + 50;
            b.receive(hex("31CE") + hex("0800000008"));
            b.discardOutput();
            b.receive(boot::block(QByteArray(4, 'x'))); // its ACK is 150 ms away
        } else if (before == QLatin1String("inside a frame")) {
            sync();
            b.receive(hex("31CE") + hex("0800000008"));
            b.discardOutput();
            b.receive(hex("FF") + QByteArray(100, 'x')); // 157 bytes of the block to come
        } else if (before == QLatin1String("Get garbled")) {
            b.faults().garbageAtFrame = 1; // the first Get
        } else if (before == QLatin1String("silent")) {
            b.faults().silentFromFrame = 0;
        }

        QCOMPARE(f.protocol.Synchronise(), inStep);
        QVERIFY2(f.written().startsWith(sentFirst), f.written().toHex().constData());
        QVERIFY2(f.log.lines().contains(logged), qPrintable(f.log.lines().join(u'\n')));
        if (!inStep) {
            QCOMPARE(f.protocol.lastFailure().step, BootloaderStep::Resync);
            return;
        }
        // In step, with nothing of the host's held: the erase goes through, and the block left
        // inside the bootloader was written when it was whole.
        const qsizetype framesBefore = b.frames().size();
        QVERIFY(f.protocol.EraseFlash());
        QCOMPARE(b.frames().mid(framesBefore), (QList<QByteArray>{boot::Erase, boot::GlobalErase}));
        QVERIFY(b.available() == 0);
    }

    // The run after an upgrade that ended abruptly, on a pedal with its own power and a line at
    // 115200 baud: the program dies while a frame's answer is on its way, and the next run opens
    // the port later or at once. The late answer must not pass for the next run's.
    void theNextRunCompletes_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::addColumn<QByteArray>("frame"); // the frame sent last: "block" or "read count"
        QTest::addColumn<int>("nth");          // the nth such frame
        QTest::addColumn<double>("reopenMs");  // from the death to the next run's open
        QTest::addColumn<double>("writeMs");   // the flash's time for a block
        QTest::newRow("SIGKILL inside the writes")
            << false << QByteArray("block") << 2 << 50.0 << 5.0;
        QTest::newRow("SIGKILL inside the writes, a slow flash")
            << false << QByteArray("block") << 2 << 50.0 << 300.0;
        QTest::newRow("SIGKILL inside the read-back")
            << false << QByteArray("read count") << 2 << 50.0 << 5.0;
        QTest::newRow("a quick reopen, fast") << true << QByteArray("block") << 3 << 0.0 << 5.0;
        QTest::newRow("a quick reopen inside the read-back")
            << true << QByteArray("read count") << 1 << 0.0 << 5.0;
    }
    void theNextRunCompletes()
    {
        QFETCH(bool, fast);
        QFETCH(QByteArray, frame);
        QFETCH(int, nth);
        QFETCH(double, reopenMs);
        QFETCH(double, writeMs);
        ManualPacer pacer;
        SimulatedDriver driver([&pacer] { return pacer.nowMs(); });
        driver.setKeepsPower(true);
        PedalSimulator& pedal = driver.addDevice(SimulatedDriver::DefaultSerialNumber,
                                                 SimulatedDriver::DefaultDescription);
        pedal.setBootPinHeld(true);
        pedal.faults().wireSpeed = true;
        pedal.bootloader().faults().writeMs = writeMs;
        const QByteArray image = testImage(4 * 256 + 40);
        const int version = 3;

        // The frame the program dies after, once it is whole at the bootloader and its answer
        // is awaited.
        const auto dying = [&] {
            const QList<QByteArray>& frames = pedal.bootloader().frames();
            if (frames.isEmpty())
                return false;
            if (frame == "block")
                return frames.last().size() == 258 &&
                       std::count_if(frames.begin(), frames.end(),
                                     [](const QByteArray& f) { return f.size() == 258; }) == nth;
            return frames.last() == hex("FF00") && frames.count(boot::Read) == nth;
        };
        {
            Host first(driver, pacer);
            first.procedures.firmwareUpgrade().fast = fast;
            QVERIFY(first.procedures.connectPedal().done());
            first.procedures.firmwareUpgrade().setImage(image);
            first.procedures.firmwareUpgrade().firmwareVersionNumber = version;
            driver.beforeCall = [&](SimulatedDriver::Call call) {
                if (call == SimulatedDriver::Call::QueueStatus && dying())
                    throw Killed{};
            };
            QVERIFY_THROWS_EXCEPTION(Killed, first.procedures.runFirmwareUpgrade(true));
            driver.beforeCall = {};
            // The system closes the port of a program that died.
            QCOMPARE(first.link.CloseDevice(), FT_OK);
        }
        QVERIFY2(pedal.msUntilNextByte() >= 0, "an answer is still on its way");
        pacer.clock += reopenMs;

        Host next(driver, pacer);
        QVERIFY(next.procedures.connectPedal().done());
        next.procedures.firmwareUpgrade().setImage(image);
        next.procedures.firmwareUpgrade().firmwareVersionNumber = version;
        const ProcedureOutcome outcome = next.procedures.runFirmwareUpgrade(true);
        QVERIFY2(outcome.done(), qPrintable(next.log.lines().join(u'\n')));
        QVERIFY(pedal.bootloader().flash() == boot::flashWith(image, version));
        QCOMPARE(pedal.bootloader().goCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBootloaderSync)
#include "tst_bootloadersync.moc"
