#include "cli/CliCommand.h"

#include "algorithms/EffectLibrary.h"
#include "base/EditorError.h"
#include "cli/CliFiles.h"
#include "cli/CliHelp.h"
#include "cli/CliImages.h"
#include "cli/CliPedal.h"
#include "cli/CliSettings.h"
#include "cli/CliShared.h"
#include "device/DriverFactory.h"
#include "device/HexText.h"
#include "parameters/ParameterMessages.h"
#include "parameters/PlayerValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace gravoc::cli {

namespace {

// Splits the arguments into the command, its options and its positional arguments. Only words
// that start with "--" are options, so "-1 OCT" and "-12" are positional; after "--" every word
// is. Returns the error text of a wrong option, or nothing.
std::optional<QString> parseArguments(const QStringList& arguments, Options* o)
{
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (optionsEnded || !a.startsWith(QLatin1String("--"))) {
            if (o->command.isEmpty())
                o->command = a;
            else
                o->positional.append(a);
            continue;
        }
        const auto value = [&](QString* into) -> bool {
            if (i + 1 >= arguments.size())
                return false;
            *into = arguments[++i];
            return true;
        };
        QString text;
        if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help")) {
            o->help = true;
        } else if (a == QLatin1String("--json")) {
            o->json = true;
        } else if (a == QLatin1String("--verbose")) {
            o->verbose = true;
        } else if (a == QLatin1String("--simulate")) {
            o->driver.simulate = true;
        } else if (a == QLatin1String("--allow-stand-in")) {
            o->allowStandIn = true;
        } else if (a == QLatin1String("--port")) {
            if (!value(&text))
                return QStringLiteral("--port needs a path");
            o->driver.extraPorts.append(text);
        } else if (a == QLatin1String("--serial")) {
            if (!value(&o->serialNumber))
                return QStringLiteral("--serial needs a serial number");
        } else if (a == QLatin1String("--d2xx-library")) {
            if (!value(&o->driver.d2xxLibrary))
                return QStringLiteral("--d2xx-library needs a file");
        } else if (a == QLatin1String("--effect")) {
            if (!value(&o->effect))
                return QStringLiteral("--effect needs an effect name");
        } else if (isCommandOption(a)) {
            if (!value(&text))
                return QStringLiteral("%1 needs a value").arg(a);
            if (o->named.contains(a))
                return QStringLiteral("%1 is given twice").arg(a);
            o->named.insert(a, text);
        } else {
            return QStringLiteral("unknown option %1").arg(a);
        }
    }
    return std::nullopt;
}

int runList(PedalSession& session, const Options& o, Streams s)
{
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
    if (pedals.isEmpty()) {
        s.err << "gravoc: No device found" << Qt::endl;
        return ExitNoPedal;
    }
    return ExitDone;
}

int runInfo(PedalSession& session, const Options& o, Streams s)
{
    if (const int code = openAndRequestDeviceInfo(session, o, s))
        return code;
    const QByteArray& record = session.record();
    const auto field = [&](int i) { return std::uint8_t(record.at(i)); };

    EffectLibrary effects(session.prompts());
    const QString effect = findEffect(effectNames(effects), o.effect, field(EffectNumberField));
    ParameterSet parameters;
    const bool addressesKnown = !effect.isEmpty() && readAddresses(session, parameters, effect, s);

    static const char* const ControlNames[] = {"Control I", "Control II", "Control III", "Remote"};
    const std::array<std::uint32_t, ParameterCount> values =
        reportedParameterValues(record, ParameterValuesField);

    QJsonObject json;
    json[QStringLiteral("firmwareVersion")] = hexNumber(field(FirmwareVersionField), 2);
    json[QStringLiteral("algorithmVersion")] =
        hexNumber(field(AlgorithmVersionField), 2) + hexNumber(field(AlgorithmVersionField + 1), 2);
    json[QStringLiteral("effectNumber")] = field(EffectNumberField);
    json[QStringLiteral("effect")] = effect;
    const QJsonObject footswitch = footswitchJson(field(FootswitchModeField));
    json[QStringLiteral("footswitch")] = footswitch;
    QJsonObject assignments;
    for (int k = 0; k < 4; ++k)
        assignments[QLatin1String(ControlNames[k])] = assignmentText(
            parameters, addressesKnown, reportedAssignment(record, AssignmentsField, k));
    json[QStringLiteral("assignments")] = assignments;
    QJsonArray parameterArray;
    for (int n = 0; n < ParameterCount; ++n)
        parameterArray.append(
            QJsonObject{{QStringLiteral("name"), QString(ParameterSet::info(n).windowName)},
                        {QStringLiteral("value"), playerValueText(n, values[n])},
                        {QStringLiteral("deviceValue"), hexNumber(values[n], 8)}});
    json[QStringLiteral("parameters")] = parameterArray;

    if (o.json) {
        writeJson(s, json);
        return ExitDone;
    }
    s.out << "Firmware version: " << json[QStringLiteral("firmwareVersion")].toString() << '\n'
          << "Algorithm version: " << json[QStringLiteral("algorithmVersion")].toString() << '\n'
          << "Effect number: " << field(EffectNumberField)
          << (effect.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(effect)) << '\n'
          << footswitchText(footswitch) << '\n';
    for (int k = 0; k < 4; ++k)
        s.out << ControlNames[k] << ": " << assignments[QLatin1String(ControlNames[k])].toString()
              << '\n';
    for (int n = 0; n < ParameterCount; ++n)
        s.out << QString(ParameterSet::info(n).windowName) << ": " << playerValueText(n, values[n])
              << '\n';
    s.out.flush();
    return ExitDone;
}

struct LiveValue {
    int index;
    std::uint32_t value;
};

int runSet(PedalSession& session, const Options& o, Streams s)
{
    // Everything is checked before the pedal is opened: a wrong word sends nothing.
    if (o.positional.isEmpty() || o.positional.size() % 2 != 0)
        return usageError(s, o, QStringLiteral("set takes pairs of NAME VALUE"));
    QList<LiveValue> wanted;
    for (qsizetype i = 0; i < o.positional.size(); i += 2) {
        const std::optional<int> index = parameterIndexByName(o.positional[i]);
        if (!index)
            return usageError(s, o,
                              QStringLiteral("no parameter is called \"%1\"").arg(o.positional[i]));
        if (ParameterSet::info(*index).headerGroup < 0)
            return usageError(s, o,
                              QStringLiteral("%1 has no address in the effect's header "
                                             "and cannot be set live")
                                  .arg(QString(ParameterSet::info(*index).windowName)));
        QString why;
        const std::optional<std::uint32_t> value =
            deviceValueOfText(*index, o.positional[i + 1], &why);
        if (!value)
            return usageError(s, o, why);
        wanted.append({*index, *value});
    }
    EffectLibrary effects(session.prompts());
    const QStringList names = effectNames(effects);
    QString effect;
    if (!o.effect.isEmpty()) {
        effect = findEffect(names, o.effect, -1);
        if (effect.isEmpty())
            return usageError(s, o,
                              QStringLiteral("no effect is called \"%1\"; there are: %2")
                                  .arg(o.effect, names.join(QStringLiteral(", "))));
    }

    if (const int code = openPedal(session, o))
        return code;
    ParameterSet parameters;
    if (const int code = effectAddresses(session, o, names, parameters, &effect, s))
        return code;

    QJsonArray sent;
    Connection::Exchange exchange(session.connection());
    const int shownBefore = session.prompts().shown();
    for (const LiveValue& v : wanted) {
        const std::uint16_t address = parameters.address(v.index);
        sendLiveParameter(session.link(), address, v.value);
        if (session.lost() || session.prompts().shown() != shownBefore) {
            s.err << "gravoc: the pedal did not take "
                  << QString(ParameterSet::info(v.index).windowName) << Qt::endl;
            return ExitPedalFailed;
        }
        const QString name(ParameterSet::info(v.index).windowName);
        sent.append(QJsonObject{{QStringLiteral("name"), name},
                                {QStringLiteral("value"), playerValueText(v.index, v.value)},
                                {QStringLiteral("address"), hexNumber(address, 4)},
                                {QStringLiteral("deviceValue"), hexNumber(v.value, 8)}});
        if (!o.json)
            s.out << name << ": " << playerValueText(v.index, v.value) << Qt::endl;
    }
    if (o.json)
        writeJson(s,
                  QJsonObject{{QStringLiteral("effect"), effect}, {QStringLiteral("sent"), sent}});
    return ExitDone;
}

} // namespace

int runCommand(const QStringList& arguments, Streams s, FtdiDriver* driver, Pacer* pacer)
{
    Options o;
    if (const std::optional<QString> error = parseArguments(arguments, &o))
        return usageError(s, o, *error);
    if (o.command == QLatin1String("help")) {
        const QString text = helpText(o.positional.value(0));
        if (text.isEmpty())
            return usageError(
                s, o, QStringLiteral("no command is called \"%1\"").arg(o.positional.value(0)));
        s.out << text;
        s.out.flush();
        return ExitDone;
    }
    if (o.command.isEmpty() || o.help) {
        const QString text = helpText(o.command);
        if (text.isEmpty())
            return usageError(s, o, QStringLiteral("no command is called \"%1\"").arg(o.command));
        (o.help ? s.out : s.err) << text;
        s.out.flush();
        s.err.flush();
        return o.help ? ExitDone : ExitUsage;
    }
    using Run = int (*)(PedalSession&, const Options&, Streams);
    struct Command {
        const char* name;
        Run run;
        bool takesArguments;
    };
    static const Command Commands[] = {
        {"list", runList, false},
        {"info", runInfo, false},
        {"set", runSet, true},
        {"assign", runAssign, false},
        {"footswitch", runFootswitch, false},
        {"store", runStore, false},
        {"midi", runMidi, true},
        {"note-cut", runNoteCut, true},
        {"upload", runUpload, true},
        {"firmware", runFirmware, true},
        {"preset", runPreset, true},
        {"backup", runBackup, true},
        {"restore", runRestore, true},
    };
    const Command* command = nullptr;
    for (const Command& c : Commands) {
        if (o.command == QLatin1String(c.name))
            command = &c;
    }
    if (!command)
        return usageError(s, o, QStringLiteral("no command is called \"%1\"").arg(o.command));
    if (!command->takesArguments && !o.positional.isEmpty())
        return usageError(s, o, QStringLiteral("%1 takes no arguments").arg(o.command));
    const QStringList ownOptions = commandOptionsOf(o.command);
    for (const QString& name : o.named.keys()) {
        if (!ownOptions.contains(name))
            return usageError(s, o, QStringLiteral("%1 is no option of %2").arg(name, o.command));
    }

    DriverChoice choice;
    if (!driver) {
        choice = createDriver(o.driver);
        if (!o.driver.d2xxLibrary.isEmpty() &&
            choice.driver->backendName() != QLatin1String("d2xx"))
            s.err << "gravoc: " << choice.d2xxUnavailable << Qt::endl;
        driver = choice.driver.get();
    }
    PedalSession session(*driver, s.err, o.verbose, pacer);
    const int code = command->run(session, o, s);
    s.out.flush();
    s.err.flush();
    return code;
}

} // namespace gravoc::cli
