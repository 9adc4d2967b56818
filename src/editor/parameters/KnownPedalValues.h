#pragma once

#include "parameters/ParameterModel.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace gravoc {

// What the editor knows the pedal holds, value by value, beside what its window shows. The pedal
// is known through its device-information record (a Request) and through each live message it
// took since. A value the window shows that the pedal does not hold gets a mark on its dial; the
// next Request brings the two together and says what differed.
//
// It also keeps the reference a compare goes back to: the state the pedal was last known to hold
// as a whole, set by a Request, a store or a loaded preset.
class KnownPedalValues {
public:
    using Values = std::array<std::uint32_t, ParameterCount>;

    // A record the pedal sent: every value is known, and it is the new reference.
    void reported(const Values& values);
    // A live message the pedal took.
    void sent(int index, std::uint32_t value);
    // What the window showed before anything was known of the pedal: a value changed from it
    // while the pedal's is unknown was not sent.
    void setStartingValues(const Values& values) { m_starting = values; }
    // The reference, at a store or a loaded preset.
    void setReference(const Values& values) { m_reference = values; }

    std::optional<std::uint32_t> value(int index) const { return m_values[index]; }
    const std::optional<Values>& reference() const { return m_reference; }

    // What the dial of parameter `index`, showing `shown`, says about the pedal, in the player's
    // units: "here 700, the pedal has 0", "here 700, not sent to the pedal"; empty when the pedal
    // holds it, or when nothing is known of the pedal and the value was never changed here.
    QString mark(int index, std::uint32_t shown) const;

private:
    std::array<std::optional<std::uint32_t>, ParameterCount> m_values{};
    std::optional<Values> m_starting;
    std::optional<Values> m_reference;
};

} // namespace gravoc
