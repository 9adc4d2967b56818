#include "presets/PresetFiles.h"

#include "base/EmbeddedResources.h"
#include "device/HexText.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *reason = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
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
    if (!file.open(QIODevice::ReadOnly)) {
        result.refusal = file.errorString();
        return result;
    }
    // The file may have grown since it was looked at: never read more than the bound allows.
    const QByteArray bytes = file.read(MaxPresetFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.refusal = file.errorString();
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

bool isLiveParameter(int index)
{
    switch (index) {
    case 0:  // paramDry
    case 1:  // paramSubMix
    case 2:  // paramMinus1Oct
    case 3:  // paramMinus2Oct
    case 11: // paramInputLevel
    case 12: // paramWaveClip
    case 13: // paramWave2Level
    case 14: // paramWave2Pitch
        return true;
    default:
        return false;
    }
}

} // namespace gravoc
