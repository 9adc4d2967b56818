// gravoc upload and gravoc firmware upgrade against the simulated pedal: the bytes that reach it,
// where each stops, what it prints, and that a stand-in image goes only where it may.

#include "BootloaderFrames.h"
#include "CliFixture.h"
#include "RecordingPrompts.h"
#include "algorithms/EffectLibrary.h"
#include "base/EmbeddedResources.h"
#include "cli/CliProgress.h"
#include "device/HexText.h"
#include "pedal/BootloaderSimulator.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;
using namespace gravoc::cli;
namespace boot = gravoc::test::boot;

namespace {

// The algorithm image of the carried effect, as the editor holds it.
QByteArray effectImage()
{
    test::RecordingPrompts prompts;
    EffectLibrary effects(prompts);
    effects.LoadResourceLines(EffectLibrary::ResourceNameForEffect("Gravoc MK3 0004"));
    return HexTextToBytes(effects.resourceLines.value(0));
}

// An image of that many bytes that starts as firmware for the pedal does (a stack pointer in RAM,
// 0x20005000, and a reset address inside the image, odd for Thumb, 0x08000009), then a pattern.
QByteArray patternImage(int size)
{
    QByteArray image(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + 3);
    image.replace(0, 8, QByteArray::fromHex("0050002009000008"));
    return image;
}

// An image file in `dir`, named so that its version is 3 unless another name is given.
QString imageFile(const QTemporaryDir& dir, const QByteArray& image,
                  const QString& name = QStringLiteral("FIRMWARE_3.bin"))
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(image) != image.size())
        return {};
    return f.fileName();
}

// Runs gravoc firmware upgrade of the image file with the bootloader's fault: "nack", "silent"
// or "garbage" at frame `frame`.
Run upgradeWithFault(Fixture& f, const QString& fault, int frame, const QString& imagePath)
{
    BootloaderFaults& faults = f.pedal->bootloader().faults();
    (fault == QLatin1String("nack")     ? faults.nackAtFrame
     : fault == QLatin1String("silent") ? faults.silentFromFrame
                                        : faults.garbageAtFrame) = frame;
    return f.run({"firmware", "upgrade", "--image", imagePath});
}

// The flash after an upgrade that wrote the image and the version marker.
// The firmware image the program carries.
QByteArray heldFirmware()
{
    registerEmbeddedResources();
    QFile f(findEmbeddedResource(QStringLiteral(":/data"), QStringLiteral("Firmware_2")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestCliImages : public QObject {
    Q_OBJECT
private slots:
    void uploadSendsTheEditorsImage_data();
    void uploadSendsTheEditorsImage();
    void uploadEndsOnThePedalsAnswer_data();
    void uploadEndsOnThePedalsAnswer();
    void uploadFindsThePedalInNormalModeFirst();
    void upgradeWritesTheImage_data();
    void upgradeWritesTheImage();
    void upgradeStopsBeforeGo_data();
    void upgradeStopsBeforeGo();
    void theFlashIsReadBackBeforeGo_data();
    void theFlashIsReadBackBeforeGo();
    void aSynchronisationWithoutAckIsBroughtBackInStep_data();
    void aSynchronisationWithoutAckIsBroughtBackInStep();
    void progress_data();
    void progress();
    void progressText_data();
    void progressText();
    void standInGoesOnlyWhereItMay_data();
    void standInGoesOnlyWhereItMay();
};

void TestCliImages::uploadSendsTheEditorsImage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("the one effect carried") << QStringList{"upload"};
    QTest::newRow("named in words, any case") << QStringList{"upload", "gravoc", "mk3", "0004"};
    QTest::newRow("named in one word") << QStringList{"upload", "Gravoc MK3 0004"};
}

void TestCliImages::uploadSendsTheEditorsImage()
{
    QFETCH(QStringList, arguments);
    Fixture f;
    const QByteArray image = effectImage();
    QVERIFY(image.size() > 1000);
    const Run r = f.run(arguments);
    QVERIFY2(r.code == ExitDone, qPrintable(r.err));
    // The request that finds the pedal in normal mode (and the one that confirms its record),
    // then the image alone, byte for byte, in one write: nothing after it.
    QCOMPARE(f.pedal->messages(),
             (QList<QByteArray>{QByteArray::fromHex("0200"), QByteArray::fromHex("0200"), image}));
    QCOMPARE(f.pedal->state().algorithmImage, image);
    QCOMPARE(r.out,
             QStringLiteral("Gravoc MK3 0004 (%1 bytes): Upload successful\n").arg(image.size()));

    const Run json = f.run(arguments + QStringList{"--json"});
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(o.value("effect").toString(), QStringLiteral("Gravoc MK3 0004"));
    QCOMPARE(o.value("image").toString(), QStringLiteral("Gravoc_MK3_0004"));
    QCOMPARE(o.value("bytes").toInt(), int(image.size()));
    QCOMPARE(o.value("answer").toString(), QStringLiteral("Upload successful"));
}

void TestCliImages::uploadEndsOnThePedalsAnswer_data()
{
    QTest::addColumn<QByteArray>("answer"); // empty: the pedal keeps silent
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("said");
    QTest::newRow("taken") << QByteArray("Upload successful\r\n") << int(ExitDone)
                           << "Gravoc MK3 0004 (5024 bytes): Upload successful\n"
                           << "";
    QTest::newRow("taken, without a line end")
        << QByteArray("Upload successful") << int(ExitDone)
        << "Gravoc MK3 0004 (5024 bytes): Upload successful\n"
        << "";
    QTest::newRow("refused") << QByteArray("Upload error\r\n") << int(ExitPedalFailed)
                             << "Gravoc MK3 0004 (5024 bytes): Upload error\n"
                             << "the pedal answered \"Upload error\", not \"Upload successful\"";
    // The whole answer counts, not its first 17 bytes.
    QTest::newRow("begins as success")
        << QByteArray("Upload successfully failed\r\n") << int(ExitPedalFailed)
        << "Gravoc MK3 0004 (5024 bytes): Upload successfully failed\n"
        << "the pedal answered \"Upload successfully failed\", not \"Upload successful\"";
    QTest::newRow("success, then more")
        << QByteArray("Upload successful\r\nErr 7\r\n") << int(ExitPedalFailed)
        << "Gravoc MK3 0004 (5024 bytes): Upload successful<0D><0A>Err 7\n"
        << "answered \"Upload successful<0D><0A>Err 7\"";
    QTest::newRow("silent") << QByteArray() << int(ExitPedalFailed) << ""
                            << "No answer from the pedal to the algorithm upload within 20";
}

void TestCliImages::uploadEndsOnThePedalsAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, code);
    QFETCH(QString, printed);
    QFETCH(QString, said);
    Fixture f;
    // An empty answer is none: the pedal answers its device-information request, not the image.
    f.pedal->faults().uploadAnswer = answer;
    const Run r = f.run({"upload"});
    QCOMPARE(r.code, code);
    QCOMPARE(r.out, printed);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QCOMPARE(f.pedal->messages().size(), 3); // two requests, the image
    // With --json, the answer object only when the pedal took the image, else the error alone.
    const Run json = f.run({"upload", "--json"});
    QCOMPARE(json.code, code);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(o.contains("answer"), code == ExitDone);
    QCOMPARE(o.contains("error"), code != ExitDone);
}

// A pedal in its bootloader would take the image's bytes for bootloader commands: the upload
// asks for the device information first, and a pedal that does not answer it in normal mode gets
// nothing more.
void TestCliImages::uploadFindsThePedalInNormalModeFirst()
{
    Fixture f;
    f.pedal->setBootPinHeld(true);
    const QByteArray flash = f.pedal->bootloader().flash();
    const Run r = f.run({"upload"});
    QCOMPARE(r.code, int(ExitPedalFailed));
    QVERIFY2(r.err.contains(QStringLiteral("bootloader")), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    // The request's two bytes reached the bootloader, and nothing else.
    QCOMPARE(f.pedal->received(), QByteArray::fromHex("0200"));
    QVERIFY(f.pedal->bootloader().flash() == flash);
}

void TestCliImages::upgradeWritesTheImage_data()
{
    QTest::addColumn<QString>("image"); // "" for the default, else a carried name or a file
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("version");
    QTest::newRow("default: the carried image") << "" << QStringList() << 2;
    QTest::newRow("carried, named in other case") << "FIRMWARE_2" << QStringList() << 2;
    QTest::newRow("a file; its name gives the version") << "FIRMWARE_3.bin" << QStringList() << 3;
    QTest::newRow("a version of two digits") << "FIRMWARE_12.bin" << QStringList() << 12;
    QTest::newRow("a name without a number, the version given")
        << "latest.bin" << QStringList{"--firmware-version", "40"} << 40;
    QTest::newRow("the version given wins over the name")
        << "FIRMWARE_3.bin" << QStringList{"--firmware-version=7"} << 7;
    QTest::newRow("carried, the version given")
        << "Firmware_2" << QStringList{"--firmware-version", "255"} << 255;
}

void TestCliImages::upgradeWritesTheImage()
{
    QFETCH(QString, image);
    QFETCH(QStringList, extra);
    QFETCH(int, version);
    QTemporaryDir dir;
    const bool file = image.endsWith(QLatin1String(".bin"));
    const QByteArray bytes = file ? patternImage(1000) : heldFirmware();
    QVERIFY(!bytes.isEmpty());
    QStringList arguments = QStringList{"firmware", "upgrade"} + extra;
    if (file)
        arguments << "--image" << imageFile(dir, bytes, image);
    else if (!image.isEmpty())
        arguments << "--image" << image;

    Fixture f;
    const Run r = f.run(arguments);
    QVERIFY2(r.code == ExitDone, qPrintable(r.err));
    // The synchronisation byte reaches the pedal's firmware, which starts its bootloader; Get
    // confirms it; then every frame of the upgrade, each answered before the next, and Go.
    QCOMPARE(f.pedal->messages(), QList<QByteArray>{boot::Sync});
    QCOMPARE(f.pedal->bootloader().frames(), (QList<QByteArray>{boot::Sync, boot::Get}) +
                                                 boot::upgradeFrames(bytes, version, true));
    QVERIFY(f.pedal->bootloader().flash() == boot::flashWith(bytes, version));
    QCOMPARE(f.pedal->bootloader().goCount(), 1);
    QVERIFY(r.err.contains(QStringLiteral("Firmware Upgrade Complete")));
    const QString name = file ? arguments.last() : QStringLiteral("Firmware_2");
    QCOMPARE(r.out, QStringLiteral("Firmware upgraded: %1 (%2 bytes, version %3)\n")
                        .arg(name)
                        .arg(bytes.size())
                        .arg(version));
}

void TestCliImages::upgradeStopsBeforeGo_data()
{
    // Frames from 0 with an image of ten chunks: the synchronisation, Get, the erase's two, three
    // per chunk (chunk 5's data is frame 21), the marker's three (34 to 36), Go's two.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("said");
    QTest::newRow("erase refused") << "nack" << 3 << "stopped at the erase";
    QTest::newRow("middle chunk refused")
        << "nack" << 21 << "stopped at chunk 5 at address 0x08000500: the pedal refused the data";
    QTest::newRow("middle chunk silent") << "silent" << 21 << "stopped at chunk 5";
    QTest::newRow("middle chunk garbled") << "garbage" << 20 << "stopped at chunk 5";
    QTest::newRow("marker refused") << "nack" << 36 << "stopped at the version marker";
}

void TestCliImages::upgradeStopsBeforeGo()
{
    QFETCH(QString, fault);
    QFETCH(int, frame);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QByteArray image = patternImage(10 * 256);
    Fixture f;
    const Run r = upgradeWithFault(f, fault, frame, imageFile(dir, image));
    QCOMPARE(r.code, int(ExitPedalFailed));
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    // Nothing after the frame at fault, and no Go but the one refused: the pedal stays in its
    // bootloader.
    const QList<QByteArray> frames = f.pedal->bootloader().frames();
    QCOMPARE(frames.size(), frame + 1);
    QCOMPARE(frames.contains(boot::Go), frames.last() == boot::Go);
    QCOMPARE(f.pedal->bootloader().goCount(), 0);
}

void TestCliImages::theFlashIsReadBackBeforeGo_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("reads");
    QTest::addColumn<QString>("said"); // on standard output when done, else on standard error
    const QString done = QStringLiteral("Firmware upgraded: %1 (2560 bytes, version 3)");
    QTest::newRow("a byte differs: no Go, its address named")
        << QStringList() << "flip read" << int(ExitPedalFailed) << 2
        << "the flash at address 0x08000105 holds";
    QTest::newRow("the same, fast") << QStringList{"--fast"} << "flip read" << int(ExitPedalFailed)
                                    << 2 << "the flash at address 0x08000105 holds";
    QTest::newRow("checked and the same")
        << QStringList() << "" << int(ExitDone) << 11 << done + QStringLiteral("\n");
    QTest::newRow("checked and the same, JSON")
        << QStringList{"--json"} << "" << int(ExitDone) << 11 << "\"checked\": true";
    QTest::newRow("--no-verify reads nothing and says so")
        << QStringList{"--no-verify"} << "flip read" << int(ExitDone) << 0
        << done + QStringLiteral("; the flash was not checked (--no-verify)\n");
    QTest::newRow("--fast --no-verify, JSON") << QStringList{"--fast", "--no-verify", "--json"}
                                              << "" << int(ExitDone) << 0 << "\"checked\": false";
    // A block acknowledged but stored with a bit flipped (01500020 where the image has
    // 00500020), then one NACK to the first read: read again, the difference found, no Go.
    QTest::newRow("one refused read, then a bit that did not take")
        << QStringList() << "flip write, one refusal" << int(ExitPedalFailed) << 2
        << "the check of the flash: the flash at address 0x08000000 holds 01 where 00 was "
           "written";
    QTest::newRow("every read refused: no Go, not checked")
        << QStringList() << "every read refused" << int(ExitPedalFailed) << 3
        << "The new firmware is written but not checked";
    QTest::newRow("every read refused: how to go on without the check")
        << QStringList{"--json"} << "every read refused" << int(ExitPedalFailed) << 3
        << "or run it with --no-verify to write and start it without the check.";
}

void TestCliImages::theFlashIsReadBackBeforeGo()
{
    QFETCH(QStringList, options);
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(int, reads);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QByteArray image = patternImage(10 * 256);
    Fixture f;
    BootloaderFaults& faults = f.pedal->bootloader().faults();
    if (fault == QLatin1String("flip read"))
        faults.flipReadAddress = 0x08000105;
    if (fault == QLatin1String("flip write, one refusal")) {
        faults.flipWriteAddress = 0x08000000;
        faults.refusedReads = 1;
    }
    if (fault == QLatin1String("every read refused"))
        faults.refusedReads = BootloaderFaults::EveryRead;
    const QString path = imageFile(dir, image);
    const Run r = f.run(QStringList{"firmware", "upgrade", "--image", path} + options);
    QVERIFY2(r.code == code, qPrintable(r.err));
    // The image is in the flash in every case (but for the bit that did not take); only a flash
    // that read back as written, or one not read back at all, is started.
    QByteArray written = boot::flashWith(image, 3);
    if (faults.flipWriteAddress >= 0)
        written[0] = char(written[0] ^ 0x01);
    QVERIFY(f.pedal->bootloader().flash() == written);
    QCOMPARE(f.pedal->bootloader().goCount(), code == ExitDone ? 1 : 0);
    QCOMPARE(f.pedal->bootloader().frames().count(boot::Read), reads);
    const QString where = code == ExitDone ? r.out : r.err;
    if (said.contains(QLatin1String("%1")))
        said = said.arg(path);
    QVERIFY2(where.contains(said), qPrintable(where));
    if (code != ExitDone)
        QVERIFY(!r.err.contains(QStringLiteral("Firmware Upgrade Complete")));
}

void TestCliImages::aSynchronisationWithoutAckIsBroughtBackInStep_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    // A bootloader that garbled its answer to the synchronisation byte took it: the invalid
    // commands of the resynchronisation bring it in step, and the upgrade runs. One that refused
    // the byte itself is not synchronised at all, and neither is a silent one.
    QTest::newRow("synchronisation refused")
        << "nack" << 0 << int(ExitPedalFailed)
        << "Connection to bootloader failed The pedal's bootloader did not answer, not even to "
           "the commands that bring it back in step. Switch the pedal off and on into its "
           "bootloader, then run the command again.";
    QTest::newRow("synchronisation garbled")
        << "garbage" << 0 << int(ExitDone) << "Firmware Upgrade Complete";
    QTest::newRow("silent bootloader")
        << "silent" << 0 << int(ExitPedalFailed)
        << "not even to the commands that bring it back in step. Switch the pedal off and on";
    // Frames from 37 on: the read-back, three per block (ten and the marker's), then Go at 70.
    // A read refused after acknowledged writes is a glitch: the bootloader is brought back in
    // step, the block read again and the flash found as written, and Go goes out.
    QTest::newRow("read-back refused once")
        << "nack" << 37 << int(ExitDone) << "Firmware Upgrade Complete";
    // Written whole, but not started: an exit code of its own.
    QTest::newRow("Go refused") << "nack" << 70 << int(ExitNotStarted)
                                << "the pedal did not start it";
}

void TestCliImages::aSynchronisationWithoutAckIsBroughtBackInStep()
{
    QFETCH(QString, fault);
    QFETCH(int, frame);
    QFETCH(int, code);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QByteArray image = patternImage(10 * 256);
    Fixture f;
    const Run r = upgradeWithFault(f, fault, frame, imageFile(dir, image));
    QVERIFY2(r.code == code, qPrintable(r.err));
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    const bool written = code == ExitDone || code == ExitNotStarted;
    QCOMPARE(f.pedal->bootloader().flash() == boot::flashWith(image, 3), written);
    QCOMPARE(f.pedal->bootloader().goCount(), code == ExitDone ? 1 : 0);
}

void TestCliImages::progress_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::newRow("on a terminal") << true;
    QTest::newRow("into a file") << false;
}

void TestCliImages::progress()
{
    QFETCH(bool, terminal);
    QTemporaryDir dir;
    Fixture f;
    f.terminal = terminal;
    const Run r = f.run({"firmware", "upgrade", "--image", imageFile(dir, patternImage(20 * 256))});
    QVERIFY2(r.code == ExitDone, qPrintable(r.err));

    const QStringList lines = r.err.split(QLatin1Char('\n'));
    const qsizetype erase = lines.indexOf(QStringLiteral("Erasing the flash"));
    const qsizetype marker = lines.indexOf(QStringLiteral("Writing the version marker"));
    QVERIFY2(erase >= 0 && marker > erase, qPrintable(r.err));
    // The second phase, the read-back, counts its blocks (20 and the marker's) before Go.
    const qsizetype start = lines.indexOf(QStringLiteral("Starting the new firmware"));
    QVERIFY2(start > marker, qPrintable(r.err));
    const QString checking = lines.mid(marker + 1, start - marker - 1).join('\n');
    QVERIFY2(checking.contains(QStringLiteral("Checking the flash:   0% (0 of 21 blocks)")) &&
                 checking.contains(QStringLiteral("Checking the flash: 100% (21 of 21 blocks)")),
             qPrintable(checking));
    // On a terminal the chunks are one line, rewritten for each; elsewhere a line per tenth.
    const QStringList shown =
        terminal
            ? lines.mid(erase + 1, marker - erase - 1).join('\n').split('\r', Qt::SkipEmptyParts)
            : lines.mid(erase + 1, marker - erase - 1);
    QCOMPARE(shown.size(), terminal ? 21 : 11);
    if (terminal)
        QCOMPARE(marker - erase, 2); // all on one line
    const QRegularExpression left(QStringLiteral(", \\d+ s left *$"));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const int chunks = terminal ? int(i) : int(i) * 2;
        QVERIFY2(shown[i].startsWith(QStringLiteral("Writing the firmware: %1% (%2 of 20 chunks)")
                                         .arg(chunks * 5, 3)
                                         .arg(chunks)),
                 qPrintable(shown[i]));
        QCOMPARE(left.match(shown[i]).hasMatch(), i > 0);
    }
}

void TestCliImages::progressText_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<double>("msLeft");
    QTest::addColumn<QString>("text");
    QTest::newRow("not started") << 0 << 206 << -1.0
                                 << "Writing the firmware:   0% (0 of 206 chunks)";
    QTest::newRow("half, seconds rounded up")
        << 103 << 206 << 7400.0 << "Writing the firmware:  50% (103 of 206 chunks), 8 s left";
    QTest::newRow("a moment left")
        << 205 << 206 << 1.0 << "Writing the firmware:  99% (205 of 206 chunks), 1 s left";
    QTest::newRow("done") << 206 << 206 << 0.0
                          << "Writing the firmware: 100% (206 of 206 chunks), 0 s left";
    QTest::newRow("minutes") << 10 << 100 << 65000.0
                             << "Writing the firmware:  10% (10 of 100 chunks), 1 min 5 s left";
}

void TestCliImages::progressText()
{
    QFETCH(int, position);
    QFETCH(int, maximum);
    QFETCH(double, msLeft);
    QFETCH(QString, text);
    QCOMPARE(UpgradeProgress::chunkText(position, maximum, msLeft), text);
}

void TestCliImages::standInGoesOnlyWhereItMay_data()
{
    // The images carried are stand-ins. The simulated pedal takes them, as the editor's
    // --simulate does; a pedal on a port only with --allow-stand-in.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    const QStringList upload{"upload"};
    const QStringList upgrade{"firmware", "upgrade"};
    QTest::newRow("upload, simulated") << upload << "simulated" << int(ExitDone) << "";
    QTest::newRow("upload, a port") << upload << "serial" << int(ExitFileProblem)
                                    << "The algorithm image Gravoc_MK3_0004 is a stand-in";
    QTest::newRow("upload, a port, allowed")
        << upload + QStringList{"--allow-stand-in"} << "serial" << int(ExitDone) << "";
    QTest::newRow("upgrade, simulated") << upgrade << "simulated" << int(ExitDone) << "";
    QTest::newRow("upgrade, a port") << upgrade << "d2xx" << int(ExitFileProblem)
                                     << "The firmware image Firmware_2 is a stand-in";
    QTest::newRow("upgrade, a port, allowed")
        << QStringList{"--allow-stand-in"} + upgrade << "d2xx" << int(ExitDone) << "";
}

void TestCliImages::standInGoesOnlyWhereItMay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, backend);
    QFETCH(int, code);
    QFETCH(QString, said);
    Fixture f;
    f.driver.name = backend;
    const Run r = f.run(arguments);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // A refused image is refused before the pedal is opened.
    QCOMPARE(f.pedal->received().isEmpty(), code != ExitDone);
}

QTEST_GUILESS_MAIN(TestCliImages)
#include "tst_cli_images.moc"
