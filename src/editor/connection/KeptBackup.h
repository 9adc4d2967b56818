#pragma once

#include <QString>

namespace gravoc {

struct DeviceInformation;

// The settings backup the editor keeps before a firmware upgrade: the pedal's device information
// as `gravoc backup` writes it, in the editor's product folder, one file replaced each time.
inline constexpr const char* KeptBackupFileName = "settings-backup.json";

// The kept backup's file under that documents folder (empty: the user's documents folder).
QString keptBackupPath(const QString& documentsFolder);

// What keeping a backup did: the file written, or why there is none.
struct KeptBackup {
    bool kept = false;
    QString path;
    QString reason; // when not kept
};

// Writes the backup of that device information to keptBackupPath, the folders made as needed;
// a backup that could not be restored (a footswitch mode out of range) is not written.
KeptBackup keepSettingsBackup(const DeviceInformation& information, const QString& documentsFolder);

} // namespace gravoc
