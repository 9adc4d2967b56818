/*
 * Tracks what the pedal is known to hold for each parameter. A record fills every value at once,
 * and each live message fills one. A dial's shown value is compared against the known value or,
 * while that is unknown, against the starting values.
 */
#include "parameters/KnownPedalValues.h"

#include "parameters/PlayerValues.h"

namespace gravoc {

void KnownPedalValues::reported(const Values& values)
{
    for (int n = 0; n < ParameterCount; ++n)
        m_values[n] = values[n];
    m_reference = values;
}

void KnownPedalValues::sent(int index, std::uint32_t value)
{
    m_values[index] = value;
}

QString KnownPedalValues::mark(int index, std::uint32_t shown) const
{
    if (m_values[index]) {
        if (*m_values[index] == shown)
            return {};
        return QStringLiteral("here %1, the pedal has %2")
            .arg(playerValueText(index, shown), playerValueText(index, *m_values[index]));
    }
    // With the pedal's value unknown, only a departure from the starting values is marked; with no
    // starting values, nothing is.
    if (m_starting && (*m_starting)[index] != shown)
        return QStringLiteral("here %1, not sent to the pedal").arg(playerValueText(index, shown));
    return {};
}

} // namespace gravoc
