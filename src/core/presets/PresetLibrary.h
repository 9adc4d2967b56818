#pragma once

#include "presets/PresetFiles.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace gravoc {

// The preset library: every preset file in the preset folder and in the folders the player adds,
// with what the library keeps of each beside it: whether it is a favourite, its tags, the player's
// notes and the effect it was saved with.
//
// The preset files stay as they are (fifteen lines of 8 hex digits, no room for anything else).
// What the library adds lives in one small index file in the preset folder, written whole
// (writeWholeFile), which gravoc reads too:
//   {"format": "gravoc-preset-library", "version": 1,
//    "folders": ["/home/me/Old presets"],
//    "presets": {"Fat Octave.txt": {"favourite": true, "tags": ["bass"], "notes": "...",
//                                   "effect": "Gravoc MK3 0004"},
//                "/home/me/Old presets/Clean.txt": {...}}}
// A preset of the preset folder is named by its file name, so that the folder can be moved with
// its index; one elsewhere by its absolute path.

inline constexpr const char* PresetLibraryIndexName = "preset-library.json";
inline constexpr const char* PresetLibraryFormat = "gravoc-preset-library";
inline constexpr int PresetLibraryVersion = 1;
// No index larger than this is read: it holds a few words per preset.
inline constexpr qint64 MaxPresetLibraryIndexBytes = 4 * 1024 * 1024;
// What the library shows for an effect it does not know: the preset format has no place for one.
inline constexpr const char* UnknownEffectText = "\u2014";

// What the index keeps of one preset.
struct PresetMarks {
    bool favourite = false;
    QStringList tags;
    QString notes;
    QString effect; // empty when the library does not know it

    bool isEmpty() const
    {
        return !favourite && tags.isEmpty() && notes.isEmpty() && effect.isEmpty();
    }
    bool operator==(const PresetMarks&) const = default;
};

// The index file's content.
struct PresetLibraryIndex {
    QStringList folders; // added by the player, absolute, cleaned
    QMap<QString, PresetMarks> presets;

    // The index of that preset folder: empty when there is no index yet; nothing, with the reason,
    // when a file is there that cannot be read as one (it is then never written over).
    static std::optional<PresetLibraryIndex> read(const QString& presetFolder, QString* reason);
    QByteArray bytes() const;
};

// Tags as the player types them, comma-separated: trimmed, empty ones and repeats (without
// regard to case) left out, in the order typed.
QStringList parseTags(const QString& text);

// One preset as the library lists it.
struct PresetLibraryEntry {
    QString path;   // absolute
    QString name;   // the file name without its extension
    QString folder; // absolute
    QDateTime modified;
    std::optional<PresetValues> values; // nothing when the file is no preset
    QString refusal;                    // why it is no preset
    PresetMarks marks;

    // The effect as the library shows it: the one kept in the index, else UnknownEffectText.
    QString effectText() const;
    // Whether every word of `search` is found (without regard to case) in the name, the notes or
    // the tags.
    bool matches(const QString& search) const;
};

class PresetLibrary {
public:
    explicit PresetLibrary(const QString& presetFolder);

    // Reads the index and the folders again. The preset folder need not exist yet.
    void reload();

    QString presetFolder() const { return m_presetFolder; }
    QString indexPath() const;
    // The preset folder first, then the added folders in the order they were added.
    QStringList folders() const;
    QStringList addedFolders() const { return m_index.folders; }
    // Why the index could not be read; empty when it could. While it cannot, nothing the index
    // keeps can be changed (the file is left for the player to look at).
    QString indexProblem() const { return m_indexProblem; }

    // Every preset, favourites first, then by name (without regard to case), then by path.
    const QList<PresetLibraryEntry>& entries() const { return m_entries; }
    QList<PresetLibraryEntry> search(const QString& text) const;
    const PresetLibraryEntry* entry(const QString& path) const;

    // The groups of presets that hold the same fifteen values under other names, each group
    // ordered as entries() and the groups by their first preset.
    QList<QStringList> duplicates() const;

    // The changes, each kept in the index at once. False, with a sentence that says why, when
    // nothing was changed.
    bool setFavourite(const QString& path, bool favourite, QString* reason);
    bool setTags(const QString& path, const QStringList& tags, QString* reason);
    bool setNotes(const QString& path, const QString& notes, QString* reason);
    bool setEffect(const QString& path, const QString& effect, QString* reason);
    // Adds a folder whose presets the library lists from now on (nothing to do for one listed).
    bool addFolder(const QString& folder, QString* reason);
    bool removeFolder(const QString& folder, QString* reason);
    // Renames the file to `newName` (".txt" added when it has no extension) in its folder; what
    // the index keeps goes with it.
    bool rename(const QString& path, const QString& newName, QString* newPath, QString* reason);
    // A copy beside it, "<name> copy.txt" (then "copy 2"...), with its tags, notes and effect.
    bool duplicate(const QString& path, QString* newPath, QString* reason);
    // Moves the file to the desktop's trash; the index forgets it.
    bool moveToTrash(const QString& path, QString* reason);

    // The key under which the index keeps that preset.
    QString indexKey(const QString& path) const;

private:
    bool changeMarks(const QString& path, const std::function<void(PresetMarks&)>& change,
                     QString* reason);
    bool writeIndex(const PresetLibraryIndex& index, QString* reason);

    QString m_presetFolder;
    PresetLibraryIndex m_index;
    QString m_indexProblem;
    QList<PresetLibraryEntry> m_entries;
};

// Keeps the effect a preset was just saved with, when the file is in the library's folders; a
// failure is told in `reason` and changes nothing else (the preset itself is saved).
bool recordPresetEffect(const QString& presetFolder, const QString& path, const QString& effect,
                        QString* reason);

// How a preset differs from what the pedal holds, one line a value in the player's units, from
// the pedal's to the preset's: "Dry 512 → 640". A value that no message would set gets why:
// "Low Pass 12 → 24 (set on the pedal)"; one whose value on the pedal is not known says so:
// "Range: the pedal's is not known (preset 3)". Nothing when the pedal holds the preset.
QStringList pedalDifferences(const PresetValues& preset,
                             const std::array<std::optional<std::uint32_t>, ParameterCount>& pedal,
                             bool allParametersEnabled);

} // namespace gravoc
