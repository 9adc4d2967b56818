#pragma once

#include <QString>

namespace gravoc::cli {

// The --help text of a subcommand, or of the program for an empty name; empty for a subcommand
// that does not exist.
QString helpText(const QString& subcommand);

} // namespace gravoc::cli
