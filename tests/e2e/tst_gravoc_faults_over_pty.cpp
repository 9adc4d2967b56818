// The gravoc program against a pedal that misbehaves, served by gravoc-pedal-sim on a
// pseudo-terminal: a pedal that ignores an address, one in its bootloader, one that answers an
// upload with something else than its success answer; gravoc interrupted by a signal while it
// waits, sends or checks; and the run after an upgrade that ended abruptly.

#include "BootloaderFrames.h"
#include "GravocRun.h"
#include "TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <signal.h>
#include <sys/types.h>

using namespace gravoc;
using namespace gravoc::test;

namespace {

// A preset file of the editor: fifteen lines of 8 hex digits, all 0 but Dry (1) and Wave II
// Pitch (-12).
bool writePreset(const QString& path)
{
    QList<QByteArray> lines(15, "00000000");
    lines[0] = "00002000";
    lines[14] = "00200000";
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(lines.join("\r\n")) > 0;
}

// Waits until the pedal has reported `count` lines that start so; false after `timeoutMs`.
bool waitForLines(const PedalSimProcess& pedal, const QString& start, int count,
                  int timeoutMs = 20'000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QStringList lines = pedal.lines();
        if (std::count_if(lines.begin(), lines.end(),
                          [&](const QString& l) { return l.startsWith(start); }) >= count)
            return true;
        QThread::msleep(2);
    }
    return false;
}

} // namespace

class TestGravocFaultsOverPty : public QObject {
    Q_OBJECT

private slots:
    // The pedal ignores Dry's address: preset load sends Dry 1, reads the pedal back, and names
    // what it did not take, as set and restore do.
    void presetLoadNamesWhatThePedalDidNotTake()
    {
        QTemporaryDir dir;
        PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                              dir.filePath(QStringLiteral("pedal.log")));
        QVERIFY(pedal.start({"--ignore-address", "000B"}));
        const QString preset = dir.filePath(QStringLiteral("sound.txt"));
        QVERIFY(writePreset(preset));

        Run r = runGravoc(pedal.port(), {"preset", "load", "--all-parameters", preset});
        QCOMPARE(r.code, 3);
        QCOMPARE(r.out, QStringLiteral("Dry: 1\nWave II Pitch: -12\n"));
        QVERIFY2(r.err.contains(
                     QStringLiteral("the pedal does not report what was sent: Dry (it reports 0)")),
                 qPrintable(r.err));
        // The request and the one that confirms its record, the two values, and the request
        // that checks them.
        const QStringList lines = linesUpTo(pedal, QStringLiteral("rx 01008900200000"));
        QCOMPARE(lines.filter(QStringLiteral("rx 0200")).size(), 3);
        QVERIFY(pedal.stop());
    }

    // A pedal in its bootloader gets the device-information request, which it refuses, and
    // nothing more: the image's bytes never reach it as bootloader commands.
    void uploadLeavesAPedalInItsBootloaderAlone()
    {
        QTemporaryDir dir;
        PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                              dir.filePath(QStringLiteral("pedal.log")));
        QVERIFY(pedal.start({"--bootloader"}));
        const Run r = runGravoc(pedal.port(), {"upload", "--allow-stand-in", "--json"});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.contains(QStringLiteral("bootloader")), qPrintable(r.err));
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o.value("exitCode").toInt(), 3);
        QVERIFY(pedal.stop());
        // The bootloader, waiting for its synchronisation byte, let the request's two bytes
        // pass; the image's bytes never came, so it took no frame at all.
        for (const QString& line : pedal.lines().mid(1))
            QVERIFY2(!line.startsWith(QLatin1String("boot")) &&
                         !line.startsWith(QLatin1String("rx")),
                     qPrintable(line));
    }

    // The answer is compared whole: one that only begins with the success answer is a refusal.
    void anUploadAnswerIsComparedWhole_data()
    {
        QTest::addColumn<QString>("answer"); // hex, as the tool takes it
        QTest::addColumn<int>("code");
        QTest::newRow("success") << QString::fromLatin1(QByteArray("Upload successful\r\n").toHex())
                                 << 0;
        QTest::newRow("successfully failed")
            << QString::fromLatin1(QByteArray("Upload successfully failed\r\n").toHex()) << 3;
    }
    void anUploadAnswerIsComparedWhole()
    {
        QFETCH(QString, answer);
        QFETCH(int, code);
        QTemporaryDir dir;
        PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                              dir.filePath(QStringLiteral("pedal.log")));
        QVERIFY(pedal.start({"--upload-answer", answer}));
        const Run r = runGravoc(pedal.port(), {"upload", "--allow-stand-in"});
        QVERIFY2(r.code == code, qPrintable(r.err));
        if (code != 0)
            QVERIFY2(r.err.contains(QStringLiteral("the pedal answered \"Upload successfully "
                                                   "failed\", not \"Upload successful\"")),
                     qPrintable(r.err));
        QVERIFY(pedal.stop());
    }

    // A signal while gravoc waits or sends ends it at once, with what it sent, and never with 0.
    void aSignalEndsTheCommandPromptly_data()
    {
        QTest::addColumn<QStringList>("pedalOptions");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mark"); // the pedal's line after which the signal goes
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("said");
        QTest::newRow("upload, the pedal silent after the image")
            << QStringList{"--upload-answer", "none"} << QStringList{"upload", "--allow-stand-in"}
            << "rx image" << int(SIGINT)
            << "Interrupted (Ctrl+C): the pedal was sent the algorithm image of Gravoc MK3 0004";
        QTest::newRow("restore, waiting for the checking record")
            << QStringList{"--delay", "1000"}
            << QStringList{"restore", "--all-parameters", "@backup"} << "rx 01000B" << int(SIGINT)
            << "Interrupted (Ctrl+C): the pedal was sent Dry, and was not asked whether it took "
               "it.";
        QTest::newRow("info, waiting for the record")
            << QStringList{"--no-answer"} << QStringList{"info"} << "rx 0200" << int(SIGTERM)
            << "Interrupted (SIGTERM): nothing that changes the pedal was sent";
    }
    void aSignalEndsTheCommandPromptly()
    {
        QFETCH(QStringList, pedalOptions);
        QFETCH(QStringList, arguments);
        QFETCH(QString, mark);
        QFETCH(int, signal);
        QFETCH(QString, said);
        QTemporaryDir dir;
        PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                              dir.filePath(QStringLiteral("pedal.log")));
        QVERIFY(pedal.start(pedalOptions));
        if (arguments.contains(QStringLiteral("@backup"))) {
            // A backup with Dry 700, and the pedal at Dry 5: the restore sends Dry alone.
            const QString backup = dir.filePath(QStringLiteral("backup.json"));
            QCOMPARE(runGravoc(pedal.port(), {"set", "--all-parameters", "Dry", "700"}).code, 0);
            QCOMPARE(runGravoc(pedal.port(), {"backup", backup}).code, 0);
            QCOMPARE(runGravoc(pedal.port(), {"set", "--all-parameters", "Dry", "5"}).code, 0);
            arguments.replaceInStrings(QStringLiteral("@backup"), backup);
        }
        const int before = int(pedal.lines().filter(mark).size());

        QProcess gravoc;
        gravoc.start(QStringLiteral(GRAVOC_CLI_PATH),
                     QStringList{QStringLiteral("--port"), pedal.port()} + arguments);
        QVERIFY(gravoc.waitForStarted());
        QVERIFY(waitForLines(pedal, mark, before + 1));
        QThread::msleep(50);
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ::kill(pid_t(gravoc.processId()), signal);
        QVERIFY(gravoc.waitForFinished(10'000));
        // Promptly: well within the wait's own bound (2 s for a record, 20 s for an upload).
        QVERIFY2(sinceSignal.elapsed() < 1500, qPrintable(QString::number(sinceSignal.elapsed())));
        const QString err = QString::fromUtf8(gravoc.readAllStandardError());
        QCOMPARE(gravoc.exitStatus(), QProcess::NormalExit);
        QVERIFY2(gravoc.exitCode() == 128 + signal, qPrintable(err));
        QVERIFY2(err.contains(said), qPrintable(err));
        QVERIFY(pedal.stop());
    }

    // Ctrl+C during the check of the flash ends it within a block: the read-back does not run to
    // its end first, and no Go starts the firmware.
    void anInterruptedCheckStopsWithinABlock()
    {
        QTemporaryDir dir;
        const QString image = test::firmwareImageFile(dir.path(), 60, 3);
        QVERIFY(!image.isEmpty());
        PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                              dir.filePath(QStringLiteral("pedal.log")));
        QVERIFY(pedal.start({"--wire-speed"}));
        QProcess gravoc;
        gravoc.start(QStringLiteral(GRAVOC_CLI_PATH),
                     {"--port", pedal.port(), "firmware", "upgrade", "--image", image});
        QVERIFY(gravoc.waitForStarted());
        const QString read = QStringLiteral("boot 11EE");
        QVERIFY(waitForLines(pedal, read, 3, 60'000));
        const int readsAtSignal = int(pedal.lines().filter(read).size());
        ::kill(pid_t(gravoc.processId()), SIGINT);
        QVERIFY(gravoc.waitForFinished(10'000));
        const QString err = QString::fromUtf8(gravoc.readAllStandardError());
        QVERIFY2(gravoc.exitCode() == 130, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("Interrupted during the check of the flash")),
                 qPrintable(err));
        QVERIFY(pedal.stop());
        const QStringList lines = pedal.lines();
        // The block under way ends, and at most the one the signal met on its way; not the
        // rest of the check.
        QVERIFY2(lines.filter(read).size() <= readsAtSignal + 2,
                 qPrintable(QString::number(lines.filter(read).size())));
        QCOMPARE(lines.filter(QStringLiteral("boot 21DE")).size(), 0);
    }
    // An upgrade that ends abruptly while a block's answer is on its way, on a pedal that keeps
    // its power and a line at 115200 baud: the block is whole at the bootloader, which writes it
    // (200 ms of flash time here) and answers after the first program has gone. That late ACK
    // must not pass for the answer to the next program's synchronisation byte: the next run
    // completes, with the image and the marker in the flash.
    void theNextRunCompletesAfterAnAbruptEnd_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("SIGKILL inside the writes") << "SIGKILL";
        // timeout sends its signal to gravoc and then to its whole process group, so gravoc gets
        // it twice at once: the copy is the same request, and the first one's line is printed.
        QTest::newRow("SIGTERM from timeout, twice at once") << "timeout";
    }
    void theNextRunCompletesAfterAnAbruptEnd()
    {
        QFETCH(QString, end);
        const QString timeout = QStandardPaths::findExecutable(QStringLiteral("timeout"));
        if (end == QLatin1String("timeout") && timeout.isEmpty())
            QSKIP("timeout (coreutils) is not installed");
        QTemporaryDir dir;
        const QString image = test::firmwareImageFile(dir.path(), 8, 5);
        QVERIFY(!image.isEmpty());
        const QString flash = dir.filePath(QStringLiteral("flash"));
        PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                              dir.filePath(QStringLiteral("pedal.log")));
        QVERIFY(pedal.start({"--bootloader", "--keep-power", "--wire-speed", "--write-ms", "200",
                             "--dump-flash", flash}));

        const QStringList upgrade{"--port", pedal.port(), "firmware", "upgrade", "--image", image};
        QProcess first;
        if (end == QLatin1String("timeout"))
            first.start(timeout, QStringList{"--preserve-status", "60", GRAVOC_CLI_PATH} + upgrade);
        else
            first.start(QStringLiteral(GRAVOC_CLI_PATH), upgrade);
        QVERIFY(first.waitForStarted());
        // The third block is whole at the bootloader; its ACK is 200 ms away.
        QVERIFY(waitForLines(pedal, QStringLiteral("boot 258 bytes"), 3));
        // SIGALRM is timeout's own time running out: it sends SIGTERM as it would then.
        ::kill(pid_t(first.processId()), end == QLatin1String("timeout") ? SIGALRM : SIGKILL);
        QVERIFY(first.waitForFinished(20'000));
        const QString err = QString::fromUtf8(first.readAllStandardError());
        if (end == QLatin1String("timeout")) {
            QVERIFY2(first.exitStatus() == QProcess::NormalExit && first.exitCode() == 143,
                     qPrintable(err));
            // The first signal's line, where the run stopped (at a chunk, unless the machine was
            // slow to send the signal).
            QVERIFY2(err.contains(QStringLiteral("gravoc: Interrupted ")) &&
                         err.contains(QStringLiteral("Run gravoc firmware upgrade again.")) &&
                         !err.contains(QStringLiteral("Interrupted again")),
                     qPrintable(err));
        } else {
            QCOMPARE(first.exitStatus(), QProcess::CrashExit);
        }

        const Run again =
            runGravoc(pedal.port(), {"firmware", "upgrade", "--image", image}, UpgradeTimeoutMs);
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QVERIFY(pedal.stop());
        QVERIFY(test::fileBytes(flash) == boot::flashWith(test::fileBytes(image), 3));
    }
};

QTEST_GUILESS_MAIN(TestGravocFaultsOverPty)
#include "tst_gravoc_faults_over_pty.moc"
