#include "cli/CliCommand.h"

#include "cli/CliHelp.h"
#include "cli/CliSession.h"
#include "cli/CliShared.h"
#include "cli/CliTable.h"
#include "device/DriverFactory.h"

namespace gravoc::cli {

int exitCodeOf(ProcedureOutcome::Kind kind)
{
    switch (kind) {
    case ProcedureOutcome::Kind::Done:
        return ExitDone;
    case ProcedureOutcome::Kind::NoPedal:
        return ExitNoPedal;
    case ProcedureOutcome::Kind::BadInput:
        return ExitFileProblem;
    case ProcedureOutcome::Kind::Refused:
    case ProcedureOutcome::Kind::NoAnswer:
    case ProcedureOutcome::Kind::Disconnected:
    case ProcedureOutcome::Kind::Busy:
    case ProcedureOutcome::Kind::DriverFailed:
    case ProcedureOutcome::Kind::Cancelled:
        break;
    }
    return ExitPedalFailed;
}

namespace {

// True for an option with a value that some command takes.
bool isCommandOption(const QString& argument)
{
    for (const CommandRow& command : commandTable()) {
        if (command.valueOptions.contains(argument))
            return true;
    }
    return false;
}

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
    const CommandRow* command = findCommand(o.command);
    if (!command || !command->run)
        return usageError(s, o, QStringLiteral("no command is called \"%1\"").arg(o.command));
    if (!command->takesArguments && !o.positional.isEmpty())
        return usageError(s, o, QStringLiteral("%1 takes no arguments").arg(o.command));
    for (const QString& name : o.named.keys()) {
        if (!command->valueOptions.contains(name))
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
    CliSession session(*driver, s.err, o.verbose, pacer);
    const int code = command->run(session, o, s);
    s.out.flush();
    s.err.flush();
    return code;
}

} // namespace gravoc::cli
