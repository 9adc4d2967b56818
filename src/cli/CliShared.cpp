/*
 * Shared helpers for the gravoc commands: usage errors, JSON output, connecting to the pedal,
 * learning the running effect's parameter addresses, checking that the pedal took a message, and
 * turning device values into JSON and text. A sending command first calls connectToEffect or
 * connectAndRequest, then sends through the session's procedures, then calls confirmTaken to read
 * the pedal's record again and compare. Every failure is printed to s.err after "gravoc: " and
 * returned as an exit code. ExitDone is the falsy one, so callers can chain steps with "if (const
 * int code = ...) return code".
 */
#include "cli/CliShared.h"

#include "cli/CliTable.h"

#include "algorithms/EffectLibrary.h"
#include "algorithms/EffectNames.h"
#include "backup/DeviceRestore.h"
#include "base/EditorError.h"
#include "device/HexText.h"
#include "parameters/ParameterMessages.h"
#include "parameters/PlayerValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace gravoc::cli {

namespace {

// A level's device value is the level shifted left by 13; the pitch list's row 12 is unison.
constexpr std::uint32_t LevelStep = 1u << 13;
// Worked numbers for playerValueJson: a wave pitch found at row 14 reports +2 and one at row 10
// reports -2; a level device value of 24576 (3 x 8192) reports 3.
constexpr int PitchRowOfUnison = 12;

} // namespace

// Prints the text and a help hint, and always returns ExitUsage.
int usageError(Streams s, const Options& o, const QString& text)
{
    s.err << "gravoc: " << text << Qt::endl;
    // A command that exists has help of its own; for any other word, the program's.
    const bool known = findCommand(o.command) != nullptr;
    // For the known command midi the hint reads Try "gravoc midi --help"., and for an unknown word
    // it reads Try "gravoc --help"..
    s.err << "Try \"gravoc " << (known ? o.command + QLatin1Char(' ') : QString()) << "--help\"."
          << Qt::endl;
    return ExitUsage;
}

// With s.document set, nothing is printed, and a later call in the same run replaces the earlier
// value.
void writeJson(Streams s, const QJsonValue& value)
{
    // Kept for runCommand, which writes one document per run.
    if (s.document) {
        *s.document = value;
        return;
    }
    // A value that is not an array goes through toObject. A scalar therefore prints as an empty
    // object.
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    s.out << document.toJson(QJsonDocument::Indented);
    s.out.flush();
}

// Takes the parameter addresses from the effect's algorithm header, as the settings window does
// when it opens. False, after saying why, when the effect or its header cannot be read.
bool readAddresses(CliSession& session, ParameterSet& parameters, const QString& effect, Streams s)
{
    // The library is built from the session's prompts on each call. Nothing of it is kept between
    // commands.
    EffectLibrary effects(session.prompts());
    QString why;
    if (readEffectAddresses(effects, effect, parameters, session.log(), &why))
        return true;
    s.err << "gravoc: " << why << Qt::endl;
    return false;
}

int connectAndRequest(CliSession& session, const Options& o, DeviceInformation* information)
{
    // A nonzero code from connect returns at once, so no request is made.
    if (const int code = session.connect(o.serialNumber, o.driver.extraPorts))
        return code;
    return session.request(information);
}

int connectToEffect(CliSession& session, const Options& o, Streams s,
                    DeviceInformation* information, ParameterSet& parameters, QString* effect)
{
    // The --effect option is checked against the library's names before connecting. A misspelt
    // name is therefore a usage error that never touches the pedal.
    EffectLibrary effects(session.prompts());
    const QStringList names = effectNames(effects);
    if (const int code = checkEffectOption(o, names, s))
        return code;
    if (const int code = connectAndRequest(session, o, information))
        return code;
    // The information just requested is passed on, so effectAddresses does not ask the pedal
    // again.
    return effectAddresses(session, o, names, *information, parameters, effect, s);
}

int messageNotTaken(CliSession& session, Streams s, const ProcedureOutcome& outcome,
                    const QString& what)
{
    // After an interrupt the message is left out. The exit code still comes from session.finish.
    if (!CliSession::interrupted())
        s.err << "gravoc: the pedal did not take " << what << Qt::endl;
    return session.finish(outcome);
}

// Asks the pedal for a fresh record and hands its fields to the caller's comparison. An empty list
// of differences is ExitDone; otherwise they are joined with "; " and the result is
// ExitPedalFailed.
int confirmTaken(CliSession& session, Streams s,
                 const std::function<QStringList(const DeviceBackup& now)>& differences)
{
    DeviceInformation now;
    if (const int code = session.request(&now))
        return code;
    const QStringList differ = differences(now.fields);
    if (differ.isEmpty())
        return ExitDone;
    s.err << "gravoc: the pedal does not report what was sent: "
          << differ.join(QStringLiteral("; ")) << Qt::endl;
    return ExitPedalFailed;
}

bool allParametersEnabled(const Options& o)
{
    return o.flags.contains(QStringLiteral("--all-parameters"));
}

// Sent has nothing to explain and yields an empty string.
QString notSentText(int index, MessageRule rule)
{
    const QString name(ParameterSet::info(index).windowName);
    switch (rule) {
    case MessageRule::Locked:
        return QStringLiteral("%1 is locked, as in the editor until \"Enable All Parameters\" is "
                              "ticked: add --all-parameters to send it")
            .arg(name);
    case MessageRule::PedalsOwn:
        return QStringLiteral("%1 is the pedal's own setting, set on the pedal: no message of the "
                              "editor sets it")
            .arg(name);
    case MessageRule::NoMessage:
        return QStringLiteral("%1 has no address in the effect's header and cannot be set live")
            .arg(name);
    case MessageRule::Sent:
        break;
    }
    return {};
}

QString unlockAdvice()
{
    return QStringLiteral("add --all-parameters to send the locked ones (Dry, Sub Mix, -1 OCT, "
                          "-2 OCT)");
}

// Only the given indexes are compared. Each difference names the parameter and the value the pedal
// reports, not the one wanted.
QStringList valuesNotTaken(const QList<int>& indexes,
                           const std::array<std::uint32_t, ParameterCount>& wanted,
                           const std::array<std::uint32_t, ParameterCount>& reported)
{
    QStringList differ;
    for (int n : indexes) {
        if (reported[n] != wanted[n])
            differ.append(QStringLiteral("%1 (it reports %2)")
                              .arg(QString(ParameterSet::info(n).windowName),
                                   playerValueText(n, reported[n])));
    }
    return differ;
}

int checkEffectOption(const Options& o, const QStringList& names, Streams s)
{
    // An empty --effect passes. Otherwise the name must match one in the library; the number -1
    // makes the lookup go by name alone.
    if (o.effect.isEmpty() || !findEffect(names, o.effect, -1).isEmpty())
        return ExitDone;
    return usageError(s, o,
                      QStringLiteral("no effect is called \"%1\"; there are: %2")
                          .arg(o.effect, names.join(QStringLiteral(", "))));
}

// The mode is 2 x short-press byte + long-press byte, as in runFootswitch: for example, 3 means
// the short press changes preset and the long press bypasses.
QJsonObject footswitchJson(int mode)
{
    // A mode the editor does not know has no presses it could name.
    QJsonObject footswitch{{QStringLiteral("mode"), mode},
                           {QStringLiteral("short"), QJsonValue::Null},
                           {QStringLiteral("long"), QJsonValue::Null}};
    if (const std::optional<FootswitchPresses> presses =
            footswitchPressesOfMode(std::uint32_t(mode))) {
        footswitch[QStringLiteral("short")] = footswitchPressText(presses->shortPressChangesPreset);
        // The long-press text is keyed on the negation, matching runFootswitch, where "long
        // bypasses" is the choice footswitchPressText(false).
        footswitch[QStringLiteral("long")] = footswitchPressText(!presses->longPressBypasses);
    }
    return footswitch;
}

QJsonValue playerValueJson(int index, std::uint32_t value)
{
    // Worked out from the device value itself, never from its text: a value off its parameter's
    // scale is shown as hex digits, which read as a decimal number would be another value.
    const ParameterInfo& info = ParameterSet::info(index);
    // Each form accepts only values on its scale, and anything else falls through to null. A Level
    // must be at most TopLevelValue and a multiple of 8192; Steps must be at most displayScale; a
    // Switch must equal exactly its on or off value; a pitch must appear in the table.
    switch (info.form) {
    case ValueForm::Level:
        if (value <= TopLevelValue && value % LevelStep == 0)
            return int(value / LevelStep);
        break;
    case ValueForm::Steps:
        if (value <= std::uint32_t(info.displayScale))
            return int(value);
        break;
    case ValueForm::Switch:
        if (value == info.switchOn)
            return true;
        if (value == info.switchOff)
            return false;
        break;
    case ValueForm::PitchList:
        for (std::size_t row = 0; row < WavePitchTable.size(); ++row) {
            if (std::uint32_t(WavePitchTable[row]) == value)
                return int(row) - PitchRowOfUnison;
        }
        break;
    }
    return QJsonValue::Null;
}

QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonValue assignmentJson(const ParameterSet& parameters, bool addressesKnown,
                          std::optional<std::uint16_t> address)
{
    // An unassigned control is JSON null rather than a text.
    if (!address)
        return QJsonValue::Null;
    return assignmentText(parameters, addressesKnown, address);
}

QString footswitchText(const QJsonObject& footswitch)
{
    QString text =
        QStringLiteral("Footswitch mode: %1").arg(footswitch[QStringLiteral("mode")].toInt());
    if (footswitch.contains(QStringLiteral("short")))
        text += QStringLiteral(" (short press: %1, long press: %2)")
                    .arg(footswitch[QStringLiteral("short")].toString(),
                         footswitch[QStringLiteral("long")].toString());
    return text;
}

QString assignmentText(const ParameterSet& parameters, bool addressesKnown,
                       std::optional<std::uint16_t> address)
{
    // Without known addresses no parameter set is given, so the text cannot name a parameter.
    return gravoc::assignmentText(address, addressesKnown ? &parameters : nullptr);
}

int effectAddresses(CliSession& session, const Options& o, const QStringList& names,
                    std::optional<DeviceInformation> information, ParameterSet& parameters,
                    QString* effect, Streams s)
{
    *effect = o.effect.isEmpty() ? QString() : findEffect(names, o.effect, -1);
    // The effect is resolved by its --effect name first, and otherwise by the number the pedal
    // reports.
    if (effect->isEmpty()) {
        // Information the command has asked for already names the effect.
        if (!information) {
            // The pedal is asked here only when the caller had no information to pass.
            information.emplace();
            if (const int code = session.request(&*information))
                return code;
        }
        const int number = information->fields.effectNumber;
        *effect = findEffect(names, {}, number);
        if (effect->isEmpty()) {
            // An effect number missing from the library stops the command before anything is sent.
            s.err << "gravoc: the pedal runs effect " << number
                  << ", which this program does not carry; nothing was sent" << Qt::endl;
            return ExitPedalFailed;
        }
    }
    // A failure to read the header has already been explained by readAddresses; here it only
    // becomes ExitPedalFailed.
    return readAddresses(session, parameters, *effect, s) ? ExitDone : ExitPedalFailed;
}

} // namespace gravoc::cli
