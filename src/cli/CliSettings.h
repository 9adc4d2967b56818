#pragma once

// The commands that send the pedal one settings message each, as the editor's windows send it:
// assign, footswitch, store, midi and note-cut.

#include "cli/CliShared.h"

namespace gravoc::cli {

// The options with a value that a command takes (e.g. "--short" and "--long" for footswitch).
QStringList commandOptionsOf(const QString& command);
// True for an option with a value that some command takes.
bool isCommandOption(const QString& argument);

int runAssign(PedalSession& session, const Options& o, Streams s);
int runFootswitch(PedalSession& session, const Options& o, Streams s);
int runStore(PedalSession& session, const Options& o, Streams s);
int runMidi(PedalSession& session, const Options& o, Streams s);
int runNoteCut(PedalSession& session, const Options& o, Streams s);

} // namespace gravoc::cli
