// gravoc's commands, one row each.

#include "cli/CliTable.h"

#include "algorithms/EffectLibrary.h"
#include "base/Prompts.h"
#include "cli/CliHandlers.h"
#include "firmware/FirmwareImageFile.h"
#include "firmware/FirmwareUpgrade.h"
#include "parameters/MessageRule.h"
#include "parameters/ParameterModel.h"
#include "parameters/PlayerValues.h"

namespace gravoc::cli {

namespace {

// The parameters and what each takes, for set's help.
QString parameterTable()
{
    // Builds one line per parameter, in index order from 0 up to ParameterCount, under a heading.
    // set's help appends the result after its own text. Every parameter is listed, including those
    // that no message sets, so the help shows why such a name is refused.
    QString text = QStringLiteral("Parameters and their values:\n");
    for (int n = 0; n < ParameterCount; ++n) {
        // The label is the parameter's windowName, the name the settings window shows. Each branch
        // of the switch below fills `takes`, so no row is left without a description.
        const ParameterInfo& info = ParameterSet::info(n);
        QString takes;
        // The rule is asked for with the second argument true. A parameter that comes back Sent is
        // then checked with isUnlockableParameter, and if unlockable its range gets the
        // --all-parameters note.
        switch (messageRule(n, true)) {
        case MessageRule::Sent:
            // Only a parameter a message can set shows its accepted range. The other rules show a
            // reason in parentheses instead.
            takes = playerRangeText(n);
            // An unlockable parameter still shows its range, with the note that it is sent only
            // when --all-parameters is given.
            if (isUnlockableParameter(n))
                takes += QStringLiteral(" (with --all-parameters)");
            break;
        // A pedal's own setting is listed, but with no range, since set refuses to send it.
        case MessageRule::PedalsOwn:
            takes = QStringLiteral("(set on the pedal)");
            break;
        // Every other MessageRule value falls here, so a rule added to the enum later shows as not
        // settable until it gets its own case.
        default:
            takes = QStringLiteral("(no message sets it)");
            break;
        }
        // The name is padded to 16 characters so the descriptions line up in one column.
        // leftJustified does not truncate by default, so a name of 16 or more characters pushes
        // its description right instead of being cut. For example, "Dry" becomes "Dry" followed by
        // 13 spaces, and the line begins with two spaces of indent.
        text += QStringLiteral("  %1%2\n").arg(QString(info.windowName).leftJustified(16), takes);
    }
    // The text ends with the last row's newline. set's row adds one more newline, leaving a blank
    // line before the shared options.
    return text;
}

// A "Values:" row of the help: the names, quoted where they hold spaces, wrapped to the help's
// width after the term's column.
QString valuesRow(const QString& term, const QStringList& names)
{
    // Two spaces plus the term padded to 10 characters put the first name at column 12. The wrap
    // below indents by the same 12 spaces, so continuation lines align under the first name.
    QString row = QStringLiteral("  ") + term.leftJustified(10);
    // `width` is the length of the current output line only. It is reset when a line break is
    // inserted, so the 86-character limit applies line by line, not to the whole row.
    int width = int(row.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A name that holds a space is quoted so it reads as one value on the command line. For
        // example, Wave Clip becomes "Wave Clip", two characters longer, and the quotes count
        // toward the width.
        QString word = names[i].contains(QLatin1Char(' '))
                           ? QLatin1Char('"') + names[i] + QLatin1Char('"')
                           : names[i];
        // Every name but the last takes a trailing comma. The comma is added before the width
        // test, so it never spills onto a line of its own.
        if (i + 1 < names.size())
            word += QLatin1Char(',');
        // A break is inserted when the separating space plus the word would pass 86 characters.
        // Never before the first word, so an over-long first name stays on the term's line.
        // Example: width 80 and a 6-character word give 80 + 1 + 6 = 87, over 86, so the word
        // starts a new line and width becomes 12 + 6 = 18.
        if (i > 0 && width + 1 + word.size() > 86) {
            // A newline and 12 spaces, matching the column where the first name started.
            row += QStringLiteral("\n            ");
            // The new line already holds the 12-space indent, so width restarts at 12 rather than
            // 0.
            width = 12;
        } else if (i > 0) {
            // Without a break, a single space separates the word from the previous one and counts
            // toward the width.
            row += QLatin1Char(' ');
            ++width;
        }
        row += word;
        width += int(word.size());
    }
    // The row always ends with a newline. With no names at all, it is just the indented, padded
    // term.
    return row + QLatin1Char('\n');
}

// The effects the program carries, for upload's help.
QStringList carriedEffects()
{
    // A Prompts implementation that answers nothing. Messages are dropped, every yes/no question
    // gets false, and both file-name requests return an empty string. Whatever the effect library
    // would show or ask while building upload's help reaches no one.
    class Silent : public Prompts {
    public:
        void showMessage(const QString&) override {}
        bool askYesNo(const QString&) override { return false; }
        QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
        QString saveFileName(const QString&, const QString&, const QString&,
                             const QString&) override
        {
            return {};
        }
    } silent;
    // `effects` is declared after `silent`, so it is destroyed first at return. The Prompts object
    // it was given therefore stays alive for the library's whole lifetime.
    EffectLibrary effects(silent);
    // The same effectNames list that checkEffectOption and effectAddresses take, so upload's help
    // names exactly the effects a command would accept.
    return effectNames(effects);
}

// Builds every CommandRow in the order the program's help lists them. Fields go in declaration
// order: name, help rows, value options, whether positional arguments are taken, the command's own
// help, its handler, and optionally its flag options. Rows that leave out the last field get an
// empty flag list from the member's default. Some help texts are computed here: set's appends
// parameterTable(), upload's lists carriedEffects(), and firmware's lists carriedFirmwareNames().
// So building the table reads the effect library and the firmware names.
QList<CommandRow> makeTable()
{
    // preset and setlist carry several help rows, one per subcommand, under one name; the
    // subcommand is left to their handlers. firmware's help fills %1 and %2 with
    // FirmwareUpgrade::MaxImageSize and MaxFirmwareVersion through two arg calls, which apply to
    // the literal before valuesRow is appended. help's row has a null handler because the dispatch
    // answers it itself.
    return {
        {QStringLiteral("list"),
         {{QStringLiteral("list"),
           QStringLiteral("the pedals found: serial number, description, port")}},
         {},
         false,
         QStringLiteral("Usage: gravoc list [OPTIONS]\n"
                        "Lists the pedals found: serial number, description and port.\n\n"),
         runList},
        {QStringLiteral("info"),
         {{QStringLiteral("info"), QStringLiteral("the pedal's device information and settings")}},
         {},
         false,
         QStringLiteral(
             "Usage: gravoc info [OPTIONS] [--effect NAME]\n"
             "Asks the pedal for its device information and shows the firmware version, the\n"
             "algorithm version, the effect number, the footswitch mode, the assignments and the\n"
             "fifteen values in the units the settings window shows. The assignments are named\n"
             "after the parameters of the effect given by --effect, else of the one the pedal\n"
             "reports.\n\n"),
         runInfo},
        {QStringLiteral("watch"),
         {{QStringLiteral("watch"), QStringLiteral("follow the pedal's own knobs until Ctrl+C")}},
         {},
         false,
         QStringLiteral(
             "Usage: gravoc watch [OPTIONS]\n"
             "Reads the pedal's device information once a second until interrupted (Ctrl+C,\n"
             "SIGTERM), and prints one line for each value that changed on the pedal: turned\n"
             "on its own knobs or controls, or set by another program. Nothing is sent that\n"
             "changes the pedal. A line gives the time, the parameter's name and the value\n"
             "before and after, in the units the settings window shows:\n"
             "  22:41:07 Input Level 852 \u2192 256\n"
             "With --json each line is a JSON object of its own (JSON Lines):\n"
             "  {\"name\":\"Input Level\",\"before\":852,\"after\":256,\n"
             "   \"time\":\"2026-12-14T22:41:07.120Z\"}\n"
             "An interruption ends it with exit code 0.\n\n"),
         runWatch},
        {QStringLiteral("set"),
         {{QStringLiteral("set NAME VALUE ..."), QStringLiteral("live parameters")}},
         {},
         true,
         QStringLiteral(
             "Usage: gravoc set [OPTIONS] [--effect NAME] [--all-parameters] NAME VALUE\n"
             "                  [NAME VALUE ...]\n"
             "Sets live parameters, as the settings window's controls send them. Names are\n"
             "those of the settings window, without regard to case, spaces or underscores\n"
             "(\"Wave II Pitch\", wave_ii_pitch). Dry, Sub Mix, -1 OCT and -2 OCT are locked,\n"
             "as in the editor until \"Enable All Parameters\" is ticked: --all-parameters\n"
             "sends them. The pedal's own settings (Low Pass, High Pass, Attack, Range and the\n"
             "switches) are set on the pedal, never by a message. A value out of range, an\n"
             "unknown name or a value that would not be sent is a usage error, and then\n"
             "nothing is sent. The parameter addresses are those of the effect given by\n"
             "--effect, else of the one the pedal reports.\n\n") +
             parameterTable() + QLatin1Char('\n'),
         runSet,
         {QStringLiteral("--all-parameters")}},
        {QStringLiteral("assign"),
         {{QStringLiteral("assign --control1 CONTROL --control2 CONTROL --remote FUNCTION"),
           QStringLiteral("what the control knobs and the remote footswitch do")}},
         {QStringLiteral("--control1"), QStringLiteral("--control2"), QStringLiteral("--remote")},
         false,
         QStringLiteral(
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
             "  FUNCTION  \"Not Assigned\", bypass, preset\n\n"),
         runAssign},
        {QStringLiteral("footswitch"),
         {{QStringLiteral("footswitch --short PRESS --long PRESS"),
           QStringLiteral("what the footswitch's presses do: bypass or preset")}},
         {QStringLiteral("--short"), QStringLiteral("--long")},
         false,
         QStringLiteral(
             "Usage: gravoc footswitch [OPTIONS] --short bypass|preset --long bypass|preset\n"
             "Sets what a short and a long press of the footswitch do: bypass the effect, or\n"
             "change the preset. Both are needed.\n\n"),
         runFootswitch},
        {QStringLiteral("store"),
         {{QStringLiteral("store"),
           QStringLiteral("has the pedal store its four assignable values")}},
         {},
         false,
         QStringLiteral(
             "Usage: gravoc store [OPTIONS]\n"
             "Has the pedal store its four assignable values (Input Level, Wave Clip, Wave II\n"
             "Level, Wave II Pitch), as \"Save Parameters\" does. The values sent are those the\n"
             "pedal reports in its device information, which is asked for first.\n\n"),
         runStore},
        {QStringLiteral("midi"),
         {{QStringLiteral("midi omni|1..16"), QStringLiteral("the MIDI channel")}},
         {},
         true,
         QStringLiteral("Usage: gravoc midi [OPTIONS] omni|1..16\n"
                        "Sets the pedal's MIDI channel: omni, or a channel 1 to 16.\n\n"),
         runMidi},
        {QStringLiteral("note-cut"),
         {{QStringLiteral("note-cut [NOTE [NOTE]]"),
           QStringLiteral("the notes to cut, A2 to E3; none clears them")}},
         {},
         true,
         QStringLiteral(
             "Usage: gravoc note-cut [OPTIONS] [NOTE [NOTE]]\n"
             "Sets the notes the pedal cuts: at most two, in any order, without regard to\n"
             "case. With no note, no note is cut.\n\n"
             "Values:\n"
             "  NOTE      A2, A#2, B2, C3, C#3, D3, D#3, E3\n\n"),
         runNoteCut},
        {QStringLiteral("upload"),
         {{QStringLiteral("upload [EFFECT]"),
           QStringLiteral("uploads an effect's algorithm to the pedal")}},
         {},
         true,
         QStringLiteral(
             "Usage: gravoc upload [OPTIONS] [EFFECT]\n"
             "Uploads the effect's algorithm to the pedal, the image the editor's \"Upload\n"
             "Selected\" sends, and shows the pedal's answer. EFFECT is a name of the effect\n"
             "list (without regard to case); without one, the effect the program carries,\n"
             "when it carries only one. A stand-in image goes only to the simulated pedal,\n"
             "or with --allow-stand-in. The pedal is first asked for its device information:\n"
             "one that does not answer in normal mode (in its bootloader, say) is sent nothing.\n"
             "It is done when the pedal answers \"Upload successful\" and nothing else; any\n"
             "other answer, or none within 20 seconds, ends with exit code 3.\n\n"
             "Values:\n") +
             valuesRow(QStringLiteral("EFFECT"), carriedEffects()) + QLatin1Char('\n'),
         runUpload},
        {QStringLiteral("firmware"),
         {{QStringLiteral("firmware upgrade [--image NAME|FILE] [--firmware-version N] [--fast] "
                          "[--no-verify] [--force]"),
           QStringLiteral("upgrades the pedal's firmware through its bootloader")}},
         {QStringLiteral("--image"), QStringLiteral("--firmware-version")},
         true,
         QStringLiteral(
             "Usage: gravoc firmware upgrade [OPTIONS] [--image NAME|FILE]\n"
             "                               [--firmware-version N] [--fast] [--no-verify]\n"
             "                               [--force]\n"
             "Upgrades the pedal's firmware: opens the pedal, starts its bootloader with the\n"
             "synchronisation byte (as Connect does with Upgrade Mode on), erases the flash,\n"
             "writes the image in chunks of 256 bytes, writes the version marker and starts\n"
             "the new firmware. --image names an image the program carries (Firmware_2, the\n"
             "default) or a file of at most %1 bytes. The version the marker records is the\n"
             "whole number that ends the image's name, as FIRMWARE_12.bin is version 12 (at\n"
             "most %2), or the one --firmware-version gives. A stand-in image goes only to the\n"
             "simulated pedal, or with --allow-stand-in. Progress goes to standard error:\n"
             "one line rewritten in place on a terminal, plain lines otherwise. A refusal, a\n"
             "silence or another answer of the bootloader stops the upgrade before Go (exit\n"
             "code 3); the pedal then stays in its bootloader, and the upgrade can be run\n"
             "again. The erase clears the whole flash: keep the pedal's settings with\n"
             "\"gravoc backup FILE\" first, and put them back with \"gravoc restore FILE\" "
             "after.\n\n"
             "A FILE is raw binary, or Intel HEX when it starts with ':' after any blank\n"
             "lines, spaces or byte-order mark (one image from 0x08000000, its addresses added\n"
             "up as objcopy does). Its first two words must be a vector table the pedal's\n"
             "processor can start from (a stack in RAM, a reset address inside the image);\n"
             "--force sends it all the same. Before Go the flash is read back and compared\n"
             "(\"Checking\"): a difference, or a flash that cannot be read back, sends no Go\n"
             "(exit code 3); --no-verify leaves the check out, and the result says \"not\n"
             "checked\". --fast sends each frame whole as soon as the bootloader has answered\n"
             "the one before, without the editor's fixed pauses.\n\n"
             "Values:\n")
                 .arg(FirmwareUpgrade::MaxImageSize)
                 .arg(MaxFirmwareVersion) +
             valuesRow(QStringLiteral("NAME"), carriedFirmwareNames()) + QLatin1Char('\n'),
         runFirmware,
         {QStringLiteral("--fast"), QStringLiteral("--no-verify"), QStringLiteral("--force")}},
        {QStringLiteral("preset"),
         {{QStringLiteral("preset list"),
           QStringLiteral("the editor's preset library, with favourites and tags")},
          {QStringLiteral("preset save FILE"),
           QStringLiteral("the pedal's fifteen values to a preset file of the editor")},
          {QStringLiteral("preset load FILE"),
           QStringLiteral("a preset file's values to the pedal, as the editor loads it")}},
         {},
         true,
         QStringLiteral(
             "Usage: gravoc preset list [OPTIONS]\n"
             "       gravoc preset save [OPTIONS] FILE\n"
             "       gravoc preset load [OPTIONS] [--effect NAME] [--all-parameters] FILE\n"
             "The editor's preset files: fifteen lines of 8 hex digits, one value each. save\n"
             "asks for the device information and writes the values the pedal reports, as\n"
             "the Preset menu's Save does after \"Request\". load checks the file whole (a\n"
             "file that is no preset sends nothing, exit code 4), asks for the device\n"
             "information, and sends the values that differ from the pedal's as the settings\n"
             "window's controls send them: the levels and Wave II Pitch; Dry, Sub Mix, -1 OCT\n"
             "and -2 OCT only with --all-parameters, as the editor sends them only once\n"
             "\"Enable All Parameters\" is ticked. The others are the pedal's own settings,\n"
             "which the editor never sends. Standard error names what was not sent and why.\n"
             "Then the pedal is asked again: a value it does not report as sent ends with\n"
             "exit code 3. The addresses are those of the effect given by --effect, else of\n"
             "the one the pedal reports.\n\n"
             "list shows the editor's preset library without opening the pedal: every preset\n"
             "file in the preset folder (KORVA/Gravoc MK3/Preset under the documents folder)\n"
             "and in the folders the library's window has added, one a line: its name, the\n"
             "effect it was saved with (a dash when the library does not know it, or \"not a\n"
             "preset\"), when it was last changed, \"favourite\", its tags and its file,\n"
             "separated by tabs. Favourites come first, then by name. With --json: the folders\n"
             "and every preset with its notes and values.\n\n"
),
         runPreset,
         {QStringLiteral("--all-parameters")}},
        {QStringLiteral("backup"),
         {{QStringLiteral("backup FILE"),
           QStringLiteral("the pedal's values, assignments and footswitch mode")}},
         {},
         true,
         QStringLiteral(
             "Usage: gravoc backup [OPTIONS] FILE\n"
             "Writes everything the pedal's device information holds to FILE, as JSON: the\n"
             "versions, the effect number, the footswitch mode, the assignments and the\n"
             "fifteen values. Meant to be run before a firmware upgrade; \"gravoc restore\"\n"
             "writes it back.\n\n"),
         runBackup},
        {QStringLiteral("restore"),
         {{QStringLiteral("restore FILE"),
           QStringLiteral("a backup's settings back to the pedal")}},
         {},
         true,
         QStringLiteral(
             "Usage: gravoc restore [OPTIONS] [--all-parameters] FILE\n"
             "Writes a backup back to the pedal with the messages the windows send: the live\n"
             "parameter messages, \"Assign\" and \"Set Footswitch Mode\", each only where the\n"
             "pedal holds something else, and then asks for the device information to check\n"
             "that it took them. The file is checked whole first: a file that is no backup,\n"
             "an effect other than the pedal's, or an assignment the settings window cannot\n"
             "send sends nothing (exit code 4). The values are sent as the settings window\n"
             "sends them: Dry, Sub Mix, -1 OCT and -2 OCT only with --all-parameters; the\n"
             "pedal's own settings (Low Pass, High Pass, Attack, Range, the switches) and an\n"
             "assigned Control III never. What is not restored is named on standard error,\n"
             "with the reason.\n\n"),
         runRestore,
         {QStringLiteral("--all-parameters")}},
        {QStringLiteral("setlist"),
         {{QStringLiteral("setlist show FILE"),
           QStringLiteral("the presets of a set list of the editor, in their order")},
          {QStringLiteral("setlist play FILE"),
           QStringLiteral("steps through a set list on the pedal, one Return at a time")}},
         {},
         true,
         QStringLiteral(
             "Usage: gravoc setlist show [OPTIONS] FILE\n"
             "       gravoc setlist play [OPTIONS] [--effect NAME] [--all-parameters] FILE\n"
             "The editor's set lists: JSON files that name each preset of a show in its order\n"
             "and keep its fifteen values, so that a preset file renamed or lost since still\n"
             "plays. show lists the presets, and says where a preset's file is gone or holds\n"
             "other values now; the list plays the values it keeps either way. play reads the\n"
             "list whole (a file that is no set list sends nothing, exit code 4), asks for the\n"
             "device information, then reads lines from standard input: Return sends the next\n"
             "preset, b and Return the one before, a number and Return that preset, q or the\n"
             "end of the input ends, as does Return after the last. Each step sends the values\n"
             "that differ from the pedal's as \"preset load\" sends them (Dry, Sub Mix, -1 OCT\n"
             "and -2 OCT only with --all-parameters; never the pedal's own settings), then asks\n"
             "the pedal for its device information: the step is confirmed when the pedal\n"
             "reports every value a message may set as the preset holds it. Each step prints\n"
             "what it sent and whether the pedal confirmed it; a step not confirmed is named on\n"
             "standard error, the play goes on, and it ends with exit code 3.\n\n"),
         runSetList,
         {QStringLiteral("--all-parameters")}},
        {QStringLiteral("help"),
         {{QStringLiteral("help [COMMAND]"), QStringLiteral("this text, or a command's")}},
         {},
         true,
         QStringLiteral("Usage: gravoc help [COMMAND]\n\n"),
         nullptr},
    };
}

} // namespace

// Callers receive a reference to a table that lives until the program ends. Pointers into it, such
// as those findCommand returns, stay valid for that whole time.
const QList<CommandRow>& commandTable()
{
    // A function-local static, so makeTable runs once, on the first call. Initialisation is
    // thread-safe under C++11, and the effect library is read only that once, however many times
    // the table is used.
    static const QList<CommandRow> table = makeTable();
    return table;
}

// Linear search over the commands in help order; the first row with an equal name wins. The table
// is small and names are unique in it, so the order affects nothing but speed.
const CommandRow* findCommand(const QString& name)
{
    for (const CommandRow& row : commandTable()) {
        // QString's == compares exactly and case-sensitively, so "Info" or "info " finds no row.
        if (row.name == name)
            return &row;
    }
    // Null means no such command, which the caller must check before following the row's handler.
    return nullptr;
}

} // namespace gravoc::cli
