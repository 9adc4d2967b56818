/*
 * Runs the gravoc command line in-process against a simulated pedal and checks what each command
 * prints, which exit code it returns and which messages reach the pedal. Each test builds a
 * Fixture, may change the pedal's state or its faults first, and then calls run with the
 * arguments; run hands back the code and the captured standard output and error. The data-driven
 * tests pair argument lists with the expected output, the exit code and the messages in hex.
 * exitCodes also writes scratch files and adds driver faults, and the help tests run with no
 * driver at all.
 */
#include "CliFixture.h"
#include "TestFiles.h"
#include "cli/CliSession.h"
#include "device/HexText.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;
using namespace gravoc::cli;
using namespace gravoc::cli::places;
using namespace gravoc::test;

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void listsThePedals();
    void infoShowsTheRecordInPlayerUnits_data();
    void infoShowsTheRecordInPlayerUnits();
    void setSendsLiveParameters_data();
    void setSendsLiveParameters();
    void exitCodes_data();
    void exitCodes();
    void jsonReadsBack();
    void bytesFromAFileAreShownEscaped();
    void helpNeedsNoPedal_data();
    void helpNeedsNoPedal();
};

// Two pedals on one driver: list prints one line per device, the serial number, the description
// and the backend name separated by tabs, in the order the devices were added.
void TestCli::listsThePedals()
{
    Fixture f;
    // The first pedal is the fixture's default device, added before this one, so it is listed
    // first.
    f.driver.addDevice("GVC3SIM02", "Second pedal");
    const Run plain = f.run({QStringLiteral("list")});
    QCOMPARE(plain.code, int(ExitDone));
    // The first line's serial number and description are the driver's defaults, and "simulated" is
    // TestDriver::name.
    QCOMPARE(plain.out, QStringLiteral("GVC3SIM01\tFT230X Basic UART\tsimulated\n"
                                       "GVC3SIM02\tSecond pedal\tsimulated\n"));
    // Listing opens nothing and sends nothing.
    QVERIFY(f.pedal->messages().isEmpty());
}

// Each row puts one raw device value into the pedal and names the line info must print for it in
// the player's units.
void TestCli::infoShowsTheRecordInPlayerUnits_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<std::uint32_t>("deviceValue");
    QTest::addColumn<QString>("line");
    // A level is the device value shifted down by 13 bits: 700 << 13 is 0x578000, read back as
    // 700.
    QTest::newRow("level") << Dry << std::uint32_t(700u << 13) << "Dry: 700";
    // 0x7FE000 is 1023 << 13, the highest level that fits in the value's bits.
    QTest::newRow("top level") << InputLevel << std::uint32_t(0x7FE000) << "Input Level: 1023";
    QTest::newRow("steps") << Attack << std::uint32_t(9) << "Attack: 9";
    // Two device values of the same switch, one read as on and one as off.
    QTest::newRow("switch on") << Wave << std::uint32_t(0x400000) << "Wave: on";
    QTest::newRow("switch off") << Wave << std::uint32_t(0x600000) << "Wave: off";
    // In these rows 0x200000 reads as -12, 0x455558 as +1 and 0x400000 as 0; the + sign is printed
    // for raise only.
    QTest::newRow("pitch down") << Wave2Pitch << std::uint32_t(0x200000) << "Wave II Pitch: -12";
    QTest::newRow("pitch up") << Wave2Pitch << std::uint32_t(0x455558) << "Wave II Pitch: +1";
    QTest::newRow("pitch unison") << Wave2Pitch << std::uint32_t(0x400000) << "Wave II Pitch: 0";
    // 0x1234 is not a whole multiple of 1 << 13, so it has no level and info shows the raw value
    // as eight hex digits.
    QTest::newRow("odd level") << Dry << std::uint32_t(0x1234) << "Dry: 00001234";
}

// Sets one parameter and the device-wide fields, runs info, and looks for whole lines in the
// output.
void TestCli::infoShowsTheRecordInPlayerUnits()
{
    QFETCH(int, index);
    QFETCH(std::uint32_t, deviceValue);
    QFETCH(QString, line);
    Fixture f;
    PedalState& state = f.pedal->state();
    // Only the row's parameter is written; the others stay as the simulator holds them.
    state.valueByAddress[state.parameterAddresses[index]] = deviceValue;
    // Printed in hex and in decimal: 0x1A shows as "1A (26)".
    state.firmwareVersion = 0x1A;
    state.footswitchMode = 2; // short press changes preset, long press changes preset
    state.assignFlags = {1, 0, 0, 1};
    state.assignAddresses = {0x0105, 0xFFFF, 0xFFFF, 0xFFFD};

    const Run r = f.run({QStringLiteral("info")});
    QCOMPARE(r.code, int(ExitDone));
    // Splitting on newlines lets contains() match whole lines only, so a line that merely starts
    // with the expected text does not pass.
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(line), qPrintable(r.out));
    QVERIFY(lines.contains(QStringLiteral("Firmware version: 1A (26)")));
    QVERIFY(lines.contains(QStringLiteral("Effect number: 4 (Gravoc MK3 0004)")));
    QVERIFY(lines.contains(
        QStringLiteral("Footswitch mode: 2 (short press: preset, long press: preset)")));
    QVERIFY(lines.contains(QStringLiteral("Control I: Wave Clip")));
    QVERIFY(lines.contains(QStringLiteral("Control II: not assigned")));
    QVERIFY(lines.contains(QStringLiteral("Remote: preset")));
    // The request, confirmed by a second one (the first record of a run), and nothing else.
    QCOMPARE(f.messagesHex(true), (QStringList{QStringLiteral("0200"), QStringLiteral("0200")}));
}

// Each row gives set's arguments, the messages the pedal must see (default view, so the confirming
// request is folded in) and the printed lines.
void TestCli::setSendsLiveParameters_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("printed");
    // Addresses from the header of the carried effect: Dry 000B, Input Level 000A, Wave Clip
    // 0105, Wave II Pitch 0089.
    QTest::newRow("a locked level, unlocked")
        << QStringList{"set", "--all-parameters", "Dry", "512"}
        << QStringList{"0200", "01000B00400000", "0200"} << "Dry: 512\n";
    // Each value message is 01, the four-digit address and the eight-digit device value: Input
    // Level 700 is 700 << 13 = 0x578000, giving 01000A00578000.
    QTest::newRow("names without regard to case or spaces")
        << QStringList{"set", "wave_ii_PITCH", "-12", "input LEVEL", "700"}
        << QStringList{"0200", "01008900200000", "01000A00578000", "0200"}
        << "Wave II Pitch: -12\nInput Level: 700\n";
    // A named effect gives the addresses, but the pedal is asked all the same: a pedal in normal
    // mode must be there to take the values, and its record says afterwards that it took them.
    QTest::newRow("named effect") << QStringList{"set",       "--effect", "gravoc mk3 0004",
                                                 "Wave Clip", "5",        "Wave II Pitch",
                                                 "+3"}
                                  << QStringList{"0200", "0101050000A000", "01008900500000", "0200"}
                                  << "Wave Clip: 5\nWave II Pitch: +3\n";
}

// After the value messages a final request reads the record again, which is the last 0200 in every
// row.
void TestCli::setSendsLiveParameters()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, messages);
    QFETCH(QString, printed);
    Fixture f;
    const Run r = f.run(arguments);
    QCOMPARE(r.code, int(ExitDone));
    QCOMPARE(f.messagesHex(), messages);
    QCOMPARE(r.out, printed);
}

// Each row names the arguments, how the pedal is set up, the expected exit code, the messages seen
// (default, folded view) and a piece of the error text.
void TestCli::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    // "present", "none", "silent", "write fails" (the driver fails the message's write, the one
    // after the device-information request), "pulled at write" (the cable is pulled as that write
    // is made) or "bootloader silent"
    QTest::addColumn<QString>("pedal");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("said"); // what standard error must say, when not empty
    // An empty message list means the pedal received nothing, not even the device-information
    // request.
    const QStringList none;
    QTest::newRow("list, no pedal")
        << QStringList{"list"} << "none" << int(ExitNoPedal) << none << QString();
    QTest::newRow("info, no pedal")
        << QStringList{"info"} << "none" << int(ExitNoPedal) << none << QString();
    QTest::newRow("set, no pedal") << QStringList{"set", "Input Level", "1"} << "none"
                                   << int(ExitNoPedal) << none << QString();
    // A serial number that no device has counts as no pedal, and nothing is sent.
    QTest::newRow("unknown serial") << QStringList{"info", "--serial", "NOPE"} << "present"
                                    << int(ExitNoPedal) << none << QString();
    // A silent pedal gets the request but never answers, so the command fails before it sends
    // anything of its own.
    QTest::newRow("info, silent pedal") << QStringList{"info"} << "silent" << int(ExitPedalFailed)
                                        << QStringList{"0200"} << QString();
    QTest::newRow("set, silent pedal: no value sent")
        << QStringList{"set", "Input Level", "1"} << "silent" << int(ExitPedalFailed)
        << QStringList{"0200"} << QString();
    QTest::newRow("level too high") << QStringList{"set", "Input Level", "1024"} << "present"
                                    << int(ExitUsage) << none << QString();
    // The good first pair is not sent either: nothing reaches the pedal, so every pair is checked
    // before any message goes out.
    QTest::newRow("a good pair, then a bad one")
        << QStringList{"set", "Input Level", "5", "Wave Clip", "1025"} << "present"
        << int(ExitUsage) << none << QString();
    // What a message may set is the editor's rule: the locked dials only when unlocked, the
    // pedal's own settings never.
    QTest::newRow("Dry, locked") << QStringList{"set", "Input Level", "5", "Dry", "5"} << "present"
                                 << int(ExitUsage) << none
                                 << "Dry is locked, as in the editor until \"Enable All "
                                    "Parameters\" is ticked: add --all-parameters to send it";
    QTest::newRow("Low Pass, the pedal's own")
        << QStringList{"set", "--all-parameters", "Low Pass", "20"} << "present" << int(ExitUsage)
        << none << "Low Pass is the pedal's own setting, set on the pedal";
    QTest::newRow("a switch, the pedal's own")
        << QStringList{"set", "Wave", "off"} << "present" << int(ExitUsage) << none
        << "Wave is the pedal's own";
    QTest::newRow("pitch too low") << QStringList{"set", "Wave II Pitch", "-13"} << "present"
                                   << int(ExitUsage) << none << QString();
    QTest::newRow("not a number") << QStringList{"set", "Wave Clip", "3x"} << "present"
                                  << int(ExitUsage) << none << QString();
    QTest::newRow("unknown name") << QStringList{"set", "Volume", "3"} << "present"
                                  << int(ExitUsage) << none << QString();
    // Range cannot be set by set because it has no address in the carried effect.
    QTest::newRow("no address for Range")
        << QStringList{"set", "Range", "3"} << "present" << int(ExitUsage) << none << QString();
    QTest::newRow("a name without a value")
        << QStringList{"set", "Dry"} << "present" << int(ExitUsage) << none << QString();
    QTest::newRow("unknown effect") << QStringList{"set", "--effect", "Fuzz", "Input Level", "1"}
                                    << "present" << int(ExitUsage) << none << QString();
    QTest::newRow("unknown option")
        << QStringList{"info", "--loud"} << "present" << int(ExitUsage) << none << QString();
    QTest::newRow("unknown command")
        << QStringList{"fly"} << "present" << int(ExitUsage) << none << QString();
    QTest::newRow("no command") << QStringList{} << "present" << int(ExitUsage) << none
                                << QString();
    // The settings commands.
    QTest::newRow("footswitch, no pedal")
        << QStringList{"footswitch", "--short", "bypass", "--long", "preset"} << "none"
        << int(ExitNoPedal) << none << QStringLiteral("No device found");
    // The settings commands read the record first, so with a silent pedal the request is the only
    // message.
    QTest::newRow("store, silent pedal: nothing stored")
        << QStringList{"store"} << "silent" << int(ExitPedalFailed) << QStringList{"0200"}
        << QStringLiteral("No answer from the pedal to the device-information request");
    QTest::newRow("assign, silent pedal: nothing assigned")
        << QStringList{"assign",       "--control1", "Wave Clip", "--control2",
                       "Not Assigned", "--remote",   "bypass"}
        << "silent" << int(ExitPedalFailed) << QStringList{"0200"}
        << QStringLiteral("No answer from the pedal to the device-information request");
    // The third write fails in the driver, so the midi message never reaches the pedal; only the
    // folded request shows.
    QTest::newRow("midi, write fails")
        << QStringList{"midi", "3"} << "write fails" << int(ExitPedalFailed) << QStringList{"0200"}
        << QStringLiteral("did not take the MIDI channel");
    // Here the cable is pulled just before the third write, instead of that write failing.
    QTest::newRow("note-cut, pulled at the write")
        << QStringList{"note-cut", "A2"} << "pulled at write" << int(ExitPedalFailed)
        << QStringList{"0200"} << QStringLiteral("did not take the notes to cut");
    QTest::newRow("assign without --remote")
        << QStringList{"assign", "--control1", "Wave Clip", "--control2", "Wave Clip"} << "present"
        << int(ExitUsage) << none << QStringLiteral("assign needs --remote");
    QTest::newRow("assign, a standard parameter")
        << QStringList{"assign",    "--control1", "Dry",   "--control2",
                       "Wave Clip", "--remote",   "bypass"}
        << "present" << int(ExitUsage) << none << QStringLiteral("--control1 takes");
    QTest::newRow("assign, remote to a parameter")
        << QStringList{"assign",    "--control1", "Wave Clip", "--control2",
                       "Wave Clip", "--remote",   "Wave Clip"}
        << "present" << int(ExitUsage) << none << QStringLiteral("--remote takes");
    QTest::newRow("assign, an option without its value")
        << QStringList{"assign", "--control1"} << "present" << int(ExitUsage) << none
        << QStringLiteral("--control1 needs a value");
    QTest::newRow("an option of another command")
        << QStringList{"midi", "--short", "bypass", "1"} << "present" << int(ExitUsage) << none
        << QStringLiteral("--short is no option of midi");
    QTest::newRow("footswitch without --long")
        << QStringList{"footswitch", "--short", "bypass"} << "present" << int(ExitUsage) << none
        << QStringLiteral("footswitch needs --long");
    QTest::newRow("footswitch, a wrong press")
        << QStringList{"footswitch", "--short", "mute", "--long", "bypass"} << "present"
        << int(ExitUsage) << none << QStringLiteral("--short takes bypass, preset, not \"mute\"");
    QTest::newRow("store with an argument")
        << QStringList{"store", "now"} << "present" << int(ExitUsage) << none
        << QStringLiteral("store takes no arguments");
    QTest::newRow("midi 0") << QStringList{"midi", "0"} << "present" << int(ExitUsage) << none
                            << QStringLiteral("omni or 1 to 16");
    QTest::newRow("midi 17") << QStringList{"midi", "17"} << "present" << int(ExitUsage) << none
                             << QStringLiteral("omni or 1 to 16");
    QTest::newRow("midi, no channel") << QStringList{"midi"} << "present" << int(ExitUsage) << none
                                      << QStringLiteral("omni or 1 to 16");
    QTest::newRow("midi, two channels")
        << QStringList{"midi", "omni", "2"} << "present" << int(ExitUsage) << none
        << QStringLiteral("omni or 1 to 16");
    QTest::newRow("note-cut, three notes")
        << QStringList{"note-cut", "A2", "B2", "C3"} << "present" << int(ExitUsage) << none
        << QStringLiteral("at most two notes");
    QTest::newRow("note-cut, a note out of range")
        << QStringList{"note-cut", "F3"} << "present" << int(ExitUsage) << none
        << QStringLiteral("\"F3\" is no note the pedal cuts");
    QTest::newRow("note-cut, a note twice")
        << QStringList{"note-cut", "a2", "A2"} << "present" << int(ExitUsage) << none
        << QStringLiteral("A2 is named twice");
    // The images and the files. "@" stands for a folder that holds bad.json (no JSON),
    // notapreset.txt (a line of text) and image.bin (an image whose name gives no version).
    const QStringList upgrade{"firmware", "upgrade"};
    // With the bootloader silent from its first frame, the only byte seen is the synchronisation
    // the error text names.
    QTest::newRow("firmware, silent bootloader")
        << upgrade << "bootloader silent" << int(ExitPedalFailed) << QStringList{"7F"}
        << QStringLiteral("No answer from the pedal to the bootloader synchronisation");
    QTest::newRow("firmware, no pedal")
        << upgrade << "none" << int(ExitNoPedal) << none << QStringLiteral("No device found");
    // A missing image is a file problem, found before the pedal is opened, so nothing is sent.
    QTest::newRow("firmware, missing image file")
        << upgrade + QStringList{"--image", "@/FIRMWARE_4.bin"} << "present" << int(ExitFileProblem)
        << none << QStringLiteral("FIRMWARE_4.bin: ");
    QTest::newRow("firmware, an image without a version")
        << upgrade + QStringList{"--image", "@/image.bin"} << "present" << int(ExitFileProblem)
        << none << QStringLiteral("gives no version number");
    QTest::newRow("list, a port that is a regular file")
        << QStringList{"list", "--port", "@/notapreset.txt"} << "present" << int(ExitNoPedal)
        << none << QStringLiteral("notapreset.txt is not a serial port");
    QTest::newRow("list, a port that is a folder")
        << QStringList{"list", "--port", "@"} << "present" << int(ExitNoPedal) << none
        << QStringLiteral(" is not a serial port");
    // 256 is one past the highest value the option accepts, so this is a usage error.
    QTest::newRow("firmware, a version the marker cannot hold")
        << upgrade + QStringList{"--firmware-version", "256"} << "present" << int(ExitUsage) << none
        << QStringLiteral("--firmware-version takes a whole number 0 to 255");
    QTest::newRow("firmware, no action")
        << QStringList{"firmware"} << "present" << int(ExitUsage) << none
        << QStringLiteral("firmware takes one action: upgrade");
    QTest::newRow("upload, unknown effect")
        << QStringList{"upload", "Fuzz"} << "present" << int(ExitUsage) << none
        << QStringLiteral("no effect is called \"Fuzz\"; there are: Gravoc MK3 0004");
    QTest::newRow("upload, no pedal")
        << QStringList{"upload"} << "none" << int(ExitNoPedal) << none << QString();
    QTest::newRow("preset load, missing file")
        << QStringList{"preset", "load", "@/missing.txt"} << "present" << int(ExitFileProblem)
        << none << QStringLiteral("Error loading file: ");
    QTest::newRow("preset load, not a preset")
        << QStringList{"preset", "load", "@/notapreset.txt"} << "present" << int(ExitFileProblem)
        << none << QStringLiteral("is not a preset. Line 2 (Sub Mix) is not 8 hex digits");
    // save reads the pedal first (the request) and fails only when the file is written, so it is a
    // file problem and not a pedal failure.
    QTest::newRow("preset save, no such folder")
        << QStringList{"preset", "save", "@/none/sound.txt"} << "present" << int(ExitFileProblem)
        << QStringList{"0200"} << QStringLiteral("Error saving file: ");
    QTest::newRow("preset save, silent pedal")
        << QStringList{"preset", "save", "@/sound.txt"} << "silent" << int(ExitPedalFailed)
        << QStringList{"0200"}
        << QStringLiteral("No answer from the pedal to the device-information request");
    QTest::newRow("preset, no action")
        << QStringList{"preset", "@/sound.txt"} << "present" << int(ExitUsage) << none
        << QStringLiteral("preset takes list, save FILE or load FILE");
    QTest::newRow("backup, silent pedal")
        << QStringList{"backup", "@/b.json"} << "silent" << int(ExitPedalFailed)
        << QStringList{"0200"}
        << QStringLiteral("No answer from the pedal to the device-information request");
    QTest::newRow("backup, no such folder")
        << QStringList{"backup", "@/none/b.json"} << "present" << int(ExitFileProblem)
        << QStringList{"0200"} << QStringLiteral("Error saving file: ");
    // restore reads its file before it opens the pedal, so a missing file sends nothing.
    QTest::newRow("restore, missing file")
        << QStringList{"restore", "@/missing.json"} << "present" << int(ExitFileProblem) << none
        << QStringLiteral("missing.json: ");
    QTest::newRow("restore, bad JSON")
        << QStringList{"restore", "@/bad.json"} << "present" << int(ExitFileProblem) << none
        << QStringLiteral("bad.json is not a settings backup. It is not JSON");
    QTest::newRow("restore, no file") << QStringList{"restore"} << "present" << int(ExitUsage)
                                      << none << QStringLiteral("restore takes one FILE");
}

// Writes the scratch files, sets up the pedal the row names, runs the command, and checks the
// code, the messages and the error text.
void TestCli::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, pedal);
    QFETCH(int, code);
    QFETCH(QStringList, messages);
    // Every "@" argument points into this folder, which is removed when the test returns.
    QTemporaryDir dir;
    // bad.json is cut-off JSON, notapreset.txt has a second line that is not eight hex digits, and
    // image.bin is two bytes under a name with no version.
    for (const auto& [name, content] :
         {std::pair{"bad.json", "{ \"format\": "}, std::pair{"notapreset.txt", "00000000\nSub"},
          std::pair{"image.bin", "\x01\x02"}}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) > 0);
    }
    // The anchored pattern replaces a leading "@" only, so "@/x" becomes the folder's path plus
    // "/x", and "@" alone becomes the path itself.
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^@")), dir.path());
    Fixture f;
    if (pedal == QLatin1String("none"))
        f.driver.unplugDevice(SimulatedDriver::DefaultSerialNumber);
    // noAnswer lets messages arrive but gives no reply, which is why silent rows still list the
    // request.
    if (pedal == QLatin1String("silent"))
        f.pedal->faults().noAnswer = true;
    // silentFromFrame 0 makes the bootloader answer no frame at all.
    if (pedal == QLatin1String("bootloader silent"))
        f.pedal->bootloader().faults().silentFromFrame = 0;
    // Shared by reference with the hook below; it counts writes across the whole run.
    int writes = 0;
    // The command's own message is the third write: the request and the one that confirms the
    // run's first record come before it.
    if (pedal == QLatin1String("write fails") || pedal == QLatin1String("pulled at write"))
        f.driver.beforeCall = [&f, &writes, pedal](SimulatedDriver::Call call) {
            // Only Write calls are counted, and the hook acts on the third write alone, before
            // that write is made.
            if (call != SimulatedDriver::Call::Write || ++writes != 3)
                return;
            if (pedal == QLatin1String("write fails"))
                f.driver.failNext(SimulatedDriver::Call::Write, FT_IO_ERROR);
            else
                f.driver.unplugDevice(SimulatedDriver::DefaultSerialNumber);
        };
    // Without faults set above, the default pedal is present and answers.
    const Run r = f.run(arguments);
    QCOMPARE(r.code, code);
    // Default view, so a request and its confirming repeat count as one 0200.
    QCOMPARE(f.messagesHex(), messages);
    // Every failure says something on standard error; a usage error prints nothing else.
    QVERIFY(!r.err.isEmpty());
    QFETCH(QString, said);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // A usage error must leave standard output empty, so nothing is partly printed before the
    // refusal.
    if (code == ExitUsage)
        QVERIFY(r.out.isEmpty());
}

// Reads info, set and list with --json and checks that the JSON parses and that its fields keep
// their types.
void TestCli::jsonReadsBack()
{
    Fixture f;
    PedalState& state = f.pedal->state();
    // 300 << 13 is 0x258000, which is checked below both as the player's value 300 and as the raw
    // deviceValue.
    state.valueByAddress[state.parameterAddresses[Dry]] = 300u << 13;

    Run r = f.run({QStringLiteral("info"), QStringLiteral("--json")});
    QCOMPARE(r.code, int(ExitDone));
    QJsonParseError error;
    const QJsonObject info = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Numbers are JSON numbers: firmware version 0x12.
    QCOMPARE(info.value(QStringLiteral("firmwareVersion")), QJsonValue(0x12));
    QCOMPARE(info.value(QStringLiteral("effectNumber")).toInt(), 4);
    const QJsonArray parameters = info.value(QStringLiteral("parameters")).toArray();
    // The parameters array always has one entry for each of the record's fifteen values, in record
    // order.
    QCOMPARE(parameters.size(), 15);
    QCOMPARE(parameters.at(0).toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("Dry"));
    QCOMPARE(parameters.at(0).toObject().value(QStringLiteral("value")), QJsonValue(300));
    QCOMPARE(parameters.at(0).toObject().value(QStringLiteral("deviceValue")),
             QJsonValue(0x00258000));
    // Switches are booleans, and a field keeps its type when the pedal holds no value of the
    // player's: "Wave" unset is null, "not assigned" is null.
    QCOMPARE(parameters.at(4).toObject().value(QStringLiteral("value")), QJsonValue());
    QCOMPARE(info.value(QStringLiteral("assignments")).toObject().value("Control I"), QJsonValue());

    // Sub Mix is sent at 1, which is 1 << 13 = 0x2000 on the device.
    r = f.run({QStringLiteral("set"), QStringLiteral("--json"), QStringLiteral("--all-parameters"),
               QStringLiteral("Sub Mix"), QStringLiteral("1")});
    QCOMPARE(r.code, int(ExitDone));
    const QJsonObject set = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // sent lists each message that went out, with its address and device value.
    const QJsonObject sent = set.value(QStringLiteral("sent")).toArray().at(0).toObject();
    QCOMPARE(sent.value(QStringLiteral("address")), QJsonValue(0x0106));
    QCOMPARE(sent.value(QStringLiteral("deviceValue")), QJsonValue(0x2000));
    // What the pedal holds now is what the output says was sent.
    QCOMPARE(f.valueAt(1), 0x2000u);

    // list opens no pedal and sends nothing, so its JSON is an array with one object for the
    // default device.
    r = f.run({QStringLiteral("list"), QStringLiteral("--json")});
    const QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8(), &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).toObject().value(QStringLiteral("serialNumber")).toString(),
             QStringLiteral("GVC3SIM01"));
}

// Loads a preset file that contains raw control bytes and checks the refusal quotes them in
// escaped form.
void TestCli::bytesFromAFileAreShownEscaped()
{
    // A preset file whose first line carries an escape sequence and a bell: the refusal quotes
    // the line, with the control bytes written out, never raw on the terminal.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.txt"));
    // The bytes are ESC, the text "[31mRED" and BEL, ending in a newline, so the first line is not
    // eight hex digits.
    QVERIFY(writeFile(path, QByteArray("abc\x1B[31mRED\x07\n")));
    Fixture f;
    const Run r = f.run({QStringLiteral("preset"), QStringLiteral("load"), path});
    QCOMPARE(r.code, int(ExitFileProblem));
    QVERIFY2(r.err.contains(QStringLiteral("abc\\x1B[31mRED\\x07")), qPrintable(r.err));
    // Neither control byte may appear raw anywhere in standard error.
    QVERIFY(!r.err.contains(QChar(0x1B)) && !r.err.contains(QChar(0x07)));
}

// Every command has to answer --help, whether --help comes before or after the command or is asked
// as "help COMMAND".
void TestCli::helpNeedsNoPedal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("usage");
    QTest::newRow("program") << QStringList{"--help"} << "Usage: gravoc COMMAND";
    QTest::newRow("help") << QStringList{"help"} << "Usage: gravoc COMMAND";
    QTest::newRow("list") << QStringList{"list", "--help"} << "Usage: gravoc list";
    QTest::newRow("info") << QStringList{"--help", "info"} << "Usage: gravoc info";
    QTest::newRow("set") << QStringList{"set", "--help"} << "Usage: gravoc set";
    QTest::newRow("help set") << QStringList{"help", "set"} << "Usage: gravoc set";
    // addRow names each generated row after its command.
    for (const char* command : {"assign", "footswitch", "store", "midi", "note-cut", "upload",
                                "firmware", "preset", "backup", "restore"})
        QTest::addRow("%s", command)
            << QStringList{QLatin1String(command), "--help"}
            << QStringLiteral("Usage: gravoc %1").arg(QLatin1String(command));
}

// The run gets a null driver, so help must not look for a device; it exits with ExitDone and
// prints to standard output only.
void TestCli::helpNeedsNoPedal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, usage);
    Fixture f;
    // No driver at all: help must not look for one.
    const Run r = f.run(arguments, false);
    QCOMPARE(r.code, int(ExitDone));
    // Only the start is compared, so the rest of the help text can change freely.
    QVERIFY2(r.out.startsWith(usage), qPrintable(r.out));
    QVERIFY(r.err.isEmpty());
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
