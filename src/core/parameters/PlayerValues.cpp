/*
 * Converts between device values and the text a player reads or writes, using each parameter's
 * ValueForm from ParameterInfos. Levels read as 0 to 1023, steps as counts, switches as on/off,
 * and the Wave II pitch as semitones from row 12 of WavePitchTable. deviceValueOfText parses this
 * text, playerValueText formats it, and valueDifferences lists changed values in the same form.
 */
#include "parameters/PlayerValues.h"

#include "device/HexText.h"

namespace gravoc {

namespace {

// A level's device value is the level shifted left by 13.
constexpr int LevelShift = 13;
constexpr int TopLevel = 1023;
// Row 12 of the pitch table is the unshifted pitch.
constexpr int PitchRowOfUnison = 12;

// Case-folds the name and drops spaces and underscores, so "Wave_II Pitch" and "waveiipitch"
// compare equal.
QString squeezed(const QString& name)
{
    QString s = name.toCaseFolded();
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('_'));
    return s;
}

// Trims the text, parses it in base 10 and accepts low to high inclusive. Text that is no number,
// or is out of range, gives nothing.
std::optional<int> wholeNumber(const QString& text, int low, int high)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

} // namespace

std::optional<int> parameterIndexByName(const QString& name)
{
    const QString wanted = squeezed(name);
    for (int n = 0; n < ParameterCount; ++n) {
        if (squeezed(QString(ParameterSet::info(n).windowName)) == wanted)
            return n;
    }
    return std::nullopt;
}

QString playerRangeText(int index)
{
    const ParameterInfo& info = ParameterSet::info(index);
    switch (info.form) {
    case ValueForm::Level:
        return QStringLiteral("0 to %1").arg(TopLevel);
    case ValueForm::Steps:
        return QStringLiteral("0 to %1").arg(info.displayScale);
    case ValueForm::Switch:
        return QStringLiteral("on or off");
    case ValueForm::PitchList:
        return QStringLiteral("-12 to +12 semitones");
    }
    return {};
}

std::optional<std::uint32_t> deviceValueOfText(int index, const QString& text, QString* why)
{
    const ParameterInfo& info = ParameterSet::info(index);
    std::optional<std::uint32_t> value;
    switch (info.form) {
    case ValueForm::Level:
        // Level 512 gives 512 << 13 = 0x400000.
        if (const std::optional<int> level = wholeNumber(text, 0, TopLevel))
            value = std::uint32_t(*level) << LevelShift;
        break;
    case ValueForm::Steps:
        if (const std::optional<int> step = wholeNumber(text, 0, info.displayScale))
            value = std::uint32_t(*step);
        break;
    case ValueForm::Switch:
        // The switch words are matched whole, in any case, and the text is not trimmed first.
        if (text.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0)
            value = info.switchOn;
        else if (text.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
            value = info.switchOff;
        break;
    case ValueForm::PitchList:
        if (const std::optional<int> semitones = wholeNumber(text, -12, 12))
            value = std::uint32_t(WavePitchTable.at(std::size_t(*semitones + PitchRowOfUnison)));
        break;
    }
    // why is written only on failure and may be null.
    if (!value && why)
        *why = QStringLiteral("%1 takes %2, not \"%3\".")
                   .arg(QString(info.windowName), playerRangeText(index), text);
    return value;
}

QString playerValueText(int index, std::uint32_t value)
{
    const ParameterInfo& info = ParameterSet::info(index);
    const QString raw = hexNumber(value, 8);
    switch (info.form) {
    case ValueForm::Level:
        // Only exact multiples of 8192 up to the top read as a level: 0x400000 reads 512, while
        // 0x400001 falls through to its hex digits.
        if (value <= TopLevelValue && value % (1u << LevelShift) == 0)
            return QString::number(value >> LevelShift);
        break;
    case ValueForm::Steps:
        if (value <= std::uint32_t(info.displayScale))
            return QString::number(value);
        break;
    case ValueForm::Switch:
        if (value == info.switchOn)
            return QStringLiteral("on");
        if (value == info.switchOff)
            return QStringLiteral("off");
        break;
    case ValueForm::PitchList:
        for (std::size_t row = 0; row < WavePitchTable.size(); ++row) {
            if (std::uint32_t(WavePitchTable[row]) == value) {
                const int semitones = int(row) - PitchRowOfUnison;
                // Row 12 reads 0 with no sign; the rows above it read +1 to +12.
                return semitones > 0 ? QStringLiteral("+%1").arg(semitones)
                                     : QString::number(semitones);
            }
        }
        break;
    }
    // Level and Steps already read 0 as "0", and Balance and Split as "off". So "unset" shows only
    // for Wave, whose two values are nonzero, and for the pitch list.
    return value == 0 ? QStringLiteral("unset") : raw;
}

QStringList valueDifferences(const std::array<std::uint32_t, ParameterCount>& from,
                             const std::array<std::uint32_t, ParameterCount>& to)
{
    QStringList lines;
    for (int n = 0; n < ParameterCount; ++n) {
        if (from[n] != to[n])
            lines.append(QStringLiteral("%1 %2 \u2192 %3")
                             .arg(QString(ParameterSet::info(n).windowName),
                                  playerValueText(n, from[n]), playerValueText(n, to[n])));
    }
    return lines;
}

} // namespace gravoc
