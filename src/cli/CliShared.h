#pragma once

// What the commands share: the parsed command line, the effect and its parameter addresses, and
// the way a command says what went wrong.

#include "algorithms/EffectNames.h"
#include "cli/CliCommand.h"
#include "cli/CliSession.h"
#include "device/DriverFactory.h"
#include "parameters/MessageRule.h"
#include "parameters/ParameterModel.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace gravoc {
class EffectLibrary;
}

namespace gravoc::cli {

struct Options {
    QString command;
    QStringList positional;
    // The options with a value that belong to one command (--control1, --short...), by name.
    QMap<QString, QString> named;
    // The options without a value that belong to one command (--fast...).
    QSet<QString> flags;
    DriverOptions driver;
    QString serialNumber;
    QString effect;
    bool json = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
    // No progress and no lines that only say what was done; errors still go to standard error.
    bool quiet = false;
    // A stand-in algorithm or firmware image may go to a real pedal.
    bool allowStandIn = false;

    // Whether the lines that say what a command did go to standard output: not with --json, whose
    // object says it, nor with --quiet.
    bool plain() const { return !json && !quiet; }
};

// Says what is wrong with the command line and how to get help; returns ExitUsage.
int usageError(Streams s, const Options& o, const QString& text);
// The command's JSON document (--json): kept for runCommand when s.document is set, which writes
// it only when the command ends well; written at once otherwise.
void writeJson(Streams s, const QJsonValue& value);

// Connects to the pedal the options name, in normal mode, and asks for its device information,
// as info, store and backup begin: ExitDone with it in `information`, or the exit code after
// saying what went wrong.
int connectAndRequest(CliSession& session, const Options& o, DeviceInformation* information);

// A message that did not go out whole: says that the pedal did not take `what` (unless the
// command was interrupted, which is told at its end) and returns the outcome's exit code.
int messageNotTaken(CliSession& session, Streams s, const ProcedureOutcome& outcome,
                    const QString& what);

// After a message whose result the device information holds: asks the pedal again and returns
// ExitDone when `differences` finds nothing, else ExitPedalFailed after naming what the pedal
// does not report.
int confirmTaken(CliSession& session, Streams s,
                 const std::function<QStringList(const DeviceBackup& now)>& differences);

// The values of `indexes` that the pedal reports otherwise than `wanted`, one each as
// "Dry (it reports 5)", in parameter order: what confirmTaken names.
QStringList valuesNotTaken(const QList<int>& indexes,
                           const std::array<std::uint32_t, ParameterCount>& wanted,
                           const std::array<std::uint32_t, ParameterCount>& reported);

// A --effect that names no effect the program carries is a usage error: ExitUsage after saying
// so; ExitDone when it names one or is not given.
int checkEffectOption(const Options& o, const QStringList& names, Streams s);
// The effect the options name, else the one the pedal reports (which costs a device-information
// request, unless the command has the information already), with its parameter addresses read
// into `parameters`: ExitDone, or the exit code after saying what went wrong. `names` are
// effectNames(); a --effect that names none of them must have been refused (checkEffectOption)
// before the pedal was opened.
int effectAddresses(CliSession& session, const Options& o, const QStringList& names,
                    std::optional<DeviceInformation> information, ParameterSet& parameters,
                    QString* effect, Streams s);
// How a command that sends to an effect's parameters begins: a --effect that names no effect the
// program carries is a usage error; then the pedal is connected and asked for its device
// information (a pedal in normal mode must be there to take messages it does not answer), and the
// addresses of the effect named, else of the one the pedal reports, are read into `parameters`.
// ExitDone, or the exit code after saying what went wrong.
int connectToEffect(CliSession& session, const Options& o, Streams s,
                    DeviceInformation* information, ParameterSet& parameters, QString* effect);
// Takes the parameter addresses from the effect's algorithm header, as the settings window does
// when it opens. False, after saying why, when the effect or its header cannot be read.
bool readAddresses(CliSession& session, ParameterSet& parameters, const QString& effect, Streams s);

// A footswitch mode as info and footswitch report it: {"mode", "short", "long"}, the presses
// only for a mode 0 to 3.
QJsonObject footswitchJson(int mode);
// "Footswitch mode: 1 (short press: bypass, long press: bypass)" from footswitchJson.
QString footswitchText(const QJsonObject& footswitch);
// A player's value as JSON: a number for a level, a step or the pitch's semitones, a boolean for a
// switch, null for a device value that is none of its parameter's.
QJsonValue playerValueJson(int index, std::uint32_t value);
// A text as JSON, null when it is empty.
QJsonValue textOrNull(const QString& text);
// What a control is assigned to, as JSON: assignmentText, or null when it is not assigned.
QJsonValue assignmentJson(const ParameterSet& parameters, bool addressesKnown,
                          std::optional<std::uint16_t> address);

// What a control is assigned to: the name of the assignable parameter at that address, the
// remote footswitch's function, or the address itself when the effect has no parameter there.
QString assignmentText(const ParameterSet& parameters, bool addressesKnown,
                       std::optional<std::uint16_t> address);

// Whether the command line unlocks Dry, Sub Mix, -1 OCT and -2 OCT (--all-parameters), as
// "Enable All Parameters" unlocks them in the editor.
bool allParametersEnabled(const Options& o);
// Why gravoc does not send a parameter's value, in its own words: "Dry is locked, as in the
// editor until \"Enable All Parameters\" is ticked: add --all-parameters to send it".
QString notSentText(int index, MessageRule rule);
// The advice that follows a list of what was not sent when a locked dial is among it.
QString unlockAdvice();

} // namespace gravoc::cli
