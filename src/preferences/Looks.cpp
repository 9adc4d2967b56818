/*
 * Maps an integer look number to an embedded style sheet named Style_<n> under :/styles and reads
 * it as UTF-8 text. It also converts the look number to and from the bare decimal bytes stored for
 * it.
 */
#include "preferences/Looks.h"

#include "core/EmbeddedResources.h"

#include <QFile>

namespace gravoc {

namespace {

const QString StyleFolder = QStringLiteral(":/styles");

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
    qsizetype i = 0;
    if (!content.isEmpty() && (content.at(0) == '-' || content.at(0) == '+'))
        i = 1;
    // Rejects empty input and a lone sign, so "+" gives nullopt; toInt then refuses values outside
    // int, such as "99999999999".
    if (i == content.size())
        return std::nullopt;
    for (qsizetype k = i; k < content.size(); ++k) {
        if (content.at(k) < '0' || content.at(k) > '9')
            return std::nullopt;
    }
    bool ok = false;
    const int look = content.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return look;
}

QByteArray lookFileContent(int look)
{
    return QByteArray::number(look);
}

} // namespace gravoc
