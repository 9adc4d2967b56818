/*
 * Turns an effect's information page into tooltip text for each parameter. parameterHints maps the
 * effect name to its page name and finds the page among the embedded ":/fxinfo" files regardless
 * of case. It then hands the page's text to parameterHintsOfPage, which matches table rows and
 * keeps each row's first two cells, cleaned by plainText.
 */
#include "algorithms/EffectHints.h"

#include "algorithms/EffectLibrary.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace gravoc {

namespace {

// The pages hold a few entities and simple tags in their cells; tooltips show plain text.
QString plainText(QString cell)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // Tags are removed before entities are decoded, so an escaped "&lt;b&gt;" survives as visible
    // text. "&amp;" is decoded last, so "&amp;lt;" ends as "&lt;" and not "<".
    cell.remove(tag);
    cell.replace(QLatin1String("&gt;"), QLatin1String(">"));
    cell.replace(QLatin1String("&lt;"), QLatin1String("<"));
    cell.replace(QLatin1String("&quot;"), QLatin1String("\""));
    cell.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return cell.simplified();
}

} // namespace

QHash<QString, QString> parameterHintsOfPage(const QString& html)
{
    // A row of the parameter table: <tr><td>Name</td><td>What it does</td>...
    static const QRegularExpression row(
        QStringLiteral("<tr>\\s*<td[^>]*>(.*?)</td>\\s*<td[^>]*>(.*?)</td>"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    QHash<QString, QString> hints;
    for (auto it = row.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = plainText(m.captured(1));
        const QString text = plainText(m.captured(2));
        // Rows that clean to an empty name or text are dropped, and a name met twice keeps the
        // later row's text.
        if (!name.isEmpty() && !text.isEmpty())
            hints.insert(name, text);
    }
    return hints;
}

QHash<QString, QString> parameterHints(const QString& effectName)
{
    if (effectName.isEmpty())
        return {};
    const QString wanted =
        EffectLibrary::ResourceNameForEffect(effectName) + QStringLiteral(".html");
    const QDir folder(QStringLiteral(":/fxinfo"));
    for (const QString& entry : folder.entryList(QDir::Files)) {
        if (entry.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        QFile page(folder.filePath(entry));
        // A page over 1 MiB, or one that will not open, gives no hints, and no other entry is
        // tried.
        if (page.size() > 1024 * 1024 || !page.open(QIODevice::ReadOnly))
            return {};
        return parameterHintsOfPage(QString::fromUtf8(page.readAll()));
    }
    return {};
}

} // namespace gravoc
