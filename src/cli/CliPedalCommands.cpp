// gravoc list, info and set: the pedals found, the device information, live parameters.

#include "algorithms/EffectLibrary.h"
#include "cli/CliHandlers.h"
#include "device/HexText.h"
#include "parameters/ParameterMessages.h"
#include "parameters/PlayerValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace gravoc::cli {

// Every --port path is first opened and asked whether it is a terminal, since list opens nothing
// after it. The first path that fails ends the command with ExitNoPedal before any device is
// listed.
int runList(CliSession& session, const Options& o, Streams s)
{
    for (const QString& path : o.driver.extraPorts) {
        if (const QString problem = CliSession::portProblem(path, true); !problem.isEmpty()) {
            s.err << "gravoc: " << problem << Qt::endl;
            return ExitNoPedal;
        }
    }
    const QList<ListedPedal> pedals = session.list(o.driver.extraPorts);
    if (o.json) {
        QJsonArray array;
        for (const ListedPedal& p : pedals)
            array.append(QJsonObject{{QStringLiteral("serialNumber"), p.serialNumber},
                                     {QStringLiteral("description"), p.description},
                                     {QStringLiteral("port"), p.port}});
        writeJson(s, array);
    } else {
        for (const ListedPedal& p : pedals)
            s.out << p.serialNumber << '\t' << p.description << '\t' << p.port << Qt::endl;
    }
    // The list is written before this check, so with no pedal the JSON reader still gets an empty
    // array on standard output. The advice then goes to standard error, and the exit code carries
    // the failure.
    if (pedals.isEmpty()) {
        s.err << "gravoc: " << PedalMessages::noDeviceFoundAdvice(o.driver.extraPorts) << Qt::endl;
        return ExitNoPedal;
    }
    return ExitDone;
}

// connectAndRequest connects and fetches the device information, and any nonzero code it returns
// is passed on as it stands. The effect is named from the library, by --effect or else by the
// pedal's effect number. Its parameter addresses are read only once a name is found, so the
// assignments can be shown by parameter.
int runInfo(CliSession& session, const Options& o, Streams s)
{
    DeviceInformation information;
    if (const int code = connectAndRequest(session, o, &information))
        return code;
    const DeviceBackup& f = information.fields;

    EffectLibrary effects(session.prompts());
    const QString effect = findEffect(effectNames(effects), o.effect, f.effectNumber);
    ParameterSet parameters;
    // The && skips readAddresses when no effect was found. addressesKnown then stays false, and
    // the assignment texts are built without addresses.
    const bool addressesKnown = !effect.isEmpty() && readAddresses(session, parameters, effect, s);

    if (o.json) {
        QJsonObject assignments;
        // ControlNames[k] labels f.assignments[k], so index k means the same control in both
        // arrays.
        for (int k = 0; k < 4; ++k)
            assignments[QLatin1String(DeviceInformation::ControlNames[k])] =
                assignmentJson(parameters, addressesKnown, f.assignments[k]);
        QJsonArray values;
        for (int n = 0; n < ParameterCount; ++n)
            values.append(valueJson(n, f.values[n]));
        writeJson(s, QJsonObject{{QStringLiteral("firmwareVersion"), f.firmwareVersion},
                                 {QStringLiteral("algorithmVersion"), f.algorithmVersion},
                                 {QStringLiteral("effectNumber"), f.effectNumber},
                                 {QStringLiteral("effect"), textOrNull(effect)},
                                 {QStringLiteral("footswitch"), footswitchJson(f.footswitchMode)},
                                 {QStringLiteral("assignments"), assignments},
                                 {QStringLiteral("parameters"), values}});
        // JSON output ends here; the text form below is never written with it.
        return ExitDone;
    }
    // The editor's hex form, and the number in decimal beside it, as the JSON gives it: "0B (11)".
    s.out << "Firmware version: " << information.firmwareVersionHex() << " ("
          << int(f.firmwareVersion) << ")\n"
          << "Algorithm version: " << information.algorithmVersionHex() << " ("
          << int(f.algorithmVersion) << ")\n"
          << "Effect number: " << f.effectNumber
          << (effect.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(effect)) << '\n'
          << footswitchText(footswitchJson(f.footswitchMode)) << '\n';
    for (int k = 0; k < 4; ++k)
        s.out << DeviceInformation::ControlNames[k] << ": "
              << assignmentText(parameters, addressesKnown, f.assignments[k]) << '\n';
    for (int n = 0; n < ParameterCount; ++n)
        s.out << QString(ParameterSet::info(n).windowName) << ": "
              << playerValueText(n, f.values[n]) << '\n';
    // The lines end in '\n' rather than Qt::endl, so the stream is flushed once here.
    s.out.flush();
    return ExitDone;
}

namespace {

// One checked NAME VALUE pair: the parameter's index and the value in the pedal's own units.
struct LiveValue {
    int index;
    std::uint32_t value;
};

} // namespace

int runSet(CliSession& session, const Options& o, Streams s)
{
    // Everything is checked before the pedal is opened: a wrong word sends nothing.
    if (o.positional.isEmpty() || o.positional.size() % 2 != 0)
        return usageError(s, o, QStringLiteral("set takes pairs of NAME VALUE"));
    QList<LiveValue> wanted;
    // The words are taken two at a time, name then value. With four words, i takes 0 and 2.
    for (qsizetype i = 0; i < o.positional.size(); i += 2) {
        const std::optional<int> index = parameterIndexByName(o.positional[i]);
        if (!index)
            return usageError(s, o,
                              QStringLiteral("no parameter is called \"%1\"").arg(o.positional[i]));
        // Only MessageRule::Sent passes. A locked parameter passes only when
        // allParametersEnabled(o) is set, and any other rule is a usage error.
        if (const MessageRule rule = messageRule(*index, allParametersEnabled(o));
            rule != MessageRule::Sent)
            return usageError(s, o, notSentText(*index, rule));
        QString why;
        // On text that cannot be converted, `why` holds the reason the user is shown.
        const std::optional<std::uint32_t> value =
            deviceValueOfText(*index, o.positional[i + 1], &why);
        if (!value)
            return usageError(s, o, why);
        wanted.append({*index, *value});
    }
    DeviceInformation information;
    ParameterSet parameters;
    QString effect;
    // connectToEffect fills the effect's parameter addresses into `parameters`, which the loop
    // below needs.
    if (const int code = connectToEffect(session, o, s, &information, parameters, &effect))
        return code;

    QJsonArray sent;
    for (const LiveValue& v : wanted) {
        const std::uint16_t address = parameters.address(v.index);
        const QString name(ParameterSet::info(v.index).windowName);
        const ProcedureOutcome outcome =
            session.procedures().sendLiveParameter(address, v.value, parameters);
        // The first message the pedal does not take ends the command. Values sent before it stay
        // sent; the rest are never sent.
        if (!outcome.done())
            return messageNotTaken(session, s, outcome, name);
        // Recorded only after the pedal has taken it, so an interruption report names just what
        // reached the pedal.
        session.noteSent(name);
        sent.append(valueJson(v.index, v.value, address));
        if (o.plain())
            s.out << name << ": " << playerValueText(v.index, v.value) << Qt::endl;
    }
    // The pedal's own record says whether it took them.
    QList<int> indexes;
    // Zero-filled; only the slots listed in `indexes` are ever compared.
    std::array<std::uint32_t, ParameterCount> values{};
    for (const LiveValue& v : wanted) {
        // A name given twice is checked once. Its slot keeps the later value, which is the one
        // sent last, so "A 20 A 30" expects 30.
        if (!indexes.contains(v.index))
            indexes.append(v.index);
        values[v.index] = v.value;
    }
    // confirmTaken compares the wanted values with the pedal's record, but only at the indexes
    // that were sent. A nonzero code returns before any JSON is written.
    if (const int code = confirmTaken(session, s, [&](const DeviceBackup& now) {
            return valuesNotTaken(indexes, values, now.values);
        }))
        return code;
    if (o.json)
        writeJson(s,
                  QJsonObject{{QStringLiteral("effect"), effect}, {QStringLiteral("sent"), sent}});
    return ExitDone;
}

} // namespace gravoc::cli
