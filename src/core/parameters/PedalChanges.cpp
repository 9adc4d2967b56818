/*
 * Turns two snapshots of the pedal's values into a list of changed parameters and a one-line
 * summary. Each parameter is named by its ParameterInfos window name, and its values are shown
 * through playerValueText.
 */
#include "parameters/PedalChanges.h"

#include "parameters/PlayerValues.h"

#include <QStringList>

namespace gravoc {

QString PedalChange::name() const
{
    return QString(ParameterSet::info(index).windowName);
}

QString PedalChange::beforeText() const
{
    return playerValueText(index, before);
}

QString PedalChange::afterText() const
{
    return playerValueText(index, after);
}

QString PedalChange::text() const
{
    return QStringLiteral("%1 %2 \u2192 %3").arg(name(), beforeText(), afterText());
}

QList<PedalChange> pedalChanges(const PedalValues& before, const PedalValues& after)
{
    QList<PedalChange> changes;
    // Walks every parameter in order, so the list, and the summary built from it, follow parameter
    // order; equal values are left out.
    for (int n = 0; n < ParameterCount; ++n) {
        if (before[std::size_t(n)] != after[std::size_t(n)])
            changes.append({n, before[std::size_t(n)], after[std::size_t(n)]});
    }
    return changes;
}

QString pedalChangesText(const QList<PedalChange>& changes)
{
    if (changes.isEmpty())
        return {};
    QStringList parts;
    for (const PedalChange& change : changes)
        parts.append(change.text());
    return QStringLiteral("Pedal: ") + parts.join(QStringLiteral("; "));
}

} // namespace gravoc
