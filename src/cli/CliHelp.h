#pragma once

#include <QString>

namespace gravoc::cli {

// The --help text of a subcommand, or of the program for an empty name; empty for a subcommand
// that does not exist.
// gravoc's manual page and bash completion are made from these texts when the program is built
// (packaging/docs/gravoc-help-docs.py says how it reads them), so a command or option added here
// reaches both. Keep their shape: a row of "Commands:" per command, its text two spaces or more
// after it or on the next line; in a usage "--option VALUE", fixed values as "bypass|preset" or
// "1..16", FILE or PATH for a file; other fixed values in a "Values:" block ("  NOTE  A2, B2").
QString helpText(const QString& subcommand);

} // namespace gravoc::cli
