#pragma once

#include <QHash>
#include <QString>

#include <cstdint>

namespace gravoc {

// Why a dial kept its own value where a preset, a paste, an undo, a compare or a restore asked for
// another, and what the player can do about it.
enum class NotTakenWhy {
    Locked,    // a dial that Settings > Enable All Parameters unlocks, while it is not ticked
    PedalsOwn, // a display-only control: the pedal's own setting, which the editor never sends
    NotSent,   // taken here, but no live message could go out (detail: why)
    NoMessage, // a restore: no message of the editor sets it
    PedalKept, // a restore sent it and the pedal reports another value (detail: the pedal's)
};

// The mark's words for parameter `index`, asked to take `asked`: the reason, then what to do.
// "Not taken (locked): the dial kept its value, not the 600 asked. Tick Settings > Enable All
// Parameters, then load, paste or restore again."
QString notTakenText(NotTakenWhy why, int index, std::uint32_t asked,
                     const QString& detail = QString());

// The dials that kept their value, by parameter index, each with the words of its mark.
using NotTakenMarks = QHash<int, QString>;

} // namespace gravoc
