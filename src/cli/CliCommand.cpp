#include "cli/CliCommand.h"

#include "algorithms/EffectLibrary.h"
#include "cli/CliHelp.h"
#include "cli/CliPedal.h"
#include "cli/CliValues.h"
#include "core/EditorError.h"
#include "device/DriverFactory.h"
#include "device/HexText.h"
#include "parameters/ParameterMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace gravoc::cli {

namespace {

// Where the parts of the device-information record start.
constexpr int FirmwareVersionField = 0;
constexpr int AlgorithmVersionField = 1;
constexpr int EffectNumberField = 3;
constexpr int FootswitchModeField = 4;
constexpr int AssignmentsField = 5;
constexpr int ParameterValuesField = 17;

struct Options {
    QString command;
    QStringList positional;
    DriverOptions driver;
    QString serialNumber;
    QString effect;
    bool json = false;
    bool verbose = false;
    bool help = false;
};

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
        } else {
            return QStringLiteral("unknown option %1").arg(a);
        }
    }
    return std::nullopt;
}

int usageError(Streams s, const Options& o, const QString& text)
{
    s.err << "gravoc: " << text << Qt::endl;
    s.err << "Try \"gravoc " << (o.command.isEmpty() ? QString() : o.command + QLatin1Char(' '))
          << "--help\"." << Qt::endl;
    return ExitUsage;
}

void writeJson(Streams s, const QJsonValue& value)
{
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    s.out << document.toJson(QJsonDocument::Indented);
    s.out.flush();
}

// The effects the program carries, by name as the effect list gives them.
QStringList effectNames(EffectLibrary& effects)
{
    effects.LoadResourceLines(QLatin1String(EffectLibrary::EffectListResource));
    QStringList names;
    for (const QString& line : effects.resourceLines) {
        if (!line.trimmed().isEmpty())
            names.append(line.trimmed());
    }
    return names;
}

// The effect named (without regard to case), or else the one whose name ends in the effect
// number as four decimal digits ("Gravoc MK3 0004" is effect 4). Empty when there is none.
QString findEffect(const QStringList& names, const QString& named, int effectNumber)
{
    for (const QString& name : names) {
        if (named.isEmpty()
                ? name.endsWith(QStringLiteral(" %1").arg(effectNumber, 4, 10, QLatin1Char('0')))
                : name.compare(named, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

// Takes the parameter addresses from the effect's algorithm header, as the settings window does
// when it opens. False, after saying why, when the effect or its header cannot be read.
bool readAddresses(PedalSession& session, ParameterSet& parameters, const QString& effect,
                   Streams s)
{
    EffectLibrary effects(session.prompts());
    try {
        effects.LoadResourceLines(EffectLibrary::ResourceNameForEffect(effect));
    } catch (const EditorError& e) {
        s.err << "gravoc: " << e.text() << Qt::endl;
        return false;
    }
    if (!parameters.RefreshParameterAddresses(effects.resourceLines, session.log())) {
        s.err << "gravoc: the algorithm header of " << effect << " could not be read" << Qt::endl;
        return false;
    }
    return true;
}

int openPedal(PedalSession& session, const Options& o)
{
    return session.open(o.serialNumber) ? ExitDone : ExitNoPedal;
}

int requestFailed(Streams s)
{
    s.err << "gravoc: the pedal gave no device information" << Qt::endl;
    return ExitPedalFailed;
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

QString pressText(bool changesPreset)
{
    return changesPreset ? QStringLiteral("preset") : QStringLiteral("bypass");
}

// What a control is assigned to: the name of the assignable parameter at that address, the
// remote footswitch's function, or the address itself when the effect has no parameter there.
QString assignmentText(const ParameterSet& parameters, bool addressesKnown,
                       std::optional<std::uint16_t> address)
{
    if (!address)
        return QStringLiteral("not assigned");
    if (*address == RemoteBypassTarget)
        return QStringLiteral("bypass");
    if (*address == RemotePresetTarget)
        return QStringLiteral("preset");
    if (addressesKnown) {
        for (const assignable_parameter* p : parameters.assignables()) {
            if (p->address == *address)
                return p->parameter_name;
        }
    }
    return QStringLiteral("address ") + hexNumber(*address, 4);
}

int runInfo(PedalSession& session, const Options& o, Streams s)
{
    if (const int code = openPedal(session, o))
        return code;
    if (!session.requestDeviceInfo())
        return requestFailed(s);
    const QByteArray& record = session.record();
    const auto field = [&](int i) { return std::uint8_t(record.at(i)); };

    EffectLibrary effects(session.prompts());
    const QString effect = findEffect(effectNames(effects), o.effect, field(EffectNumberField));
    ParameterSet parameters;
    const bool addressesKnown = !effect.isEmpty() && readAddresses(session, parameters, effect, s);

    const std::uint8_t mode = field(FootswitchModeField);
    const std::optional<FootswitchPresses> presses = footswitchPressesOfMode(mode);
    static const char* const ControlNames[] = {"Control I", "Control II", "Control III", "Remote"};
    const std::array<std::uint32_t, ParameterCount> values =
        reportedParameterValues(record, ParameterValuesField);

    QJsonObject json;
    json[QStringLiteral("firmwareVersion")] = hexNumber(field(FirmwareVersionField), 2);
    json[QStringLiteral("algorithmVersion")] =
        hexNumber(field(AlgorithmVersionField), 2) + hexNumber(field(AlgorithmVersionField + 1), 2);
    json[QStringLiteral("effectNumber")] = field(EffectNumberField);
    json[QStringLiteral("effect")] = effect;
    QJsonObject footswitch{{QStringLiteral("mode"), mode}};
    if (presses) {
        footswitch[QStringLiteral("short")] = pressText(presses->shortPressChangesPreset);
        footswitch[QStringLiteral("long")] = pressText(!presses->longPressBypasses);
    }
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
          << "Footswitch mode: " << mode;
    if (presses)
        s.out << " (short press: " << footswitch[QStringLiteral("short")].toString()
              << ", long press: " << footswitch[QStringLiteral("long")].toString() << ')';
    s.out << '\n';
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
    if (effect.isEmpty()) {
        if (!session.requestDeviceInfo())
            return requestFailed(s);
        const int number = std::uint8_t(session.record().at(EffectNumberField));
        effect = findEffect(names, {}, number);
        if (effect.isEmpty()) {
            s.err << "gravoc: the pedal runs effect " << number
                  << ", which this program does not carry; nothing was sent" << Qt::endl;
            return ExitPedalFailed;
        }
    }
    ParameterSet parameters;
    if (!readAddresses(session, parameters, effect, s))
        return ExitPedalFailed;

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

int runCommand(const QStringList& arguments, Streams s, FtdiDriver* driver)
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
    Run run = nullptr;
    if (o.command == QLatin1String("list"))
        run = runList;
    else if (o.command == QLatin1String("info"))
        run = runInfo;
    else if (o.command == QLatin1String("set"))
        run = runSet;
    else
        return usageError(s, o, QStringLiteral("no command is called \"%1\"").arg(o.command));
    if (run != runSet && !o.positional.isEmpty())
        return usageError(s, o, QStringLiteral("%1 takes no arguments").arg(o.command));

    DriverChoice choice;
    if (!driver) {
        choice = createDriver(o.driver);
        if (!o.driver.d2xxLibrary.isEmpty() &&
            choice.driver->backendName() != QLatin1String("d2xx"))
            s.err << "gravoc: " << choice.d2xxUnavailable << Qt::endl;
        driver = choice.driver.get();
    }
    PedalSession session(*driver, s.err, o.verbose);
    const int code = run(session, o, s);
    s.out.flush();
    s.err.flush();
    return code;
}

} // namespace gravoc::cli
