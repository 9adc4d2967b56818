/*
 * Registers the embedded Qt resources once, finds an embedded file by case-insensitive name, and
 * splits text into lines.
 */
#include "base/EmbeddedResources.h"

#include <QDir>

// The resource initialiser is declared at global scope by Q_INIT_RESOURCE, so it is called from
// here rather than from inside the namespace.
static void initEmbeddedResourcesOnce()
{
    // The function-local static runs Q_INIT_RESOURCE only on the first call; every later call
    // finds it already initialised.
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace gravoc {

void registerEmbeddedResources()
{
    initEmbeddedResourcesOnce();
}

QString findEmbeddedResource(const QString& folder, const QString& name)
{
    // Registration comes before the folder listing, so the listing can see the embedded files. An
    // empty name returns an empty path without listing anything.
    registerEmbeddedResources();
    if (name.isEmpty())
        return {};
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + entry;
    }
    return {};
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // A CR followed by an LF counts as one break: "a\r\nb" gives "a","b", while "a\r\rb" gives
        // "a","","b".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last break becomes the last line. A break at the end adds nothing, so "a\n"
    // gives one line and empty text gives none.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace gravoc
