/*
 * Checks the round trip between a pedal's device-information record, the settings backup taken
 * from it, the JSON file written from that backup and the backup read back, including every reason
 * a record or a file is refused. A hand-made byte record goes through
 * DeviceInformation::fromRecord and deviceBackupOf, and must equal expectedBackup(). Its JSON goes
 * through parseDeviceBackup or readDeviceBackupFile and must come back equal. The refusal tests
 * start from the valid JSON and change one member, either through the JSON tree or through the
 * written text. The last tests check the lines settingsDifferences shows a player between two
 * backups.
 */
#include "backup/DeviceBackup.h"
#include "backup/DeviceRestore.h"
#include "device/DeviceInformation.h"
#include "device/HexText.h"
#include "parameters/PlayerValues.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;

namespace {

// A device-information record written out by hand: one byte per field. Firmware 1A, algorithm
// 0004, effect 4, footswitch mode 3, Control I on 0105 and the remote on preset (FFFD), Control
// II and III not assigned (their addresses FFFF), and the fifteen values.
const std::array<std::uint32_t, 15> RecordValues = {
    0x00258000, 0x00002000, 0, 0x007FE000, 0x00600000, 24,       16,      12,
    0x00800000, 1,          3, 0x00400000, 0,          0x200000, 0x455558};

// The record is 17 header bytes followed by the fifteen values, each as four big-endian bytes, 77
// bytes in all; for example 0x00258000 becomes 00 25 80 00. Only the footswitch-mode byte and the
// values can be varied.
QByteArray record(int mode = 3, const std::array<std::uint32_t, 15>& values = RecordValues)
{
    QByteArray r;
    for (int b :
         {0x1A, 0x00, 0x04, 0x04, mode, 1, 0, 0, 1, 0x01, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD})
        r.append(char(b));
    // Shifting by 24, 16, 8 and then 0 writes the most significant byte first, which is the order
    // the reader is expected to take.
    for (std::uint32_t v : values)
        for (int shift : {24, 16, 8, 0})
            r.append(char(v >> shift & 0xFF));
    return r;
}

// The backup the default record must produce. Addresses FFFF become empty optionals, while FFFD on
// the remote is kept as an address.
DeviceBackup expectedBackup()
{
    DeviceBackup b;
    b.firmwareVersion = 0x1A;
    b.algorithmVersion = 0x0004;
    b.effectNumber = 4;
    b.footswitchMode = 3;
    // In order: Control I, Control II, Control III and the remote, the same order in which the
    // record holds their addresses.
    b.assignments = {std::uint16_t(0x0105), std::nullopt, std::nullopt, std::uint16_t(0xFFFD)};
    b.values = RecordValues;
    return b;
}

QJsonObject validJson()
{
    // Built by the writer itself, so the refusal tests change a file that is known to be good in
    // every member except the one they touch.
    return QJsonDocument::fromJson(deviceBackupJson(expectedBackup())).object();
}

// The JSON with the member at `path` ("parameters/3/value") set to `value`, or removed when
// `value` is undefined.
QJsonValue withMember(const QJsonValue& at, QStringList path, const QJsonValue& value)
{
    // Each level takes the first key off its own copy of the path, so the recursion ends when the
    // path is empty.
    const QString key = path.takeFirst();
    if (at.isArray()) {
        QJsonArray array = at.toArray();
        // An array key is read as an index. "parameters/14" removes the fifteenth entry, which
        // leaves the fourteen that one refusal row needs.
        const int i = key.toInt();
        if (path.isEmpty())
            value.isUndefined() ? array.removeAt(i) : void(array[i] = value);
        else
            array[i] = withMember(array[i], path, value);
        // Qt's JSON arrays and objects are returned by value, so each level rebuilds its container
        // and hands it back for the caller to store under its own key.
        return array;
    }
    QJsonObject object = at.toObject();
    if (path.isEmpty())
        value.isUndefined() ? void(object.remove(key)) : void(object[key] = value);
    else
        object[key] = withMember(object[key], path, value);
    return object;
}

} // namespace

// Each slot runs as one QTest case. A slot with a _data twin runs once for each row that twin
// adds.
class TestDeviceBackup : public QObject {
    Q_OBJECT

private slots:
    void takesTheRecordAndReadsItsFileBack()
    {
        // The record is dereferenced without a check, so fromRecord has to accept this 77-byte
        // record.
        const DeviceBackupResult taken = deviceBackupOf(*DeviceInformation::fromRecord(record()));
        QVERIFY2(taken.backup, qPrintable(taken.refusal));
        QVERIFY(*taken.backup == expectedBackup());

        const QByteArray json = deviceBackupJson(*taken.backup);
        const QJsonObject root = QJsonDocument::fromJson(json).object();
        // These members are checked in the written text because a reader of the file sees them
        // there. Versions and addresses are upper-case hex text of fixed width, and an unassigned
        // control is null.
        QCOMPARE(root.value("format").toString(), QStringLiteral("Gravoc MK3 settings backup"));
        QCOMPARE(root.value("firmwareVersion").toString(), QStringLiteral("1A"));
        QCOMPARE(root.value("algorithmVersion").toString(), QStringLiteral("0004"));
        QCOMPARE(root.value("footswitchMode").toInt(), 3);
        const QJsonObject assignments = root.value("assignments").toObject();
        QCOMPARE(assignments.value("Control I").toString(), QStringLiteral("0105"));
        QVERIFY(assignments.value("Control II").isNull());
        QCOMPARE(assignments.value("Remote").toString(), QStringLiteral("FFFD"));
        const QJsonArray parameters = root.value("parameters").toArray();
        QCOMPARE(parameters.size(), 15);
        QCOMPARE(parameters.at(2).toObject(),
                 (QJsonObject{{"name", "-1 OCT"}, {"value", "00000000"}}));
        // 0x455558 is written zero-padded to eight digits, "00455558".
        QCOMPARE(parameters.at(14).toObject(),
                 (QJsonObject{{"name", "Wave II Pitch"}, {"value", "00455558"}}));

        const DeviceBackupResult parsed = parseDeviceBackup(json);
        QVERIFY2(parsed.backup, qPrintable(parsed.refusal));
        QVERIFY(*parsed.backup == expectedBackup());
    }

    // A footswitch mode that no footswitch message sets could not be written back.
    void refusesARecordItCouldNotRestore()
    {
        // Mode 4 is the first value outside the footswitch message's 0 to 3, so no backup is made
        // at all.
        const DeviceBackupResult taken = deviceBackupOf(*DeviceInformation::fromRecord(record(4)));
        QVERIFY(!taken.backup);
        QCOMPARE(taken.refusal, QStringLiteral("The footswitch mode 4 is none of 0 to 3, which the "
                                               "footswitch message sets."));
    }

    // A value that is none of its parameter's values is kept as the pedal holds it, in the backup
    // and in its file, and both say so in the same words.
    void keepsAValueOutsideTheModelAndSaysSo_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("unusual");
        // 0x00800000 is 1024 << 13, one step past the highest level named in this row.
        QTest::newRow("a level beyond 1023")
            << 0 << 0x00800000u << "Dry holds 00800000, which is none of its values";
        QTest::newRow("Wave neither on nor off")
            << 4 << 0x00008000u << "Wave holds 00008000, which is none of its values";
        QTest::newRow("Wave one above on")
            << 4 << 0x00400001u << "Wave holds 00400001, which is none of its values";
        QTest::newRow("Low Pass 25")
            << 5 << 0x00000019u << "Low Pass holds 00000019, which is none of its values";
        QTest::newRow("Split 2") << 9 << 0x00000002u
                                 << "Split holds 00000002, which is none of its values";
        QTest::newRow("pitch between rows")
            << 14 << 0x00455559u << "Wave II Pitch holds 00455559, which is none of its values";
        QTest::newRow("every bit set")
            << 11 << 0xFFFFFFFFu << "Input Level holds FFFFFFFF, which is none of its values";
        // The control row puts back the value index 4 already holds, so no line is expected and
        // the list stays empty.
        QTest::newRow("a value of the model") << 4 << 0x00600000u << "";
    }
    void keepsAValueOutsideTheModelAndSaysSo()
    {
        QFETCH(int, index);
        QFETCH(quint32, value);
        QFETCH(QString, unusual);
        // A single expected line, or none. It must come from the backup taken from the record and
        // again from the file read back.
        const QStringList said = unusual.isEmpty() ? QStringList{} : QStringList{unusual};
        std::array<std::uint32_t, 15> values = RecordValues;
        values[std::size_t(index)] = value;
        DeviceBackup expected = expectedBackup();
        expected.values = values;

        const DeviceBackupResult taken =
            deviceBackupOf(*DeviceInformation::fromRecord(record(3, values)));
        QVERIFY2(taken.backup, qPrintable(taken.refusal));
        QVERIFY(*taken.backup == expected);
        QCOMPARE(taken.unusual, said);

        const QByteArray json = deviceBackupJson(*taken.backup);
        // The file has to keep the raw value as eight hex digits and must not clamp it or drop it.
        QVERIFY(json.contains(hexNumber(value, 8).toLatin1()));
        const DeviceBackupResult read = parseDeviceBackup(json);
        QVERIFY2(read.backup, qPrintable(read.refusal));
        QVERIFY(*read.backup == expected);
        QCOMPARE(read.unusual, said);
    }

    // Every value that is off the model is told, in parameter order.
    void listsEveryValueOutsideTheModel()
    {
        DeviceBackup backup = expectedBackup();
        // Split is set before Wave, but the lines are expected in parameter order: Wave at index 4
        // comes before Split at index 9. The value 7 is written as "00000007".
        backup.values[9] = 7;
        backup.values[4] = 0x00008000;
        const DeviceBackupResult read = parseDeviceBackup(deviceBackupJson(backup));
        QVERIFY2(read.backup, qPrintable(read.refusal));
        QCOMPARE(read.unusual, (QStringList{"Wave holds 00008000, which is none of its values",
                                            "Split holds 00000007, which is none of its values"}));
        QVERIFY(parseDeviceBackup(deviceBackupJson(expectedBackup())).unusual.isEmpty());
    }

    void refusesAFileThatIsNoBackup_data()
    {
        QTest::addColumn<QString>("path");
        // Each value is JSON text, so strings carry their own quotes and "4.5" is a number.
        QTest::addColumn<QString>("value"); // JSON text; empty: the member is removed
        QTest::addColumn<QString>("refusal");
        QTest::newRow("other format") << "format"
                                      << "\"Presets\""
                                      << "\"format\" is not";
        QTest::newRow("later version") << "version"
                                       << "2"
                                       << "\"version\" is not 1";
        QTest::newRow("no footswitch mode") << "footswitchMode"
                                            << ""
                                            << "no \"footswitchMode\"";
        QTest::newRow("a member of its own") << "comment"
                                             << "\"mine\""
                                             << "holds \"comment\"";
        QTest::newRow("firmware version as a number") << "firmwareVersion"
                                                      << "18"
                                                      << "\"firmwareVersion\" is not a text";
        QTest::newRow("three digits of firmware version") << "firmwareVersion"
                                                          << "\"123\""
                                                          << "not 2 hex digits";
        QTest::newRow("algorithm version not hex") << "algorithmVersion"
                                                   << "\"00G4\""
                                                   << "not 4 hex digits";
        QTest::newRow("effect 4.5") << "effectNumber"
                                    << "4.5"
                                    << "whole number from 0 to 255";
        QTest::newRow("effect 256") << "effectNumber"
                                    << "256"
                                    << "whole number from 0 to 255";
        QTest::newRow("effect as text") << "effectNumber"
                                        << "\"4\""
                                        << "whole number";
        QTest::newRow("footswitch mode 4") << "footswitchMode"
                                           << "4"
                                           << "from 0 to 3";
        QTest::newRow("footswitch mode -1") << "footswitchMode"
                                            << "-1"
                                            << "from 0 to 3";
        QTest::newRow("assignments as a list") << "assignments"
                                               << "[]"
                                               << "not an object";
        QTest::newRow("no remote") << "assignments/Remote"
                                   << ""
                                   << "no \"Remote\"";
        // 261 is 0x0105 as a plain number. Only a hex text or null counts as an address.
        QTest::newRow("address as a number") << "assignments/Control I"
                                             << "261"
                                             << "neither null (not assigned) nor an address";
        QTest::newRow("address of five digits") << "assignments/Control II"
                                                << "\"01050\""
                                                << "not 4 hex digits";
        QTest::newRow("parameters as an object") << "parameters"
                                                 << "{}"
                                                 << "not a list";
        QTest::newRow("fourteen parameters") << "parameters/14"
                                             << ""
                                             << "holds 14 entries";
        QTest::newRow("a parameter as a number") << "parameters/1"
                                                 << "0"
                                                 << "is not an object";
        // Names are compared case for case. The refusal counts parameters from one, so index 2
        // appears as "Parameter 3".
        QTest::newRow("a name in other case") << "parameters/2/name"
                                              << "\"-1 oct\""
                                              << "Parameter 3 (-1 OCT) is named";
        QTest::newRow("no value") << "parameters/0/value"
                                  << ""
                                  << "has no \"value\"";
        QTest::newRow("seven digits") << "parameters/0/value"
                                      << "\"0040000\""
                                      << "8 hex digits";
        QTest::newRow("value as a number") << "parameters/0/value"
                                           << "4194304"
                                           << "not a text";
        QTest::newRow("nine digits") << "parameters/4/value"
                                     << "\"000400000\""
                                     << "8 hex digits";
        QTest::newRow("a value not hex") << "parameters/14/value"
                                         << "\"0045555G\""
                                         << "8 hex digits";
    }
    void refusesAFileThatIsNoBackup()
    {
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        // The text is wrapped in brackets so that a bare scalar such as 2 or "\"mine\"" parses as
        // the first element of an array.
        const QJsonValue v =
            value.isEmpty() ? QJsonValue(QJsonValue::Undefined)
                            : QJsonDocument::fromJson("[" + value.toUtf8() + "]").array().first();
        // Guards the data rows: a non-empty value that failed to parse would otherwise act as a
        // removal.
        QVERIFY(value.isEmpty() || !v.isUndefined());
        const QJsonObject changed =
            withMember(validJson(), path.split(QLatin1Char('/')), v).toObject();
        const DeviceBackupResult parsed = parseDeviceBackup(QJsonDocument(changed).toJson());
        QVERIFY(!parsed.backup);
        // Only a distinctive part of the refusal is matched, so its wording can change around it.
        QVERIFY2(parsed.refusal.contains(refusal), qPrintable(parsed.refusal));
    }

    // QJsonDocument keeps the last of two members of one name without a word; the reader refuses
    // them, at any level, naming the member. The rows change the written file's text.
    void refusesAMemberHeldTwice_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("refusal");
        // Each row swaps the first occurrence of one piece of the writer's text, so the rows
        // depend on how the writer lays out the file, for example a space after each colon.
        QTest::newRow("format at the top")
            << QByteArray("{") << QByteArray("{\"format\": \"Presets\",")
            << "The member \"format\" appears twice in the backup.";
        QTest::newRow("the remote in the assignments")
            << QByteArray("\"Remote\": \"FFFD\"")
            << QByteArray("\"Remote\": \"FFFD\", \"Remote\": null")
            << "The member \"Remote\" appears twice in \"assignments\".";
        // The first value starting "0000200" is 00002000 at index 1, and the refusal names it
        // "entry 2" because entries are counted from one.
        QTest::newRow("a value in a parameter")
            << QByteArray("\"value\": \"0000200")
            << QByteArray("\"value\": \"00000000\", \"value\": \"0000200")
            << "The member \"value\" appears twice in entry 2 of \"parameters\".";
        QTest::newRow("a name spelled with an escape")
            << QByteArray("{") << QByteArray("{\"\\u0066ormat\": \"x\",")
            << "The member \"format\" appears twice in the backup.";
        // Duplicates are looked for even inside a member the reader would refuse anyway, and the
        // duplicate is reported before that member's refusal.
        QTest::newRow("inside a member of its own")
            << QByteArray("{") << QByteArray("{\"comment\": [{\"a\": 1, \"b\": [], \"a\": 2}],")
            << "The member \"a\" appears twice in entry 1 of \"comment\".";
        // A UTF-8 byte-order mark in front of the object must be skipped, and the duplicate
        // "version" still found.
        QTest::newRow("behind a byte-order mark")
            << QByteArray("{") << QByteArray("\xEF\xBB\xBF{\"version\": 1,")
            << "The member \"version\" appears twice in the backup.";
    }
    void refusesAMemberHeldTwice()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, refusal);
        QByteArray json = deviceBackupJson(expectedBackup());
        QVERIFY(json.contains(from));
        // replace() with indexOf changes only the first match, which keeps each row's edit to one
        // place.
        json.replace(json.indexOf(from), from.size(), to);
        // QJsonDocument accepts these texts, so each refusal has to come from parseDeviceBackup's
        // own scan for repeated names.
        QCOMPARE(QJsonDocument::fromJson(json).isObject(), true); // JSON itself takes it
        const DeviceBackupResult parsed = parseDeviceBackup(json);
        QVERIFY(!parsed.backup);
        QCOMPARE(parsed.refusal, refusal);
    }

    void readsOnlyABackupFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // written unless empty
        QTest::addColumn<QString>("refusal");
        // An empty content means no file is written, so this path does not exist; "." names the
        // temporary folder itself.
        QTest::newRow("missing") << "missing.json" << QByteArray() << "missing.json: ";
        QTest::newRow("a folder") << "." << QByteArray() << "is not a regular file";
        QTest::newRow("not JSON") << "notes.json" << QByteArray("{ \"format\": ")
                                  << "notes.json is not a settings backup. It is not JSON";
        // One byte over the limit. The refusal text is expected to state the limit as 65536 bytes.
        QTest::newRow("too large") << "large.json" << QByteArray(MaxDeviceBackupFileBytes + 1, ' ')
                                   << "more than 65536 bytes";
        // Valid JSON whose top level is an array, so the refusal comes from the shape of the
        // document and not from the parser.
        QTest::newRow("a list") << "list.json" << QByteArray("[1, 2]") << "not a JSON object";
    }
    void readsOnlyABackupFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, refusal);
        // Each row gets a fresh folder, which is removed when the folder object goes out of scope.
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const DeviceBackupResult read = readDeviceBackupFile(path);
        QVERIFY(!read.backup);
        QVERIFY2(read.refusal.contains(refusal), qPrintable(read.refusal));
    }

    void readsAWrittenFileBack()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("backup.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(deviceBackupJson(expectedBackup()));
        // Closing flushes the bytes before readDeviceBackupFile opens the same path.
        f.close();
        const DeviceBackupResult read = readDeviceBackupFile(f.fileName());
        QVERIFY2(read.backup, qPrintable(read.refusal));
        QVERIFY(*read.backup == expectedBackup());
    }

    // What a player is shown as the difference between two settings: one line each, in the
    // player's units, the assignments by name when the effect's parameters are known.
    void describesTheDifferencesInThePlayersUnits_data()
    {
        QTest::addColumn<DeviceBackup>("to");
        QTest::addColumn<bool>("withParameters");
        QTest::addColumn<QStringList>("expected");
        const DeviceBackup from = expectedBackup();
        // The lambda dereferences the optional, so every name used below must be a parameter of
        // the model.
        const auto index = [](const char* name) { return *parameterIndexByName(name); };
        QTest::newRow("same") << from << false << QStringList();
        DeviceBackup levels = from;
        // 640 << 13 is 0x00500000, which the line below expects to be shown as 640.
        levels.values[index("Dry")] = 640 << 13;
        levels.values[index("Wave II Pitch")] = 0x200000; // -12
        QStringList expected = {QStringLiteral("Dry %1 \u2192 640").arg(
                                    playerValueText(index("Dry"), from.values[index("Dry")]))};
        // The pitch line is only expected when the starting value differs from -12.
        // RecordValues[14] is 0x455558, so here it does.
        if (from.values[index("Wave II Pitch")] != 0x200000)
            expected << QStringLiteral("Wave II Pitch %1 \u2192 -12")
                            .arg(playerValueText(index("Wave II Pitch"),
                                                 from.values[index("Wave II Pitch")]));
        QTest::newRow("levels and pitch") << levels << false << expected;
        DeviceBackup assigned = from;
        assigned.assignments[0].reset();
        assigned.assignments[3] = std::uint16_t(0xFFFE);
        // Without a ParameterSet, an assigned control is shown by its address. The remote shows
        // FFFD as "preset" and FFFE as "bypass".
        QTest::newRow("assignments by address")
            << assigned << false
            << QStringList{QStringLiteral("Control I: address 0105 \u2192 not assigned"),
                           QStringLiteral("Remote: preset \u2192 bypass")};
        DeviceBackup mode = from;
        // Mode 3 and mode 0 differ for both presses, so one line is written for each press.
        mode.footswitchMode = 0; // from 3: both presses change
        QTest::newRow("footswitch") << mode << false
                                    << QStringList{QStringLiteral("short press: preset \u2192 bypass"),
                                                   QStringLiteral("long press: bypass \u2192 preset")};
        DeviceBackup odd = from;
        // A mode that neither press can express is shown as a raw number. settingsDifferences
        // takes the backup as it is and does not refuse 7.
        odd.footswitchMode = 7;
        QTest::newRow("a mode no press reads")
            << odd << false << QStringList{QStringLiteral("footswitch mode 3 \u2192 7")};
    }

    void describesTheDifferencesInThePlayersUnits()
    {
        QFETCH(DeviceBackup, to);
        QFETCH(QStringList, expected);
        // Only the difference from the default backup to the row's backup is compared word for
        // word.
        QCOMPARE(settingsDifferences(expectedBackup(), to), expected);
        // Back the other way: the same lines with the arrows turned.
        QCOMPARE(settingsDifferences(to, expectedBackup()).size(), expected.size());
    }

    void namesAnAssignedParameter()
    {
        ParameterSet parameters;
        // front() requires the default ParameterSet to have at least one assignable parameter.
        const assignable_parameter* first = parameters.assignables().front();
        DeviceBackup from = expectedBackup();
        DeviceBackup to = from;
        from.assignments[1].reset();
        to.assignments[1] = first->address;
        // Given a ParameterSet, a new assignment is shown by the name of the parameter at that
        // address instead of by the address.
        QCOMPARE(settingsDifferences(from, to, &parameters),
                 QStringList{QStringLiteral("Control II: not assigned \u2192 ") +
                             first->parameter_name});
    }
};

// The test needs no GUI application. The moc file is included because the Q_OBJECT class is
// defined in this .cpp.
QTEST_GUILESS_MAIN(TestDeviceBackup)
#include "tst_devicebackup.moc"
