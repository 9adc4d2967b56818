#pragma once

#include "parameters/ParameterModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace gravoc {

// The editor's folders under the user's documents folder, and the preset files: the fifteen
// parameter values as text, one line of 8 upper-case hex digits each, in parameter order.

inline constexpr const char* MakerFolderName = "KORVA";
inline constexpr const char* ProductFolderName = "Gravoc MK3";
inline constexpr const char* PresetFolderName = "Preset";

// What the preset dialogs offer and add when the user types no extension.
inline constexpr const char* PresetFileFilter = "Preset files (*.txt)";
inline constexpr const char* PresetDefaultExtension = "txt";

// A preset file is 137 bytes. Nothing larger than this is read as one: a few KiB leave room for
// other line ends and trailing blanks, and keep a wrong choice (a recording, a disk image) from
// being read into memory at all.
inline constexpr qint64 MaxPresetFileBytes = 4096;

// The fifteen values of a preset file, in parameter order.
using PresetValues = std::array<std::uint32_t, ParameterCount>;

// The folders of one run. The documents folder is the user's (QStandardPaths) unless the
// override names another one, as tests do.
class EditorFolders {
public:
    explicit EditorFolders(const QString& documentsOverride = {});

    QString documents() const { return m_documents; }
    QString maker() const;   // documents/KORVA
    QString product() const; // documents/KORVA/Gravoc MK3
    QString preset() const;  // documents/KORVA/Gravoc MK3/Preset

private:
    QString m_documents;
};

// Makes the folder and any missing folder above it; an existing folder is left as it is. On
// failure returns false and sets reason.
bool makeFolder(const QString& path, QString* reason);

// The fifteen values the parameter objects hold, in parameter order.
PresetValues currentValues(const ParameterSet& parameters);
// The preset text of the parameter objects: fifteen lines of 8 upper-case hex digits joined by
// CR, with no break after the last.
QString presetText(const ParameterSet& parameters);
// The file's bytes: the UTF-8 byte-order mark, then the text in UTF-8.
QByteArray presetFileBytes(const QString& text);
// Writes the bytes through a temporary file beside the target that replaces it only once every
// byte is written and synced to the disk, so a failed save (a full disk, a file-size limit)
// leaves the earlier file as it was. Every save of the editor and of gravoc goes through here.
// An existing target that is not a regular file (a folder, a device, a pipe, a socket) is
// refused before anything is written; a symbolic link is written through to the file it names,
// which is replaced in its own folder, and the link stays. On failure returns false and sets
// reason to a sentence that names the file and why.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* reason);

// The bytes of a chosen preset file, or why it is not read: only a regular file (or a link to
// one) of at most MaxPresetFileBytes is opened, so a pipe, a device or a folder never blocks or
// floods the editor. The reason is the text that follows "Error loading file: "; it names the
// file.
struct PresetFileRead {
    QByteArray bytes;
    QString refusal; // empty when the bytes were read
};
PresetFileRead readPresetFile(const QString& path);

// The file name with ".txt" added when it has no point, the rule by which the save dialog adds
// its default suffix: so a name the dialog gave is never changed after its question about
// replacing a file.
QString withPresetExtension(const QString& fileName);

// The lines of a preset file read as UTF-8 (a leading byte-order mark skipped), split at CR LF, a
// lone CR and a lone LF; a break at the very end adds no empty line.
QStringList presetFileLines(const QByteArray& bytes);
// The debug log's entry for loaded lines: each line followed by CR LF.
QString presetLogEntry(const QStringList& lines);

// The values of a preset file's lines, or the reason they are refused: exactly fifteen lines,
// each exactly 8 hex digits holding a value its parameter can take (isPossibleValue). The
// reason names the first line at fault and its parameter as the settings window shows it.
struct PresetParse {
    std::optional<PresetValues> values;
    QString refusal;
};
PresetParse parsePresetLines(const QStringList& lines);

} // namespace gravoc
