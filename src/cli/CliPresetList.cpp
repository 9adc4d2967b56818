// gravoc preset list: the editor's preset library, read from the preset folder the editor and
// gravoc share (KORVA/Gravoc MK3/Preset under the documents folder) and the folders added to it,
// with what its index keeps of each preset.

#include "cli/CliHandlers.h"

#include "presets/PresetLibrary.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

namespace gravoc::cli {

int runPresetList(CliSession&, const Options& o, Streams s)
{
    PresetLibrary library(EditorFolders().preset());
    library.reload();
    if (!library.indexProblem().isEmpty())
        s.err << "gravoc: " << library.indexProblem() << Qt::endl;

    if (o.json) {
        QJsonArray presets;
        for (const PresetLibraryEntry& e : library.entries()) {
            QJsonValue parameters;
            if (e.values) {
                QJsonArray values;
                for (int n = 0; n < ParameterCount; ++n)
                    values.append(valueJson(n, (*e.values)[n]));
                parameters = values;
            }
            presets.append(
                QJsonObject{{QStringLiteral("name"), e.name},
                            {QStringLiteral("file"), QDir::toNativeSeparators(e.path)},
                            {QStringLiteral("effect"), textOrNull(e.marks.effect)},
                            {QStringLiteral("modified"), e.modified.toUTC().toString(Qt::ISODate)},
                            {QStringLiteral("favourite"), e.marks.favourite},
                            {QStringLiteral("tags"), QJsonArray::fromStringList(e.marks.tags)},
                            {QStringLiteral("notes"), e.marks.notes},
                            {QStringLiteral("parameters"), parameters},
                            {QStringLiteral("refusal"), textOrNull(e.refusal)}});
        }
        QJsonArray folders;
        for (const QString& folder : library.folders())
            folders.append(QDir::toNativeSeparators(folder));
        writeJson(s, QJsonObject{{QStringLiteral("folder"),
                                  QDir::toNativeSeparators(library.presetFolder())},
                                 {QStringLiteral("folders"), folders},
                                 {QStringLiteral("presets"), presets}});
        return ExitDone;
    }

    // One preset a line, its fields separated by tabs as list separates its own: name, effect,
    // when it was last changed, "favourite" or nothing, the tags, the file.
    for (const PresetLibraryEntry& e : library.entries()) {
        s.out << e.name << '\t' << (e.values ? e.effectText() : QStringLiteral("not a preset"))
              << '\t' << e.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")) << '\t'
              << (e.marks.favourite ? QStringLiteral("favourite") : QString()) << '\t'
              << e.marks.tags.join(QStringLiteral(", ")) << '\t' << QDir::toNativeSeparators(e.path)
              << '\n';
    }
    if (library.entries().isEmpty() && !o.quiet) {
        s.err << "gravoc: no presets in "
              << QDir::toNativeSeparators(library.folders().join(QStringLiteral(", "))) << Qt::endl;
    }
    return ExitDone;
}

} // namespace gravoc::cli
