/*
 * Reads a small file whole, or sets the refusal text and returns nothing; a path that does not
 * exist is left to the open, whose failure gives the system's reason.
 */
#include "base/SmallFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace gravoc {

std::optional<QByteArray> readSmallFile(const QString& path, qint64 maxBytes, const QString& kind,
                                        QString* refusal)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    // Looked at before it is opened: opening a pipe waits for a writer.
    if (info.exists() && !info.isFile()) {
        *refusal = QStringLiteral("%1 is not a regular file.").arg(shown);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *refusal = QStringLiteral("%1: %2").arg(shown, file.errorString());
        return std::nullopt;
    }
    // One byte past the limit tells too large from exactly full: with maxBytes 100, a 150-byte
    // file reads 101 bytes and is refused, while a 100-byte file is taken.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        *refusal = QStringLiteral("%1: %2").arg(shown, file.errorString());
        return std::nullopt;
    }
    if (bytes.size() > maxBytes) {
        *refusal = QStringLiteral("%1 is not a %2: it holds more than %3 bytes.")
                       .arg(shown, kind)
                       .arg(maxBytes);
        return std::nullopt;
    }
    return bytes;
}

} // namespace gravoc
