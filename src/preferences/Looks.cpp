#include "preferences/Looks.h"

#include <QDir>
#include <QFile>

// Resources of a static library must be registered by hand before their first use.
static void registerLookResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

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
    registerLookResources();
    if (resourceName.isEmpty())
        return std::nullopt;
    for (const QString& entry : QDir(StyleFolder).entryList(QDir::Files)) {
        if (entry.compare(resourceName, Qt::CaseInsensitive) != 0)
            continue;
        QFile file(StyleFolder + QLatin1Char('/') + entry);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readAll());
    }
    return std::nullopt;
}

std::optional<int> parseLookNumber(const QByteArray& content)
{
    qsizetype i = 0;
    if (!content.isEmpty() && (content.at(0) == '-' || content.at(0) == '+'))
        i = 1;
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
