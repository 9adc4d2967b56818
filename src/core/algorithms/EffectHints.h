#pragma once

#include <QHash>
#include <QString>

namespace gravoc {

// What each parameter does, as the effect's information page says it: the rows of the page's
// parameter table, keyed by the parameter's name as the settings window shows it. Empty when the
// editor carries no page for the effect. The page is the editor's own resource.
QHash<QString, QString> parameterHints(const QString& effectName);
// The same, read from a page's text.
QHash<QString, QString> parameterHintsOfPage(const QString& html);

} // namespace gravoc
