#include "presets/PresetFiles.h"

#include "base/EmbeddedResources.h"
#include "device/HexText.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace gravoc {

namespace {

constexpr int PresetValueDigits = 8;
const QByteArray Utf8ByteOrderMark("\xEF\xBB\xBF");

} // namespace

EditorFolders::EditorFolders(const QString& documentsOverride)
    : m_documents(documentsOverride.isEmpty()
                      ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                      : documentsOverride)
{
}

QString EditorFolders::maker() const
{
    return QDir(m_documents).filePath(QLatin1String(MakerFolderName));
}

QString EditorFolders::product() const
{
    return QDir(maker()).filePath(QLatin1String(ProductFolderName));
}

QString EditorFolders::preset() const
{
    return QDir(product()).filePath(QLatin1String(PresetFolderName));
}

bool makeFolder(const QString& path, QString* reason)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (path.isEmpty()) {
        *reason = QStringLiteral("the system names no documents folder");
        return false;
    }
    if (info.exists()) {
        *reason =
            QStringLiteral("%1 exists and is not a folder").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (!QDir().mkpath(path)) {
        *reason = QStringLiteral("%1 could not be made").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

PresetValues currentValues(const ParameterSet& parameters)
{
    PresetValues values{};
    for (int n = 0; n < ParameterCount; ++n)
        values[std::size_t(n)] = parameters.value(n);
    return values;
}

QString presetText(const ParameterSet& parameters)
{
    QStringList lines;
    for (int n = 0; n < ParameterCount; ++n)
        lines << hexNumber(parameters.value(n), PresetValueDigits);
    return lines.join(QLatin1Char('\r'));
}

QByteArray presetFileBytes(const QString& text)
{
    return Utf8ByteOrderMark + text.toUtf8();
}

namespace {

// What an existing file that is not a regular file is, in the words of a refusal.
QString fileKindText(const QFileInfo& info)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return QStringLiteral("a folder");
        if (S_ISFIFO(st.st_mode))
            return QStringLiteral("a pipe (FIFO)");
        if (S_ISSOCK(st.st_mode))
            return QStringLiteral("a socket");
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return QStringLiteral("a device");
    }
#endif
    return info.isDir() ? QStringLiteral("a folder") : QStringLiteral("a pipe or a device");
}

QString savingFailed(const QString& path, const QString& why)
{
    return QStringLiteral("%1 could not be written: %2. Any earlier file of that name is left as "
                          "it was.")
        .arg(QDir::toNativeSeparators(path), why);
}

#ifdef Q_OS_UNIX

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file a save of `path` writes: a symbolic link is followed to the file it names (the link
// stays), however many links lead there; any other path is written as it is.
QString saveTarget(const QString& path, QString* reason)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        // symLinkTarget() is absolute and does not need the target to exist.
        current = QDir::cleanPath(info.symLinkTarget());
    }
    *reason = savingFailed(path, QStringLiteral("too many levels of symbolic links"));
    return {};
}

bool writeAll(int fd, const QByteArray& bytes, int* error)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

bool writeThroughTemporary(const QString& path, const QString& target, const QByteArray& bytes,
                           QString* reason)
{
    const QFileInfo targetInfo(target);
    const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());
    QByteArray temporary =
        folder + '/' + QFile::encodeName(QLatin1Char('.') + targetInfo.fileName()) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        *reason = savingFailed(path, errnoText(errno));
        return false;
    }
    // The new file takes the earlier file's permissions, or those a new file gets.
    struct stat earlier {};
    mode_t mode = 0;
    if (::stat(QFile::encodeName(target).constData(), &earlier) == 0) {
        mode = earlier.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int error = 0;
    bool ok = writeAll(fd, bytes, &error);
    if (ok && ::fchmod(fd, mode) != 0)
        error = errno, ok = false;
    // The bytes are on the disk before the name points at them: a crash or a full disk never
    // leaves the name on an empty or partial file.
    if (ok && ::fsync(fd) != 0)
        error = errno, ok = false;
    if (::close(fd) != 0 && ok)
        error = errno, ok = false;
    if (ok && ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0)
        error = errno, ok = false;
    if (!ok) {
        ::unlink(temporary.constData());
        *reason = savingFailed(path, errnoText(error));
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

#endif

} // namespace

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* reason)
{
#ifdef Q_OS_UNIX
    const QString target = saveTarget(path, reason);
    if (target.isEmpty())
        return false;
#else
    const QString target = QFileInfo(path).absoluteFilePath();
#endif
    // Only a regular file is replaced: a save onto a device, a pipe, a socket or a folder would
    // put a regular file in its place (or write into the device), so it is refused before
    // anything is written.
    const QFileInfo info(target);
    if (info.exists() && !info.isFile()) {
        *reason = QStringLiteral("%1 is %2, not a regular file; nothing was written.")
                      .arg(QDir::toNativeSeparators(path), fileKindText(info));
        return false;
    }
#ifdef Q_OS_UNIX
    return writeThroughTemporary(path, target, bytes, reason);
#else
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit()) {
        *reason = savingFailed(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
#endif
}

PresetFileRead readPresetFile(const QString& path)
{
    PresetFileRead result;
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    // The type and size come from the file system before the file is opened: opening a pipe
    // waits for a writer, and reading a large file holds the editor for seconds.
    if (info.exists() && !info.isFile()) {
        result.refusal = QStringLiteral("%1 is not a preset. It is %2, not a regular file.")
                             .arg(shown, info.isDir() ? QStringLiteral("a folder")
                                                      : QStringLiteral("a pipe or a device"));
        return result;
    }
    const auto tooLarge = [&](const QString& size) {
        return QStringLiteral("%1 is not a preset. It holds %2; a preset file holds %3 bytes, "
                              "and none larger than %4 bytes is read.")
            .arg(shown, size)
            .arg(3 + ParameterCount * PresetValueDigits + ParameterCount - 1)
            .arg(MaxPresetFileBytes);
    };
    if (info.exists() && info.size() > MaxPresetFileBytes) {
        result.refusal = tooLarge(QStringLiteral("%1 bytes").arg(info.size()));
        return result;
    }
    QFile file(path);
    // The system's words ("No such file or directory") come after the file they are about.
    if (!file.open(QIODevice::ReadOnly)) {
        result.refusal = shown + QStringLiteral(": ") + file.errorString();
        return result;
    }
    // The file may have grown since it was looked at: never read more than the bound allows.
    const QByteArray bytes = file.read(MaxPresetFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.refusal = shown + QStringLiteral(": ") + file.errorString();
        return result;
    }
    if (bytes.size() > MaxPresetFileBytes) {
        result.refusal = tooLarge(QStringLiteral("more than %1 bytes").arg(MaxPresetFileBytes));
        return result;
    }
    result.bytes = bytes;
    return result;
}

QString withPresetExtension(const QString& fileName)
{
    // The file dialog's own rule for its default suffix: a name with a point keeps it as it is.
    if (fileName.isEmpty() || QFileInfo(fileName).fileName().contains(QLatin1Char('.')))
        return fileName;
    return fileName + QLatin1Char('.') + QLatin1String(PresetDefaultExtension);
}

QStringList presetFileLines(const QByteArray& bytes)
{
    QByteArray content = bytes;
    if (content.startsWith(Utf8ByteOrderMark))
        content.remove(0, Utf8ByteOrderMark.size());
    return splitLines(QString::fromUtf8(content));
}

QString presetLogEntry(const QStringList& lines)
{
    QString entry;
    for (const QString& line : lines)
        entry += line + QStringLiteral("\r\n");
    return entry;
}

PresetParse parsePresetLines(const QStringList& lines)
{
    PresetParse result;
    PresetValues values{};
    const auto lineName = [](int n) {
        return QStringLiteral("Line %1 (%2)").arg(n + 1).arg(ParameterSet::info(n).windowName);
    };
    for (int n = 0; n < ParameterCount; ++n) {
        if (n >= lines.size()) {
            result.refusal = QStringLiteral("%1 is missing: a preset holds %2 lines, this file %3.")
                                 .arg(lineName(n))
                                 .arg(ParameterCount)
                                 .arg(lines.size());
            return result;
        }
        const QString& line = lines.at(n);
        bool hex = line.size() == PresetValueDigits;
        std::uint32_t value = 0;
        for (QChar c : line) {
            const int digit = hexDigitValue(c);
            hex = hex && digit >= 0;
            value = value * 16 + std::uint32_t(qMax(digit, 0));
        }
        if (!hex) {
            result.refusal =
                QStringLiteral("%1 is not 8 hex digits: \"%2\".").arg(lineName(n), line.left(40));
            return result;
        }
        // A value its parameter cannot take would reach the pedal as it is, while the control
        // shows it at a stop or not at all.
        if (!isPossibleValue(n, value)) {
            result.refusal =
                QStringLiteral("%1 holds %2: %3").arg(lineName(n), line, possibleValuesText(n));
            return result;
        }
        values[n] = value;
    }
    if (lines.size() > ParameterCount) {
        result.refusal =
            QStringLiteral("Line %1 is one too many: a preset holds %2 lines, this file %3.")
                .arg(ParameterCount + 1)
                .arg(ParameterCount)
                .arg(lines.size());
        return result;
    }
    result.values = values;
    return result;
}

} // namespace gravoc
