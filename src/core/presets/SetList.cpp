/*
 * Converts a set list to JSON and back, reads and writes set list files, makes an entry from a
 * preset file, and checks a preset step against the pedal's report. parseSetList checks the format
 * and version first, then the root members, then each entry through entryOfJson, which checks each
 * parameter through parameterValue. Every fault throws a Refusal that parseSetList catches once,
 * so the first fault becomes the reason and no partial list comes back. readSetListFile adds the
 * size-limited read and the path in front of the reason.
 */
#include "presets/SetList.h"

#include "backup/StrictJson.h"
#include "base/SmallFile.h"
#include "device/HexText.h"
#include "parameters/MessageRule.h"
#include "parameters/PlayerValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace gravoc {

namespace {

// The same keys serve setListJson and the reader, so the written layout is the one the reader
// demands.
const QString FormatKey = QStringLiteral("format");
const QString VersionKey = QStringLiteral("version");
const QString PresetsKey = QStringLiteral("presets");
const QString NameKey = QStringLiteral("name");
const QString FileKey = QStringLiteral("file");
const QString ParametersKey = QStringLiteral("parameters");
const QString ValueKey = QStringLiteral("value");

// Each value is written and read as exactly 8 hex digits, as in a preset file.
constexpr int ValueDigits = 8;

using Refusal = JsonRefusal;

// Checks in this order: an object, exactly "name" and "value", a name equal to parameter n's
// window name (exact, case included), 8 hex digits, then a value the parameter can hold. The
// position in `at` is one-based: n = 0 reads "Preset 3 ("Fat"), parameter 1 (Dry),".
std::uint32_t parameterValue(const QJsonValue& v, int n, const QString& where)
{
    const QString name(ParameterSet::info(n).windowName);
    const QString at = QStringLiteral("%1, parameter %2 (%3),").arg(where).arg(n + 1).arg(name);
    if (!v.isObject())
        throw Refusal{QStringLiteral("%1 is not an object.").arg(at)};
    const QJsonObject entry = v.toObject();
    expectMembers(entry, {NameKey, ValueKey}, at, QStringLiteral("a set list"));
    // A name that is not text also fails here; toString then gives an empty text for the message.
    if (entry.value(NameKey) != QJsonValue(name))
        throw Refusal{QStringLiteral("%1 is named \"%2\".")
                          .arg(at, quotedFromFile(entry.value(NameKey).toString()))};
    const std::optional<std::uint32_t> read =
        exactHexValue(entry.value(ValueKey).toString(), ValueDigits);
    if (!read)
        throw Refusal{QStringLiteral("%1 \"value\" is not 8 hex digits.").arg(at)};
    const std::uint32_t value = *read;
    if (!isPossibleValue(n, value))
        throw Refusal{QStringLiteral("%1 holds %2, which is none of its values.")
                          .arg(at, hexNumber(value, ValueDigits))};
    return value;
}

// `position` is one-based, as parseSetList passes i + 1, so the reason counts presets as the
// player does.
SetListEntry entryOfJson(const QJsonValue& v, int position)
{
    const QString where = QStringLiteral("Preset %1").arg(position);
    if (!v.isObject())
        throw Refusal{QStringLiteral("%1 is not an object.").arg(where)};
    const QJsonObject object = v.toObject();
    expectMembers(object, {NameKey, FileKey, ParametersKey}, where, QStringLiteral("a set list"));
    SetListEntry entry;
    // A name of only spaces is refused, but a name that passes is kept untrimmed.
    if (!object.value(NameKey).isString() || object.value(NameKey).toString().trimmed().isEmpty())
        throw Refusal{QStringLiteral("%1 has no name.").arg(where)};
    entry.name = object.value(NameKey).toString();
    const QJsonValue file = object.value(FileKey);
    // Null reads back as an empty `file`, the form setListJson writes for an entry with no file.
    if (!file.isNull() && !file.isString())
        throw Refusal{QStringLiteral("%1 \"file\" is neither null nor a text.").arg(where)};
    entry.file = file.toString();
    const QString named = QStringLiteral("%1 (%2)").arg(where, quotedFromFile(entry.name));
    if (!object.value(ParametersKey).isArray())
        throw Refusal{QStringLiteral("%1 \"parameters\" is not a list.").arg(named)};
    const QJsonArray parameters = object.value(ParametersKey).toArray();
    // The list's index is the parameter number, so a count other than ParameterCount cannot be
    // mapped and refuses the entry.
    if (parameters.size() != ParameterCount)
        throw Refusal{QStringLiteral("%1 holds %2 parameters, not %3.")
                          .arg(named)
                          .arg(parameters.size())
                          .arg(ParameterCount)};
    for (int n = 0; n < ParameterCount; ++n)
        entry.values[n] = parameterValue(parameters.at(n), n, named);
    return entry;
}

} // namespace

// Writes entries in list order with no checks of its own. An empty `file` becomes null, the only
// non-text form the reader takes.
QByteArray setListJson(const SetList& list)
{
    QJsonArray presets;
    for (const SetListEntry& entry : list.entries) {
        QJsonArray parameters;
        for (int n = 0; n < ParameterCount; ++n)
            parameters.append(QJsonObject{{NameKey, QString(ParameterSet::info(n).windowName)},
                                          {ValueKey, hexNumber(entry.values[n], ValueDigits)}});
        presets.append(QJsonObject{
            {NameKey, entry.name},
            {FileKey, entry.file.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(entry.file)},
            {ParametersKey, parameters}});
    }
    const QJsonObject root{{FormatKey, QLatin1String(SetListFormat)},
                           {VersionKey, SetListVersion},
                           {PresetsKey, presets}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

SetListResult parseSetList(const QByteArray& json)
{
    SetListResult result;
    const std::optional<QJsonObject> object = jsonObjectOf(json, &result.refusal);
    if (!object)
        return result;
    try {
        const QJsonObject& root = *object;
        // What the file says it is comes first: another of the editor's files (a settings backup)
        // is named as such rather than by the members it lacks.
        if (root.value(FormatKey) != QJsonValue(QLatin1String(SetListFormat)))
            throw Refusal{
                QStringLiteral("Its \"format\" is not \"%1\".").arg(QLatin1String(SetListFormat))};
        if (root.value(VersionKey) != QJsonValue(SetListVersion))
            throw Refusal{QStringLiteral("Its \"version\" is not %1.").arg(SetListVersion)};
        // Runs after the format check, so a file of another kind is named by its format rather
        // than by members it lacks.
        expectMembers(root, {FormatKey, VersionKey, PresetsKey}, QStringLiteral("The set list"),
                      QStringLiteral("a set list"));
        if (!root.value(PresetsKey).isArray())
            throw Refusal{QStringLiteral("Its \"presets\" is not a list.")};
        SetList list;
        const QJsonArray presets = root.value(PresetsKey).toArray();
        // The first entry at fault throws, which ends the loop; `result.list` stays unset.
        for (qsizetype i = 0; i < presets.size(); ++i)
            list.entries.append(entryOfJson(presets.at(i), int(i) + 1));
        // Set only once every entry has passed.
        result.list = list;
    } catch (const Refusal& refusal) {
        result.refusal = refusal.text;
    }
    return result;
}

SetListResult readSetListFile(const QString& path)
{
    SetListResult result;
    const std::optional<QByteArray> bytes =
        readSmallFile(path, MaxSetListFileBytes, QStringLiteral("set list"), &result.refusal);
    if (!bytes)
        return result;
    result = parseSetList(*bytes);
    // The reason gets the file's native path in front, e.g. "C:\shows\a.json is not a set list.
    // Its "version" is not 1."
    if (!result.list)
        result.refusal = QStringLiteral("%1 is not a set list. %2")
                             .arg(QDir::toNativeSeparators(path), result.refusal);
    return result;
}

bool writeSetListFile(const QString& path, const SetList& list, QString* reason)
{
    return writeWholeFile(path, setListJson(list), reason);
}

// The absolute path keeps `file` valid whatever the working directory. The name drops only the
// last extension: "Fat Octave.v2.txt" gives "Fat Octave.v2".
std::optional<SetListEntry> setListEntryOfPresetFile(const QString& path, QString* refusal)
{
    const QString fileName = QFileInfo(path).absoluteFilePath();
    const PresetFileRead read = readPresetFile(fileName);
    if (!read.refusal.isEmpty()) {
        if (refusal)
            *refusal = read.refusal;
        return std::nullopt;
    }
    const PresetParse parse = parsePresetLines(presetFileLines(read.bytes));
    if (!parse.values) {
        if (refusal)
            *refusal = QDir::toNativeSeparators(fileName) + QStringLiteral(" is not a preset. ") +
                       parse.refusal;
        return std::nullopt;
    }
    return SetListEntry{QFileInfo(fileName).completeBaseName(), fileName, *parse.values};
}

// Only the last path component is checked for a point: "shows.d/list" gets ".json", and "list.bak"
// is kept as it is.
QString withSetListExtension(const QString& fileName)
{
    if (QFileInfo(fileName).fileName().contains(QLatin1Char('.')))
        return fileName;
    return fileName + QLatin1Char('.') + QLatin1String(SetListDefaultExtension);
}

QStringList stepNotConfirmed(const PresetValues& wanted, const PresetValues& reported,
                             bool allParametersEnabled)
{
    QStringList differ;
    for (int n = 0; n < ParameterCount; ++n) {
        // Only values the rule lets a message set are compared; the rest may differ without making
        // a line.
        if (messageRule(n, allParametersEnabled) != MessageRule::Sent || wanted[n] == reported[n])
            continue;
        differ << QStringLiteral("%1: the pedal has %2, the preset %3")
                      .arg(QString(ParameterSet::info(n).windowName),
                           playerValueText(n, reported[n]), playerValueText(n, wanted[n]));
    }
    return differ;
}

} // namespace gravoc
