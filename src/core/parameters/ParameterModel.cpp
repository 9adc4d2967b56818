/*
 * Describes the fifteen pedal parameters in one table, ParameterInfos, indexed in parameter order.
 * A ParameterSet holds their live values and device addresses, and two member-pointer arrays reach
 * each member by that index. RefreshParameterAddresses fills the addresses from the first line of
 * an algorithm text and sets addressesRead to match. isPossibleValue and possibleValuesText judge
 * a raw device value by the parameter's ValueForm. The dial functions convert in both directions
 * between a dial angle, a position along the travel, a level 0 to 1023 and a device value.
 */
#include "parameters/ParameterModel.h"

#include "base/DebugLog.h"
#include "device/HexText.h"

#include <algorithm>
#include <cmath>

namespace gravoc {

namespace {

// Shortens the table entries below; being constexpr, it lets the names be built at compile time.
constexpr QLatin1String L(const char* text)
{
    return QLatin1String(text);
}

// A level device value carries the 0 to 1023 level from bit 13 up, so level 512 is 512 << 13 =
// 0x400000.
constexpr std::uint32_t LevelShift = 13;
constexpr std::int32_t LevelScale = 1024;
constexpr std::uint32_t TopLevel = 1023;
// Keeps the header's TopLevelValue in step with these constants: 1023 << 13 is 0x7FE000.
static_assert(TopLevelValue == TopLevel << LevelShift);

// The algorithm header: six characters of the algorithm image, then 17 four-digit groups.
constexpr qsizetype HeaderGroupsStart = 6; // character 7, counted from 1
constexpr qsizetype HeaderGroupDigits = 4;
constexpr qsizetype HeaderGroupCount = 17;
// 6 + 4 × 17 = 74 is the shortest first line isValidHeader accepts; the last group sits in
// characters 70 to 73, counted from 0.
constexpr qsizetype HeaderMinLength = HeaderGroupsStart + HeaderGroupDigits * HeaderGroupCount;

constexpr double MinStop = -135;
constexpr double MaxStop = -45;
constexpr double DeadZoneMiddle = -90;
constexpr double MaxPosition = 269;
// Position 269 times four times this is exactly 1023.
constexpr double PositionToLevelFactor = 0.9507434944237918;

// The angle that shows h (0 to 1023) runs through six straight segments that follow the dial's
// travel; a reversed dial runs them from the other stop.
struct DialSegment {
    std::int32_t hFrom, hTo;
    std::int32_t angleFrom, angleTo;
    std::int32_t reversedFrom, reversedTo;
};
// Each row covers an inclusive range of h, and the rows meet without gaps, so ValueToDialAngle
// takes the first row whose hTo is not below h. Between rows 1 and 2 the angle crosses the
// -180/180 seam, jumping from -179 to 180.
constexpr std::array<DialSegment, 6> DialSegments = {{
    {0, 169, -135, -179, -45, -1},
    {170, 339, 180, 135, 0, 44},
    {340, 511, 136, 90, 45, 89},
    {512, 680, 89, 45, 90, 136},
    {681, 850, 44, 0, 135, 180},
    {851, 1023, -1, -45, -179, -135},
}};

// The address of header group k: two bytes, most significant first. The header is checked.
std::uint16_t headerGroup(const QString& header, int group)
{
    // Group 0 starts at character 6, counted from 0, and group 16 at 70.
    const qsizetype start = HeaderGroupsStart + HeaderGroupDigits * group;
    std::uint16_t address = 0;
    for (qsizetype i = 0; i < HeaderGroupDigits; ++i)
        address = static_cast<std::uint16_t>(address * 16 + hexDigitValue(header.at(start + i)));
    return address;
}

bool isValidHeader(const QStringList& algorithmText)
{
    // Only the characters that hold groups are checked. The first six may be anything, and
    // characters after 73 are ignored.
    if (algorithmText.isEmpty() || algorithmText.constFirst().size() < HeaderMinLength)
        return false;
    const QString& header = algorithmText.constFirst();
    for (qsizetype i = HeaderGroupsStart; i < HeaderMinLength; ++i) {
        if (hexDigitValue(header.at(i)) < 0)
            return false;
    }
    return true;
}

const QString HeaderRefusedText =
    QStringLiteral("No parameter addresses in this effect's header: no live message is sent "
                   "until an effect with a readable header is opened.");

QString hex4(std::uint16_t address)
{
    return hexNumber(address, 4);
}

} // namespace

// clang-format off
const std::array<ParameterInfo, ParameterCount> ParameterInfos = {{
    {L("paramDry"),        L("Dry"),           L("Dry: \t"),          ValueForm::Level,     LevelScale, false, 0},
    {L("paramSubMix"),     L("Sub Mix"),       L("Sub Mix: "),        ValueForm::Level,     LevelScale, false, 1},
    {L("paramMinus1Oct"),  L("-1 OCT"),        L("Sub -1: \t"),       ValueForm::Level,     LevelScale, false, 2},
    {L("paramMinus2Oct"),  L("-2 OCT"),        L("Sub -2: \t"),       ValueForm::Level,     LevelScale, false, 3},
    {L("paramWave"),       L("Wave"),          L("Wave: \t"),         ValueForm::Switch,    0,          false, 4,
     0x400000, 0x600000},
    {L("paramLowPass"),    L("Low Pass"),      L("LPF: \t"),          ValueForm::Steps,     24,         false, 5},
    {L("paramHighPass"),   L("High Pass"),     L("HPF: \t"),          ValueForm::Steps,     16,         false, 6},
    {L("paramAttack"),     L("Attack"),        L("Attack: \t"),       ValueForm::Steps,     12,         true,  7},
    {L("paramBalance"),    L("Balance"),       L("Balance: \t"),      ValueForm::Switch,    0,          false, 8,
     0x800000, 0},
    {L("paramSplit"),      L("Split"),         L("Split: \t"),        ValueForm::Switch,    0,          false, 9, 1, 0},
    {L("paramRange"),      L("Range"),         L("Range: \t"),        ValueForm::Steps,     16,         false, -1},
    {L("paramInputLevel"), L("Input Level"),   L("Input Lvl: \t"),    ValueForm::Level,     LevelScale, false, 13},
    {L("paramWaveClip"),   L("Wave Clip"),     L("Clip: \t"),         ValueForm::Level,     LevelScale, false, 14},
    {L("paramWave2Level"), L("Wave II Level"), L("Wave 2 Lvl: \t"),   ValueForm::Level,     LevelScale, false, 15},
    {L("paramWave2Pitch"), L("Wave II Pitch"), L("Wave 2 Pitch: \t"), ValueForm::PitchList, 0,          false, 16},
}};
// clang-format on

bool isPossibleValue(int index, std::uint32_t value)
{
    if (index < 0 || index >= ParameterCount)
        return false;
    // Every parameter holds 0 until the pedal or a preset sets it, and a preset saved then holds
    // it too: the editor takes back what it wrote.
    if (value == 0)
        return true;
    const ParameterInfo& info = ParameterInfos[static_cast<std::size_t>(index)];
    switch (info.form) {
    case ValueForm::Level:
        return value <= TopLevelValue;
    case ValueForm::Steps:
        // Steps values are plain counts, so Low Pass accepts 0 to 24 and nothing shifted.
        return value <= static_cast<std::uint32_t>(info.displayScale);
    case ValueForm::Switch:
        // The match is exact: Wave takes only 0x400000 or 0x600000, Balance 0x800000 and Split 1.
        // Their off value 0 was already accepted above.
        return value == info.switchOn || value == info.switchOff;
    case ValueForm::PitchList:
        // The comparison is on the raw bits, so 0x400000 passes and 0x400001 does not.
        return std::any_of(WavePitchTable.begin(), WavePitchTable.end(),
                           [value](std::int32_t entry) { return std::uint32_t(entry) == value; });
    }
    return false;
}

// An index out of range gives an empty string. Levels, switch values and pitch bounds are written
// as eight hex digits; a Steps top is written in decimal.
QString possibleValuesText(int index)
{
    if (index < 0 || index >= ParameterCount)
        return {};
    const ParameterInfo& info = ParameterInfos[static_cast<std::size_t>(index)];
    const QString name(info.windowName);
    switch (info.form) {
    case ValueForm::Level:
        return QStringLiteral("%1 takes a level from 00000000 to %2.")
            .arg(name, hexNumber(TopLevelValue, 8));
    case ValueForm::Steps:
        return QStringLiteral("%1 takes 0 to %2.").arg(name).arg(info.displayScale);
    case ValueForm::Switch:
        return QStringLiteral("%1 takes %2 (on) or %3 (off).")
            .arg(name, hexNumber(info.switchOn, 8), hexNumber(info.switchOff, 8));
    case ValueForm::PitchList:
        return QStringLiteral("%1 takes only the ratios of its list, %2 to %3.")
            .arg(name, hexNumber(std::uint32_t(WavePitchTable.front()), 8),
                 hexNumber(std::uint32_t(WavePitchTable.back()), 8));
    }
    return {};
}

standard_parameter::standard_parameter(const QString& name, std::uint16_t address,
                                       std::uint8_t numOfAddresses)
    : num_of_addresses(numOfAddresses), parameter_name(name), address(address)
{
}

assignable_parameter::assignable_parameter(const QString& name, std::uint16_t address,
                                           bool assigned, std::uint8_t numOfAddresses,
                                           std::uint8_t type)
    : address(address), is_assigned(assigned), num_of_addresses(numOfAddresses),
      parameter_name(name), parameter_type(type)
{
}

// Members are initialised in declaration order, assignables first, and this list follows that
// order. Assignables start at address 0xFFFF with their type 0 to 3, standard ones at address 0.
// Range has no header group, so it keeps address 0 even after a header is read.
ParameterSet::ParameterSet()
    : paramInputLevel(QStringLiteral("Input Level"), 0xFFFF, false, 1, 0),
      paramWaveClip(QStringLiteral("Wave Clip"), 0xFFFF, false, 1, 1),
      paramWave2Level(QStringLiteral("Wave II Level"), 0xFFFF, false, 1, 2),
      paramWave2Pitch(QStringLiteral("Wave II Pitch"), 0xFFFF, false, 1, 3),
      paramDry(QString(), 0, 1), paramSubMix(QString(), 0, 1), paramMinus1Oct(QString(), 0, 1),
      paramMinus2Oct(QString(), 0, 1), paramWave(QString(), 0, 1), paramLowPass(QString(), 0, 1),
      paramHighPass(QString(), 0, 1), paramAttack(QString(), 0, 1), paramBalance(QString(), 0, 1),
      paramSplit(QString(), 0, 1), paramRange(QString(), 0, 1)
{
}

namespace {

// The objects in parameter order: the eleven standard ones (0 to 10), then the four assignable.
constexpr std::array<standard_parameter ParameterSet::*, 11> StandardInOrder = {
    &ParameterSet::paramDry,       &ParameterSet::paramSubMix, &ParameterSet::paramMinus1Oct,
    &ParameterSet::paramMinus2Oct, &ParameterSet::paramWave,   &ParameterSet::paramLowPass,
    &ParameterSet::paramHighPass,  &ParameterSet::paramAttack, &ParameterSet::paramBalance,
    &ParameterSet::paramSplit,     &ParameterSet::paramRange,
};
constexpr std::array<assignable_parameter ParameterSet::*, 4> AssignableInOrder = {
    &ParameterSet::paramInputLevel,
    &ParameterSet::paramWaveClip,
    &ParameterSet::paramWave2Level,
    &ParameterSet::paramWave2Pitch,
};
// Is 11, so indexes 0 to 10 are standard and 11 to 14 assignable, matching the first eleven and
// the last four rows of ParameterInfos.
constexpr int StandardCount = static_cast<int>(StandardInOrder.size());

// Calls onStandard or onAssignable on the member at index and returns its result, so both
// callbacks must return the same type. Set may be const or not, giving const or mutable members.
// It does no range check, so callers test inRange first.
template <typename Set, typename Standard, typename Assignable>
auto withParameter(Set& set, int index, Standard onStandard, Assignable onAssignable)
{
    if (index < StandardCount)
        return onStandard(set.*StandardInOrder[static_cast<std::size_t>(index)]);
    return onAssignable(set.*AssignableInOrder[static_cast<std::size_t>(index - StandardCount)]);
}

bool inRange(int index)
{
    return index >= 0 && index < ParameterCount;
}

} // namespace

std::uint32_t ParameterSet::value(int index) const
{
    if (!inRange(index))
        return 0;
    return withParameter(
        *this, index, [](const standard_parameter& p) { return p.value; },
        [](const assignable_parameter& p) { return p.value; });
}

void ParameterSet::setValue(int index, std::uint32_t value)
{
    if (!inRange(index))
        return;
    withParameter(
        *this, index, [value](standard_parameter& p) { p.value = value; },
        [value](assignable_parameter& p) { p.value = value; });
}

std::uint16_t ParameterSet::address(int index) const
{
    if (!inRange(index))
        return 0;
    return withParameter(
        *this, index, [](const standard_parameter& p) { return p.address; },
        [](const assignable_parameter& p) { return p.address; });
}

// The pointers refer into this set and stay valid only as long as the set does.
std::array<const assignable_parameter*, 4> ParameterSet::assignables() const
{
    std::array<const assignable_parameter*, 4> result{};
    for (std::size_t i = 0; i < AssignableInOrder.size(); ++i)
        result[i] = &(this->*AssignableInOrder[i]);
    return result;
}

bool ParameterSet::RefreshParameterAddresses(const QStringList& algorithmText, DebugLog& log)
{
    const bool valid = isValidHeader(algorithmText);
    if (valid) {
        const QString& header = algorithmText.constFirst();
        for (int index = 0; index < ParameterCount; ++index) {
            const int group = ParameterInfos[static_cast<std::size_t>(index)].headerGroup;
            // Range has -1 and keeps its address. Groups 10 to 12 are read by no parameter.
            if (group < 0)
                continue;
            const std::uint16_t address = headerGroup(header, group);
            withParameter(
                *this, index, [address](standard_parameter& p) { p.address = address; },
                [address](assignable_parameter& p) { p.address = address; });
        }
    }
    // The addresses left from an earlier effect name other parameters, or none, in the effect
    // now open: they stay out of use until a good header is read.
    addressesRead = valid;
    // These two lines are logged on every call; after a refused header they show the addresses
    // left from before.
    log.PrintToConsole(hex4(paramDry.address));
    log.PrintToConsole(hex4(paramSubMix.address));
    if (!valid)
        log.PrintToConsole(HeaderRefusedText);
    return valid;
}

double SnapDialAngle(double angle)
{
    // The bounds are strict, so the stops -135 and -45 pass unchanged. -100 goes to -135 and -80
    // to -45.
    if (angle > MinStop && angle < MaxStop)
        return angle <= DeadZoneMiddle ? MinStop : MaxStop;
    return angle;
}

double DialAngleToPosition(double angle)
{
    const double a = SnapDialAngle(angle);
    double position;
    // Below -179 means -180 or a fraction between -180 and -179; all of these read as 44, the
    // position of 180.
    if (a < -179) // -180 points where 180 does
        position = 44;
    else if (a <= MinStop)
        position = MinStop - a;
    else
        position = 224 - a; // 0 to 180 and -45 to -1 alike
    // On the last branch 180 gives 44, 0 gives 224 and -45 gives 269. The clamp matters only for
    // angles beyond ±180: 230 would give -6, which is held at 0.
    return std::clamp(position, 0.0, MaxPosition);
}

std::int64_t PositionToLevel(double position)
{
    // Position 269 gives 1076 × 0.9507… = 1023, and position 134 gives 509.6, which rounds to 510.
    const double level = position * 4 * PositionToLevelFactor;
    double rounded = std::round(level); // halves away from zero
    // std::round sends 2.5 to 3. An exact half is rounded again as 2 × round(level / 2), so 2.5
    // gives 2 and 3.5 gives 4.
    if (std::abs(level - std::trunc(level)) == 0.5)
        rounded = 2 * std::round(level / 2); // halves to the even neighbour
    return static_cast<std::int64_t>(rounded);
}

std::uint32_t DialAngleToLevelValue(double angle)
{
    // Snapping twice changes nothing, since a snapped angle is never in the dead zone. Level 1023
    // gives 1023 << 13 = TopLevelValue.
    const std::int64_t level = PositionToLevel(DialAngleToPosition(SnapDialAngle(angle)));
    return static_cast<std::uint32_t>(level) << LevelShift;
}

std::int32_t ValueToDialAngle(std::uint32_t value, std::int32_t scale, bool reversed)
{
    std::uint32_t h = 0;
    if (scale == LevelScale)
        h = value >> LevelShift;
    else if (scale > 0)
        h = (value * static_cast<std::uint32_t>(8192 / scale)) >> 3;
    h = std::min(h, TopLevel);

    const auto x = static_cast<std::int32_t>(h);
    // This fallback is never reached in practice, since h is at most 1023 and the last row ends
    // there.
    const DialSegment* segment = &DialSegments.back();
    for (const DialSegment& s : DialSegments) {
        if (x <= s.hTo) {
            segment = &s;
            break;
        }
    }
    // Value 0x7FE000 gives h 1023 on the last row, angle -45, or -135 when reversed. Step 8 of 16
    // gives h 512, the start of the fourth row, angle 89.
    return reversed
               ? Interpolate(x, segment->hFrom, segment->hTo, segment->reversedFrom,
                             segment->reversedTo)
               : Interpolate(x, segment->hFrom, segment->hTo, segment->angleFrom, segment->angleTo);
}

std::int32_t Interpolate(std::int32_t x, std::int32_t x0, std::int32_t x1, std::int32_t y0,
                         std::int32_t y1)
{
    if (x1 == x0)
        return y0;
    // The product is formed in 64 bits and the division truncates toward zero. x 600 on the row
    // 512–680, 89 to 45, gives 89 + 88 × -44 / 168 = 89 - 23 = 66.
    const std::int64_t step = (std::int64_t{x} - x0) * (std::int64_t{y1} - y0) / (x1 - x0);
    return static_cast<std::int32_t>(y0 + step);
}

} // namespace gravoc
