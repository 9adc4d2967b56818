#include "backup/PedalHistory.h"

#include "presets/PresetFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace gravoc {

namespace {

const QString TimeFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");

// When a file was taken and its number within that millisecond.
struct HistoryName {
    QString fileName;
    QDateTime taken;
    int sameTime = 1;
};

std::optional<HistoryName> historyName(const QString& fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("^settings-(\\d{8}-\\d{6}-\\d{3})(?:-([2-9]|[1-9]\\d{1,3}))?\\.json$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    // Read as UTC, so that no local clock change can make a time of the name impossible.
    const QString time = match.captured(1);
    const QDate date = QDate::fromString(time.left(8), QStringLiteral("yyyyMMdd"));
    const QTime clock =
        QTime::fromString(time.mid(9).remove(QLatin1Char('-')), QStringLiteral("HHmmsszzz"));
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    const QDateTime taken(date, clock, QTimeZone::utc());
    const int sameTime = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
    return HistoryName{fileName, taken, sameTime};
}

QList<HistoryName> newestFirst(const QStringList& fileNames)
{
    QList<HistoryName> names;
    for (const QString& name : fileNames) {
        if (const std::optional<HistoryName> n = historyName(name))
            names.append(*n);
    }
    std::sort(names.begin(), names.end(), [](const HistoryName& a, const HistoryName& b) {
        return a.taken != b.taken ? a.taken > b.taken : a.sameTime > b.sameTime;
    });
    return names;
}

QStringList historyFileNames(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("settings-*.json")}, QDir::Files);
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
    return sameTime <= 1 ? QStringLiteral("settings-%1.json").arg(time)
                         : QStringLiteral("settings-%1-%2.json").arg(time).arg(sameTime);
}

std::optional<QDateTime> pedalHistoryTime(const QString& fileName)
{
    const std::optional<HistoryName> name = historyName(fileName);
    return name ? std::optional<QDateTime>(name->taken) : std::nullopt;
}

QStringList pedalHistoryOrder(const QStringList& fileNames)
{
    QStringList ordered;
    for (const HistoryName& name : newestFirst(fileNames))
        ordered.append(name.fileName);
    return ordered;
}

PedalHistoryPlan planPedalHistory(const QStringList& fileNames,
                                  const std::optional<DeviceBackup>& newest,
                                  const DeviceBackup& state, const QDateTime& taken, int limit)
{
    PedalHistoryPlan plan;
    QStringList kept = pedalHistoryOrder(fileNames);
    if (!newest || *newest != state) {
        int sameTime = 1;
        while (fileNames.contains(pedalHistoryFileName(taken, sameTime)))
            ++sameTime;
        plan.write = pedalHistoryFileName(taken, sameTime);
        kept.prepend(plan.write);
    }
    if (kept.size() > limit)
        plan.remove = kept.mid(limit);
    return plan;
}

PedalHistoryKept keepInPedalHistory(const QString& folder, const DeviceBackup& state,
                                    const QDateTime& taken)
{
    PedalHistoryKept result;
    if (!makeFolder(folder, &result.reason))
        return result;
    const QStringList names = historyFileNames(folder);
    const QStringList ordered = pedalHistoryOrder(names);
    // A newest file that cannot be read is no state to compare with: the new one is kept.
    std::optional<DeviceBackup> newest;
    if (!ordered.isEmpty())
        newest = readDeviceBackupFile(QDir(folder).filePath(ordered.constFirst())).backup;
    const PedalHistoryPlan plan = planPedalHistory(names, newest, state, taken);
    if (!plan.write.isEmpty()) {
        result.path = QDir(folder).filePath(plan.write);
        if (!writeWholeFile(result.path, deviceBackupJson(state), &result.reason))
            return result;
    }
    result.kept = true;
    for (const QString& name : plan.remove)
        QFile::remove(QDir(folder).filePath(name));
    return result;
}

QList<PedalHistoryEntry> readPedalHistory(const QString& folder)
{
    QList<PedalHistoryEntry> entries;
    for (const HistoryName& name : newestFirst(historyFileNames(folder))) {
        const QString path = QDir(folder).filePath(name.fileName);
        entries.append({path, name.taken, readDeviceBackupFile(path)});
    }
    return entries;
}

} // namespace gravoc
