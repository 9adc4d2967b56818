#pragma once

// What the commands share: the parsed command line, the effect and its parameter addresses, and
// the way a command says what went wrong.

#include "backup/DeviceBackup.h"
#include "cli/CliCommand.h"
#include "cli/CliPedal.h"
#include "device/DriverFactory.h"
#include "parameters/ParameterModel.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace gravoc {
class EffectLibrary;
}

namespace gravoc::cli {

// Where the parts of the device-information record start.
inline constexpr int FirmwareVersionField = DeviceInfoField::FirmwareVersion;
inline constexpr int AlgorithmVersionField = DeviceInfoField::AlgorithmVersion;
inline constexpr int EffectNumberField = DeviceInfoField::EffectNumber;
inline constexpr int FootswitchModeField = DeviceInfoField::FootswitchMode;
inline constexpr int AssignmentsField = DeviceInfoField::Assignments;
inline constexpr int ParameterValuesField = DeviceInfoField::ParameterValues;

// Time the pedal is given to take a stored-settings, assign or note-cut message, as the windows
// give it, before the device is closed.
inline constexpr int SettingsMessagePauseMs = 100;

struct Options {
    QString command;
    QStringList positional;
    // The options with a value that belong to one command (--control1, --short...), by name.
    QMap<QString, QString> named;
    DriverOptions driver;
    QString serialNumber;
    QString effect;
    bool json = false;
    bool verbose = false;
    bool help = false;
    // A stand-in algorithm or firmware image may go to a real pedal.
    bool allowStandIn = false;
};

// Says what is wrong with the command line and how to get help; returns ExitUsage.
int usageError(Streams s, const Options& o, const QString& text);
void writeJson(Streams s, const QJsonValue& value);

// Opens the pedal the options name: ExitDone, or ExitNoPedal after saying why.
int openPedal(PedalSession& session, const Options& o);
// Says the pedal gave no device information; returns ExitPedalFailed.
int requestFailed(Streams s);
// Opens the pedal and asks for its device information, as info and store begin: ExitDone with
// the record in session.record(), or the exit code after saying what went wrong.
int openAndRequestDeviceInfo(PedalSession& session, const Options& o, Streams s);
// True, after saying so, when the pedal went away or the driver reported a failure (which the
// session's prompts have told) since `shownBefore` messages had been shown.
bool sendFailed(PedalSession& session, int shownBefore, const QString& what, Streams s);

// The effects the program carries, by name as the effect list gives them.
QStringList effectNames(EffectLibrary& effects);
// The effect named (without regard to case), or else the one whose name ends in the effect
// number as four decimal digits ("Gravoc MK3 0004" is effect 4). Empty when there is none.
QString findEffect(const QStringList& names, const QString& named, int effectNumber);
// The effect the options name, else the one the pedal reports (which costs a device-information
// request, unless the command has asked for the record already), with its parameter addresses read
// into `parameters`: ExitDone, or the exit code after saying what went wrong. `names` are
// effectNames(); a --effect that names none of them must have been refused as a usage error before
// the pedal was opened.
int effectAddresses(PedalSession& session, const Options& o, const QStringList& names,
                    ParameterSet& parameters, QString* effect, Streams s);
// Takes the parameter addresses from the effect's algorithm header, as the settings window does
// when it opens. False, after saying why, when the effect or its header cannot be read.
bool readAddresses(PedalSession& session, ParameterSet& parameters, const QString& effect,
                   Streams s);

// "preset" or "bypass", as a press is written on the command line and shown.
QString pressText(bool changesPreset);
// A footswitch mode as info and footswitch report it: {"mode", "short", "long"}, the presses
// only for a mode 0 to 3.
QJsonObject footswitchJson(int mode);
// "Footswitch mode: 1 (short press: bypass, long press: bypass)" from footswitchJson.
QString footswitchText(const QJsonObject& footswitch);
// What a control is assigned to: the name of the assignable parameter at that address, the
// remote footswitch's function, or the address itself when the effect has no parameter there.
QString assignmentText(const ParameterSet& parameters, bool addressesKnown,
                       std::optional<std::uint16_t> address);

} // namespace gravoc::cli
