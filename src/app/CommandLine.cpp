/*
 * Turns the editor's argument list into a CommandLine result: help, version, an error with the
 * help text appended, or the driver options (simulate, repeated --port paths, the D2XX library
 * path). A failed parse or any positional argument gives the Error action. Help is tested before
 * version, and both return before stray arguments are checked, so "--help extra" still shows help.
 * driverReport builds the lines naming the driver backend in use.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace gravoc {

namespace {

QString helpText(const QCommandLineParser& parser, const QString& program)
{
    // Without an application object Qt cannot name the program in the usage line.
    QString text = parser.helpText();
    const QString placeholder = QStringLiteral("<executable_name>");
    if (text.contains(placeholder))
        text.replace(placeholder, program);
    return text;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Editor for the Gravoc MK3 guitar effects pedal.\n"
                       "Without options the pedal is reached through FTDI's D2XX library when it "
                       "is installed, otherwise through the system's serial driver."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Work with a simulated pedal."));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Offer the serial port at <path> as a pedal (may be repeated)."),
        QStringLiteral("path"));
    const QCommandLineOption d2xx(QStringLiteral("d2xx-library"),
                                  QStringLiteral("Load FTDI's D2XX library from <path>."),
                                  QStringLiteral("path"));
    parser.addOptions({simulate, port, d2xx});

    // The program name is the last path segment of the first argument, e.g.
    // "/usr/bin/gravoc-editor" gives "gravoc-editor"; an empty list falls back to that same name.
    const QString program = arguments.isEmpty() ? QStringLiteral("gravoc-editor")
                                                : arguments.constFirst().section(u'/', -1);
    CommandLine result;
    // Each error writes its action and text into the shared result, so the options keep their
    // defaults.
    const auto error = [&](const QString& what) {
        result.action = CommandLine::Action::Error;
        result.text = program + QStringLiteral(": ") + what + u'\n' + u'\n' +
                      helpText(parser, program);
        return result;
    };
    // parse, unlike process, never exits the program itself; the caller decides what to do with
    // Help, Version and Error.
    if (!parser.parse(arguments))
        return error(parser.errorText());
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        result.text = helpText(parser, program);
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        result.text = QCoreApplication::applicationName() + u' ' +
                      QCoreApplication::applicationVersion() + u'\n';
        return result;
    }
    const QStringList stray = parser.positionalArguments();
    if (!stray.isEmpty())
        return error(QStringLiteral("unexpected argument '%1'").arg(stray.constFirst()));

    result.options.simulate = parser.isSet(simulate);
    // values collects every --port occurrence in order; value returns the last --d2xx-library
    // given, or an empty string when the option is absent.
    result.options.extraPorts = parser.values(port);
    result.options.d2xxLibrary = parser.value(d2xx);
    return result;
}

QStringList driverReport(const QString& backendName, const QString& libraryFile,
                         const DriverOptions& options, const QString& d2xxUnavailable)
{
    QStringList lines;
    // The unavailable-library notice comes before the Driver line, and only when a D2XX path was
    // given but another backend was chosen.
    if (!options.d2xxLibrary.isEmpty() && backendName != QLatin1String("d2xx"))
        lines << d2xxUnavailable;
    if (backendName == QLatin1String("d2xx"))
        lines << QStringLiteral("Driver: FTDI's D2XX library %1").arg(libraryFile);
    else if (backendName == QLatin1String("simulated"))
        lines << QStringLiteral("Driver: the simulated pedal");
    else
        lines << QStringLiteral("Driver: the system's serial driver");
    return lines;
}

} // namespace gravoc
