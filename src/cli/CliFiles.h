#pragma once

// The commands that move the pedal's settings through files: preset save and load (the editor's
// preset files), backup and restore (a JSON file of everything the device information holds).

#include "cli/CliShared.h"

namespace gravoc::cli {

int runPreset(PedalSession& session, const Options& o, Streams s);
int runBackup(PedalSession& session, const Options& o, Streams s);
int runRestore(PedalSession& session, const Options& o, Streams s);

// A value as info shows it: {"name", "value" in the player's units, "deviceValue" in hex}, with
// the address it went to when there is one.
QJsonObject valueJson(int index, std::uint32_t value, std::optional<std::uint16_t> address = {});

} // namespace gravoc::cli
