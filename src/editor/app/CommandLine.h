#pragma once

#include "device/DriverFactory.h"

#include <QString>
#include <QStringList>

namespace gravoc {

// The editor's command line, read before anything needs a display, so that --help, --version and
// a mistyped option answer in any terminal.
struct CommandLine {
    enum class Action {
        Run,     // start the editor with these driver options
        Help,    // print text to standard output, exit 0
        Version, // print text to standard output, exit 0
        Error,   // print text (what is wrong, then the usage) to standard error, exit 1
    };
    Action action = Action::Run;
    DriverOptions options;
    // --allow-stand-in: stand-in images may go to a real device (whole-program tests, work on
    // the editor itself).
    bool allowStandIn = false;
    // --web-host HOST: the maker's web host for the version check and the support page; the
    // build's setting when the option is not given, none when it is given empty.
    QString webHost;
    QString text;
};

// Reads the arguments (the program's name first, as main receives them). The application's name
// and version must be set first.
CommandLine parseCommandLine(const QStringList& arguments);

// The debug console's lines that say which driver reaches the pedal (libraryFile: the D2XX
// library loaded, if that is the driver), and why the D2XX library named on the command line
// was not taken.
QStringList driverReport(const QString& backendName, const QString& libraryFile,
                         const DriverOptions& options, const QString& d2xxUnavailable);
// One line for each --port path with nothing there: it goes to standard error and to the
// console. The port is still offered, for a pedal that appears there later.
QStringList missingPorts(const DriverOptions& options);

} // namespace gravoc
