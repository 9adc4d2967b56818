// Ctrl+C, SIGTERM and SIGHUP while a command runs: it ends at the next look (between two
// messages, or two blocks of the flash check), says where it left the pedal, and exits with
// 128 + the signal's number, never 0. The signal is raised in this process, at a moment the
// simulated pedal's driver or the test's clock picks.

#include "BootloaderFrames.h"
#include "CliFixture.h"
#include "TestFiles.h"
#include "cli/CliInterruptions.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using namespace gravoc;
using namespace gravoc::cli;
namespace boot = gravoc::test::boot;

class TestCliInterrupt : public QObject {
    Q_OBJECT
private slots:
    void aSignalEndsTheCommand_data();
    void aSignalEndsTheCommand();
    void aSecondSignal_data();
    void aSecondSignal();
};

void TestCliInterrupt::aSignalEndsTheCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("fault"); // "silent upload", "silent", "" for none
    QTest::addColumn<int>("signal");
    // Each run's first record is confirmed by a second request, so a command's own messages
    // start at the third write.
    // The moment: before the driver's write number `atWrite` (from 1); or, with 0, at the first
    // idle after `afterWrites` writes; or, with -1 and -1, at the first write after the
    // bootloader has had `afterReads` Read Memory commands.
    QTest::addColumn<int>("atWrite");
    QTest::addColumn<int>("afterWrites");
    QTest::addColumn<int>("afterReads");
    QTest::addColumn<int>("writes"); // the writes that reached the driver in all
    QTest::addColumn<QString>("said");
    const QString nothing =
        QStringLiteral("nothing that changes the pedal was sent; it holds what it held before.");
    QTest::newRow("upload to a silent pedal")
        << QStringList{"upload"} << "silent upload" << int(SIGINT) << 0 << 3 << 0 << 3
        << "Interrupted (Ctrl+C): the pedal was sent the algorithm image of Gravoc MK3 0004, and "
           "was not asked whether it took it.";
    QTest::newRow("upload, before the image") << QStringList{"upload"} << "" << int(SIGTERM) << 0
                                              << 1 << 0 << 1 << "Interrupted (SIGTERM): " + nothing;
    QTest::newRow("info waiting for the record")
        << QStringList{"info"} << "silent" << int(SIGINT) << 0 << 1 << 0 << 1
        << "Interrupted (Ctrl+C): " + nothing;
    QTest::newRow("set, between two values")
        << QStringList{"set", "--all-parameters", "Dry", "1", "Sub Mix", "2", "Input Level", "3"}
        << "" << int(SIGTERM) << 4 << 0 << 0 << 4
        << "Interrupted (SIGTERM): the pedal was sent Dry, Sub Mix, and was not asked whether it "
           "took them.";
    QTest::newRow("set, while it checks")
        << QStringList{"set", "--all-parameters", "Dry", "1"} << "" << int(SIGHUP) << 0 << 4 << 0
        << 4 << "Interrupted (SIGHUP): the pedal was sent Dry,";
    QTest::newRow("restore, between two values")
        << QStringList{"restore", "--all-parameters", "@backup"} << "restore" << int(SIGINT) << 4
        << 0 << 0 << 4
        << "Interrupted (Ctrl+C): the pedal was sent Dry, Sub Mix, and was not asked whether it "
           "took them.";
    QTest::newRow("store, before its message")
        << QStringList{"store"} << "" << int(SIGINT) << 3 << 0 << 0 << 3
        << "the pedal was sent the store "
           "message";
    QTest::newRow("firmware, during the check of the flash")
        << QStringList{"firmware", "upgrade"} << "" << int(SIGINT) << -1 << -1 << 2 << -1
        << "Interrupted during the check of the flash: the firmware is written but was neither "
           "checked nor started";
}

void TestCliInterrupt::aSignalEndsTheCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fault);
    QFETCH(int, signal);
    QFETCH(int, atWrite);
    QFETCH(int, afterWrites);
    QFETCH(int, afterReads);
    QFETCH(int, writes);
    QFETCH(QString, said);
    QTemporaryDir dir;
    if (arguments.first() == QLatin1String("firmware"))
        arguments << QStringLiteral("--image") << test::firmwareImageFile(dir.path(), 12, 5);

    for (const bool json : {false, true}) {
        Fixture f;
        if (fault == QLatin1String("silent upload"))
            f.pedal->faults().uploadAnswer.clear();
        else if (fault == QLatin1String("silent"))
            f.pedal->faults().noAnswer = true;
        if (fault == QLatin1String("restore")) {
            // A backup of one state, and the pedal in another: two values differ.
            const QString backup = dir.filePath(QStringLiteral("backup.json"));
            auto& values = f.pedal->state().valueByAddress;
            const std::uint16_t dry = f.pedal->state().parameterAddresses[0];
            const std::uint16_t subMix = f.pedal->state().parameterAddresses[1];
            values = {{dry, 700u << 13}, {subMix, 300u << 13}};
            QCOMPARE(f.run({"backup", backup}).code, int(ExitDone));
            values = {{dry, 5u << 13}, {subMix, 6u << 13}};
            arguments.last() = backup;
        }
        int written = 0;
        bool raised = false;
        double raisedAt = -1;
        const auto raiseOnce = [&] {
            if (raised)
                return;
            raised = true;
            raisedAt = f.pacer.nowMs();
            std::raise(signal);
        };
        f.driver.beforeCall = [&](SimulatedDriver::Call call) {
            if (call != SimulatedDriver::Call::Write)
                return;
            if (++written == atWrite ||
                (atWrite < 0 && f.pedal->bootloader().frames().count(boot::Read) >= afterReads))
                raiseOnce();
        };
        f.pacer.onIdle = [&] {
            if (atWrite == 0 && written >= afterWrites)
                raiseOnce();
        };
        const Run r = f.run(json ? arguments + QStringList{"--json"} : arguments);
        QVERIFY2(raised, qPrintable(r.err));
        QCOMPARE(r.code, 128 + signal);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        // Promptly: no wait ran on to its bound after the signal.
        QVERIFY2(f.pacer.nowMs() - raisedAt < 500,
                 qPrintable(QStringLiteral("%1 ms").arg(f.pacer.nowMs() - raisedAt)));
        if (writes >= 0)
            QCOMPARE(written, writes);
        if (atWrite < 0) {
            // The check stopped within one block, and no Go started the firmware.
            QVERIFY(f.pedal->bootloader().frames().count(boot::Read) <= afterReads + 1);
            QCOMPARE(f.pedal->bootloader().goCount(), 0);
        }
        if (json) {
            const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
            QCOMPARE(o.value("exitCode"), QJsonValue(128 + signal));
            QVERIFY(o.value("error").toString().startsWith(QStringLiteral("Interrupted")));
        } else {
            QVERIFY2(!r.out.contains(QStringLiteral("Interrupted")), qPrintable(r.out));
        }
    }
}

void TestCliInterrupt::aSecondSignal_data()
{
    // What a child process does, step by step: raises TERM or INT, waits 1100 ms, says a frame
    // to the bootloader starts (frame+) or is whole (frame-), or marks that it still runs.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("code"); // 0: it ran to its end, the first signal noted
    QTest::addColumn<int>("marks");
    QTest::addColumn<QString>("said");
    // timeout sends its signal to the program and to the program's group.
    QTest::newRow("the same signal twice at once")
        << QStringList{"TERM", "TERM", "mark"} << 0 << 1 << "";
    QTest::newRow("another signal, outside a frame")
        << QStringList{"TERM", "INT", "mark"} << 130 << 0
        << "gravoc: Interrupted again (Ctrl+C): ended at once.\n";
    QTest::newRow("the same signal a second later")
        << QStringList{"TERM", "wait", "TERM", "mark"} << 143 << 0
        << "gravoc: Interrupted again (SIGTERM): ended at once.\n";
    // The frame goes out whole: the program ends once it is, not before.
    QTest::newRow("another signal inside a frame")
        << QStringList{"INT", "frame+", "TERM", "mark", "frame-", "mark"} << 143 << 1
        << "gravoc: Interrupted again (SIGTERM): ended at once.\n";
}

void TestCliInterrupt::aSecondSignal()
{
    QFETCH(QStringList, steps);
    QFETCH(int, code);
    QFETCH(int, marks);
    QFETCH(QString, said);
    int marksPipe[2];
    int errPipe[2];
    QVERIFY(::pipe(marksPipe) == 0 && ::pipe(errPipe) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Only plain calls here: the child ends with _exit, whatever happens.
        ::dup2(errPipe[1], STDERR_FILENO);
        const Interruptions interruptions;
        RealPacer real;
        InterruptiblePacer pacer(real);
        for (const QString& step : steps) {
            if (step == QLatin1String("TERM"))
                ::kill(::getpid(), SIGTERM);
            else if (step == QLatin1String("INT"))
                ::kill(::getpid(), SIGINT);
            else if (step == QLatin1String("wait"))
                ::usleep(1'100'000);
            else if (step.startsWith(QLatin1String("frame")))
                pacer.frameUnderWay(step.endsWith(QLatin1Char('+')));
            else if (::write(marksPipe[1], "m", 1) != 1)
                ::_exit(98);
        }
        ::_exit(Interruptions::received() == SIGTERM ? 0 : 99);
    }
    ::close(marksPipe[1]);
    ::close(errPipe[1]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    char buffer[256];
    const ssize_t markCount = ::read(marksPipe[0], buffer, sizeof buffer);
    const ssize_t errBytes = ::read(errPipe[0], buffer, sizeof buffer);
    ::close(marksPipe[0]);
    ::close(errPipe[0]);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), code);
    QCOMPARE(int(std::max<ssize_t>(markCount, 0)), marks);
    QCOMPARE(QString::fromUtf8(buffer, std::max<ssize_t>(errBytes, 0)), said);
}

QTEST_GUILESS_MAIN(TestCliInterrupt)
#include "tst_cli_interrupt.moc"
