/*
 * Keeps, orders and prunes the files of the pedal's history folder, and decides when a state read
 * from the pedal has settled enough to keep. historyName parses each name into a UTC time and a
 * number within that millisecond. scanFolder reads every matching file and gives it a believed
 * time through pedalHistoryTaken, and newerFirst orders the results. planPedalHistory works only
 * on those records to choose the file to write and the files to delete, and keepInPedalHistory
 * carries the plan out on disk, writing before deleting. SettlingPedalState keeps the last state
 * read and when it was first seen across calls.
 */
#include "backup/PedalHistory.h"

#include "presets/PresetFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace gravoc {

namespace {

// The UTC time down to milliseconds, e.g. "20261214-110312-045", the same form that historyName's
// pattern captures.
const QString TimeFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");

// When a file was taken and its number within that millisecond.
struct HistoryName {
    QString fileName;
    QDateTime taken;
    int sameTime = 1;
};

std::optional<HistoryName> historyName(const QString& fileName)
{
    // The suffix accepts 2 to 9 or 10 to 9999 with no leading zero, so "-1" or "-02" make no
    // history name; a name without a suffix counts as 1.
    static const QRegularExpression pattern(
        QStringLiteral("^settings-(\\d{8}-\\d{6}-\\d{3})(?:-([2-9]|[1-9]\\d{1,3}))?\\.json$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    // Read as UTC, so that no local clock change can make a time of the name impossible.
    const QString time = match.captured(1);
    // For "20261214-110312-045", mid(9) is "110312-045" and becomes "110312045" for HHmmsszzz. An
    // impossible date or time such as 20261340 is refused here.
    const QDate date = QDate::fromString(time.left(8), QStringLiteral("yyyyMMdd"));
    const QTime clock =
        QTime::fromString(time.mid(9).remove(QLatin1Char('-')), QStringLiteral("HHmmsszzz"));
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    const QDateTime taken(date, clock, QTimeZone::utc());
    // toInt cannot fail, because the pattern admits only the digits above.
    const int sameTime = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
    return HistoryName{fileName, taken, sameTime};
}

// The wildcard is only a first filter; historyName drops names such as "settings-notes.json", and
// QDir::Files leaves out folders.
QStringList historyFileNames(const QString& folder)
{
    QStringList names;
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("settings-*.json")}, QDir::Files)) {
        if (historyName(name))
            names.append(name);
    }
    return names;
}

int sameTimeOf(const QString& fileName)
{
    const std::optional<HistoryName> name = historyName(fileName);
    // A name that does not parse counts as number 1 when ordering.
    return name ? name->sameTime : 1;
}

// A file of the folder with its believed time, and what it holds.
struct ScannedFile {
    PedalHistoryFile file;
    DeviceBackupResult read;
};

QList<ScannedFile> scanFolder(const QString& folder, const QDateTime& now)
{
    QList<ScannedFile> scanned;
    // Every name listed here passed historyName, so pedalHistoryTime holds a value. An unreadable
    // file is still listed, with no state and with read.refusal saying why.
    for (const QString& name : historyFileNames(folder)) {
        const QString path = QDir(folder).filePath(name);
        ScannedFile f;
        f.read = readDeviceBackupFile(path);
        f.file = {name,
                  pedalHistoryTaken(*pedalHistoryTime(name), QFileInfo(path).lastModified(), now),
                  f.read.backup};
        scanned.append(f);
    }
    return scanned;
}

// Later time first, then the higher number within one millisecond, then the greater name, so that
// no two distinct files tie.
bool newerFirst(const PedalHistoryFile& a, const PedalHistoryFile& b)
{
    if (a.taken != b.taken)
        return a.taken > b.taken;
    const int sameA = sameTimeOf(a.fileName);
    const int sameB = sameTimeOf(b.fileName);
    if (sameA != sameB)
        return sameA > sameB;
    return a.fileName > b.fileName;
}

} // namespace

QString pedalHistoryFolder(const QString& documentsFolder)
{
    return QDir(EditorFolders(documentsFolder).product())
        .filePath(QLatin1String(PedalHistoryFolderName));
}

QString pedalHistoryFileName(const QDateTime& taken, int sameTime)
{
    const QString time = taken.toUTC().toString(TimeFormat);
    // Number 1 adds nothing, giving "settings-20261214-110312-045.json"; number 3 gives
    // "settings-20261214-110312-045-3.json".
    return sameTime <= 1 ? QStringLiteral("settings-%1.json").arg(time)
                         : QStringLiteral("settings-%1-%2.json").arg(time).arg(sameTime);
}

std::optional<QDateTime> pedalHistoryTime(const QString& fileName)
{
    const std::optional<HistoryName> name = historyName(fileName);
    return name ? std::optional<QDateTime>(name->taken) : std::nullopt;
}

QDateTime pedalHistoryTaken(const QDateTime& named, const QDateTime& modified, const QDateTime& now)
{
    // A time later than now is not believed. The modification time comes next, and failing both,
    // the start of 1970 in UTC makes the file rank oldest.
    if (named.isValid() && named <= now)
        return named;
    if (modified.isValid() && modified <= now)
        return modified.toUTC();
    return QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
}

void sortPedalHistory(QList<PedalHistoryFile>& files)
{
    std::stable_sort(files.begin(), files.end(), newerFirst);
}

PedalHistoryPlan planPedalHistory(QList<PedalHistoryFile> files, const DeviceBackup& state,
                                  const QDateTime& taken, int limit)
{
    PedalHistoryPlan plan;
    // With files newest first, an empty state in the newest file (an unreadable one) never equals
    // `state`, so a new file is written.
    sortPedalHistory(files);
    // A newest file that cannot be read is no state to compare with: the new one is kept.
    if (files.isEmpty() || files.constFirst().state != state) {
        // After every file of the same millisecond, so that it reads as the newest of them.
        int sameTime = 1;
        for (const PedalHistoryFile& f : std::as_const(files)) {
            const std::optional<HistoryName> name = historyName(f.fileName);
            if (name && name->taken == taken.toUTC())
                sameTime = std::max(sameTime, name->sameTime + 1);
        }
        plan.write = pedalHistoryFileName(taken, sameTime);
        // The new record goes in front without re-sorting, so it counts as the newest. The loops
        // below stop before index 0, so it is never removed.
        files.prepend({plan.write, taken, state});
    }
    // A limit below 1 counts as 1. A negative excess leaves both passes doing nothing.
    qsizetype excess = files.size() - std::max(limit, 1);
    // Copies go first, oldest first: files whose state a newer file holds as well, so that the
    // newest file of each state stays. Then, while there are still too many, the oldest of the
    // rest; the newest file always stays.
    QList<bool> removed(files.size(), false);
    // A copy is a readable state equal to that of any file before it, i.e. a newer one. An
    // unreadable file is never a copy and goes only in the second pass.
    const auto isCopy = [&](qsizetype i) {
        return files[i].state &&
               std::any_of(files.cbegin(), files.cbegin() + i, [&](const PedalHistoryFile& newer) {
                   return newer.state == files[i].state;
               });
    };
    // Example with limit 2 and files [A, B, A, C], newest first: the excess is 2. The first pass
    // removes the older A, and the second removes C, leaving A and B.
    for (const bool copiesOnly : {true, false}) {
        for (qsizetype i = files.size() - 1; i > 0 && excess > 0; --i) {
            if (removed[i] || (copiesOnly && !isCopy(i)))
                continue;
            removed[i] = true;
            plan.remove.append(files[i].fileName);
            --excess;
        }
    }
    return plan;
}

PedalHistoryKept keepInPedalHistory(const QString& folder, const DeviceBackup& state,
                                    const QDateTime& taken)
{
    PedalHistoryKept result;
    // On failure, makeFolder fills in the reason and the result stays not kept.
    if (!makeFolder(folder, &result.reason))
        return result;
    QList<PedalHistoryFile> files;
    // `taken` serves as now, so a name recording a time after it is not believed.
    for (const ScannedFile& f : scanFolder(folder, taken))
        files.append(f.file);
    const PedalHistoryPlan plan = planPedalHistory(files, state, taken);
    if (!plan.write.isEmpty()) {
        result.path = QDir(folder).filePath(plan.write);
        // When the write fails, nothing is removed, so no older file goes before the new state is
        // on disk.
        if (!writeWholeFile(result.path, deviceBackupJson(state), &result.reason))
            return result;
    }
    result.kept = true;
    for (const QString& name : plan.remove)
        QFile::remove(QDir(folder).filePath(name));
    return result;
}

QList<PedalHistoryEntry> readPedalHistory(const QString& folder, const QDateTime& now)
{
    QList<ScannedFile> scanned = scanFolder(folder, now);
    // This is the order sortPedalHistory gives, applied to the scanned records so that each keeps
    // its read result.
    std::stable_sort(
        scanned.begin(), scanned.end(),
        [](const ScannedFile& a, const ScannedFile& b) { return newerFirst(a.file, b.file); });
    QList<PedalHistoryEntry> entries;
    for (const ScannedFile& f : std::as_const(scanned))
        entries.append({QDir(folder).filePath(f.file.fileName), f.file.taken, f.read});
    return entries;
}

std::optional<DeviceBackup> SettlingPedalState::read(const DeviceBackup& state, double nowMs)
{
    // A new or changed state, or the first read after forget, restarts the clock and clears kept.
    // The first sight of a state is never returned.
    if (!m_state || !(*m_state == state)) {
        m_state = state;
        m_sinceMs = nowMs;
        m_kept = false;
        return std::nullopt;
    }
    // Example: first read at 1000, nothing at 5999, the state at 6000, then nothing for any later
    // read of the same state.
    if (m_kept || nowMs - m_sinceMs < SettleMs)
        return std::nullopt;
    m_kept = true;
    return state;
}

void SettlingPedalState::kept(const DeviceBackup& state, double nowMs)
{
    // A later read of this state then returns nothing; a different state starts over.
    m_state = state;
    m_sinceMs = nowMs;
    m_kept = true;
}

} // namespace gravoc
