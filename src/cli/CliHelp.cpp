#include "cli/CliHelp.h"

#include "cli/CliValues.h"
#include "parameters/ParameterModel.h"

namespace gravoc::cli {

namespace {

const char* const CommonOptions =
    "Options:\n"
    "  --port PATH            talk to the pedal on this serial port (may be repeated)\n"
    "  --serial SN            the pedal with this serial number (default: the last one listed)\n"
    "  --simulate             a simulated pedal in this process\n"
    "  --d2xx-library FILE    this D2XX library instead of the system's\n"
    "  --json                 machine-readable output on standard output\n"
    "  --verbose              the debug log's lines on standard error\n"
    "  --help                 this text\n";

const char* const ExitCodes = "Exit codes: 0 done, 1 usage, 2 no pedal or it cannot be opened,\n"
                              "3 the pedal refused, did not answer or was disconnected, 4 a file "
                              "problem.\n";

QString parameterTable()
{
    QString text = QStringLiteral("Parameters and their values:\n");
    for (int n = 0; n < ParameterCount; ++n) {
        const ParameterInfo& info = ParameterSet::info(n);
        text +=
            QStringLiteral("  %1%2\n")
                .arg(QString(info.windowName).leftJustified(16))
                .arg(info.headerGroup < 0 ? QStringLiteral("(not set live)") : playerRangeText(n));
    }
    return text;
}

} // namespace

QString helpText(const QString& subcommand)
{
    QString text;
    if (subcommand.isEmpty()) {
        text = QStringLiteral(
            "Usage: gravoc COMMAND [OPTIONS] [ARGUMENTS]\n"
            "Drives a Gravoc MK3 pedal without a window.\n\n"
            "Commands:\n"
            "  list                   the pedals found: serial number, description, port\n"
            "  info                   the pedal's device information and settings\n"
            "  set NAME VALUE ...     live parameters\n"
            "  help [COMMAND]         this text, or a command's\n\n"
            "\"gravoc COMMAND --help\" tells more about a command.\n\n");
    } else if (subcommand == QLatin1String("list")) {
        text = QStringLiteral("Usage: gravoc list [OPTIONS]\n"
                              "Lists the pedals found: serial number, description and port.\n\n");
    } else if (subcommand == QLatin1String("info")) {
        text = QStringLiteral(
            "Usage: gravoc info [OPTIONS] [--effect NAME]\n"
            "Asks the pedal for its device information and shows the firmware version, the\n"
            "algorithm version, the effect number, the footswitch mode, the assignments and the\n"
            "fifteen values in the units the settings window shows. The assignments are named\n"
            "after the parameters of the effect given by --effect, else of the one the pedal\n"
            "reports.\n\n");
    } else if (subcommand == QLatin1String("set")) {
        text = QStringLiteral(
                   "Usage: gravoc set [OPTIONS] [--effect NAME] NAME VALUE [NAME VALUE ...]\n"
                   "Sets live parameters. Names are those of the settings window, without "
                   "regard to\ncase, spaces or underscores (\"Wave II Pitch\", wave_ii_pitch). "
                   "A value out of range\nor an unknown name is a usage error, and then nothing "
                   "is sent. The parameter\naddresses are those of the effect given by "
                   "--effect, else of the one the pedal\nreports.\n\n") +
               parameterTable() + QLatin1Char('\n');
    } else if (subcommand == QLatin1String("help")) {
        text = QStringLiteral("Usage: gravoc help [COMMAND]\n\n");
        return text;
    } else {
        return {};
    }
    return text + QLatin1String(CommonOptions) + QLatin1Char('\n') + QLatin1String(ExitCodes);
}

} // namespace gravoc::cli
