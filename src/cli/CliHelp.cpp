/*
 * Builds the help texts. With no command named, it gives a usage line and one row per entry in the
 * command table, then the options every command shares and the exit codes. With a command named,
 * it gives that command's own help followed by the same two blocks. An unknown command yields an
 * empty text, which runParsed turns into a usage error.
 */
#include "cli/CliHelp.h"

#include "cli/CliTable.h"

namespace gravoc::cli {

namespace {

const char* const CommonOptions =
    "Options:\n"
    "  --port PATH            talk to the pedal on this serial port (may be repeated)\n"
    "  --serial SN            the pedal with this serial number (default: the last one listed)\n"
    "  --simulate             a simulated pedal in this process\n"
    "  --d2xx-library FILE    this D2XX library instead of the system's\n"
    "  --effect NAME          the effect whose parameter addresses are used (default: the one\n"
    "                         the pedal reports)\n"
    "  --allow-stand-in       let a stand-in algorithm or firmware image go to a real pedal\n"
    "  --json                 machine-readable output on standard output\n"
    "  --quiet                no progress and no lines that only say what was done\n"
    "  --verbose              the debug log's lines on standard error\n"
    "  --version              the program's version\n"
    "  -h, --help             this text\n";

const char* const ExitCodes =
    "Exit codes: 0 done, 1 usage, 2 no pedal or it cannot be opened,\n"
    "3 the pedal refused, did not answer, reported other values or was disconnected,\n"
    "4 a file problem, 5 firmware written but not started, 128 + N interrupted by signal N.\n";

// Where the text of a row of the program's help starts; a usage too long to leave two spaces
// before it stands on a line of its own.
constexpr int RowTextColumn = 25;

QString programHelp()
{
    QString text = QStringLiteral("Usage: gravoc COMMAND [OPTIONS] [ARGUMENTS]\n"
                                  "Drives a Gravoc MK3 pedal without a window.\n\n"
                                  "Commands:\n");
    for (const CommandRow& command : commandTable()) {
        for (const auto& [usage, what] : command.rows) {
            const QString head = QStringLiteral("  ") + usage;
            // For example, the two-space indent plus a usage of 13 characters makes a head of 15,
            // and 15 + 2 ≤ 25, so the head is padded to column 25. A head of 24 gives 26 > 25, so
            // the text starts on the next line after 25 spaces. leftJustified only pads here,
            // since every head that reaches it is shorter than 25.
            if (head.size() + 2 > RowTextColumn)
                text += head + QLatin1Char('\n') + QString(RowTextColumn, QLatin1Char(' '));
            else
                text += head.leftJustified(RowTextColumn);
            text += what + QLatin1Char('\n');
        }
    }
    return text + QStringLiteral("\n\"gravoc COMMAND --help\" tells more about a command.\n\n");
}

} // namespace

QString helpText(const QString& subcommand)
{
    if (subcommand.isEmpty())
        return programHelp() + QLatin1String(CommonOptions) + QLatin1Char('\n') +
               QLatin1String(ExitCodes);
    const CommandRow* command = findCommand(subcommand);
    // An empty result marks a name that no command has.
    if (!command)
        return {};
    // help's own text is its usage alone.
    if (!command->run)
        return command->help;
    return command->help + QLatin1String(CommonOptions) + QLatin1Char('\n') +
           QLatin1String(ExitCodes);
}

} // namespace gravoc::cli
