#pragma once

#include "device/PedalProtocol.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace gravoc {

class DebugLog;

// A parameter of the pedal's algorithm that only the settings window changes. It is reached by
// one 16-bit device address and holds one 32-bit device value.
class standard_parameter {
public:
    standard_parameter(const QString& name, std::uint16_t address, std::uint8_t numOfAddresses);

    bool is_assigned = false;          // never changed by the editor
    std::uint8_t num_of_addresses = 0; // 1 for every parameter
    QString parameter_name;            // not read for standard parameters
    std::uint8_t parameter_type = 0;   // 0 for every standard parameter
    bool control_type = false;         // never changed by the editor
    std::uint32_t value = 0;           // the device value
    std::uint16_t address = 0;         // the device address, from the algorithm header
};

// A parameter that can also be put on the pedal's control knobs or its remote footswitch. Its
// name is the text of its entry in the assign lists, and the assignment finds it by that name.
class assignable_parameter {
public:
    assignable_parameter(const QString& name, std::uint16_t address, bool assigned,
                         std::uint8_t numOfAddresses, std::uint8_t type);

    std::uint16_t address = 0xFFFF;    // the device address, from the algorithm header
    bool is_assigned = false;          // never changed by the editor after creation
    std::uint8_t num_of_addresses = 0; // 1 for every parameter
    QString parameter_name;            // the assign-list text
    std::uint8_t parameter_type = 0;   // index of the assignable parameter, 0 to 3
    bool control_type = false;         // never changed by the editor
    std::uint32_t value = 0;           // the device value
};

// Wave II pitch ratios with 22 fraction bits (0x400000 is the unshifted pitch), one per row of the
// pitch list, "-12" to "+12" semitones. Equal steps within each octave: 1/24 of unity per
// semitone below row 12, 1/12 above it. These are the pedal's own values, not computed ones.
inline constexpr std::array<std::int32_t, 25> WavePitchTable = {
    0x200000, 0x22AAA8, 0x255558, 0x280000, 0x2AAAA8, 0x2D5558, 0x300000, 0x32AAA8, 0x355558,
    0x380000, 0x3AAAA8, 0x3D5558, 0x400000, 0x455558, 0x4AAAA8, 0x500000, 0x555558, 0x5AAAA8,
    0x600000, 0x655558, 0x6AAAA8, 0x700000, 0x755558, 0x7AAAA8, 0x800000,
};

// How a parameter's device value reads.
enum class ValueForm {
    Level,     // level 0 to 1023 shifted left by 13: 0 to 0x7FE000
    Steps,     // a small whole number 0 to displayScale; the top value ends the dial's travel
    Switch,    // switchOn or switchOff; any other value leaves the switch as it is
    PitchList, // a WavePitchTable entry
};

// What the editor knows about the parameter at one index of the parameter order (the order of
// the device-information reply, the value log and the preset file).
struct ParameterInfo {
    QLatin1String objectName;
    QLatin1String windowName; // the text beside its control in the settings window
    QLatin1String logLabel;   // prefix of the parameter's line in the value log
    ValueForm form;
    std::int32_t displayScale;   // scale for ValueToDialAngle; 0 when shown by no dial
    bool reversed;               // the top value shows at the minimum stop
    int headerGroup;             // group of the algorithm header, -1 for none
    std::uint32_t switchOn = 0;  // Switch only
    std::uint32_t switchOff = 0; // Switch only
};

extern const std::array<ParameterInfo, ParameterCount> ParameterInfos;

// The top device value of a level: level 1023 shifted left by 13.
inline constexpr std::uint32_t TopLevelValue = 0x7FE000;

// True when the parameter at index can hold value: a level 0 to TopLevelValue, a small whole
// number 0 to its top step, one of a switch's two values, an entry of WavePitchTable, or 0, which
// every parameter holds until it is set. A value from outside the editor (a file) that is none of
// these must not reach the pedal.
bool isPossibleValue(int index, std::uint32_t value);
// What the parameter at index can hold, as a sentence for a message, e.g. "Low Pass takes 0 to
// 24."
QString possibleValuesText(int index);

// The fifteen parameter objects the editor knows. They are created once, together, and live as
// long as the editor; the settings window, the live parameter message and the preset files all
// work on the same set.
class ParameterSet {
public:
    ParameterSet();

    // Declared (and so created) assignable ones first, in the order of their type.
    assignable_parameter paramInputLevel;
    assignable_parameter paramWaveClip;
    assignable_parameter paramWave2Level;
    assignable_parameter paramWave2Pitch;
    standard_parameter paramDry;
    standard_parameter paramSubMix;
    standard_parameter paramMinus1Oct;
    standard_parameter paramMinus2Oct;
    standard_parameter paramWave;
    standard_parameter paramLowPass;
    standard_parameter paramHighPass;
    standard_parameter paramAttack;
    standard_parameter paramBalance;
    standard_parameter paramSplit;
    standard_parameter paramRange;

    // Access by parameter order index 0 to 14; an index out of range reads 0 and writes nothing.
    std::uint32_t value(int index) const;
    void setValue(int index, std::uint32_t value);
    std::uint16_t address(int index) const;
    static const ParameterInfo& info(int index) { return ParameterInfos.at(index); }
    // The four assignable parameters in the order of their type (Input Level, Wave Clip,
    // Wave II Level, Wave II Pitch): the order of the assign lists and the store message.
    std::array<const assignable_parameter*, 4> assignables() const;

    // Takes the parameters' device addresses from line 0 of an algorithm text: from character 7
    // (counted from 1) it holds 17 groups of four hex digits, group k at character 7 + 4k. Then
    // logs paramDry's and paramSubMix's address as four upper-case hex digits each. A missing or
    // short line, or a character that is no hex digit in characters 7 to 74, changes no address
    // but clears addressesRead (the two lines are logged all the same, followed by a line that
    // says the header was refused) and returns false.
    bool RefreshParameterAddresses(const QStringList& algorithmText, DebugLog& log);
    // True while the addresses are those of the effect last opened: set by a header that could be
    // read, cleared by one that could not. While it is false the addresses are placeholders or
    // belong to an earlier effect, so no message may be sent to them.
    bool addressesRead = false;

private:
    const std::uint32_t* valueSlot(int index) const;
};

// A dial reports whole degrees from -180 to 180 (-180 and 180 point the same way). Its travel
// runs clockwise from the minimum stop at -135 through 180 and 0 to the maximum stop at -45; the
// 90 degrees between the stops are a dead zone. Position counts degrees of travel from the
// minimum stop: 0 at -135, 269 at -45.

// Moves an angle in the dead zone to the nearer stop (-90 itself to -135).
double SnapDialAngle(double angle);
// Position 0 to 269 of a snapped angle; -180, -179 and 180 all give 44.
double DialAngleToPosition(double angle);
// Level 0 to 1023 of a position, rounded to the nearest with halves to even.
std::int64_t PositionToLevel(double position);
// The value a level dial turned to `angle` gives: level shifted left by 13.
std::uint32_t DialAngleToLevelValue(double angle);
// The angle that shows a device value on a dial of the given scale (1024 for levels, else the top
// value of a Steps parameter). For the small scales the value is multiplied in unsigned 32-bit
// arithmetic, so a large value wraps.
std::int32_t ValueToDialAngle(std::uint32_t value, std::int32_t scale, bool reversed);
// y0 + (x - x0)(y1 - y0) / (x1 - x0), the division truncating toward zero; y0 when x1 == x0.
std::int32_t Interpolate(std::int32_t x, std::int32_t x0, std::int32_t x1, std::int32_t y0,
                         std::int32_t y1);

} // namespace gravoc
