#pragma once

#include "backup/DeviceBackup.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace gravoc {

// The pedal's history: the settings the pedal reported to each Request, kept by the editor as
// settings backups (the JSON of `gravoc backup`), one file each, in the "history" folder of the
// product folder. A state the newest file holds already is not kept again, and only the newest
// PedalHistoryLimit files stay. The file names say when each was taken, in UTC, so that their
// order is their names' order:
//   settings-20261214-110312-045.json
// (a second file within the same millisecond gets "-2", "-3"... before ".json").

inline constexpr const char* PedalHistoryFolderName = "history";
inline constexpr int PedalHistoryLimit = 50;

// The history's folder under that documents folder (empty: the user's documents folder).
QString pedalHistoryFolder(const QString& documentsFolder);

// The file name of a state taken at that time; `sameTime` numbers the files of one millisecond
// from 1, which adds nothing.
QString pedalHistoryFileName(const QDateTime& taken, int sameTime = 1);
// When a history file's state was taken (UTC); nothing for a name that is no history file's.
std::optional<QDateTime> pedalHistoryTime(const QString& fileName);
// The history files among those names, newest first; other names are left out.
QStringList pedalHistoryOrder(const QStringList& fileNames);

// What keeping a state does to the folder, worked out from its file names and the newest file's
// state: the file to write (empty when the newest holds that state already) and the files to
// delete so that `limit` stay.
struct PedalHistoryPlan {
    QString write;
    QStringList remove;
};
PedalHistoryPlan planPedalHistory(const QStringList& fileNames,
                                  const std::optional<DeviceBackup>& newest,
                                  const DeviceBackup& state, const QDateTime& taken,
                                  int limit = PedalHistoryLimit);

// What keeping did: the file written (empty when the state was kept already), or why nothing
// could be kept.
struct PedalHistoryKept {
    bool kept = false;
    QString path;
    QString reason;
};
// Keeps the state in that folder (made as needed), written whole (writeWholeFile), and deletes
// the files past the limit.
PedalHistoryKept keepInPedalHistory(const QString& folder, const DeviceBackup& state,
                                    const QDateTime& taken = QDateTime::currentDateTimeUtc());

// One kept state: its file, when it was taken, and its backup or why that file is refused.
struct PedalHistoryEntry {
    QString path;
    QDateTime taken;
    DeviceBackupResult read;
};
// The history's files, newest first, each read as a backup file.
QList<PedalHistoryEntry> readPedalHistory(const QString& folder);

} // namespace gravoc
