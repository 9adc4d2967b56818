#include "cli/CliHandlers.h"

#include "algorithms/EffectLibrary.h"
#include "device/HexText.h"
#include "notecut/NoteCutMessage.h"
#include "parameters/ParameterMessages.h"
#include "parameters/PlayerValues.h"

#include <QJsonArray>
#include <QJsonObject>

#include <array>

namespace gravoc::cli {

namespace {

const QString Control1Option = QStringLiteral("--control1");
const QString Control2Option = QStringLiteral("--control2");
const QString RemoteOption = QStringLiteral("--remote");
const QString ShortOption = QStringLiteral("--short");
const QString LongOption = QStringLiteral("--long");

// A word compared as the user may write it: without regard to case, spaces, underscores or
// hyphens ("Wave II Level", wave-ii-level, "not assigned").
QString squeezed(const QString& word)
{
    QString s = word.toCaseFolded();
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('_'));
    s.remove(QLatin1Char('-'));
    return s;
}

// The entries of the settings window's Control I and Control II lists: "Not Assigned", then the
// four assignable parameters in the order of their type.
QStringList controlChoices()
{
    QStringList choices{QStringLiteral("Not Assigned")};
    const ParameterSet names;
    for (const assignable_parameter* p : names.assignables())
        choices.append(p->parameter_name);
    return choices;
}

// The entry of `choices` the user means by `word`, or nothing.
std::optional<QString> choiceOf(const QStringList& choices, const QString& word)
{
    for (const QString& choice : choices) {
        if (squeezed(choice) == squeezed(word))
            return choice;
    }
    return std::nullopt;
}

// Checks that every option of the command was given and names one of its choices.
std::optional<QString> missingOrWrong(const Options& o, const QString& option,
                                      const QStringList& choices)
{
    if (!o.named.contains(option))
        return QStringLiteral("%1 needs %2 (%3)")
            .arg(o.command, option, choices.join(QStringLiteral(", ")));
    if (!choiceOf(choices, o.named.value(option)))
        return QStringLiteral("%1 takes %2, not \"%3\"")
            .arg(option, choices.join(QStringLiteral(", ")), o.named.value(option));
    return std::nullopt;
}

} // namespace

int runAssign(CliSession& session, const Options& o, Streams s)
{
    const QStringList controls = controlChoices();
    const QStringList remotes{controls.first(), QStringLiteral("Bypass"), QStringLiteral("Preset")};
    for (const auto& [option, choices] :
         {std::pair{Control1Option, controls}, std::pair{Control2Option, controls},
          std::pair{RemoteOption, remotes}}) {
        if (const std::optional<QString> why = missingOrWrong(o, option, choices))
            return usageError(s, o, *why);
    }
    const QString control1 = *choiceOf(controls, o.named.value(Control1Option));
    const QString control2 = *choiceOf(controls, o.named.value(Control2Option));
    const QString remote = *choiceOf(remotes, o.named.value(RemoteOption));
    // The targets are the addresses of the effect's header: like the window, nothing is
    // assigned before they are known.
    DeviceInformation information;
    ParameterSet parameters;
    QString effect;
    if (const int code = connectToEffect(session, o, s, &information, parameters, &effect))
        return code;

    // Control III's list offers only "Not Assigned", so it always goes out unassigned.
    const auto assigned = [&](const QString& choice) { return choice != controls.first(); };
    const std::array<std::uint8_t, 4> flags{std::uint8_t(assigned(control1)),
                                            std::uint8_t(assigned(control2)), 0,
                                            std::uint8_t(assigned(remote))};
    const auto target = [&](const QString& choice) {
        return assigned(choice) ? assignTarget(parameters, choice) : NotAssignedTarget;
    };
    const std::uint16_t remoteTarget = remote == remotes[1]   ? RemoteBypassTarget
                                       : remote == remotes[2] ? RemotePresetTarget
                                                              : NotAssignedTarget;
    const std::array<std::uint16_t, 4> targets{target(control1), target(control2),
                                               NotAssignedTarget, remoteTarget};
    const ProcedureOutcome outcome =
        session.procedures().assign({flags, targets[0], targets[1], targets[3]}, parameters);
    if (!outcome.done())
        return messageNotTaken(session, s, outcome, QStringLiteral("the assignments"));
    session.noteSent(QStringLiteral("the assignments"));
    if (const int code = confirmTaken(session, s, [&](const DeviceBackup& now) {
            QStringList differ;
            for (int k = 0; k < 4; ++k) {
                const std::optional<std::uint16_t> sent =
                    flags[k] ? std::optional<std::uint16_t>(targets[k]) : std::nullopt;
                if (now.assignments[k] != sent)
                    differ.append(QStringLiteral("%1 (it reports %2)")
                                      .arg(QLatin1String(DeviceInformation::ControlNames[k]),
                                           assignmentText(parameters, true, now.assignments[k])));
            }
            return differ;
        }))
        return code;

    QJsonObject assignments;
    for (int k = 0; k < 4; ++k) {
        const std::optional<std::uint16_t> target =
            flags[k] ? std::optional<std::uint16_t>(targets[k]) : std::nullopt;
        const char* control = DeviceInformation::ControlNames[k];
        assignments[QLatin1String(control)] = assignmentJson(parameters, true, target);
        if (o.plain())
            s.out << control << ": " << assignmentText(parameters, true, target) << '\n';
    }
    if (o.json)
        writeJson(s, QJsonObject{{QStringLiteral("effect"), effect},
                                 {QStringLiteral("assignments"), assignments}});
    return ExitDone;
}

int runFootswitch(CliSession& session, const Options& o, Streams s)
{
    const QStringList presses{footswitchPressText(false), footswitchPressText(true)};
    for (const QString& option : {ShortOption, LongOption}) {
        if (const std::optional<QString> why = missingOrWrong(o, option, presses))
            return usageError(s, o, *why);
    }
    const bool shortChangesPreset = *choiceOf(presses, o.named.value(ShortOption)) == presses[1];
    const bool longBypasses = *choiceOf(presses, o.named.value(LongOption)) == presses[0];

    // The device information first: a pedal in normal mode must be there to take the message.
    DeviceInformation information;
    if (const int code = connectAndRequest(session, o, &information))
        return code;
    const ProcedureOutcome outcome =
        session.procedures().setFootswitch(shortChangesPreset, longBypasses);
    if (!outcome.done())
        return messageNotTaken(session, s, outcome, QStringLiteral("the footswitch behaviour"));
    session.noteSent(QStringLiteral("the footswitch behaviour"));
    // The mode as the pedal reports it back: 2 x the short-press byte + the long-press byte.
    const int mode = 2 * int(shortChangesPreset) + int(longBypasses);
    // The core gives the pedal its time to take the message before it reads the record.
    if (const int code = confirmTaken(session, s, [mode](const DeviceBackup& now) {
            return now.footswitchMode == mode
                       ? QStringList()
                       : QStringList{QStringLiteral("the footswitch mode (it reports %1)")
                                         .arg(now.footswitchMode)};
        }))
        return code;

    const QJsonObject footswitch = footswitchJson(mode);
    if (o.json)
        writeJson(s, QJsonObject{{QStringLiteral("footswitch"), footswitch}});
    else if (!o.quiet)
        s.out << footswitchText(footswitch) << '\n';
    return ExitDone;
}

int runStore(CliSession& session, const Options& o, Streams s)
{
    // The message carries the four assignable values the editor holds; with no window they are
    // the ones the pedal reports, so the device information comes first, as in the window, whose
    // "Save Parameters" is enabled only after it.
    DeviceInformation information;
    if (const int code = connectAndRequest(session, o, &information))
        return code;
    ParameterSet parameters;
    for (int n = 0; n < ParameterCount; ++n)
        parameters.setValue(n, information.fields.values[n]);
    const ProcedureOutcome outcome = session.procedures().storeParameters(parameters);
    if (!outcome.done())
        return messageNotTaken(session, s, outcome, QStringLiteral("the store message"));
    session.noteSent(QStringLiteral("the store message"));

    QJsonArray stored;
    for (const assignable_parameter* p : parameters.assignables()) {
        const int n = *parameterIndexByName(p->parameter_name);
        stored.append(valueJson(n, p->value));
        if (o.plain())
            s.out << p->parameter_name << ": " << playerValueText(n, p->value) << '\n';
    }
    if (o.json)
        writeJson(s, QJsonObject{{QStringLiteral("stored"), stored}});
    return ExitDone;
}

int runMidi(CliSession& session, const Options& o, Streams s)
{
    // The entries of the MIDI > Channel menu: OMNI, then 1 to 16.
    const QString wanted = o.positional.value(0);
    std::optional<int> channel;
    if (wanted.compare(QLatin1String("omni"), Qt::CaseInsensitive) == 0) {
        channel = 0;
    } else {
        bool ok = false;
        const int n = wanted.toInt(&ok, 10);
        if (ok && n >= 1 && n <= 16)
            channel = n;
    }
    if (o.positional.size() != 1 || !channel)
        return usageError(s, o, QStringLiteral("midi takes one channel: omni or 1 to 16"));

    // The pedal cannot be asked for its channel; the device information says at least that a
    // pedal in normal mode is there to take it.
    if (const int code = connectAndRequest(session, o, nullptr))
        return code;
    const QString shown = *channel == 0 ? QStringLiteral("OMNI") : QString::number(*channel);
    const ProcedureOutcome outcome = session.procedures().setMidiChannel(*channel);
    if (!outcome.done())
        return messageNotTaken(session, s, outcome, QStringLiteral("the MIDI channel"));
    session.noteSent(QStringLiteral("the MIDI channel"));
    if (o.json)
        writeJson(
            s, QJsonObject{{QStringLiteral("midiChannel"),
                            *channel == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(*channel)}});
    else if (!o.quiet)
        s.out << "MIDI channel " << shown << " sent" << '\n';
    return ExitDone;
}

int runNoteCut(CliSession& session, const Options& o, Streams s)
{
    QStringList noteNames;
    for (const char* name : NoteCutMessage::NoteNames)
        noteNames.append(QLatin1String(name));
    if (o.positional.size() > NoteCutMessage::MaxNotes)
        return usageError(s, o, QStringLiteral("the pedal cuts at most two notes"));
    std::array<bool, NoteCutMessage::NoteCount> checked{};
    for (const QString& word : o.positional) {
        const qsizetype code = noteNames.indexOf(word.trimmed().toUpper());
        if (code < 0)
            return usageError(s, o,
                              QStringLiteral("\"%1\" is no note the pedal cuts; it cuts %2")
                                  .arg(word, noteNames.join(QStringLiteral(", "))));
        if (checked[std::size_t(code)])
            return usageError(s, o, QStringLiteral("%1 is named twice").arg(noteNames[code]));
        checked[std::size_t(code)] = true;
    }

    // As for the MIDI channel: the pedal cannot be asked which notes it cuts.
    if (const int code = connectAndRequest(session, o, nullptr))
        return code;
    const ProcedureOutcome outcome = session.procedures().setNoteCut(checked);
    if (!outcome.done())
        return messageNotTaken(session, s, outcome, QStringLiteral("the notes to cut"));
    session.noteSent(QStringLiteral("the notes to cut"));

    QJsonArray cut;
    for (int code = 0; code < NoteCutMessage::NoteCount; ++code) {
        if (checked[std::size_t(code)])
            cut.append(noteNames[code]);
    }
    if (o.json) {
        writeJson(s, QJsonObject{{QStringLiteral("notesCut"), cut}});
    } else if (!o.quiet) {
        QStringList list;
        for (const QJsonValue& v : cut)
            list.append(v.toString());
        s.out << "Notes to cut sent: "
              << (list.isEmpty() ? QStringLiteral("none") : list.join(QStringLiteral(", ")))
              << '\n';
    }
    return ExitDone;
}

} // namespace gravoc::cli
