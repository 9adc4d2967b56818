// gravoc-pedal-sim's bootloader from the command line: started in it, its faults injected, the
// flash dumped on the way out, and a power cycle when the port is let go.

#include "BootloaderFrames.h"
#include "PedalSimToolFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

using namespace gravoc;
using namespace gravoc::test;
using namespace gravoc::test::boot;

namespace {

// Long enough for any answer the pedal is not told to hold back.
constexpr int SilenceMs = 300;
// Each test runs gravoc-pedal-sim as a child process and talks to it through the fixture's
// PedalSimTool and PedalPort. Most tests start the tool with options, open the announced port
// through startAndOpen and send a sync followed by bootloader frames. They then compare the answer
// bytes, when the last byte arrived, and the lines the tool prints on standard output. Other tests
// signal the tool or close its standard input to check the flash dump and the exit code. Closing
// the port is observed through "power cycle" lines, counted by linesSeen.
const QByteArray InfoRequest("\x02\x00", 2);
const QByteArray GetId("\x02\xFD", 2);
const QByteArray GetIdAnswer("\x79\x01\x04\x10\x79", 5);

// A file that cannot be opened gives an empty array, so a missing dump fails the comparison with
// the full-size image rather than stopping the test.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How often the tool has printed the line, once it has done so `want` times or the time is up.
qsizetype linesSeen(PedalSimTool& tool, const QString& line, qsizetype want, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // A count of 0 is met at once, so this only drains what has arrived. The tool keeps every
        // line it has read, so the count covers the whole run so far, not just lines since the
        // last call.
        const QStringList lines = tool.waitForLines(0, 0);
        const qsizetype seen = lines.count(line);
        if (seen >= want || timer.elapsed() >= timeoutMs)
            return seen;
        // Waits up to 50 ms for one line beyond those already held, then counts again; the loop
        // ends only when `want` is reached or the time is up.
        tool.waitForLines(lines.size() + 1, 50);
    }
}

} // namespace

class TestPedalSimBootloader : public QObject {
    Q_OBJECT

private slots:
    void bootloaderFromTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("sent"); // after the sync
        QTest::addColumn<QByteArray>("answers");
        // Measured from the send, because Answer::atMs counts from PedalPort::send.
        QTest::addColumn<int>("lastNotBeforeMs"); // of the last answer byte; 0: no timing
        QTest::addColumn<QStringList>("lines");

        // "rx 7F" appears only when the tool starts in the firmware; with --bootloader the sync
        // goes straight to the bootloader and is logged only as "boot 7F".
        QTest::newRow("in the firmware, the sync starts the bootloader")
            << QStringList{} << GetId << QByteArray(1, Ack) + GetIdAnswer << 0
            << QStringList{"rx 7F", "boot 7F", "boot 02FD"};
        QTest::newRow("started in the bootloader")
            << QStringList{"--bootloader"} << GetId << QByteArray(1, Ack) + GetIdAnswer << 0
            << QStringList{"boot 7F", "boot 02FD"};
        QTest::newRow("NACK at frame 1")
            << QStringList{"--bootloader", "--nack-at-frame", "1"} << Erase + GlobalErase
            << bytes({0x79, 0x1F, 0x1F}) << 0 << QStringList{"boot 7F", "boot 43BC", "boot FF00"};
        QTest::newRow("silent from frame 2")
            << QStringList{"--bootloader", "--silent-from-frame", "2"} << Erase + GlobalErase
            << bytes({0x79, 0x79}) << 0 << QStringList{"boot 7F", "boot 43BC", "boot FF00"};
        // No --bootloader here, so the firmware takes the sync first, as the leading "rx 7F" line
        // shows.
        QTest::newRow("garbage at frame 2")
            << QStringList{"--garbage-at-frame", "2"} << Erase + GlobalErase
            << bytes({0x79, 0x79, 0x55}) << 0
            << QStringList{"rx 7F", "boot 7F", "boot 43BC", "boot FF00"};
        QTest::newRow("slow erase")
            << QStringList{"--bootloader", "--erase-ms", "400"} << Erase + GlobalErase
            << bytes({0x79, 0x79, 0x79}) << 400 << QStringList{"boot 7F", "boot 43BC", "boot FF00"};
        // The flash takes its time to write a block before the block's ACK.
        QTest::newRow("slow write")
            << QStringList{"--bootloader", "--write-ms", "400"}
            << Write + address(FlashStart) + block(QByteArray(16, 'x'))
            << bytes({0x79, 0x79, 0x79, 0x79}) << 400
            << QStringList{"boot 7F", "boot 31CE", "boot 0800000008", "boot 18 bytes 0F7878"};
        QTest::newRow("a data block")
            << QStringList{"--bootloader"}
            << Write + address(FlashStart) + block(QByteArray(16, 'x'))
            << bytes({0x79, 0x79, 0x79, 0x79}) << 0
            << QStringList{"boot 7F", "boot 31CE", "boot 0800000008", "boot 18 bytes 0F7878"};
    }
    void bootloaderFromTheCommandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, answers);
        QFETCH(int, lastNotBeforeMs);
        QFETCH(QStringList, lines);
        PedalSimTool tool;
        std::optional<PedalPort> port;
        const QString error = startAndOpen(tool, port, args);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        QVERIFY(port->send(Sync + sent));
        // Stops as soon as the expected number of bytes is in; any extra byte is caught by the
        // silence check below.
        const Answer got = port->receive(answers.size(), AnswerTimeoutMs);
        QCOMPARE(got.bytes.toHex(' '), answers.toHex(' '));
        if (lastNotBeforeMs > 0) {
            // A fault that delays the answer must push the last byte at least this many
            // milliseconds past the send, for example 400 for --erase-ms 400.
            QVERIFY2(got.atMs.last() >= lastNotBeforeMs,
                     qPrintable(QStringLiteral("came after %1 ms").arg(got.atMs.last())));
        }
        // Any byte arriving within SilenceMs fails here, which catches answers beyond those
        // expected.
        QCOMPARE(port->receive(1, SilenceMs).bytes, QByteArray());
        // The whole list after the port line must match in order, so any extra line the tool
        // prints fails the test.
        QCOMPARE(tool.waitForLines(lines.size(), AnswerTimeoutMs), lines);
    }

    void dumpsTheFlashOnTheWayOut_data()
    {
        QTest::addColumn<int>("signal"); // 0: close the tool's stdin instead
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("stdin ends") << 0;
    }
    void dumpsTheFlashOnTheWayOut()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString dump = dir.filePath(QStringLiteral("flash.bin"));
        PedalSimTool tool;
        std::optional<PedalPort> port;
        const QString error =
            startAndOpen(tool, port, {"--bootloader", "--exit-on-stdin-eof", "--dump-flash", dump});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QByteArray data("written through the bootloader");
        QVERIFY(port->send(Sync + Write + address(FlashStart + 0x100) + block(data)));
        QCOMPARE(port->receive(4, AnswerTimeoutMs).bytes, QByteArray(4, Ack));
        // The dump is written only when the tool exits, so it must not exist while the tool still
        // runs.
        QVERIFY(!QFile::exists(dump));

        if (signal != 0)
            QCOMPARE(::kill(static_cast<pid_t>(tool.process().processId()), signal), 0);
        else
            tool.process().closeWriteChannel();
        QVERIFY(tool.process().waitForFinished(StartTimeoutMs));
        QCOMPARE(tool.process().exitCode(), 0);
        // The block was written at FlashStart + 0x100, so in the 128 KiB dump the data sits at
        // offset 0x100 and every other byte is 0xFF.
        QByteArray expected(128 * 1024, char(0xFF));
        expected.replace(0x100, data.size(), data);
        QVERIFY(readFile(dump) == expected);
    }

    void aDumpThatCannotBeWrittenFailsTheExit()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        PedalSimTool tool;
        // The "missing" directory is never created inside the temporary directory, so the dump
        // cannot be written when the tool exits.
        QVERIFY(tool.start({"--dump-flash", dir.filePath(QStringLiteral("missing/flash.bin"))}));
        QCOMPARE(::kill(static_cast<pid_t>(tool.process().processId()), SIGTERM), 0);
        QVERIFY(tool.process().waitForFinished(StartTimeoutMs));
        // The tool still exits on its own rather than by the signal, but reports the failed dump
        // with exit code 1.
        QCOMPARE(tool.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.process().exitCode(), 1);
    }

    void lettingGoOfThePortPowerCyclesThePedal_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("bootPin");
        QTest::newRow("back to the firmware") << QStringList{} << false;
        QTest::newRow("boot pin held: back to a fresh bootloader")
            << QStringList{"--bootloader"} << true;
    }
    void lettingGoOfThePortPowerCyclesThePedal()
    {
#ifndef __linux__
        QSKIP("the tool learns of a closed port only on Linux");
#endif
        QFETCH(QStringList, args);
        QFETCH(bool, bootPin);
        PedalSimTool tool;
        std::optional<PedalPort> port;
        const QString error = startAndOpen(tool, port, args);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // In the bootloader, half way through a write command.
        QVERIFY(port->send(Sync + Write.left(1)));
        QCOMPARE(port->receive(1, AnswerTimeoutMs).bytes, QByteArray(1, Ack));

        port->close();
        const QString powerCycle = QStringLiteral("power cycle");
        // The line is awaited before reopening, so the reopened port meets the pedal after the
        // power cycle rather than before it.
        QCOMPARE(linesSeen(tool, powerCycle, 1, AnswerTimeoutMs), qsizetype(1));
        const QString reopenError = port->open();
        QVERIFY2(reopenError.isEmpty(), qPrintable(reopenError));

        QVERIFY(port->send(InfoRequest));
        if (bootPin) {
            // Nothing but a sync is heard before the sync; what it was taking is gone.
            QCOMPARE(port->receive(1, SilenceMs).bytes, QByteArray());
            QVERIFY(port->send(Sync + GetId));
            QCOMPARE(port->receive(6, AnswerTimeoutMs).bytes, QByteArray(1, Ack) + GetIdAnswer);
        } else {
            // The firmware answers the device-information request, and a record with more than one
            // field shows it is the firmware that replied.
            QVERIFY(recordFields(port->receiveRecord()).size() > 1);
        }
        // A port let go in the firmware is no news.
        port->close();
        // The count is cumulative: with the boot pin, closing again in the bootloader adds a
        // second line; otherwise the count stays at 1 after waiting SilenceMs.
        QCOMPARE(linesSeen(tool, powerCycle, 2, SilenceMs), qsizetype(bootPin ? 2 : 1));
    }

    // A pedal with its own power, its host gone with a block's answer on its way (the block
    // whole on the line, the flash writing it): the late ACK comes out to the next host that opens
    // the port, as the chip sends it after the bridge's host has closed and reopened.
    void aLateAnswerReachesTheNextHost()
    {
#ifndef __linux__
        QSKIP("the tool learns of a closed port only on Linux");
#endif
        PedalSimTool tool;
        std::optional<PedalPort> port;
        const QString error = startAndOpen(
            tool, port, {"--bootloader", "--keep-power", "--wire-speed", "--write-ms", "300"});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(port->send(Sync + Write + address(FlashStart)));
        QCOMPARE(port->receive(3, AnswerTimeoutMs).bytes, QByteArray(3, Ack));
        QVERIFY(port->send(block(QByteArray(256, 'x'))));
        port->close();
        // Waits until the tool has logged the whole 258-byte block before reopening, so the ACK is
        // still pending when the next host opens the port.
        QCOMPARE(linesSeen(tool, QStringLiteral("boot 258 bytes FF7878"), 1, AnswerTimeoutMs),
                 qsizetype(1));
        const QString reopenError = port->open();
        QVERIFY2(reopenError.isEmpty(), qPrintable(reopenError));
        const Answer late = port->receive(1, AnswerTimeoutMs);
        QCOMPARE(late.bytes, QByteArray(1, Ack));
        // The bootloader stayed where it was: in step, it answers Get Id at once.
        QVERIFY(port->send(GetId));
        QCOMPARE(port->receive(5, AnswerTimeoutMs).bytes, GetIdAnswer);
        // No power cycle may have been logged at any point in the run.
        QCOMPARE(tool.waitForLines(0, 0).filter(QStringLiteral("power cycle")).size(), 0);
    }

    void rejectsBadBootloaderOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("negative frame") << QStringList{"--nack-at-frame", "-1"};
        QTest::newRow("frame not a number") << QStringList{"--silent-from-frame", "two"};
        QTest::newRow("erase time not a number") << QStringList{"--erase-ms", "slow"};
        QTest::newRow("garbage frame missing") << QStringList{"--garbage-at-frame"};
    }
    void rejectsBadBootloaderOptions()
    {
        QFETCH(QStringList, args);
        QProcess process;
        process.start(QStringLiteral(GRAVOC_PEDAL_SIM_PATH), args);
        QVERIFY(process.waitForFinished(StartTimeoutMs));
        QCOMPARE(process.exitCode(), 1);
        // A rejected option gives exit code 1 before the tool prints anything, not even a port
        // line.
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestPedalSimBootloader)
#include "tst_pedalsim_bootloader.moc"
