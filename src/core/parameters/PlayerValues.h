#pragma once

#include "parameters/ParameterModel.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace gravoc {

// The index in parameter order of the parameter the settings window shows under `name`, compared
// without regard to case, spaces or underscores ("wave ii pitch", "Wave_II_Pitch",
// "WaveIIPitch"); nothing when no parameter has that name.
std::optional<int> parameterIndexByName(const QString& name);

// The device value of a value as a player writes it: a level 0 to 1023, a small whole number 0 to
// the parameter's top step, "on" or "off" for a switch, -12 to +12 semitones for the Wave II
// pitch. Nothing when the text is none of these; `why` then says what the parameter takes.
std::optional<std::uint32_t> deviceValueOfText(int index, const QString& text, QString* why);

// What the parameter takes, as a player writes it, e.g. "0 to 24" or "on or off".
QString playerRangeText(int index);

// A device value as the player reads it: the level, the step, "on"/"off", the semitones with
// their sign. A value the parameter cannot hold reads "unset" for 0 and its hex digits otherwise.
QString playerValueText(int index, std::uint32_t value);

// The values that differ from `from` to `to`, one line each in the player's units and in
// parameter order: "Dry 512 → 640", "Wave II Pitch +7 → -5".
QStringList valueDifferences(const std::array<std::uint32_t, ParameterCount>& from,
                             const std::array<std::uint32_t, ParameterCount>& to);

} // namespace gravoc
