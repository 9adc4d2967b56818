#pragma once

#include "device/RecordSettings.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace gravoc {

// Where the parts of the device-information record start (one byte per field): the firmware
// version, the algorithm version (two fields, most significant first), the effect number, the
// footswitch mode, the assignments (four flags, then four addresses of two fields each) and the
// fifteen parameter values (four fields each, most significant first).
namespace DeviceInfoField {
inline constexpr int FirmwareVersion = 0;
inline constexpr int AlgorithmVersion = 1;
inline constexpr int EffectNumber = 3;
inline constexpr int FootswitchMode = 4;
inline constexpr int Assignments = 5;
inline constexpr int ParameterValues = 17;
} // namespace DeviceInfoField

// What the pedal reports of itself in one device-information record, as a value: the record as
// read, and what its fields say (its firmware and algorithm versions, the effect it runs, its
// footswitch mode, the assignments of its three control knobs and its remote footswitch, and the
// values of the fifteen parameters), which is also what a settings backup keeps. This is the one
// place that knows the record's layout.
struct DeviceInformation {
    // Fields from DeviceInfoField::ParameterValues on: fifteen values of four fields each.
    static constexpr int ParameterValueFieldCount = 4 * ParameterCount;
    // Fields of a whole record.
    static constexpr int FieldCount = DeviceInfoField::ParameterValues + ParameterValueFieldCount;
    // The names of the three control knobs and the remote footswitch, in the record's order.
    static constexpr std::array<const char*, 4> ControlNames = {"Control I", "Control II",
                                                                "Control III", "Remote"};

    // One byte per field.
    QByteArray record;
    DeviceBackup fields;

    // The information a record holds; nothing when it holds fewer than FieldCount fields.
    static std::optional<DeviceInformation> fromRecord(const QByteArray& record);

    // The firmware version in hex ("1A"), and as the main window shows it: "Firmware Version: 1A".
    QString firmwareVersionHex() const;
    QString firmwareVersionText() const;
    // The algorithm version in hex, four digits.
    QString algorithmVersionHex() const;
    // The presses of the footswitch mode; nothing for a mode the editor does not know.
    std::optional<FootswitchPresses> footswitchPresses() const;
};

} // namespace gravoc
