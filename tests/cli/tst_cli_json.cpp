// gravoc --json: each value as the number (or switch) its parameter's scale gives, null off it,
// and one JSON document on standard output on every path.

#include "CliFixture.h"
#include "TestFiles.h"
#include "parameters/ParameterModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;
using namespace gravoc::cli;
using namespace gravoc::cli::places;
using namespace gravoc::test;

namespace {

// The one JSON document that standard output must be; an error when it is not exactly one.
QJsonDocument onlyDocument(const QString& out, QString* error)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8(), &parse);
    // Qt's parser reports an error for any text left after the first document, so two documents on
    // standard output fail here as surely as broken JSON does. On success `error` is left as it
    // was, so callers pass an empty string and test it afterwards.
    if (parse.error != QJsonParseError::NoError)
        *error = QStringLiteral("not one JSON document (%1 at %2): %3")
                     .arg(parse.errorString())
                     .arg(parse.offset)
                     .arg(out);
    // On a failed parse the document handed back is a null one, so callers check `error` before
    // they trust what it holds.
    return document;
}

} // namespace

// Runs the command line against the simulated pedal of Fixture and reads standard output as JSON:
// first how each parameter's raw value maps to its JSON value, then that every path, failing or
// not, writes one object.
class TestCliJson : public QObject {
    Q_OBJECT
private slots:
    void infoGivesEachValueOnItsScale_data();
    void infoGivesEachValueOnItsScale();
    void oneDocumentOnEveryPath_data();
    void oneDocumentOnEveryPath();
};

void TestCliJson::infoGivesEachValueOnItsScale_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<std::uint32_t>("deviceValue");
    // The value as JSON: a number, true or false, or null off the parameter's scale.
    QTest::addColumn<QJsonValue>("value");
    // A JSON null is the expected value for any raw value that lies off the parameter's scale.
    const QJsonValue null(QJsonValue::Null);
    // Levels: 0 to 1023, each a multiple of 0x2000.
    QTest::newRow("level 0") << Dry << 0u << QJsonValue(0);
    // A level is the raw value divided by 0x2000: 0x400000 / 0x2000 = 512, and 0x7FE000 / 0x2000 =
    // 0x3FF = 1023. The value 0x800000 would give 1024, which is past the top.
    QTest::newRow("level 512") << Dry << 0x400000u << QJsonValue(512);
    QTest::newRow("top level") << InputLevel << 0x7FE000u << QJsonValue(1023);
    // Neither 0x00100001 nor 0x1000 is a multiple of 0x2000, so each gives null. The value is not
    // read as decimal digits in hex.
    QTest::newRow("level, odd: 0x00100001 is no 100001") << Dry << 0x00100001u << null;
    QTest::newRow("level, all decimal digits") << Dry << 0x00001000u << null;
    QTest::newRow("level above the top") << InputLevel << 0x800000u << null;
    // Steps: 0 to the parameter's top step.
    QTest::newRow("Low Pass top step") << LowPass << 24u << QJsonValue(24);
    // The raw value 0x19 is 25, one step past Low Pass's top of 24.
    QTest::newRow("Low Pass 0x19 is no 19") << LowPass << 0x19u << null;
    QTest::newRow("High Pass 16") << HighPass << 16u << QJsonValue(16);
    QTest::newRow("Attack 9") << Attack << 9u << QJsonValue(9);
    QTest::newRow("Attack off scale") << Attack << 13u << null;
    // Range takes 0x10 as step 16 and refuses 0x11, so its top step is 16.
    QTest::newRow("Range 0x10") << Range << 0x10u << QJsonValue(16);
    QTest::newRow("Range 0x11 is no 11") << Range << 0x11u << null;
    QTest::newRow("Range 0x00014000 is no 14000") << Range << 0x00014000u << null;
    // Switches: their two values, nothing else.
    QTest::newRow("Wave on") << Wave << 0x400000u << QJsonValue(true);
    QTest::newRow("Wave off") << Wave << 0x600000u << QJsonValue(false);
    QTest::newRow("Wave unset") << Wave << 0u << null;
    QTest::newRow("Balance on") << Balance << 0x800000u << QJsonValue(true);
    QTest::newRow("Balance off") << Balance << 0u << QJsonValue(false);
    QTest::newRow("Split on") << Split << 1u << QJsonValue(true);
    QTest::newRow("Split 0x10 is neither") << Split << 0x10u << null;
    // The pitch list: semitones with their sign.
    QTest::newRow("pitch -12") << Wave2Pitch << 0x200000u << QJsonValue(-12);
    QTest::newRow("pitch unison") << Wave2Pitch << 0x400000u << QJsonValue(0);
    QTest::newRow("pitch +1") << Wave2Pitch << 0x455558u << QJsonValue(1);
    QTest::newRow("pitch +12") << Wave2Pitch << 0x800000u << QJsonValue(12);
    QTest::newRow("pitch 0x5 is no +5") << Wave2Pitch << 0x5u << null;
    QTest::newRow("pitch unset") << Wave2Pitch << 0u << null;
}

void TestCliJson::infoGivesEachValueOnItsScale()
{
    QFETCH(int, index);
    QFETCH(std::uint32_t, deviceValue);
    QFETCH(QJsonValue, value);
    Fixture f;
    PedalState& state = f.pedal->state();
    // Range lives in its own field of the pedal state and not in the address map, so it is set
    // there.
    if (index == Range)
        state.range = deviceValue; // set on the pedal itself
    else
        state.valueByAddress[state.parameterAddresses[index]] = deviceValue;
    // A firmware version other than the default shows that the document read back came from this
    // run's info.
    state.firmwareVersion = 11;
    const Run r = f.run({QStringLiteral("info"), QStringLiteral("--json")});
    QCOMPARE(r.code, int(ExitDone));
    QString error;
    const QJsonObject info = onlyDocument(r.out, &error).object();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(info.value("firmwareVersion"), QJsonValue(11));
    // The parameters array is in parameter-index order, so the same index that picked the address
    // picks the entry.
    const QJsonObject entry = info.value("parameters").toArray().at(index).toObject();
    QCOMPARE(entry.value("name").toString(), QString(ParameterSet::info(index).windowName));
    QCOMPARE(entry.value("deviceValue"), QJsonValue(qint64(deviceValue)));
    QCOMPARE(entry.value("value"), value);
    // The type as well: a switch is never a number, a number never a switch.
    QCOMPARE(entry.value("value").type(), value.type());
}

void TestCliJson::oneDocumentOnEveryPath_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each fault is applied to the fixture before the run, so the command meets it from its first
    // call.
    QTest::addColumn<QString>("fault"); // "", "no pedal", "bootloader", "refusing upload"
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("member"); // a member of the one document written
    // --json takes effect whether it comes before or after --version.
    QTest::newRow("--version") << QStringList{"--json", "--version"} << "" << 0 << "version";
    QTest::newRow("--version first") << QStringList{"--version", "--json"} << "" << 0 << "version";
    QTest::newRow("--help") << QStringList{"--json", "--help"} << "" << 0 << "help";
    QTest::newRow("help set") << QStringList{"--json", "help", "set"} << "" << 0 << "help";
    // Even a usage error with no command at all must still produce a document.
    QTest::newRow("no command") << QStringList{"--json"} << "" << int(ExitUsage) << "error";
    QTest::newRow("unknown option")
        << QStringList{"info", "--bogus", "--json"} << "" << int(ExitUsage) << "error";
    QTest::newRow("list, no pedal")
        << QStringList{"list", "--json"} << "no pedal" << int(ExitNoPedal) << "error";
    QTest::newRow("info, no pedal")
        << QStringList{"info", "--json"} << "no pedal" << int(ExitNoPedal) << "error";
    QTest::newRow("info, bootloader")
        << QStringList{"info", "--json"} << "bootloader" << int(ExitPedalFailed) << "error";
    QTest::newRow("upload, refused")
        << QStringList{"upload", "--json"} << "refusing upload" << int(ExitPedalFailed) << "error";
    QTest::newRow("upload, bootloader")
        << QStringList{"upload", "--json"} << "bootloader" << int(ExitPedalFailed) << "error";
    // The value 2000 is past the level top of 1023, so this is a usage error and not a failure of
    // the pedal.
    QTest::newRow("set, bad value")
        << QStringList{"set", "Input Level", "2000", "--json"} << "" << int(ExitUsage) << "error";
    QTest::newRow("set") << QStringList{"set", "Input Level", "2", "--json"} << "" << 0 << "sent";
    QTest::newRow("midi, bootloader")
        << QStringList{"midi", "3", "--json"} << "bootloader" << int(ExitPedalFailed) << "error";
}

void TestCliJson::oneDocumentOnEveryPath()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(QString, member);
    Fixture f;
    if (fault == QLatin1String("no pedal"))
        f.driver.unplugDevice(SimulatedDriver::DefaultSerialNumber);
    else if (fault == QLatin1String("bootloader"))
        f.pedal->setBootPinHeld(true);
    else if (fault == QLatin1String("refusing upload"))
        f.pedal->faults().uploadAnswer = "Upload successfully failed\r\n";
    const Run r = f.run(arguments);
    QCOMPARE(r.code, code);
    QString error;
    const QJsonDocument document = onlyDocument(r.out, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The document must be an object: an array or a bare value fails here, even though it would
    // parse.
    QVERIFY2(document.isObject(), qPrintable(r.out));
    const QJsonObject o = document.object();
    QVERIFY2(o.contains(member), qPrintable(r.out));
    if (code != ExitDone) {
        // The error says what standard error said last, and is never empty.
        QCOMPARE(o.size(), 2);
        QCOMPARE(o.value("exitCode"), QJsonValue(code));
        QVERIFY(!o.value("error").toString().isEmpty());
        // The JSON error must repeat text found on standard error, so both streams tell the same
        // story.
        QVERIFY2(r.err.contains(o.value("error").toString()), qPrintable(r.err));
    }
}

// The tests need no GUI application object, only an event loop.
QTEST_GUILESS_MAIN(TestCliJson)
#include "tst_cli_json.moc"
