#include "cli/CliCommand.h"

#include "cli/CliHelp.h"
#include "cli/CliInterruptions.h"
#include "cli/CliSession.h"
#include "cli/CliShared.h"
#include "cli/CliTable.h"
#include "device/DriverFactory.h"
#include "pedal/SimulatedDriver.h"

#include <QIODevice>
#include <QJsonObject>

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

// True for an option without a value that some command takes (--fast, --no-verify...).
bool isCommandFlag(const QString& argument)
{
    for (const CommandRow& command : commandTable()) {
        if (command.flagOptions.contains(argument))
            return true;
    }
    return false;
}

// Splits the arguments into the command, its options and its positional arguments. Only words
// that start with "--" are options (and -h), so "-1 OCT" and "-12" are positional; after "--" every
// word is. An option's value follows it as the next word or after "=" (--port=/dev/ttyUSB0); a
// next word that is itself an option is no value. Returns the error text of a wrong option, or
// nothing.
std::optional<QString> parseArguments(const QStringList& arguments, Options* o)
{
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString a = arguments[i];
        if (!optionsEnded && a == QLatin1String("-h"))
            a = QStringLiteral("--help");
        if (optionsEnded || !a.startsWith(QLatin1String("--"))) {
            if (o->command.isEmpty())
                o->command = a;
            else
                o->positional.append(a);
            continue;
        }
        std::optional<QString> attached;
        if (const qsizetype equals = a.indexOf(QLatin1Char('=')); equals > 2) {
            attached = a.mid(equals + 1);
            a.truncate(equals);
        }
        const auto value = [&](QString* into) -> bool {
            if (attached) {
                *into = *attached;
                return !attached->isEmpty();
            }
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1String("--")))
                return false;
            *into = arguments[++i];
            return true;
        };
        const auto flag = [&](bool* into) -> std::optional<QString> {
            if (attached)
                return QStringLiteral("%1 takes no value").arg(a);
            *into = true;
            return std::nullopt;
        };
        QString text;
        std::optional<QString> error;
        if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help")) {
            error = flag(&o->help);
        } else if (a == QLatin1String("--version")) {
            error = flag(&o->version);
        } else if (a == QLatin1String("--json")) {
            error = flag(&o->json);
        } else if (a == QLatin1String("--quiet")) {
            error = flag(&o->quiet);
        } else if (a == QLatin1String("--verbose")) {
            error = flag(&o->verbose);
        } else if (a == QLatin1String("--simulate")) {
            error = flag(&o->driver.simulate);
        } else if (a == QLatin1String("--allow-stand-in")) {
            error = flag(&o->allowStandIn);
        } else if (isCommandFlag(a)) {
            bool given = false;
            error = flag(&given);
            o->flags.insert(a);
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
        if (error)
            return error;
    }
    return std::nullopt;
}

} // namespace

namespace {

// A text with the control characters it may carry from a file (an escape sequence, a bell) written
// as \xHH, so that they never reach the terminal as they are. Line ends, the carriage return of a
// line rewritten in place and tabs pass.
QString escapedControls(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n' && u != u'\r' && u != u'\t') || u == 0x7F ||
            (u >= 0x80 && u < 0xA0))
            escaped += QStringLiteral("\\x") +
                       QStringLiteral("%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            escaped += c;
    }
    return escaped;
}

// Passes what a command tells the user on to standard error as it comes, and keeps the last
// thing it said of its own ("gravoc: ..."), which a failure with --json repeats as its error.
class ErrorTee : public QIODevice {
public:
    explicit ErrorTee(QTextStream& target) : m_target(target) { open(QIODevice::WriteOnly); }
    QString lastError() const { return m_lastError; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const QString text = escapedControls(QString::fromUtf8(data, size));
        m_target << text;
        m_target.flush();
        m_pending += text;
        qsizetype end;
        while ((end = m_pending.indexOf(QLatin1Char('\n'))) >= 0) {
            const QString line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (line.startsWith(QLatin1String("gravoc: ")))
                m_lastError = line.mid(8);
        }
        return size;
    }

private:
    QTextStream& m_target;
    QString m_pending;
    QString m_lastError;
};

int runParsed(const QStringList& arguments, Options& o, Streams s, FtdiDriver* driver,
              Pacer* pacer);

// Whether --json stands among the options, before any "--".
bool asksForJson(const QStringList& arguments)
{
    for (const QString& a : arguments) {
        if (a == QLatin1String("--"))
            return false;
        if (a == QLatin1String("--json"))
            return true;
    }
    return false;
}

// Where an interruption left the pedal, from what the command sent it before it ended.
QString interruptionText(const QStringList& sent)
{
    const QString by = QStringLiteral("Interrupted (%1)")
                           .arg(QLatin1String(Interruptions::name(Interruptions::received())));
    if (sent.isEmpty())
        return by + QStringLiteral(": nothing that changes the pedal was sent; it holds what it "
                                   "held before.");
    return by + QStringLiteral(": the pedal was sent %1, and was not asked whether it took %2. "
                               "\"gravoc info\" shows what it holds.")
                    .arg(sent.join(QStringLiteral(", ")),
                         sent.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

} // namespace

int runCommand(const QStringList& arguments, Streams streams, FtdiDriver* driver, Pacer* pacer)
{
    const Interruptions interruptions;
    ErrorTee tee(streams.err);
    QTextStream err(&tee);
    QJsonValue document = QJsonValue::Undefined;
    Streams s{streams.out, err, streams.errIsTerminal, &document, streams.readLine};
    Options o;
    int code = runParsed(arguments, o, s, driver, pacer);
    // A command line whose options could not be read may still have asked for JSON.
    const bool json = o.json || asksForJson(arguments);
    // Interrupted where no session was open: nothing went to the pedal.
    if (Interruptions::received() != 0 && code != Interruptions::exitCode() &&
        !Interruptions::endsByInterruption()) {
        err << "gravoc: " << interruptionText({}) << Qt::endl;
        code = Interruptions::exitCode();
    }
    err.flush();
    if (json) {
        if (code == ExitDone && !document.isUndefined()) {
            s.document = nullptr;
            writeJson(s, document);
        } else if (code != ExitDone) {
            QString error = tee.lastError();
            if (error.isEmpty())
                error = QStringLiteral("gravoc ended with exit code %1").arg(code);
            s.document = nullptr;
            writeJson(s, QJsonObject{{QStringLiteral("error"), error},
                                     {QStringLiteral("exitCode"), code}});
        }
    }
    s.out.flush();
    return code;
}

namespace {

int runParsed(const QStringList& arguments, Options& o, Streams s, FtdiDriver* driver, Pacer* pacer)
{
    if (const std::optional<QString> error = parseArguments(arguments, &o))
        return usageError(s, o, *error);
    if (o.version && !o.help) {
        if (o.json)
            writeJson(s, QJsonObject{{QStringLiteral("version"), QStringLiteral(GRAVOC_VERSION)}});
        else
            s.out << "gravoc " << GRAVOC_VERSION << '\n';
        s.out.flush();
        return ExitDone;
    }
    // Help goes where it was asked for: standard output, as text or as the help shape.
    const auto showHelp = [&](const QString& text) {
        if (o.json)
            writeJson(s, QJsonObject{{QStringLiteral("help"), text}});
        else
            s.out << text;
        s.out.flush();
        return ExitDone;
    };
    if (o.command == QLatin1String("help")) {
        const QString text = helpText(o.positional.value(0));
        if (text.isEmpty())
            return usageError(
                s, o, QStringLiteral("no command is called \"%1\"").arg(o.positional.value(0)));
        return showHelp(text);
    }
    if (o.command.isEmpty() || o.help) {
        const QString text = helpText(o.command);
        if (text.isEmpty())
            return usageError(s, o, QStringLiteral("no command is called \"%1\"").arg(o.command));
        if (o.help)
            return showHelp(text);
        s.err << text;
        s.err << "gravoc: no command given" << Qt::endl;
        return ExitUsage;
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
    for (const QString& name : o.flags) {
        if (!command->flagOptions.contains(name))
            return usageError(s, o, QStringLiteral("%1 is no option of %2").arg(name, o.command));
    }

    DriverChoice choice;
    if (!driver) {
        choice = createDriver(o.driver, makeSimulatedDriver);
        if (!o.driver.d2xxLibrary.isEmpty() &&
            choice.driver->backendName() != QLatin1String("d2xx"))
            s.err << "gravoc: " << choice.d2xxUnavailable << Qt::endl;
        driver = choice.driver.get();
    }
    CliSession session(*driver, s.err, o.verbose, o.quiet, pacer);
    int code = command->run(session, o, s);
    if (CliSession::interrupted() && !Interruptions::endsByInterruption()) {
        if (!session.interruptionTold())
            s.err << "gravoc: " << interruptionText(session.sent()) << Qt::endl;
        code = Interruptions::exitCode();
    }
    s.out.flush();
    s.err.flush();
    return code;
}

} // namespace

} // namespace gravoc::cli
