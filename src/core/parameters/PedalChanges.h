#pragma once

#include "parameters/ParameterModel.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

namespace gravoc {

// A value that changed on the pedal between two of its records: a knob turned on the pedal, one
// of its controls, or another program.
struct PedalChange {
    int index = 0; // the parameter, in parameter order
    std::uint32_t before = 0;
    std::uint32_t after = 0;

    // The parameter's name as the settings window shows it.
    QString name() const;
    // The two values in the player's units ("852", "Bypass"...).
    QString beforeText() const;
    QString afterText() const;
    // "Input Level 852 → 256".
    QString text() const;
};

using PedalValues = std::array<std::uint32_t, ParameterCount>;

// The values that differ between what was known of the pedal and its new record, in parameter
// order.
QList<PedalChange> pedalChanges(const PedalValues& before, const PedalValues& after);

// What the status line says of the changes: "Pedal: Input Level 852 → 256", the changes after
// the first joined with "; "; empty when nothing changed.
QString pedalChangesText(const QList<PedalChange>& changes);

} // namespace gravoc
