/*
 * Turns the program's arguments into a CommandLine that asks for help, the version, an error
 * message or a set of driver and host options, and words the driver report and the missing-port
 * warnings shown at start. The toolkit's own options are stripped before QCommandLineParser sees
 * the rest, so that they are neither errors nor stray arguments. Help and error text both name the
 * program after the last path segment of argument 0.
 */
#include "app/CommandLine.h"

#include "preferences/VersionCheck.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace gravoc {

namespace {

// The first line, from its start up to " [options]" (or to the line's end when that marker is not
// on it), becomes "Usage: " and the program; for example "Usage: ./a.out [options]" turns into
// "Usage: gravoc-editor [options]".
QString helpText(const QCommandLineParser& parser, const QString& program)
{
    // The usage line names the program as it was called, whatever Qt knows of it (without an
    // application object it knows nothing).
    QString text = parser.helpText();
    const qsizetype lineEnd = text.indexOf(u'\n');
    const QString usage = QStringLiteral("Usage: ");
    // Text with no newline, or one that does not open with "Usage: ", is returned unchanged.
    if (lineEnd > 0 && text.startsWith(usage)) {
        const qsizetype options = text.indexOf(QStringLiteral(" [options]"));
        const qsizetype rest = options >= 0 && options < lineEnd ? options : lineEnd;
        text.replace(0, rest, usage + program);
    }
    return text;
}

// The toolkit's own options (-platform offscreen, -style fusion, ...), which the application
// object takes from the command line itself: they are no business of ours and no error.
QStringList withoutToolkitOptions(const QStringList& arguments)
{
    // These take a value, either attached with "=" or as the next argument, and both forms are
    // dropped.
    static const QStringList withValue{QStringLiteral("platform"),
                                       QStringLiteral("platformpluginpath"),
                                       QStringLiteral("platformtheme"),
                                       QStringLiteral("plugin"),
                                       QStringLiteral("qwindowgeometry"),
                                       QStringLiteral("qwindowtitle"),
                                       QStringLiteral("qwindowicon"),
                                       QStringLiteral("display"),
                                       QStringLiteral("geometry"),
                                       QStringLiteral("title"),
                                       QStringLiteral("icon"),
                                       QStringLiteral("style"),
                                       QStringLiteral("stylesheet"),
                                       QStringLiteral("session"),
                                       QStringLiteral("qmljsdebugger")};
    static const QStringList flags{QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                   QStringLiteral("nograb"), QStringLiteral("dograb"),
                                   QStringLiteral("sync")};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // Argument 0, positional arguments and the "--" marker itself are kept as they are.
        if (i == 0 || !a.startsWith(u'-') || a == QLatin1String("--")) {
            kept << a;
            continue;
        }
        // One or two leading dashes are removed so "-style" and "--style" match alike; for
        // "--style=fusion" the name is "style" and only that one argument goes, while "-platform
        // offscreen" drops two.
        QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        const bool valueAttached = name.contains(u'=');
        name = name.section(u'=', 0, 0);
        if (withValue.contains(name)) {
            // Skipping the next argument removes the value; when the option is last, this only
            // ends the loop.
            if (!valueAttached)
                ++i;
            continue;
        }
        // Any other option is kept, so the parser reports the ones it does not know.
        if (!flags.contains(name))
            kept << a;
    }
    return kept;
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
    const QCommandLineOption allowStandIn(
        QStringLiteral("allow-stand-in"),
        QStringLiteral("Let the stand-in firmware and algorithm images go to a real device "
                       "(for tests and work on the editor; a pedal given them will not work)."));
    const QCommandLineOption webHost(
        QStringLiteral("web-host"),
        QStringLiteral("Ask <host> for the newest editor version and open its support page "
                       "(https; an empty host turns both off). Built-in: %1.")
            .arg(QLatin1String(GRAVOC_WEB_HOST).isEmpty() ? QStringLiteral("none")
                                                          : QStringLiteral(GRAVOC_WEB_HOST)),
        QStringLiteral("host"));
    parser.addOptions({simulate, port, d2xx, allowStandIn, webHost});

    // "/usr/bin/gravoc-editor" gives "gravoc-editor"; with no arguments at all a fixed name is
    // used.
    const QString program = arguments.isEmpty() ? QStringLiteral("gravoc-editor")
                                                : arguments.constFirst().section(u'/', -1);
    CommandLine result;
    // Every error is the program, the message, a blank line and the full help, and the result is
    // returned with action Error.
    const auto error = [&](const QString& what) {
        result.action = CommandLine::Action::Error;
        result.text =
            program + QStringLiteral(": ") + what + u'\n' + u'\n' + helpText(parser, program);
        return result;
    };
    if (!parser.parse(withoutToolkitOptions(arguments)))
        return error(parser.errorText());
    // "help-all" is checked by name because no option object for it is kept here.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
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
    // The editor takes no positional arguments; only the first one is named in the error.
    const QStringList stray = parser.positionalArguments();
    if (!stray.isEmpty())
        return error(QStringLiteral("unexpected argument '%1'").arg(stray.constFirst()));

    result.options.simulate = parser.isSet(simulate);
    result.options.extraPorts = parser.values(port);
    result.options.d2xxLibrary = parser.value(d2xx);
    result.allowStandIn = parser.isSet(allowStandIn);
    // The built-in host stays unless --web-host replaces it, even with an empty value, which turns
    // the check and the support page off.
    result.webHost = QStringLiteral(GRAVOC_WEB_HOST);
    // A host given here is checked at once; a built-in one that cannot be used turns the check
    // off with a line in the debug console.
    if (parser.isSet(webHost)) {
        result.webHost = parser.value(webHost);
        const MakerSite site = makerSite(result.webHost);
        // A refused host given on the command line ends parsing as an error, with the reason as
        // the message.
        if (!site.refusal.isEmpty())
            return error(site.refusal);
    }
    return result;
}

// Builds the start-up lines on the driver in use: when a D2XX library path was given but another
// back end runs, d2xxUnavailable comes first, then one line naming the driver; for the "d2xx" back
// end that line carries libraryFile.
QStringList driverReport(const QString& backendName, const QString& libraryFile,
                         const DriverOptions& options, const QString& d2xxUnavailable)
{
    QStringList lines;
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

// With a simulated pedal no path is checked; otherwise each --port path that does not exist yet
// gives one line, in native separators, and the port is still offered.
QStringList missingPorts(const DriverOptions& options)
{
    QStringList lines;
    if (options.simulate)
        return lines;
    for (const QString& path : options.extraPorts) {
        if (!QFileInfo::exists(path))
            lines << QStringLiteral("Nothing is at %1 (given with --port): check the path; the "
                                    "pedal is offered there once it appears.")
                         .arg(QDir::toNativeSeparators(path));
    }
    return lines;
}

} // namespace gravoc
