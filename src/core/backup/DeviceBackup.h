#pragma once

#include "device/RecordSettings.h"
#include "parameters/ParameterModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace gravoc {

struct DeviceInformation;

// What a backup file says it is, and the version of its layout.
inline constexpr const char* DeviceBackupFormat = "Gravoc MK3 settings backup";
inline constexpr int DeviceBackupVersion = 1;
// A backup file is about 1.5 KiB. Nothing larger than this is read as one.
inline constexpr qint64 MaxDeviceBackupFileBytes = 64 * 1024;

// A backup, or why there is none. The reason names the first thing at fault.
struct DeviceBackupResult {
    std::optional<DeviceBackup> backup;
    QString refusal;
    // The backup's values that are none of their parameter's values (isPossibleValue), in
    // parameter order and in the player's words: "Wave holds 00008000, which is none of its
    // values". They are kept as the pedal held them, and a restore sends them back as they are.
    QStringList unusual;
};

// The backup of what the pedal reported, every value as the pedal holds it; the values outside
// the model are listed in `unusual`. Refused only for a footswitch mode other than 0 to 3, which
// no footswitch message could set again.
DeviceBackupResult deviceBackupOf(const DeviceInformation& information);

// Checks a backup as a file's is checked (the footswitch mode); empty when it may be written back.
QString deviceBackupRefusal(const DeviceBackup& backup);

// The backup's values that are none of their parameter's values, as DeviceBackupResult::unusual
// says them.
QStringList unusualValues(const DeviceBackup& backup);

// The backup as a JSON document, indented, in UTF-8:
//   {"format": "Gravoc MK3 settings backup", "version": 1,
//    "firmwareVersion": "12", "algorithmVersion": "0004", "effectNumber": 4, "footswitchMode": 1,
//    "assignments": {"Control I": "0105", "Control II": null, "Control III": null,
//                    "Remote": "FFFD"},
//    "parameters": [{"name": "Dry", "value": "00400000"}, ... fifteen, in parameter order]}
// Versions and addresses are upper-case hex of fixed width; values are 8 hex digits, as in a
// preset file; the names are those of the settings window.
QByteArray deviceBackupJson(const DeviceBackup& backup);

// Reads a backup from its JSON text, strictly: every member above present with its type and
// nothing else, the hex of its width, numbers whole and in range, the fifteen parameters named
// in their order, each value 8 hex digits. An object that holds a member twice, at any level, is
// refused, naming the member. Anything else is refused whole. A value that is none of its
// parameter's values is taken as it is and listed in `unusual`, as for a backup of the pedal.
DeviceBackupResult parseDeviceBackup(const QByteArray& json);

// Reads and parses a backup file. Only a regular file (or a link to one) of at most
// MaxDeviceBackupFileBytes is opened, so a pipe or a device never blocks the program.
DeviceBackupResult readDeviceBackupFile(const QString& path);

} // namespace gravoc
