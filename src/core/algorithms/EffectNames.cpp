/*
 * Looks effects up by name or number and reads an effect's parameter addresses from its algorithm
 * header. Every function here goes through the library's single resourceLines list, so each load
 * replaces what the previous one left. effectAddressesAside first reads the effect list through
 * effectNames. It then loads the effect's own resource in readEffectAddresses and hands those
 * lines to the parameter set.
 */
#include "algorithms/EffectNames.h"

#include "algorithms/EffectLibrary.h"
#include "base/DebugLog.h"
#include "base/EditorError.h"
#include "parameters/ParameterModel.h"

namespace gravoc {

QStringList effectNames(EffectLibrary& effects)
{
    effects.LoadResourceLines(QLatin1String(EffectLibrary::EffectListResource));
    QStringList names;
    // The names are copied out of resourceLines here, because the next load into the same library
    // overwrites that list.
    for (const QString& line : effects.resourceLines) {
        if (!line.trimmed().isEmpty())
            names.append(line.trimmed());
    }
    return names;
}

QString findEffect(const QStringList& names, const QString& named, int effectNumber)
{
    for (const QString& name : names) {
        // With no name given, effect 4 is matched by a name ending in " 0004". The width is only a
        // minimum, so 12345 matches " 12345". The first match in list order wins.
        if (named.isEmpty()
                ? name.endsWith(QStringLiteral(" %1").arg(effectNumber, 4, 10, QLatin1Char('0')))
                : name.compare(named, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

QString effectText(const QStringList& names, int number)
{
    const QString name = findEffect(names, {}, number);
    return name.isEmpty() ? QStringLiteral("effect %1").arg(number)
                          : QStringLiteral("effect %1 (%2)").arg(number).arg(name);
}

bool readEffectAddresses(EffectLibrary& effects, const QString& effect, ParameterSet& parameters,
                         DebugLog& log, QString* why)
{
    try {
        // Only a missing resource throws here. A resource that will not open arrives as empty
        // lines and is left to RefreshParameterAddresses.
        effects.LoadResourceLines(EffectLibrary::ResourceNameForEffect(effect));
    } catch (const EditorError& e) {
        *why = e.text();
        return false;
    }
    if (!parameters.RefreshParameterAddresses(effects.resourceLines, log)) {
        *why = QStringLiteral("the algorithm header of %1 could not be read").arg(effect);
        return false;
    }
    return true;
}

std::unique_ptr<ParameterSet> effectAddressesAside(EffectLibrary& effects, int effectNumber,
                                                   QString* why)
{
    // The reason is cleared first, so that a null result with an empty reason means the effect is
    // not carried.
    why->clear();
    const QString effect = findEffect(effectNames(effects), {}, effectNumber);
    if (effect.isEmpty())
        return nullptr;
    auto parameters = std::make_unique<ParameterSet>();
    // A local log takes the parameter set's messages, so nothing reaches the editor's own log.
    DebugLog quiet;
    if (!readEffectAddresses(effects, effect, *parameters, quiet, why))
        return nullptr;
    return parameters;
}

} // namespace gravoc
