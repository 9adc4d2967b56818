#pragma once

#include "presets/PresetFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace gravoc {

// A set list: the presets of a show in the order they are played. Each entry names its preset and
// keeps its fifteen values, so that a preset file renamed, changed or lost after the list was made
// does not break the show: the list plays the values it keeps.
struct SetListEntry {
    QString name; // as the player reads it on stage: the preset file's name without its extension
    QString file; // the preset file it was taken from, empty when none
    PresetValues values{};

    bool operator==(const SetListEntry&) const = default;
};

struct SetList {
    QList<SetListEntry> entries;

    bool operator==(const SetList&) const = default;
};

// What a set list file says it is, the version of its layout and the extension its dialogs add.
inline constexpr const char* SetListFormat = "Gravoc MK3 set list";
inline constexpr int SetListVersion = 1;
inline constexpr const char* SetListFileFilter = "Set lists (*.json)";
inline constexpr const char* SetListDefaultExtension = "json";
// A list of a hundred presets is about 150 KiB; nothing larger than this is read as one.
inline constexpr qint64 MaxSetListFileBytes = 1024 * 1024;

// A set list, or why there is none: the reason names the first thing at fault.
struct SetListResult {
    std::optional<SetList> list;
    QString refusal;
};

// The list as a JSON document, indented, in UTF-8:
//   {"format": "Gravoc MK3 set list", "version": 1,
//    "presets": [{"name": "Fat Octave", "file": "/home/me/.../Fat Octave.txt",
//                 "parameters": [{"name": "Dry", "value": "00400000"}, ... fifteen]}, ...]}
// "file" is null for an entry that came from no file. Values are 8 hex digits, as in a preset
// file; the parameters' names are those of the settings window, in parameter order.
QByteArray setListJson(const SetList& list);
// Reads a list from its JSON text, strictly: every member above present with its type and nothing
// else, a name that is not empty, the fifteen parameters named in their order, each value 8 hex
// digits holding a value its parameter can take. Anything else refuses the whole file.
SetListResult parseSetList(const QByteArray& json);
// Reads and parses a set list file. Only a regular file (or a link to one) of at most
// MaxSetListFileBytes is opened. The reason names the file.
SetListResult readSetListFile(const QString& path);
// Writes the list with the whole-file save (writeWholeFile).
bool writeSetListFile(const QString& path, const SetList& list, QString* reason);

// The entry of a preset file: its name without extension, its absolute path and its values; or
// nothing, with the reason (as Load Preset words it), when the file is not a preset.
std::optional<SetListEntry> setListEntryOfPresetFile(const QString& path, QString* refusal);

// The file name with ".json" added when it has no point, as the save dialog adds it.
QString withSetListExtension(const QString& fileName);

// Whether a step to `wanted` is confirmed by the record the pedal sent after it: every value the
// one rule lets a message set (messageRule: Sent, the locked dials only while unlocked) must be
// reported as the preset holds it. The values the rule keeps from the pedal are not asked for.
// Each value that differs, one line each in the player's units: "Input Level: the pedal has 300,
// the preset 512". Empty when the step is confirmed.
QStringList stepNotConfirmed(const PresetValues& wanted, const PresetValues& reported,
                             bool allParametersEnabled);

} // namespace gravoc
