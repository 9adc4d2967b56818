// The gravoc program as a user runs it: gravoc-pedal-sim serves the simulated pedal on a
// pseudo-terminal, gravoc reaches it through the serial driver (--port), and the pedal's side
// reports every message and bootloader frame it received, and dumps its flash on the way out.

#include "BootloaderFrames.h"
#include "GravocRun.h"
#include "PedalSimProcess.h"
#include "PseudoTerminal.h"
#include "base/EmbeddedResources.h"
#include "presets/SetList.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

#include <signal.h>
#include <sys/types.h>

using namespace gravoc;
using namespace gravoc::test;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An image file FIRMWARE_3.bin of that many chunks in `dir`: a vector table the pedal's processor
// could start from (stack pointer 0x20005000, reset address 0x08000009), then a pattern that
// `seed` varies; the image.
QByteArray writeImageFile(const QTemporaryDir& dir, int chunks, int seed, QString* path)
{
    *path = dir.filePath(QStringLiteral("FIRMWARE_3.bin"));
    QByteArray image(chunks * 256, Qt::Uninitialized);
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = char(i * seed + 1);
    image.replace(0, 8, QByteArray::fromHex("0050002009000008"));
    QFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
        return {};
    return image;
}

QByteArray heldFirmware()
{
    registerEmbeddedResources();
    QFile f(findEmbeddedResource(QStringLiteral(":/data"), QStringLiteral("Firmware_2")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestGravocOverPty : public QObject {
    Q_OBJECT

private slots:
    void infoAndSet()
    {
        QTemporaryDir dir;
        test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                    dir.filePath(QStringLiteral("pedal.log")));
        QVERIFY(pedal.start({}));

        Run r = runGravoc(pedal.port(), {QStringLiteral("info")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QStringList out = r.out.split(QLatin1Char('\n'));
        QVERIFY2(out.contains(QStringLiteral("Firmware version: 12 (18)")), qPrintable(r.out));
        QVERIFY(out.contains(QStringLiteral("Effect number: 4 (Gravoc MK3 0004)")));
        QVERIFY(out.contains(QStringLiteral("Dry: 0")));

        r = runGravoc(pedal.port(), {"set", "--all-parameters", "Dry", "512", "Wave II Pitch", "-5",
                                     "input level", "9"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The pedal's record: info's request, set's request that names the effect (each program's
        // first record confirmed by a second request), then 01, the address from the effect's
        // header and the value, for each, and the request after them that checks what the pedal
        // took.
        QStringList lines = linesUpTo(pedal, QStringLiteral("rx 01000A00012000"));
        const QDeadlineTimer settled(5000);
        while (lines.size() < 9 && !settled.hasExpired()) {
            QThread::msleep(20);
            lines = pedal.lines();
        }
        QCOMPARE(lines.mid(1),
                 (QStringList{"rx 0200", "rx 0200", "rx 0200", "rx 0200", "rx 01000B00400000",
                              "rx 0100890032AAA8", "rx 01000A00012000", "rx 0200"}));

        r = runGravoc(pedal.port(), {QStringLiteral("info")});
        out = r.out.split(QLatin1Char('\n'));
        QVERIFY(out.contains(QStringLiteral("Dry: 512")));
        QVERIFY(out.contains(QStringLiteral("Wave II Pitch: -5")));
        QVERIFY(out.contains(QStringLiteral("Input Level: 9")));
        QVERIFY(pedal.stop());
    }

    void firmwareUpgradeWritesTheFlash()
    {
        QTemporaryDir dir;
        test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                    dir.filePath(QStringLiteral("pedal.log")));
        const QString flash = dir.filePath(QStringLiteral("flash"));
        QVERIFY(pedal.start({QStringLiteral("--dump-flash"), flash}));
        const QByteArray image = heldFirmware();
        QVERIFY(image.size() > 50'000);

        // The image carried is a stand-in: a pedal on a port gets it only when told so.
        Run r = runGravoc(pedal.port(), {"firmware", "upgrade"});
        QCOMPARE(r.code, 4);
        QVERIFY2(r.err.contains(QStringLiteral("is a stand-in")), qPrintable(r.err));
        QCOMPARE(pedal.lines().size(), 1); // the port alone: nothing was sent

        PseudoTerminal terminal;
        QVERIFY2(terminal.isOpen(), qPrintable(terminal.errorString()));
        r = runGravoc(pedal.port(), {"firmware", "upgrade", "--allow-stand-in"}, UpgradeTimeoutMs,
                      &terminal);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("Firmware upgraded: Firmware_2 (52496 bytes, version 2)\n"));
        // On a terminal the chunks' progress is one line rewritten in place.
        QVERIFY2(r.err.contains(QStringLiteral("Erasing the flash\n\rWriting the firmware:   0% "
                                               "(0 of 206 chunks)")),
                 qPrintable(r.err));
        QVERIFY(
            r.err.contains(QStringLiteral("\rWriting the firmware:  50% (103 of 206 chunks), ")));
        QVERIFY(
            r.err.contains(QStringLiteral("\rWriting the firmware: 100% (206 of 206 chunks), 0 s "
                                          "left")));
        // The chunks (0 to 206 of 206), then the read-back (0 to 207 of 207 blocks).
        QCOMPARE(r.err.count(QLatin1Char('\r')), 207 + 208);

        QVERIFY(pedal.stop());
        QVERIFY(readFile(flash) == boot::flashWith(image, 2));
        const QStringList lines = pedal.lines();
        QCOMPARE(lines.filter(QStringLiteral("boot 31CE")).size(), 206 + 1);
        QCOMPARE(lines.filter(QStringLiteral("boot 21DE")).size(), 1);
    }

    // Fast: each frame whole as soon as the one before was answered, and still read back.
    void aFastUpgradeIsCheckedToo()
    {
        QTemporaryDir dir;
        QString imagePath;
        const QByteArray image = writeImageFile(dir, 40, 3, &imagePath);
        QVERIFY(!image.isEmpty());
        test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                    dir.filePath(QStringLiteral("pedal.log")));
        const QString flash = dir.filePath(QStringLiteral("flash"));
        QVERIFY(pedal.start({"--wire-speed", "--dump-flash", flash}));
        const Run r =
            runGravoc(pedal.port(), {"firmware", "upgrade", "--fast", "--image", imagePath},
                      UpgradeTimeoutMs);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("Checking the flash: 100% (41 of 41 blocks)")));
        QVERIFY(pedal.stop());
        QVERIFY(readFile(flash) == boot::flashWith(image, 3));
        const QStringList lines = pedal.lines();
        QCOMPARE(lines.filter(QStringLiteral("boot 11EE")).size(), 41);
        QCOMPARE(lines.filter(QStringLiteral("boot 21DE")).size(), 1);
    }

    void aRefusedMiddleChunkEndsWithoutGo()
    {
        QTemporaryDir dir;
        QString imagePath;
        const QByteArray image = writeImageFile(dir, 10, 7, &imagePath);
        QVERIFY(!image.isEmpty());

        // Frames from 0: the synchronisation, Get, the erase's two, three per chunk: the data of
        // chunk 5 (of 0 to 9) is frame 21.
        test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                    dir.filePath(QStringLiteral("pedal.log")));
        const QString flash = dir.filePath(QStringLiteral("flash"));
        QVERIFY(pedal.start({"--nack-at-frame", "21", "--dump-flash", flash}));

        const Run r = runGravoc(pedal.port(), {"firmware", "upgrade", "--image", imagePath});
        QCOMPARE(r.code, 3);
        QVERIFY(r.out.isEmpty());
        // Into a pipe the progress is plain lines.
        QVERIFY2(r.err.contains(QStringLiteral("Erasing the flash\nWriting the firmware:   0% "
                                               "(0 of 10 chunks)\n")),
                 qPrintable(r.err));
        QVERIFY(!r.err.contains(QLatin1Char('\r')));
        QVERIFY(r.err.contains(QStringLiteral("The firmware upgrade stopped at chunk 5 at address "
                                              "0x08000500: the pedal refused the data (NOT ACK)")));

        QVERIFY(pedal.stop());
        const QStringList lines = pedal.lines();
        QCOMPARE(lines.filter(QStringLiteral("boot 31CE")).size(), 6);
        QCOMPARE(lines.filter(QStringLiteral("boot 21DE")).size(), 0);
        // Chunks 0 to 4 are written; the refused one, the rest and the marker are not.
        QVERIFY(readFile(flash) == boot::flashWith(image.left(5 * 256), -1));
    }

    // An upgrade cut off, then run again, as a script that was stopped would run it: a pedal with
    // its own power keeps its bootloader where the first run left it, inside a frame after a
    // SIGKILL. The second run must bring it back in step and end with the image in the flash.
    void anInterruptedUpgradeCanBeRunAgain_data()
    {
        QTest::addColumn<int>("signal");
        // Write commands the pedal took before the signal; 0: during the erase.
        QTest::addColumn<int>("afterChunks");
        QTest::addColumn<int>("code"); // -1: killed
        QTest::addColumn<QString>("said");
        QTest::newRow("SIGTERM: the frame under way ends first")
            << int(SIGTERM) << 3 << 143 << "Interrupted at chunk ";
        QTest::newRow("Ctrl+C") << int(SIGINT) << 5 << 130 << "Interrupted at chunk ";
        QTest::newRow("SIGHUP during the erase")
            << int(SIGHUP) << 0 << 129 << "Interrupted after the erase";
        QTest::newRow("SIGKILL inside a frame") << int(SIGKILL) << 4 << -1 << "";
    }
    void anInterruptedUpgradeCanBeRunAgain()
    {
        QFETCH(int, signal);
        QFETCH(int, afterChunks);
        QFETCH(int, code);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QString imagePath;
        const QByteArray image = writeImageFile(dir, 12, 5, &imagePath);
        QVERIFY(!image.isEmpty());

        test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                    dir.filePath(QStringLiteral("pedal.log")));
        const QString flash = dir.filePath(QStringLiteral("flash"));
        QVERIFY(pedal.start(
            {"--keep-power", "--wire-speed", "--erase-ms", "800", "--dump-flash", flash}));

        QProcess first;
        first.start(QStringLiteral(GRAVOC_CLI_PATH),
                    {"--port", pedal.port(), "firmware", "upgrade", "--image", imagePath});
        QVERIFY(first.waitForStarted());
        // The moment: that many write commands taken, or, with none, the erase under way.
        const QString mark =
            afterChunks > 0 ? QStringLiteral("boot 31CE") : QStringLiteral("boot 43BC");
        const QDeadlineTimer deadline(20'000);
        while (pedal.lines().filter(mark).size() < std::max(afterChunks, 1) &&
               !deadline.hasExpired())
            QThread::msleep(2);
        QVERIFY(!deadline.hasExpired());
        ::kill(pid_t(first.processId()), signal);
        QVERIFY(first.waitForFinished(20'000));
        const QString err = QString::fromUtf8(first.readAllStandardError());
        if (code < 0) {
            QCOMPARE(first.exitStatus(), QProcess::CrashExit);
        } else {
            QCOMPARE(first.exitStatus(), QProcess::NormalExit);
            QVERIFY2(first.exitCode() == code, qPrintable(err));
            QVERIFY2(err.contains(said), qPrintable(err));
            QVERIFY(err.contains(QStringLiteral("Run gravoc firmware upgrade again.")));
        }
        // Nothing was started: no Go.
        QCOMPARE(pedal.lines().filter(QStringLiteral("boot 21DE")).size(), 0);

        const Run again = runGravoc(pedal.port(), {"firmware", "upgrade", "--image", imagePath},
                                    UpgradeTimeoutMs);
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QVERIFY(pedal.stop());
        QVERIFY(readFile(flash) == boot::flashWith(image, 3));
    }

    // A set list stepped on Return: each step's live messages reach the pedal, and the request
    // after them reads back what it took.
    void aSetListStepsOnReturn()
    {
        QTemporaryDir dir;
        test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                    dir.filePath(QStringLiteral("pedal.log")));
        QVERIFY(pedal.start({"--wire-speed"}));
        SetList list;
        for (const int inputLevel : {512, 9}) {
            SetListEntry entry{QStringLiteral("Level %1").arg(inputLevel), {}, {}};
            entry.values[11] = std::uint32_t(inputLevel) << 13;
            list.entries.append(entry);
        }
        const QString show = dir.filePath(QStringLiteral("show.json"));
        QString reason;
        QVERIFY2(writeSetListFile(show, list, &reason), qPrintable(reason));
        const Run r =
            runGravoc(pedal.port(), {"setlist", "play", show}, RunTimeoutMs, nullptr, "\n\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("1/2 Level 512: 1 sent, confirmed by the pedal\n"
                                       "2/2 Level 9: 1 sent, confirmed by the pedal\n"));
        // The first request and the one that confirms it, then each step's message and the
        // request that reads back what the pedal took.
        QStringList lines = linesUpTo(pedal, QStringLiteral("rx 01000A00012000"));
        const QDeadlineTimer settled(5000);
        while (lines.size() < 7 && !settled.hasExpired()) {
            QThread::msleep(20);
            lines = pedal.lines();
        }
        QCOMPARE(lines.mid(1), (QStringList{"rx 0200", "rx 0200", "rx 01000A00400000", "rx 0200",
                                            "rx 01000A00012000", "rx 0200"}));
        QVERIFY(pedal.stop());
    }

    // Only values differ: the restore writes live messages and asks for the record at once. The
    // request's purge must not drop the messages the line has not carried yet.
    void aRestoreOfValuesAloneReachesThePedal()
    {
        QTemporaryDir dir;
        test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                    dir.filePath(QStringLiteral("pedal.log")));
        QVERIFY(pedal.start({"--wire-speed"}));
        const QString first = dir.filePath(QStringLiteral("first.json"));
        const QString after = dir.filePath(QStringLiteral("after.json"));
        Run r = runGravoc(pedal.port(),
                          {"set", "--all-parameters", "Dry", "700", "Sub Mix", "300", "-1 OCT",
                           "20", "Wave II Level", "900", "Wave II Pitch", "-7"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(runGravoc(pedal.port(), {"backup", first}).code == 0);
        r = runGravoc(pedal.port(), {"set", "--all-parameters", "Dry", "1", "Sub Mix", "2",
                                     "-1 OCT", "3", "Wave II Level", "4", "Wave II Pitch", "5"});
        QVERIFY2(r.code == 0, qPrintable(r.err));

        r = runGravoc(pedal.port(), {"restore", "--all-parameters", first});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out.count(QLatin1Char('\n')), 5); // the five values, nothing else
        QVERIFY(runGravoc(pedal.port(), {"backup", after}).code == 0);
        QCOMPARE(readFile(after), readFile(first));
        QVERIFY(pedal.stop());
    }

    // Every answer of the pedal cut after `cut` bytes, its tail `gap` ms late; the pedal keeps its
    // power across the programs, so one program's late tail arrives while the next one asks. No
    // record made of two answers is taken: store never sends a value, backup writes no file, and
    // info reports no firmware version, however the runs follow one another.
    void aCutAnswerIsNeverTakenAcrossPrograms_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("gapMs");
        QTest::newRow("48 bytes, 300 ms") << 48 << 300;
        QTest::newRow("48 bytes, 800 ms") << 48 << 800;
        QTest::newRow("48 bytes, 1500 ms") << 48 << 1500;
        QTest::newRow("the end of field 44, 400 ms") << 158 << 400;
        QTest::newRow("the end of field 44, 700 ms") << 158 << 700;
    }
    void aCutAnswerIsNeverTakenAcrossPrograms()
    {
        QFETCH(int, cut);
        QFETCH(int, gapMs);
        QTemporaryDir dir;
        test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                    dir.filePath(QStringLiteral("pedal.log")));
        QVERIFY(pedal.start({"--keep-power", "--wire-speed", "--split", QString::number(cut),
                             "--split-gap", QString::number(gapMs)}));
        const QString backup = dir.filePath(QStringLiteral("backup.json"));
        for (const QStringList& arguments :
             {QStringList{"store"}, QStringList{"store"}, QStringList{"backup", backup},
              QStringList{"info"}, QStringList{"store"}}) {
            const Run r = runGravoc(pedal.port(), arguments);
            QVERIFY2(r.code != 0 && r.code != -1, qPrintable(arguments.join(' ') + ": " + r.out));
            QVERIFY2(!r.out.contains(QStringLiteral("Firmware version")), qPrintable(r.out));
        }
        QVERIFY(!QFile::exists(backup));
        const QStringList lines = pedal.lines();
        QVERIFY(!lines.filter(QStringLiteral("rx 0200")).isEmpty());
        QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^rx 0[13]"))).isEmpty(),
                 qPrintable(lines.join('\n')));
        QVERIFY(pedal.stop());
    }

    void backupThenRestoreBringsTheFirstStateBack()
    {
        QTemporaryDir dir;
        test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                    dir.filePath(QStringLiteral("pedal.log")));
        QVERIFY(pedal.start({}));
        const QString port = pedal.port();
        const auto ok = [&](const QStringList& arguments) {
            const Run r = runGravoc(port, arguments);
            if (r.code != 0)
                qWarning() << arguments << r.code << r.err;
            return r.code == 0;
        };
        const QString first = dir.filePath(QStringLiteral("first.json"));
        const QString other = dir.filePath(QStringLiteral("other.json"));
        const QString after = dir.filePath(QStringLiteral("after.json"));

        QVERIFY(ok(
            {"set", "--all-parameters", "Dry", "700", "Input Level", "20", "Wave II Pitch", "1"}));
        QVERIFY(ok({"assign", "--control1", "Wave Clip", "--control2", "Not Assigned", "--remote",
                    "bypass"}));
        QVERIFY(ok({"footswitch", "--short", "preset", "--long", "bypass"}));
        QVERIFY(ok({"backup", first}));

        QVERIFY(
            ok({"set", "--all-parameters", "Dry", "5", "Input Level", "3", "Wave II Pitch", "0"}));
        QVERIFY(ok({"assign", "--control1", "Not Assigned", "--control2", "Input Level", "--remote",
                    "preset"}));
        QVERIFY(ok({"footswitch", "--short", "bypass", "--long", "preset"}));
        QVERIFY(ok({"backup", other}));
        QVERIFY(readFile(other) != readFile(first));

        const Run restored = runGravoc(port, {"restore", "--all-parameters", first});
        QVERIFY2(restored.code == 0, qPrintable(restored.err));
        QVERIFY(ok({"backup", after}));
        QCOMPARE(readFile(after), readFile(first));
        QVERIFY(pedal.stop());
    }
};

QTEST_GUILESS_MAIN(TestGravocOverPty)
#include "tst_gravoc_over_pty.moc"
