#pragma once

// The settings a device-information record holds, as the record gives them. A backup keeps them
// (backup/DeviceBackup.h), and a restore writes them back.

#include "device/PedalProtocol.h"

#include <array>
#include <cstdint>
#include <optional>

namespace gravoc {

// Everything the pedal's device information holds, kept so that its settings can be written back
// later (before a firmware upgrade, say): the versions and the effect say what it was taken of;
// the footswitch mode, the assignments and the values are what a restore sends.
struct DeviceBackup {
    std::uint8_t firmwareVersion = 0;
    std::uint16_t algorithmVersion = 0;
    std::uint8_t effectNumber = 0;
    std::uint8_t footswitchMode = 0; // 2 x the short-press byte + the long-press byte, 0 to 3
    // Control I, Control II, Control III and the remote footswitch: the address a control is
    // assigned to, or nothing when it is not assigned.
    std::array<std::optional<std::uint16_t>, 4> assignments{};
    std::array<std::uint32_t, ParameterCount> values{};

    bool operator==(const DeviceBackup&) const = default;
};

// How the pedal reports its footswitch mode: 2 x the short-press byte + the long-press byte.
struct FootswitchPresses {
    bool shortPressChangesPreset = false;
    bool longPressBypasses = false;
};
// The presses of a reported mode 0 to 3; nothing for any other mode.
inline std::optional<FootswitchPresses> footswitchPressesOfMode(std::uint32_t mode)
{
    if (mode > 3)
        return std::nullopt;
    return FootswitchPresses{(mode & 2) != 0, (mode & 1) != 0};
}

} // namespace gravoc
