/*
 * Keeps a yes/no choice as a one-character file in the maker's folder: the path is built from the
 * documents folder, the value is read back with a fallback, and it is written whole once its
 * folder exists.
 */
#include "preferences/RememberedChoice.h"

#include "presets/PresetFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace gravoc {

QString rememberedChoicePath(const QString& documentsFolder, const char* fileName)
{
    return QDir(EditorFolders(documentsFolder).maker()).filePath(QLatin1String(fileName));
}

bool savedChoice(const QString& path, bool byDefault)
{
    if (!QFileInfo(path).isFile())
        return byDefault;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return byDefault;
    // At most 16 bytes are read and trimmed, so "1\n" still counts as on; any other text, such as
    // "yes", falls back to byDefault.
    const QByteArray held = file.read(16).trimmed();
    return held == "1" ? true : held == "0" ? false : byDefault;
}

bool rememberChoice(const QString& path, bool on, QString* reason)
{
    // writeWholeFile runs only after makeFolder succeeds, so reason comes from whichever step
    // failed first.
    return makeFolder(QFileInfo(path).absolutePath(), reason) &&
           writeWholeFile(path, on ? QByteArray("1") : QByteArray("0"), reason);
}

} // namespace gravoc
