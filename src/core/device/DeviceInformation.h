#pragma once

#include "backup/DeviceBackup.h"
#include "parameters/ParameterMessages.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace gravoc {

// What the pedal reports of itself in one device-information record, as a value: the record as
// read, and what its fields say (its firmware and algorithm versions, the effect it runs, its
// footswitch mode, the assignments of its three control knobs and its remote footswitch, and the
// values of the fifteen parameters), which is also what a settings backup keeps. The parts of
// the record start at the fields of DeviceInfoField.
struct DeviceInformation {
    // Fields of a whole record.
    static constexpr int FieldCount = DeviceInfoField::ParameterValues + ParameterValueFieldCount;

    // One byte per field.
    QByteArray record;
    DeviceBackup fields;

    // The information a record holds; nothing when it holds fewer than FieldCount fields.
    static std::optional<DeviceInformation> fromRecord(const QByteArray& record);

    // "Firmware Version: " and the firmware version in hex, as the main window shows it.
    QString firmwareVersionText() const;
    // The presses of the footswitch mode; nothing for a mode the editor does not know.
    std::optional<FootswitchPresses> footswitchPresses() const;
};

} // namespace gravoc
