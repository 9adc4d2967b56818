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
// product folder. The file names say when each was taken, in UTC:
//   settings-20261214-110312-045.json
// (a second file within the same millisecond gets "-2", "-3"... before ".json").
//
// The files are ordered and pruned by what they hold, not by their names alone:
// - each is as old as the time its name records, unless that time has not come yet (a clock that
//   ran ahead, a file copied in): then it is as old as the file's modification time, and when
//   that has not come yet either, it is older than every other (see pedalHistoryTaken);
// - a state equal to the newest file's is not written again: the newest file stays as it is;
// - past PedalHistoryLimit files, copies of a state a newer file holds go first, oldest first;
//   only then, if there are still too many, the oldest of the rest. A distinct state never makes
//   room for a copy.

inline constexpr const char* PedalHistoryFolderName = "history";
inline constexpr int PedalHistoryLimit = 50;

// The history's folder under that documents folder (empty: the user's documents folder).
QString pedalHistoryFolder(const QString& documentsFolder);

// The file name of a state taken at that time; `sameTime` numbers the files of one millisecond
// from 1, which adds nothing.
QString pedalHistoryFileName(const QDateTime& taken, int sameTime = 1);
// The time a history file's name records (UTC); nothing for a name that is no history file's.
std::optional<QDateTime> pedalHistoryTime(const QString& fileName);

// When a file's state was taken, as far as can be believed at `now`: the time its name records;
// when that is later than now, the file's modification time; when that is later than now too (or
// unknown), the start of 1970, so that the file ranks as the oldest.
QDateTime pedalHistoryTaken(const QDateTime& named, const QDateTime& modified,
                            const QDateTime& now);

// One file of the history as the folder holds it.
struct PedalHistoryFile {
    QString fileName;
    QDateTime taken;                   // as pedalHistoryTaken believes it
    std::optional<DeviceBackup> state; // nothing when the file is no readable backup
};
// Newest first: by the time taken, then by the number within one millisecond, then by name.
void sortPedalHistory(QList<PedalHistoryFile>& files);

// What keeping a state does to the folder, worked out from its files (in any order): the file to
// write (empty when the newest file holds that state already) and the files to delete so that
// `limit` stay.
struct PedalHistoryPlan {
    QString write;
    QStringList remove;
};
PedalHistoryPlan planPedalHistory(QList<PedalHistoryFile> files, const DeviceBackup& state,
                                  const QDateTime& taken, int limit = PedalHistoryLimit);

// What keeping did: the file written (empty when the state was kept already), or why nothing
// could be kept.
struct PedalHistoryKept {
    bool kept = false;
    QString path;
    QString reason;
};
// Keeps the state in that folder (made as needed), written whole (writeWholeFile), and deletes
// the files the plan removes. `taken` is also the "now" against which the files' times are
// believed.
PedalHistoryKept keepInPedalHistory(const QString& folder, const DeviceBackup& state,
                                    const QDateTime& taken = QDateTime::currentDateTimeUtc());

// One kept state: its file, when it was taken (pedalHistoryTaken), and its backup or why that
// file is refused.
struct PedalHistoryEntry {
    QString path;
    QDateTime taken;
    DeviceBackupResult read;
};
// The history's files, newest first, each read as a backup file.
QList<PedalHistoryEntry> readPedalHistory(const QString& folder,
                                          const QDateTime& now = QDateTime::currentDateTimeUtc());

// The pedal read again and again while the editor follows its knobs: a state goes into the
// history only once it has held, unchanged, for SettleMs, so that a knob being turned leaves one
// file for where it stopped rather than one for every read on the way. A state is kept once
// however long it holds; a state kept by other means (a Request keeps what it reads at once)
// counts as kept. The history's own rule then keeps no state twice in a row.
class SettlingPedalState {
public:
    static constexpr double SettleMs = 5000;

    // A state read at nowMs (milliseconds on a steady clock): the state to keep now, once it has
    // held for SettleMs since the first read that found it; nothing otherwise.
    std::optional<DeviceBackup> read(const DeviceBackup& state, double nowMs);
    // The state was kept at nowMs by other means.
    void kept(const DeviceBackup& state, double nowMs);
    // Nothing is known of the pedal any more (it went off line).
    void forget() { m_state.reset(); }

private:
    std::optional<DeviceBackup> m_state;
    double m_sinceMs = 0;
    bool m_kept = false;
};

} // namespace gravoc
