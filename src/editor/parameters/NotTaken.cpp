/*
 * Builds the sentence for a dial that kept its value. The wording is chosen by reason and filled
 * with the asked value in player units, the parameter's window name or the caller's detail.
 */
#include "parameters/NotTaken.h"

#include "parameters/ParameterModel.h"
#include "parameters/PlayerValues.h"

namespace gravoc {

QString notTakenText(NotTakenWhy why, int index, std::uint32_t asked, const QString& detail)
{
    const QString name(ParameterSet::info(index).windowName);
    const QString value = playerValueText(index, asked);
    switch (why) {
    case NotTakenWhy::Locked:
        return QStringLiteral("Not taken (locked): the dial kept its value, not the %1 asked. "
                              "Tick Settings > Enable All Parameters, then load, paste or restore "
                              "again.")
            .arg(value);
    case NotTakenWhy::PedalsOwn:
        return QStringLiteral("Not taken (the pedal's own setting, which the editor does not "
                              "send): the dial shows the pedal's value, not the %1 asked. Set "
                              "it on the pedal.")
            .arg(value);
    case NotTakenWhy::NotSent:
        // Here detail fills %1 and the asked value fills %2, so detail must say why nothing went
        // out.
        return QStringLiteral("Not sent (%1): the pedal does not have %2. The next Request "
                              "offers to send it.")
            .arg(detail, value);
    case NotTakenWhy::NoMessage:
        return QStringLiteral("Not restored (no message of the editor sets %1): the backup holds "
                              "%2. Set it on the pedal.")
            .arg(name, value);
    case NotTakenWhy::PedalKept:
        // Here detail is the pedal's reported value, already as text, and it takes %2.
        return QStringLiteral("Not taken: the restore sent %1, and the pedal reports %2. Restore "
                              "again, or set it on the pedal.")
            .arg(value, detail);
    }
    // Reached only for a why outside the listed enumerators; it gives an empty string.
    return {};
}

} // namespace gravoc
