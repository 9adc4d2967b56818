#pragma once

// The handlers of gravoc's commands, one per row of the command table (CliTable.cpp).

#include "cli/CliShared.h"

#include <QJsonArray>
#include <QList>

#include <array>
#include <utility>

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

// What sending a preset's values did: each value sent (valueJson, with its address) and its
// index, and the values that differ but that the message rule kept back, with the rule.
struct PresetSent {
    QJsonArray sent;
    QList<int> indexes;
    QList<std::pair<int, MessageRule>> keptBack;
};
// Sends the values of `values` that differ from `held` and that a message may set (messageRule,
// the locked dials only when `unlocked`), each as the settings window sends it; `eachSent` is
// told each one after it went out. ExitDone, or the exit code after saying which value the pedal
// did not take.
int sendPresetValues(CliSession& session, Streams s, const ParameterSet& parameters,
                     const std::array<std::uint32_t, ParameterCount>& values,
                     const std::array<std::uint32_t, ParameterCount>& held, bool unlocked,
                     PresetSent* done,
                     const std::function<void(int, std::uint32_t)>& eachSent = {});

} // namespace gravoc::cli
