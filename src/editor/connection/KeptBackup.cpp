/*
 * Builds the backup file's path under the product folder, turns the device information into a
 * backup, and writes it as JSON, reporting why whenever nothing was kept.
 */
#include "connection/KeptBackup.h"

#include "backup/DeviceBackup.h"
#include "device/DeviceInformation.h"
#include "presets/PresetFiles.h"

#include <QDir>
#include <QFileInfo>

namespace gravoc {

QString keptBackupPath(const QString& documentsFolder)
{
    return QDir(EditorFolders(documentsFolder).product())
        .filePath(QLatin1String(KeptBackupFileName));
}

KeptBackup keepSettingsBackup(const DeviceInformation& information, const QString& documentsFolder)
{
    KeptBackup result;
    // The path is set before any check, so it is filled in even when kept stays false.
    result.path = keptBackupPath(documentsFolder);
    const DeviceBackupResult backup = deviceBackupOf(information);
    // A refused backup returns before any folder is made, with the refusal as the reason.
    if (!backup.backup) {
        result.reason = backup.refusal;
        return result;
    }
    // The `||` skips the write when the folder cannot be made; whichever step fails fills in the
    // reason.
    if (!makeFolder(EditorFolders(documentsFolder).product(), &result.reason) ||
        !writeWholeFile(result.path, deviceBackupJson(*backup.backup), &result.reason))
        return result;
    result.kept = true;
    return result;
}

} // namespace gravoc
