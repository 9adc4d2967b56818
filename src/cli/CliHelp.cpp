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
            "  assign --control1 CONTROL --control2 CONTROL --remote FUNCTION\n"
            "                         what the control knobs and the remote footswitch do\n"
            "  footswitch --short PRESS --long PRESS\n"
            "                         what the footswitch's presses do: bypass or preset\n"
            "  store                  has the pedal store its four assignable values\n"
            "  midi omni|1..16        the MIDI channel\n"
            "  note-cut [NOTE [NOTE]]\n"
            "                         the notes to cut, A2 to E3; none clears them\n"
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
    } else if (subcommand == QLatin1String("assign")) {
        text = QStringLiteral(
            "Usage: gravoc assign [OPTIONS] [--effect NAME] --control1 CONTROL\n"
            "                     --control2 CONTROL --remote FUNCTION\n"
            "Assigns the control knobs and the remote footswitch, as the settings window's\n"
            "\"Assign\" does. All three are needed, and are taken without regard to case,\n"
            "spaces, underscores or hyphens. Control III, whose list offers only \"Not\n"
            "Assigned\", is sent unassigned, as the window sends it. The parameters'\n"
            "addresses are those of the effect given by --effect, else of the one the pedal\n"
            "reports.\n\n"
            "Values:\n"
            "  CONTROL   \"Not Assigned\", \"Input Level\", \"Wave Clip\", \"Wave II Level\",\n"
            "            \"Wave II Pitch\"\n"
            "  FUNCTION  \"Not Assigned\", bypass, preset\n\n");
    } else if (subcommand == QLatin1String("footswitch")) {
        text = QStringLiteral(
            "Usage: gravoc footswitch [OPTIONS] --short bypass|preset --long bypass|preset\n"
            "Sets what a short and a long press of the footswitch do: bypass the effect, or\n"
            "change the preset. Both are needed.\n\n");
    } else if (subcommand == QLatin1String("store")) {
        text = QStringLiteral(
            "Usage: gravoc store [OPTIONS]\n"
            "Has the pedal store its four assignable values (Input Level, Wave Clip, Wave II\n"
            "Level, Wave II Pitch), as \"Save Parameters\" does. The values sent are those the\n"
            "pedal reports in its device information, which is asked for first.\n\n");
    } else if (subcommand == QLatin1String("midi")) {
        text = QStringLiteral("Usage: gravoc midi [OPTIONS] omni|1..16\n"
                              "Sets the pedal's MIDI channel: omni, or a channel 1 to 16.\n\n");
    } else if (subcommand == QLatin1String("note-cut")) {
        text = QStringLiteral(
            "Usage: gravoc note-cut [OPTIONS] [NOTE [NOTE]]\n"
            "Sets the notes the pedal cuts: at most two, in any order, without regard to\n"
            "case. With no note, no note is cut.\n\n"
            "Values:\n"
            "  NOTE      A2, A#2, B2, C3, C#3, D3, D#3, E3\n\n");
    } else if (subcommand == QLatin1String("help")) {
        text = QStringLiteral("Usage: gravoc help [COMMAND]\n\n");
        return text;
    } else {
        return {};
    }
    return text + QLatin1String(CommonOptions) + QLatin1Char('\n') + QLatin1String(ExitCodes);
}

} // namespace gravoc::cli
