#pragma once

// The handlers of gravoc's commands, one per row of the command table (CliTable.cpp).

#include "cli/CliShared.h"

namespace gravoc::cli {

// list, info and set: the pedals found, the device information, live parameters.
int runList(CliSession& session, const Options& o, Streams s);
int runInfo(CliSession& session, const Options& o, Streams s);
int runSet(CliSession& session, const Options& o, Streams s);

// The commands that send the pedal one settings message each, as the editor's windows send it.
int runAssign(CliSession& session, const Options& o, Streams s);
int runFootswitch(CliSession& session, const Options& o, Streams s);
int runStore(CliSession& session, const Options& o, Streams s);
int runMidi(CliSession& session, const Options& o, Streams s);
int runNoteCut(CliSession& session, const Options& o, Streams s);

// The commands that send the pedal an image: an effect's algorithm, its firmware.
int runUpload(CliSession& session, const Options& o, Streams s);
int runFirmware(CliSession& session, const Options& o, Streams s);

// The commands that move the pedal's settings through files: the editor's preset files, and a
// JSON backup of everything the device information holds.
int runPreset(CliSession& session, const Options& o, Streams s);
// preset list: the editor's preset library, with its favourites and tags; no pedal is opened.
int runPresetList(CliSession& session, const Options& o, Streams s);
int runBackup(CliSession& session, const Options& o, Streams s);
int runRestore(CliSession& session, const Options& o, Streams s);
// The editor's set lists: listed, and played on the pedal one Return at a time.
int runSetList(CliSession& session, const Options& o, Streams s);

// watch: reads the pedal every WatchIntervalMs until interrupted, and tells each value that
// changed on it.
inline constexpr int WatchIntervalMs = 1000;
int runWatch(CliSession& session, const Options& o, Streams s);
// A value as info shows it: {"name", "value" in the player's units, "deviceValue" in hex}, with
// the address it went to when there is one.
QJsonObject valueJson(int index, std::uint32_t value, std::optional<std::uint16_t> address = {});

} // namespace gravoc::cli
