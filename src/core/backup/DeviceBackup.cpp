/*
 * Reads and writes the JSON file that holds a settings backup of the pedal. readDeviceBackupFile
 * bounds the file's size and passes the bytes to parseDeviceBackup. That function parses the text,
 * rejects any member held twice with DuplicateMemberScan, builds the backup in backupOfJson and
 * lists unusualValues. Every check throws a JsonRefusal, whose text ends up as the result's
 * refusal. deviceBackupJson writes the same layout back, and deviceBackupOf turns a device reading
 * into a backup under the one rule deviceBackupRefusal keeps.
 */
#include "backup/DeviceBackup.h"

#include "backup/StrictJson.h"
#include "base/SmallFile.h"
#include "device/DeviceInformation.h"
#include "device/HexText.h"
#include "parameters/ParameterMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace gravoc {

namespace {

const QString FormatKey = QStringLiteral("format");
const QString VersionKey = QStringLiteral("version");
const QString FirmwareVersionKey = QStringLiteral("firmwareVersion");
const QString AlgorithmVersionKey = QStringLiteral("algorithmVersion");
const QString EffectNumberKey = QStringLiteral("effectNumber");
const QString FootswitchModeKey = QStringLiteral("footswitchMode");
const QString AssignmentsKey = QStringLiteral("assignments");
const QString ParametersKey = QStringLiteral("parameters");
const QString NameKey = QStringLiteral("name");
const QString ValueKey = QStringLiteral("value");

// Eight hex digits hold a 32-bit parameter value; the four of AddressDigits hold a 16-bit
// assignment address.
constexpr int ValueDigits = 8;
constexpr int AddressDigits = 4;
// The same top footswitch mode is enforced on a file being read and on a reading taken from the
// pedal.
constexpr int TopFootswitchMode = 3;

using Refusal = JsonRefusal;

QString textMember(const QJsonObject& object, const QString& key, const QString& where)
{
    // An absent member reads as undefined rather than as a string, so it is refused here just like
    // one of the wrong type.
    const QJsonValue v = object.value(key);
    if (!v.isString())
        throw Refusal{QStringLiteral("%1 \"%2\" is not a text.").arg(where, key)};
    return v.toString();
}

std::uint32_t hexMember(const QJsonObject& object, const QString& key, int digits,
                        const QString& where)
{
    const QString text = textMember(object, key, where);
    const std::optional<std::uint32_t> value = exactHexValue(text, digits);
    // When exactHexValue gives nothing, the refusal names the expected digit count and quotes the
    // text as the file holds it.
    if (!value)
        throw Refusal{QStringLiteral("%1 \"%2\" is not %3 hex digits: \"%4\".")
                          .arg(where, key)
                          .arg(digits)
                          .arg(quotedFromFile(text))};
    return *value;
}

int wholeMember(const QJsonObject& object, const QString& key, int top, const QString& where)
{
    const QJsonValue v = object.value(key);
    const double d = v.toDouble(-1);
    // isDouble is true for any JSON number, whole or not. The floor test then rejects fractions,
    // so 3.0 passes as 3, while 2.5, -1 and the text "3" are refused.
    if (!v.isDouble() || d != std::floor(d) || d < 0 || d > top)
        throw Refusal{QStringLiteral("%1 \"%2\" is not a whole number from 0 to %3.")
                          .arg(where, key)
                          .arg(top)};
    return int(d);
}

std::optional<std::uint16_t> assignmentMember(const QJsonObject& assignments, const QString& key)
{
    const QJsonValue v = assignments.value(key);
    // JSON null means the control is not assigned. A missing member is undefined rather than null,
    // so it falls through to the refusal below.
    if (v.isNull())
        return std::nullopt;
    const QString where = QStringLiteral("The assignment of");
    if (!v.isString())
        throw Refusal{QStringLiteral("%1 \"%2\" is neither null (not assigned) nor an address.")
                          .arg(where, key)};
    return std::uint16_t(hexMember(assignments, key, AddressDigits, where));
}

// Reads the JSON text again for what QJsonDocument lets pass without a word: an object that
// holds a member name twice, of which it keeps the last. The text has been read as JSON already,
// so the scan only needs to find its way through it. Names are compared as JSON reads them, with
// their escapes undone ("\u0066ormat" is "format").
class DuplicateMemberScan {
public:
    // The scan holds only a reference to the bytes, so it must finish while they live.
    // parseDeviceBackup runs it at once on its own argument.
    explicit DuplicateMemberScan(const QByteArray& json) : m_json(json) {}

    // Throws the refusal that names the first member held twice.
    void run()
    {
        if (m_json.startsWith("\xEF\xBB\xBF")) // a byte-order mark, which JSON readers pass over
            m_i = 3;
        // The whole document is one value, and "the backup" names its outermost level in any
        // refusal.
        value(QStringLiteral("the backup"));
    }

private:
    void value(const QString& where)
    {
        skipBlanks();
        // Because the text has already parsed as JSON, its first character decides the kind of
        // value. Anything else is a literal that runs up to the next delimiter or blank.
        if (at() == '{')
            object(where);
        else if (at() == '[')
            array(where);
        else if (at() == '"')
            text();
        else
            while (more() && !QByteArrayView(",]} \t\r\n").contains(at()))
                ++m_i; // a number, true, false or null
    }

    void object(const QString& where)
    {
        ++m_i; // {
        // Names are collected per object, so the same name in two different objects, or at two
        // nesting levels, is not refused.
        QSet<QString> names;
        for (skipBlanks(); more() && at() != '}'; skipBlanks()) {
            // The comma before each later member is skipped here, so the member name always starts
            // at its opening quote.
            if (at() == ',') {
                ++m_i;
                skipBlanks();
            }
            const QString name = text();
            if (names.contains(name))
                throw Refusal{QStringLiteral("The member \"%1\" appears twice in %2.")
                                  .arg(quotedFromFile(name), where)};
            names.insert(name);
            skipBlanks();
            // This steps over the colon. The value is then scanned with the member's name as its
            // place in any refusal from deeper levels.
            ++m_i; // :
            value(QStringLiteral("\"%1\"").arg(quotedFromFile(name)));
        }
        ++m_i; // }
    }

    void array(const QString& where)
    {
        ++m_i; // [
        int entry = 0;
        for (skipBlanks(); more() && at() != ']'; skipBlanks()) {
            if (at() == ',')
                ++m_i;
            // Entries are counted from 1 for messages, for example "entry 3 of "parameters"".
            value(QStringLiteral("entry %1 of %2").arg(++entry).arg(where));
        }
        ++m_i; // ]
    }

    // A string, its escapes undone.
    QString text()
    {
        QString result;
        ++m_i; // "
        // run marks where the stretch not yet copied begins. Plain bytes are copied a stretch at a
        // time and decoded as UTF-8, so multi-byte characters are never split.
        qsizetype run = m_i;
        for (; more() && at() != '"'; ++m_i) {
            if (at() != '\\')
                continue;
            result += QString::fromUtf8(m_json.mid(run, m_i - run));
            ++m_i;
            const char escaped = at();
            if (escaped == 'u') {
                result += QChar(char16_t(m_json.mid(m_i + 1, 4).toUShort(nullptr, 16)));
                m_i += 4;
            } else {
                static const QByteArrayView from("bfnrt"), to("\b\f\n\r\t");
                const qsizetype k = from.indexOf(escaped);
                // Escapes other than b, f, n, r and t, that is a quote, a backslash or a slash,
                // stand for themselves.
                result += QLatin1Char(k < 0 ? escaped : to.at(k));
            }
            // The escaped character is consumed before the loop's test runs again, so an escaped
            // quote is never taken for the string's end.
            run = m_i + 1;
        }
        result += QString::fromUtf8(m_json.mid(run, m_i - run));
        ++m_i; // "
        return result;
    }

    bool more() const { return m_i < m_json.size(); }
    // Past the end, at() gives '\0', so every loop stops there instead of reading beyond the
    // array.
    char at() const { return more() ? m_json.at(m_i) : '\0'; }
    void skipBlanks()
    {
        while (at() == ' ' || at() == '\t' || at() == '\r' || at() == '\n')
            ++m_i;
    }

    const QByteArray& m_json;
    qsizetype m_i = 0;
};

DeviceBackup backupOfJson(const QJsonObject& root)
{
    const QString top = QStringLiteral("The backup");
    expectMembers(root,
                  {FormatKey, VersionKey, FirmwareVersionKey, AlgorithmVersionKey, EffectNumberKey,
                   FootswitchModeKey, AssignmentsKey, ParametersKey},
                  top, QStringLiteral("a backup"));
    // Format and version are compared as whole JSON values, so the type must match as well as the
    // content.
    if (root.value(FormatKey) != QJsonValue(QLatin1String(DeviceBackupFormat)))
        throw Refusal{
            QStringLiteral("Its \"format\" is not \"%1\".").arg(QLatin1String(DeviceBackupFormat))};
    if (root.value(VersionKey) != QJsonValue(DeviceBackupVersion))
        throw Refusal{QStringLiteral("Its \"version\" is not %1.").arg(DeviceBackupVersion)};

    DeviceBackup backup;
    backup.firmwareVersion = std::uint8_t(hexMember(root, FirmwareVersionKey, 2, top));
    backup.algorithmVersion = std::uint16_t(hexMember(root, AlgorithmVersionKey, 4, top));
    // Effect numbers span 0 to 255, exactly what the one-byte field holds.
    backup.effectNumber = std::uint8_t(wholeMember(root, EffectNumberKey, 255, top));
    backup.footswitchMode =
        std::uint8_t(wholeMember(root, FootswitchModeKey, TopFootswitchMode, top));

    if (!root.value(AssignmentsKey).isObject())
        throw Refusal{QStringLiteral("Its \"assignments\" is not an object.")};
    const QJsonObject assignments = root.value(AssignmentsKey).toObject();
    QStringList controls;
    for (const char* name : DeviceInformation::ControlNames)
        controls.append(QLatin1String(name));
    expectMembers(assignments, controls, QStringLiteral("Its \"assignments\""),
                  QStringLiteral("a backup"));
    // Each assignment is read by the control name at the same index, so assignments[k] follows the
    // order of DeviceInformation::ControlNames.
    for (int k = 0; k < 4; ++k)
        backup.assignments[k] = assignmentMember(assignments, controls[k]);

    if (!root.value(ParametersKey).isArray())
        throw Refusal{QStringLiteral("Its \"parameters\" is not a list.")};
    const QJsonArray parameters = root.value(ParametersKey).toArray();
    if (parameters.size() != ParameterCount)
        throw Refusal{QStringLiteral("Its \"parameters\" holds %1 entries, not %2.")
                          .arg(parameters.size())
                          .arg(ParameterCount)};
    // The list is positional: entry n must carry the model's window name for parameter n. Entries
    // in another order are refused even when every value is right.
    for (int n = 0; n < ParameterCount; ++n) {
        const QString name(ParameterSet::info(n).windowName);
        const QString where = QStringLiteral("Parameter %1 (%2)").arg(n + 1).arg(name);
        if (!parameters.at(n).isObject())
            throw Refusal{QStringLiteral("%1 is not an object.").arg(where)};
        const QJsonObject entry = parameters.at(n).toObject();
        expectMembers(entry, {NameKey, ValueKey}, where, QStringLiteral("a backup"));
        if (textMember(entry, NameKey, where) != name)
            throw Refusal{QStringLiteral("%1 is named \"%2\".")
                              .arg(where, quotedFromFile(entry.value(NameKey).toString()))};
        backup.values[n] = hexMember(entry, ValueKey, ValueDigits, where);
    }
    return backup;
}

} // namespace

QString deviceBackupRefusal(const DeviceBackup& backup)
{
    // Only the footswitch mode can refuse a backup. A pedal that reports mode 4 gets no backup at
    // all, while any parameter value is only listed as unusual.
    if (backup.footswitchMode > TopFootswitchMode)
        return QStringLiteral("The footswitch mode %1 is none of 0 to %2, which the footswitch "
                              "message sets.")
            .arg(backup.footswitchMode)
            .arg(TopFootswitchMode);
    return {};
}

QStringList unusualValues(const DeviceBackup& backup)
{
    // A value outside the model is still the pedal's (a firmware may use values this editor does
    // not know): it is kept, and a restore sends it back as it is, but the user hears of it.
    QStringList unusual;
    for (int n = 0; n < ParameterCount; ++n) {
        // Each value is checked on its own, so a backup may list several unusual values, in
        // parameter order.
        if (!isPossibleValue(n, backup.values[n]))
            unusual.append(QStringLiteral("%1 holds %2, which is none of its values")
                               .arg(QString(ParameterSet::info(n).windowName),
                                    hexNumber(backup.values[n], ValueDigits)));
    }
    return unusual;
}

DeviceBackupResult deviceBackupOf(const DeviceInformation& information)
{
    DeviceBackupResult result;
    result.refusal = deviceBackupRefusal(information.fields);
    // The backup and its unusual values are filled only when there is no refusal; otherwise the
    // backup stays empty.
    if (result.refusal.isEmpty()) {
        result.backup = information.fields;
        result.unusual = unusualValues(information.fields);
    }
    return result;
}

QByteArray deviceBackupJson(const DeviceBackup& backup)
{
    QJsonObject assignments;
    // An unassigned control is written as JSON null, which assignmentMember reads back as not
    // assigned, so the file can be read back into the same backup.
    for (int k = 0; k < 4; ++k)
        assignments[QLatin1String(DeviceInformation::ControlNames[k])] =
            backup.assignments[k] ? QJsonValue(hexNumber(*backup.assignments[k], AddressDigits))
                                  : QJsonValue(QJsonValue::Null);
    QJsonArray parameters;
    // Parameters are written in model order under their window names, which backupOfJson demands
    // back position by position.
    for (int n = 0; n < ParameterCount; ++n)
        parameters.append(QJsonObject{{NameKey, QString(ParameterSet::info(n).windowName)},
                                      {ValueKey, hexNumber(backup.values[n], ValueDigits)}});
    const QJsonObject root{{FormatKey, QLatin1String(DeviceBackupFormat)},
                           {VersionKey, DeviceBackupVersion},
                           {FirmwareVersionKey, hexNumber(backup.firmwareVersion, 2)},
                           {AlgorithmVersionKey, hexNumber(backup.algorithmVersion, 4)},
                           {EffectNumberKey, backup.effectNumber},
                           {FootswitchModeKey, backup.footswitchMode},
                           {AssignmentsKey, assignments},
                           {ParametersKey, parameters}};
    // QJsonObject keeps its members sorted by key, so the file lists them alphabetically and not
    // in the order given above.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

DeviceBackupResult parseDeviceBackup(const QByteArray& json)
{
    DeviceBackupResult result;
    // A text that does not parse as a JSON object stops here, with the refusal that jsonObjectOf
    // wrote.
    const std::optional<QJsonObject> root = jsonObjectOf(json, &result.refusal);
    if (!root)
        return result;
    try {
        // The duplicate scan must come before backupOfJson. QJsonDocument has already kept only
        // the last of two equal names, so the parsed object cannot show the duplicate.
        DuplicateMemberScan(json).run();
        result.backup = backupOfJson(*root);
        // This runs only after backupOfJson has returned, so the backup is set here.
        result.unusual = unusualValues(*result.backup);
    } catch (const Refusal& refusal) {
        result.refusal = refusal.text;
    }
    return result;
}

DeviceBackupResult readDeviceBackupFile(const QString& path)
{
    DeviceBackupResult result;
    const std::optional<QByteArray> bytes = readSmallFile(
        path, MaxDeviceBackupFileBytes, QStringLiteral("settings backup"), &result.refusal);
    // A file over MaxDeviceBackupFileBytes, or one that cannot be read, returns readSmallFile's
    // refusal without the prefix below.
    if (!bytes)
        return result;
    result = parseDeviceBackup(*bytes);
    // A parse refusal is given the file's path in front of it, in the platform's separators, so on
    // Windows the slashes show as backslashes.
    if (!result.backup)
        result.refusal = QStringLiteral("%1 is not a settings backup. %2")
                             .arg(QDir::toNativeSeparators(path), result.refusal);
    return result;
}

} // namespace gravoc
