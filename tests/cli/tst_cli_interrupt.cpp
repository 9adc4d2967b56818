// Ctrl+C, SIGTERM and SIGHUP while a command runs: it ends at the next look (between two
// messages, or two blocks of the flash check), says where it left the pedal, and exits with
// 128 + the signal's number, never 0. The signal is raised in this process, at a moment the
// simulated pedal's driver or the test's clock picks.

#include "BootloaderFrames.h"
#include "CliFixture.h"
#include "TestFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace gravoc;
using namespace gravoc::cli;
namespace boot = gravoc::test::boot;

class TestCliInterrupt : public QObject {
    Q_OBJECT
private slots:
    void aSignalEndsTheCommand_data();
    void aSignalEndsTheCommand();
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

QTEST_GUILESS_MAIN(TestCliInterrupt)
#include "tst_cli_interrupt.moc"
