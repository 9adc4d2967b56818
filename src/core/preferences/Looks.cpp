#include "preferences/Looks.h"

#include "base/EmbeddedResources.h"

#include <QFile>
#include <QFileInfo>

namespace gravoc {

namespace {

const QString StyleFolder = QStringLiteral(":/styles");
const QByteArray Utf8ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace

QString lookResourceName(int look)
{
    return QStringLiteral("Style_") + QString::number(look);
}

std::optional<QString> lookStyleSheet(const QString& resourceName)
{
    const QString path = findEmbeddedResource(StyleFolder, resourceName);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

std::optional<int> parseLookNumber(const QByteArray& content)
{
    // A text editor may start the file with a byte-order mark and end it with a line break.
    QByteArray number = content;
    if (number.startsWith(Utf8ByteOrderMark))
        number.remove(0, Utf8ByteOrderMark.size());
    number = number.trimmed();
    qsizetype i = 0;
    if (!number.isEmpty() && (number.at(0) == '-' || number.at(0) == '+'))
        i = 1;
    if (i == number.size())
        return std::nullopt;
    for (qsizetype k = i; k < number.size(); ++k) {
        if (number.at(k) < '0' || number.at(k) > '9')
            return std::nullopt;
    }
    bool ok = false;
    const int look = number.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return look;
}

std::optional<int> readLookFile(const QString& path, QString* problem)
{
    // Only a regular file is opened: a folder cannot be read, and opening a FIFO would wait
    // for a writer and hold up the start.
    if (!QFileInfo(path).isFile()) {
        *problem = QStringLiteral("is not a file");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot be read (%1)").arg(file.errorString());
        return std::nullopt;
    }
    // A look number is a few digits; a long file is no look file.
    constexpr qint64 MaxLookFileSize = 64;
    const QByteArray content = file.read(MaxLookFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        *problem = QStringLiteral("cannot be read (%1)").arg(file.errorString());
        return std::nullopt;
    }
    const std::optional<int> look =
        content.size() > MaxLookFileSize ? std::nullopt : parseLookNumber(content);
    if (!look)
        *problem = QStringLiteral("holds no look number");
    return look;
}

QByteArray lookFileContent(int look)
{
    return QByteArray::number(look);
}

} // namespace gravoc
