#pragma once

// The commands that send the pedal an image: upload (an effect's algorithm) and firmware upgrade.

#include "cli/CliShared.h"

namespace gravoc::cli {

int runUpload(PedalSession& session, const Options& o, Streams s);
int runFirmware(PedalSession& session, const Options& o, Streams s);

} // namespace gravoc::cli
