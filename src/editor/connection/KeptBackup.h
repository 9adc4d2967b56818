#pragma once

#include <QString>

namespace gravoc {

class DebugLog;
class PedalProcedures;
class Prompts;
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

// After a firmware upgrade: when the pedal now reports other settings than the kept backup, lists
// the differences in the player's units and asks whether to put the kept settings back; on yes,
// the core's restore sends what differs and reads the pedal's record again as proof. Returns what
// happened.
struct KeptBackupOffer {
    QString status; // for the status line; empty when there was nothing to offer
    bool restored = false;
};
KeptBackupOffer offerKeptBackup(const DeviceInformation& now, PedalProcedures& pedal, Prompts& prompts,
                        DebugLog& log, const QString& documentsFolder);

} // namespace gravoc
