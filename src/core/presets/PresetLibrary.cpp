/*
 * Builds the preset library from the preset folder and the folders the player added, and keeps
 * each preset's marks in a JSON index in the preset folder. reload() reads the index with
 * PresetLibraryIndex::read, lists the .txt files of every folder, reads and parses each with the
 * preset-file functions, attaches its marks by indexKey and sorts the entries. Every change of
 * marks or folders goes through writeIndex, which refuses while the index could not be read and
 * adopts the new index only once the file is written whole; operations that change files or
 * folders then reload.
 */
#include "presets/PresetLibrary.h"

#include "parameters/MessageRule.h"
#include "parameters/PlayerValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace gravoc {

namespace {

// Keys of one preset's JSON object, shared by read() and bytes() so both sides use the same names.
const QString Favourite = QStringLiteral("favourite");
const QString Tags = QStringLiteral("tags");
const QString Notes = QStringLiteral("notes");
const QString Effect = QStringLiteral("effect");

// Absolute and cleaned, so that "Old/./presets" and "Old/presets/" compare equal to the stored
// form; folder lists, the constructor and indexKey all compare paths in this form.
QString cleanFolder(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Paths in messages use the platform's separators, backslashes on Windows.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// When exactly one of the two is a favourite, that one comes first. Names are then compared
// without regard to case, and the path breaks ties, so "Bass" in two folders is ordered the same
// on every reload.
bool lessByName(const PresetLibraryEntry& a, const PresetLibraryEntry& b)
{
    if (a.marks.favourite != b.marks.favourite)
        return a.marks.favourite;
    const int byName = QString::compare(a.name, b.name, Qt::CaseInsensitive);
    return byName != 0 ? byName < 0 : a.path < b.path;
}

} // namespace

// A missing index is no fault: an empty index is returned and reason is left as it is.
std::optional<PresetLibraryIndex> PresetLibraryIndex::read(const QString& presetFolder,
                                                           QString* reason)
{
    const QString path = QDir(presetFolder).filePath(QLatin1String(PresetLibraryIndexName));
    const QFileInfo info(path);
    PresetLibraryIndex index;
    if (!info.exists())
        return index;
    // Every refusal names the file and keeps the index unread, which writeIndex later relies on to
    // leave the file alone.
    const auto refuse = [&](const QString& why) -> std::optional<PresetLibraryIndex> {
        *reason = QStringLiteral("The library's index %1 %2; it is left as it is, and favourites, "
                                 "tags, notes and added folders cannot be changed until it is "
                                 "mended or removed.")
                      .arg(shown(path), why);
        return std::nullopt;
    };
    if (!info.isFile())
        return refuse(QStringLiteral("is not a regular file"));
    // The size is checked before opening, and at most that many bytes are read, so a huge file is
    // never loaded whole.
    if (info.size() > MaxPresetLibraryIndexBytes)
        return refuse(QStringLiteral("holds %1 bytes, more than an index can").arg(info.size()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(file.read(MaxPresetLibraryIndexBytes), &error);
    const QJsonObject top = document.object();
    // The check covers a parse error and a top-level value that is valid JSON but not an object,
    // such as an array.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return refuse(QStringLiteral("is not JSON (%1)").arg(error.errorString()));
    if (top.value(QStringLiteral("format")).toString() != QLatin1String(PresetLibraryFormat))
        return refuse(QStringLiteral("is not the library's index"));
    // A missing version reads as 0 and is refused like any other one.
    if (top.value(QStringLiteral("version")).toInt() != PresetLibraryVersion)
        return refuse(QStringLiteral("is of another version"));
    // Entries that are not strings or are empty are skipped; repeats are dropped after cleaning,
    // so "/a/b/" and "/a/./b" are kept once as "/a/b".
    for (const QJsonValue& folder : top.value(QStringLiteral("folders")).toArray()) {
        if (folder.isString() && !folder.toString().isEmpty() &&
            !index.folders.contains(cleanFolder(folder.toString())))
            index.folders << cleanFolder(folder.toString());
    }
    const QJsonObject presets = top.value(QStringLiteral("presets")).toObject();
    for (auto it = presets.begin(); it != presets.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        PresetMarks marks;
        marks.favourite = o.value(Favourite).toBool();
        for (const QJsonValue& tag : o.value(Tags).toArray())
            marks.tags << tag.toString();
        // Tags go through the same parsing as typed tags: a non-string tag becomes empty and is
        // dropped, and ["bass", "Bass"] becomes ["bass"].
        marks.tags = parseTags(marks.tags.join(QLatin1Char(',')));
        marks.notes = o.value(Notes).toString();
        marks.effect = o.value(Effect).toString();
        // Presets with nothing marked are not kept, so the index in memory holds only presets with
        // some mark.
        if (!marks.isEmpty())
            index.presets.insert(it.key(), marks);
    }
    return index;
}

// Only the fields that hold something are written, and presets with empty marks are left out, so
// the file stays as small as its content.
QByteArray PresetLibraryIndex::bytes() const
{
    QJsonObject presetsObject;
    for (auto it = presets.begin(); it != presets.end(); ++it) {
        const PresetMarks& m = it.value();
        if (m.isEmpty())
            continue;
        QJsonObject o;
        if (m.favourite)
            o.insert(Favourite, true);
        if (!m.tags.isEmpty())
            o.insert(Tags, QJsonArray::fromStringList(m.tags));
        if (!m.notes.isEmpty())
            o.insert(Notes, m.notes);
        if (!m.effect.isEmpty())
            o.insert(Effect, m.effect);
        presetsObject.insert(it.key(), o);
    }
    const QJsonObject top{{QStringLiteral("format"), QLatin1String(PresetLibraryFormat)},
                          {QStringLiteral("version"), PresetLibraryVersion},
                          {QStringLiteral("folders"), QJsonArray::fromStringList(folders)},
                          {QStringLiteral("presets"), presetsObject}};
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

QStringList parseTags(const QString& text)
{
    QStringList tags;
    for (const QString& part : text.split(QLatin1Char(','))) {
        // simplified() also collapses inner runs of blanks: " deep  bass ,Deep bass," gives ["deep
        // bass"].
        const QString tag = part.simplified();
        if (!tag.isEmpty() && !tags.contains(tag, Qt::CaseInsensitive))
            tags << tag;
    }
    return tags;
}

QString PresetLibraryEntry::effectText() const
{
    return marks.effect.isEmpty() ? QString::fromUtf8(UnknownEffectText) : marks.effect;
}

bool PresetLibraryEntry::matches(const QString& search) const
{
    // Newlines between the parts keep a word from matching across the end of the name and the
    // start of the notes.
    const QString haystack = name + QLatin1Char('\n') + marks.notes + QLatin1Char('\n') +
                             marks.tags.join(QLatin1Char('\n'));
    // An empty or blank search has no words, and all_of over none is true, so every entry matches.
    const QStringList words = search.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::all_of(words.begin(), words.end(), [&](const QString& word) {
        return haystack.contains(word, Qt::CaseInsensitive);
    });
}

// The folder is cleaned once so later comparisons use one form; nothing is read until reload().
PresetLibrary::PresetLibrary(const QString& presetFolder)
    : m_presetFolder(cleanFolder(presetFolder))
{
}

QString PresetLibrary::indexPath() const
{
    return QDir(m_presetFolder).filePath(QLatin1String(PresetLibraryIndexName));
}

QStringList PresetLibrary::folders() const
{
    // An added folder that equals the preset folder is not listed twice.
    QStringList all{m_presetFolder};
    for (const QString& f : m_index.folders) {
        if (!all.contains(f))
            all << f;
    }
    return all;
}

QString PresetLibrary::indexKey(const QString& path) const
{
    const QFileInfo info(path);
    const QString file = QDir::cleanPath(info.absoluteFilePath());
    // A file directly in the preset folder is keyed by its file name, anything else, subfolders
    // included, by its cleaned absolute path: with the preset folder "/d/Preset",
    // "/d/Preset/Fat.txt" gives "Fat.txt" and "/d/Old/Clean.txt" stays "/d/Old/Clean.txt".
    return cleanFolder(info.absolutePath()) == m_presetFolder ? info.fileName() : file;
}

void PresetLibrary::reload()
{
    m_indexProblem.clear();
    // When the index cannot be read, its marks and added folders are dropped from memory and
    // m_indexProblem holds why, which blocks every later write.
    if (std::optional<PresetLibraryIndex> index =
            PresetLibraryIndex::read(m_presetFolder, &m_indexProblem))
        m_index = *index;
    else
        m_index = {};
    m_entries.clear();
    // A folder that does not exist yields no files, so a preset folder not yet made gives an empty
    // library.
    for (const QString& folder : folders()) {
        const QFileInfoList files = QDir(folder).entryInfoList(
            {QStringLiteral("*.") + QLatin1String(PresetDefaultExtension)},
            QDir::Files | QDir::Readable);
        for (const QFileInfo& file : files) {
            PresetLibraryEntry e;
            e.path = QDir::cleanPath(file.absoluteFilePath());
            e.name = file.completeBaseName();
            e.folder = folder;
            e.modified = file.lastModified();
            // A file that cannot be read or is no preset is still listed, without values and with
            // its refusal.
            const PresetFileRead read = readPresetFile(e.path);
            if (read.refusal.isEmpty()) {
                const PresetParse parse = parsePresetLines(presetFileLines(read.bytes));
                e.values = parse.values;
                e.refusal = parse.refusal;
            } else {
                e.refusal = read.refusal;
            }
            // A preset the index does not mention gets empty marks.
            e.marks = m_index.presets.value(indexKey(e.path));
            m_entries << e;
        }
    }
    std::sort(m_entries.begin(), m_entries.end(), lessByName);
}

// Keeps the order of entries().
QList<PresetLibraryEntry> PresetLibrary::search(const QString& text) const
{
    QList<PresetLibraryEntry> found;
    for (const PresetLibraryEntry& e : m_entries) {
        if (e.matches(text))
            found << e;
    }
    return found;
}

// The pointer points into m_entries and is no longer valid after reload() or any change that
// reloads.
const PresetLibraryEntry* PresetLibrary::entry(const QString& path) const
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const PresetLibraryEntry& e : m_entries) {
        if (e.path == clean)
            return &e;
    }
    return nullptr;
}

// seen and groups run in parallel: groups[i] holds the paths of the values seen[i]. Because the
// entries are sorted, each group follows the entries' order; entries without values are skipped.
QList<QStringList> PresetLibrary::duplicates() const
{
    QList<QStringList> groups;
    QList<PresetValues> seen;
    for (const PresetLibraryEntry& e : m_entries) {
        if (!e.values)
            continue;
        const qsizetype at = seen.indexOf(*e.values);
        if (at >= 0) {
            groups[at] << e.path;
        } else {
            seen << *e.values;
            groups << QStringList{e.path};
        }
    }
    // Values held by one preset only are no duplicates.
    groups.removeIf([](const QStringList& g) { return g.size() < 2; });
    return groups;
}

bool PresetLibrary::writeIndex(const PresetLibraryIndex& index, QString* reason)
{
    // An index that could not be read is never written over, so the player can still inspect it.
    if (!m_indexProblem.isEmpty()) {
        *reason = m_indexProblem;
        return false;
    }
    // The preset folder may not exist yet when the first mark is set.
    if (!makeFolder(m_presetFolder, reason))
        return false;
    if (!writeWholeFile(indexPath(), index.bytes(), reason))
        return false;
    // Memory changes only after the file is written, so a failed write leaves memory matching the
    // disk.
    m_index = index;
    return true;
}

bool PresetLibrary::changeMarks(const QString& path,
                                const std::function<void(PresetMarks&)>& change, QString* reason)
{
    // Works on a copy so that a failed write changes nothing in memory.
    PresetLibraryIndex index = m_index;
    PresetMarks marks = index.presets.value(indexKey(path));
    change(marks);
    // Marks that end up empty are removed rather than stored, as read() and bytes() also expect.
    if (marks.isEmpty())
        index.presets.remove(indexKey(path));
    else
        index.presets.insert(indexKey(path), marks);
    if (!writeIndex(index, reason))
        return false;
    // The listed entries are updated in place without a reload, since no file changed.
    for (PresetLibraryEntry& e : m_entries) {
        if (e.path == QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
            e.marks = marks;
    }
    return true;
}

bool PresetLibrary::setFavourite(const QString& path, bool favourite, QString* reason)
{
    return changeMarks(
        path, [&](PresetMarks& m) { m.favourite = favourite; }, reason);
}

bool PresetLibrary::setTags(const QString& path, const QStringList& tags, QString* reason)
{
    return changeMarks(
        path, [&](PresetMarks& m) { m.tags = parseTags(tags.join(QLatin1Char(','))); }, reason);
}

bool PresetLibrary::setNotes(const QString& path, const QString& notes, QString* reason)
{
    return changeMarks(
        path, [&](PresetMarks& m) { m.notes = notes.trimmed(); }, reason);
}

bool PresetLibrary::setEffect(const QString& path, const QString& effect, QString* reason)
{
    return changeMarks(
        path, [&](PresetMarks& m) { m.effect = effect; }, reason);
}

bool PresetLibrary::addFolder(const QString& folder, QString* reason)
{
    const QString clean = cleanFolder(folder);
    // A path that does not exist or is a file is refused before the index is touched.
    if (!QFileInfo(clean).isDir()) {
        *reason = QStringLiteral("%1 is not a folder.").arg(shown(clean));
        return false;
    }
    // An already listed folder, the preset folder included, succeeds without writing.
    if (folders().contains(clean))
        return true;
    PresetLibraryIndex index = m_index;
    index.folders << clean;
    if (!writeIndex(index, reason))
        return false;
    // Reloads so the new folder's presets are listed.
    reload();
    return true;
}

bool PresetLibrary::removeFolder(const QString& folder, QString* reason)
{
    PresetLibraryIndex index = m_index;
    // removeAll returns how many were removed; none means the folder was not an added one (the
    // preset folder never is), which succeeds without writing.
    if (!index.folders.removeAll(cleanFolder(folder)))
        return true;
    if (!writeIndex(index, reason))
        return false;
    reload();
    return true;
}

bool PresetLibrary::rename(const QString& path, const QString& newName, QString* newPath,
                           QString* reason)
{
    // The extension is added before the checks: "Fat" becomes "Fat.txt"; empty names, names
    // starting with a point and names with either slash are refused.
    const QString name = withPresetExtension(newName.trimmed());
    const QFileInfo from(path);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\'))) {
        *reason = QStringLiteral("\"%1\" cannot name a preset: a name has no slash and does not "
                                 "start with a point.")
                      .arg(newName.trimmed());
        return false;
    }
    const QString target = QDir::cleanPath(from.absoluteDir().filePath(name));
    // A different existing file is never replaced; the file's own path passes this check.
    if (QFileInfo::exists(target) && target != QDir::cleanPath(from.absoluteFilePath())) {
        *reason = QStringLiteral("%1 exists already; nothing was renamed.").arg(shown(target));
        return false;
    }
    // The marks are looked up under the old key before the file moves.
    const PresetMarks marks = m_index.presets.value(indexKey(path));
    if (!QFile::rename(path, target)) {
        *reason = QStringLiteral("%1 could not be renamed to %2.").arg(shown(path), name);
        return false;
    }
    *newPath = target;
    if (!marks.isEmpty()) {
        PresetLibraryIndex index = m_index;
        index.presets.remove(indexKey(path));
        index.presets.insert(indexKey(target), marks);
        // The file is already renamed, so the library reloads to list it under its new name
        // without its marks; newPath has already been set.
        if (!writeIndex(index, reason)) {
            reload();
            *reason = QStringLiteral("Renamed, but its favourite, tags and notes stay under the "
                                     "old name: ") +
                      *reason;
            return false;
        }
    }
    reload();
    return true;
}

bool PresetLibrary::duplicate(const QString& path, QString* newPath, QString* reason)
{
    const QFileInfo from(path);
    QString target;
    // Tries "Fat copy", then "Fat copy 2" up to "Fat copy 999", keeping the source's suffix;
    // completeBaseName keeps inner points, so "Fat.v2.txt" gives "Fat.v2 copy.txt".
    for (int n = 1; n < 1000 && target.isEmpty(); ++n) {
        const QString name = n == 1
                                 ? QStringLiteral("%1 copy").arg(from.completeBaseName())
                                 : QStringLiteral("%1 copy %2").arg(from.completeBaseName()).arg(n);
        const QString candidate =
            from.absoluteDir().filePath(name + QLatin1Char('.') + from.suffix());
        if (!QFileInfo::exists(candidate))
            target = QDir::cleanPath(candidate);
    }
    // The source is read through readPresetFile, so only a readable file of preset size is copied,
    // byte for byte.
    const PresetFileRead read = readPresetFile(path);
    if (!read.refusal.isEmpty()) {
        *reason = read.refusal;
        return false;
    }
    if (target.isEmpty() || !writeWholeFile(target, read.bytes, reason)) {
        if (target.isEmpty())
            *reason = QStringLiteral("No free name for a copy of %1.").arg(shown(path));
        return false;
    }
    *newPath = target;
    PresetMarks marks = m_index.presets.value(indexKey(path));
    // The copy takes tags, notes and effect but is never a favourite.
    marks.favourite = false;
    // Reloads before changeMarks so the copy's entry exists and receives its marks; if that write
    // fails the copy stays and false is returned.
    reload();
    if (!marks.isEmpty())
        return changeMarks(
            target, [&](PresetMarks& m) { m = marks; }, reason);
    return true;
}

bool PresetLibrary::moveToTrash(const QString& path, QString* reason)
{
    QFile file(path);
    if (!file.moveToTrash()) {
        *reason = QStringLiteral("%1 could not be moved to the trash (%2); it is still there.")
                      .arg(shown(path), file.errorString());
        return false;
    }
    // The trash move comes first; cleaning the index afterwards is best effort.
    if (m_index.presets.contains(indexKey(path))) {
        PresetLibraryIndex index = m_index;
        index.presets.remove(indexKey(path));
        QString ignored;
        // The file is in the trash either way: an index that keeps its marks is only untidy.
        writeIndex(index, &ignored);
    }
    reload();
    return true;
}

bool recordPresetEffect(const QString& presetFolder, const QString& path, const QString& effect,
                        QString* reason)
{
    // A fresh library reads the index and every folder, so a change made elsewhere since is not
    // lost.
    PresetLibrary library(presetFolder);
    library.reload();
    // A file outside the listed folders, in a subfolder too, gets no effect recorded, and that
    // counts as success.
    if (!library.folders().contains(cleanFolder(QFileInfo(path).absolutePath())))
        return true;
    return library.setEffect(path, effect, reason);
}

QStringList pedalDifferences(const PresetValues& preset,
                             const std::array<std::optional<std::uint32_t>, ParameterCount>& pedal,
                             bool allParametersEnabled)
{
    QStringList lines;
    for (int n = 0; n < ParameterCount; ++n) {
        const QString name(ParameterSet::info(n).windowName);
        // The reason is empty when a message would set the parameter, and then no suffix is added.
        const QString why = notSentReason(messageRule(n, allParametersEnabled));
        const QString suffix = why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why);
        // A value unknown on the pedal is always listed; a known one only when it differs.
        if (!pedal[n]) {
            lines << QStringLiteral("%1: the pedal's is not known (preset %2)%3")
                         .arg(name, playerValueText(n, preset[n]), suffix);
            continue;
        }
        if (*pedal[n] == preset[n])
            continue;
        lines << QStringLiteral("%1 %2 \u2192 %3%4")
                     .arg(name, playerValueText(n, *pedal[n]), playerValueText(n, preset[n]),
                          suffix);
    }
    return lines;
}

} // namespace gravoc
