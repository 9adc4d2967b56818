/*
 * Turns a preset's fifteen values into a one-line text, a tagged and versioned header then
 * "name=value" items joined by "; ", and reads such a text back. presetTextLine writes each value
 * in the player's form when that form reads back to exactly the value, else as "0x" with 8 hex
 * digits. parsePresetText accepts the items in any order, each parameter once and all of them
 * present. Both directions go through valueOfText, so the writer checks its text with the reader's
 * own rules.
 */
#include "presets/PresetText.h"

#include "device/HexText.h"
#include "parameters/PlayerValues.h"

#include <QRegularExpression>

#include <algorithm>

namespace gravoc {

namespace {

// "unset", in any case, reads as the device value 0.
const QString UnsetText = QStringLiteral("unset");
const QString RawPrefix = QStringLiteral("0x");
// A device value is 32 bits: at most 8 hex digits.
constexpr int RawDigits = 8;

// An empty text is no hex run, so "0x" alone is refused.
bool isHexRun(const QString& text)
{
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return hexDigitValue(c) >= 0; });
}

// The device value of one value of the line, or why it is refused (naming the parameter).
std::optional<std::uint32_t> valueOfText(int index, const QString& text, QString* why)
{
    const QString name(ParameterSet::info(index).windowName);
    if (text.compare(UnsetText, Qt::CaseInsensitive) == 0)
        return 0;
    if (text.startsWith(RawPrefix, Qt::CaseInsensitive)) {
        const QString digits = text.mid(RawPrefix.size());
        // At most 8 digits keeps the value within 32 bits: "0xFFFFFFFF" gives 4294967295.
        if (digits.size() > RawDigits || !isHexRun(digits)) {
            *why = QStringLiteral("%1: \"%2\" is no device value (0x and 1 to %3 hex digits).")
                       .arg(name, text)
                       .arg(RawDigits);
            return std::nullopt;
        }
        const std::uint32_t value = digits.toUInt(nullptr, 16);
        if (!isPossibleValue(index, value)) {
            *why = QStringLiteral("\"%1\" is none of %2's values: %3")
                       .arg(text, name, possibleValuesText(index));
            return std::nullopt;
        }
        return value;
    }
    // The raw form without its prefix, as the first editors wrote it: "00001000" could be the
    // level 1000 or the device value 0x1000, and guessing would set the wrong one.
    if (text.size() == RawDigits && isHexRun(text)) {
        *why = QStringLiteral("%1: \"%2\" could be a device value or a number with leading "
                              "zeros; write 0x%2 for the device value, or the number without "
                              "its leading zeros.")
                   .arg(name, text);
        return std::nullopt;
    }
    return deviceValueOfText(index, text, why);
}

// The text of one value that reads back as exactly that value: the player's form where there is
// one, else the device value with its prefix. Nothing for a value the parameter cannot hold.
std::optional<QString> textOfValue(int index, std::uint32_t value)
{
    // The player's form comes first; it is used only when it reads back to the same value, else
    // the prefixed device value is tried.
    QString ignored;
    for (const QString& text :
         {playerValueText(index, value), RawPrefix + hexNumber(value, RawDigits)}) {
        if (valueOfText(index, text, &ignored) == value)
            return text;
    }
    return std::nullopt;
}

} // namespace

// Every value that cannot be written is reported, not just the first; refusal may be null and is
// otherwise always set, empty when the line is written.
QString presetTextLine(const PresetValues& values, QString* refusal)
{
    QStringList items;
    QStringList refused;
    for (int n = 0; n < ParameterCount; ++n) {
        const QString name(ParameterSet::info(n).windowName);
        if (const std::optional<QString> text = textOfValue(n, values[n]))
            items.append(QStringLiteral("%1=%2").arg(name, *text));
        else
            refused.append(QStringLiteral("%1 holds 0x%2, which is none of its values: %3")
                               .arg(name, hexNumber(values[n], RawDigits), possibleValuesText(n)));
    }
    if (refusal)
        *refusal = refused.join(QLatin1Char(' '));
    if (!refused.isEmpty())
        return {};
    return QStringLiteral("%1 v%2: ").arg(QLatin1String(PresetTextTag)).arg(PresetTextVersion) +
           items.join(QStringLiteral("; "));
}

PresetParse parsePresetText(const QString& text)
{
    PresetParse result;
    // The length is checked before simplifying, so an oversized paste is refused at once.
    if (text.size() > MaxPresetTextLength) {
        result.refusal =
            QStringLiteral("The text is longer than any preset (%1 characters).").arg(text.size());
        return result;
    }
    // simplified() turns line breaks and runs of blanks into single spaces, so a wrapped line
    // still reads.
    const QString line = text.simplified();
    static const QRegularExpression head(
        QStringLiteral("^%1\\s*v(\\d+)\\s*:").arg(QLatin1String(PresetTextTag)),
        QRegularExpression::CaseInsensitiveOption);
    // The tag matches in any case, with optional blanks before the version and the colon.
    const QRegularExpressionMatch match = head.match(line);
    if (!match.hasMatch()) {
        result.refusal = QStringLiteral("The text does not start with \"%1 v%2:\".")
                             .arg(QLatin1String(PresetTextTag))
                             .arg(PresetTextVersion);
        return result;
    }
    // The version is compared as text, so "v01" is refused although it is numerically 1.
    if (match.captured(1) != QString::number(PresetTextVersion)) {
        result.refusal = QStringLiteral("The text is of version v%1; this editor reads v%2.")
                             .arg(match.captured(1))
                             .arg(PresetTextVersion);
        return result;
    }

    PresetValues values{};
    std::array<bool, ParameterCount> given{};
    // Empty items are skipped, so a trailing ";" or ";;" is accepted.
    const QStringList items = line.mid(match.capturedLength()).split(QLatin1Char(';'));
    for (const QString& raw : items) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        // The first "=" splits the item; the rest, trimmed, is the value.
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals < 0) {
            result.refusal = QStringLiteral("\"%1\" is not \"name=value\".").arg(item);
            return result;
        }
        const QString name = item.left(equals).trimmed();
        const QString value = item.mid(equals + 1).trimmed();
        const std::optional<int> index = parameterIndexByName(name);
        if (!index) {
            result.refusal = QStringLiteral("\"%1\" is no parameter's name.").arg(name);
            return result;
        }
        const QString windowName(ParameterSet::info(*index).windowName);
        // A repeated parameter is refused even when it repeats the same value.
        if (given[*index]) {
            result.refusal = QStringLiteral("%1 is given twice.").arg(windowName);
            return result;
        }
        given[*index] = true;
        QString why;
        const std::optional<std::uint32_t> device = valueOfText(*index, value, &why);
        if (!device) {
            result.refusal = why;
            return result;
        }
        values[*index] = *device;
    }
    // After all items, the first parameter in parameter order that was never given is reported.
    for (int n = 0; n < ParameterCount; ++n) {
        if (!given[n]) {
            result.refusal =
                QStringLiteral("%1 is missing.").arg(QString(ParameterSet::info(n).windowName));
            return result;
        }
    }
    result.values = values;
    return result;
}

} // namespace gravoc
