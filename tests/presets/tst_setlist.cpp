// The set list file: its JSON, the round trip, the refusals, a preset file that is gone, and the
// rule by which a step is confirmed from the pedal's record.

#include "TestFiles.h"
#include "presets/SetList.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

namespace {

// A value each parameter can take, a different one on most lines, as hex lines of a preset file.
const QList<QByteArray> PossibleLines = {
    "00000000", "00100000", "00200000", "007FE000", "00600000", "00000018", "00000010", "0000000C",
    "00800000", "00000001", "00000010", "00002000", "00400000", "007FE000", "00455558"};

PresetValues possibleValues()
{
    PresetValues values{};
    for (int n = 0; n < ParameterCount; ++n)
        values[n] = PossibleLines[n].toUInt(nullptr, 16);
    return values;
}

constexpr std::uint32_t level(int l)
{
    return std::uint32_t(l) << 13;
}

// The JSON of a one-preset list, edited by `change` before it is written.
QByteArray editedJson(const std::function<void(QJsonObject&)>& change)
{
    SetList list;
    list.entries.append({QStringLiteral("Fat"), QStringLiteral("/p/Fat.txt"), possibleValues()});
    QJsonObject root = QJsonDocument::fromJson(setListJson(list)).object();
    change(root);
    return QJsonDocument(root).toJson();
}

// The first preset's object of the root, edited.
void editPreset(QJsonObject& root, const std::function<void(QJsonObject&)>& change)
{
    QJsonArray presets = root[QStringLiteral("presets")].toArray();
    QJsonObject preset = presets[0].toObject();
    change(preset);
    presets[0] = preset;
    root[QStringLiteral("presets")] = presets;
}

void setParameter(QJsonObject& root, int n, const QString& key, const QJsonValue& value)
{
    editPreset(root, [&](QJsonObject& preset) {
        QJsonArray parameters = preset[QStringLiteral("parameters")].toArray();
        QJsonObject p = parameters[n].toObject();
        p[key] = value;
        parameters[n] = p;
        preset[QStringLiteral("parameters")] = parameters;
    });
}

} // namespace

class TestSetList : public QObject {
    Q_OBJECT

private slots:
    // Saved with the whole-file save and read back: the same list, names, files and values,
    // in its order; the file says what it is.
    void roundTrip()
    {
        QTemporaryDir folder;
        SetList list;
        PresetValues second = possibleValues();
        second[11] = level(300);
        list.entries.append({QStringLiteral("Fat Octave"),
                             folder.filePath(QStringLiteral("Fat Octave.txt")), possibleValues()});
        list.entries.append({QStringLiteral("Clean \u00e9"), QString(), second});
        list.entries.append({QStringLiteral("Fat Octave"), QString(), possibleValues()});
        const QString path = folder.filePath(QStringLiteral("show.json"));
        QString reason;
        QVERIFY2(writeSetListFile(path, list, &reason), qPrintable(reason));
        const SetListResult read = readSetListFile(path);
        QVERIFY2(read.list, qPrintable(read.refusal));
        QCOMPARE(*read.list, list);
        const QJsonObject root = QJsonDocument::fromJson(fileBytes(path)).object();
        QCOMPARE(root[QStringLiteral("format")].toString(), QStringLiteral("Gravoc MK3 set list"));
        QCOMPARE(root[QStringLiteral("version")].toInt(), 1);
        const QJsonObject first = root[QStringLiteral("presets")].toArray()[0].toObject();
        QCOMPARE(first[QStringLiteral("parameters")].toArray()[11].toObject(),
                 (QJsonObject{{QStringLiteral("name"), QStringLiteral("Input Level")},
                              {QStringLiteral("value"), QStringLiteral("00002000")}}));
        QVERIFY(root[QStringLiteral("presets")]
                    .toArray()[1]
                    .toObject()[QStringLiteral("file")]
                    .isNull());
    }

    // The entry of a preset file keeps its values: once the file is renamed or deleted, the list
    // read again holds them all the same.
    void aLostPresetFileLeavesItsValues()
    {
        QTemporaryDir folder;
        const QString preset = folder.filePath(QStringLiteral("Fat Octave.txt"));
        QVERIFY(writeFile(preset, QByteArray("\xEF\xBB\xBF") + PossibleLines.join('\r')));
        QString refusal;
        const std::optional<SetListEntry> entry = setListEntryOfPresetFile(preset, &refusal);
        QVERIFY2(entry, qPrintable(refusal));
        QCOMPARE(entry->name, QStringLiteral("Fat Octave"));
        QCOMPARE(entry->file, QFileInfo(preset).absoluteFilePath());
        QCOMPARE(entry->values, possibleValues());
        const QString path = folder.filePath(QStringLiteral("show.json"));
        QVERIFY(writeSetListFile(path, SetList{{*entry}}, &refusal));
        QVERIFY(QFile::remove(preset));
        const SetListResult read = readSetListFile(path);
        QVERIFY2(read.list, qPrintable(read.refusal));
        QCOMPARE(read.list->entries.value(0).values, possibleValues());
        // A file that is no preset gives no entry, and says why as Load Preset does.
        QVERIFY(writeFile(preset, "hello"));
        QVERIFY(!setListEntryOfPresetFile(preset, &refusal));
        QVERIFY2(refusal.contains(QStringLiteral("is not a preset")), qPrintable(refusal));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no JSON") << QByteArray("{") << "It is not JSON";
        QTest::newRow("a list") << QByteArray("[]") << "It is not a JSON object.";
        QTest::newRow("another format") << editedJson([](QJsonObject& r) {
            r[QStringLiteral("format")] = QStringLiteral("Gravoc MK3 settings backup");
        }) << "Its \"format\" is not \"Gravoc MK3 set list\".";
        QTest::newRow("another version")
            << editedJson([](QJsonObject& r) { r[QStringLiteral("version")] = 2; })
            << "Its \"version\" is not 1.";
        QTest::newRow("a member too many")
            << editedJson([](QJsonObject& r) { r[QStringLiteral("title")] = QStringLiteral("x"); })
            << "The set list holds \"title\", which a set list does not.";
        QTest::newRow("no name") << editedJson([](QJsonObject& r) {
            editPreset(r, [](QJsonObject& p) { p[QStringLiteral("name")] = QStringLiteral("  "); });
        }) << "Preset 1 has no name.";
        QTest::newRow("a file that is a number") << editedJson([](QJsonObject& r) {
            editPreset(r, [](QJsonObject& p) { p[QStringLiteral("file")] = 3; });
        }) << "Preset 1 \"file\" is neither null nor a text.";
        QTest::newRow("fourteen parameters") << editedJson([](QJsonObject& r) {
            editPreset(r, [](QJsonObject& p) {
                QJsonArray a = p[QStringLiteral("parameters")].toArray();
                a.removeLast();
                p[QStringLiteral("parameters")] = a;
            });
        }) << "Preset 1 (Fat) holds 14 parameters, not 15.";
        QTest::newRow("a parameter out of order") << editedJson([](QJsonObject& r) {
            setParameter(r, 1, QStringLiteral("name"), QStringLiteral("Dry"));
        }) << "Preset 1 (Fat), parameter 2 (Sub Mix), is named \"Dry\".";
        QTest::newRow("seven digits") << editedJson([](QJsonObject& r) {
            setParameter(r, 0, QStringLiteral("value"), QStringLiteral("0000000"));
        }) << "Preset 1 (Fat), parameter 1 (Dry), \"value\" is not 8 hex digits.";
        QTest::newRow("no value of its parameter") << editedJson([](QJsonObject& r) {
            setParameter(r, 4, QStringLiteral("value"), QStringLiteral("00001234"));
        }) << "Preset 1 (Fat), parameter 5 (Wave), holds 00001234, which is none of its values.";
    }
    void refusals()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        const SetListResult result = parseSetList(json);
        QVERIFY(!result.list);
        QVERIFY2(result.refusal.startsWith(reason), qPrintable(result.refusal));
    }

    // A file that is no regular file is refused before it is opened, naming it.
    void aFolderIsNoSetList()
    {
        QTemporaryDir folder;
        const SetListResult result = readSetListFile(folder.path());
        QVERIFY(!result.list);
        QCOMPARE(result.refusal, QDir::toNativeSeparators(folder.path()) +
                                     QStringLiteral(" is not a regular file."));
    }

    // The record confirms a step when every value the rule lets a message set is the preset's;
    // the values kept from the pedal (its own, or locked) are not asked for.
    void confirmation_data()
    {
        QTest::addColumn<int>("parameter");
        QTest::addColumn<std::uint32_t>("reported");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QStringList>("notConfirmed");
        QTest::newRow("all as sent") << 11 << level(1) << false << QStringList();
        QTest::newRow("a level the pedal did not take")
            << 11 << level(300) << false
            << QStringList{QStringLiteral("Input Level: the pedal has 300, the preset 1")};
        QTest::newRow("the pedal's own setting differs")
            << 5 << std::uint32_t(3) << false << QStringList();
        QTest::newRow("a locked dial differs") << 0 << level(5) << false << QStringList();
        QTest::newRow("an unlocked dial differs")
            << 0 << level(5) << true
            << QStringList{QStringLiteral("Dry: the pedal has 5, the preset 0")};
    }
    void confirmation()
    {
        QFETCH(int, parameter);
        QFETCH(std::uint32_t, reported);
        QFETCH(bool, unlocked);
        QFETCH(QStringList, notConfirmed);
        const PresetValues wanted = possibleValues();
        PresetValues record = wanted;
        record[parameter] = reported;
        QCOMPARE(stepNotConfirmed(wanted, record, unlocked), notConfirmed);
    }
};

QTEST_GUILESS_MAIN(TestSetList)
#include "tst_setlist.moc"
