/*
 * Starts the editor. It names the application and reads the options that choose how the pedal is
 * reached, then builds the driver and the objects that hold the run's state. It hands them to the
 * windows as one context, shows the main window and runs the event loop until it ends. Each object
 * is a local of main declared after the ones it takes, so it is built after them and destroyed
 * before them; the windows, declared last, go first.
 */
#include "algorithms/EffectLibrary.h"
#include "core/DebugLog.h"
#include "app/EditorContext.h"
#include "app/EditorWindows.h"
#include "app/ErrorHandler.h"
#include "app/MainWindow.h"
#include "app/WidgetPrompts.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/DriverFactory.h"
#include "device/Pacer.h"
#include "parameters/ParameterModel.h"

#include <QCommandLineParser>

#include <cstdio>

using namespace gravoc;

int main(int argc, char* argv[])
{
    EditorApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gravoc Editor"));
    // This display name is the title of every box WidgetPrompts shows.
    QApplication::setApplicationDisplayName(QStringLiteral("Gravoc Editor"));
    QApplication::setOrganizationName(QStringLiteral("Gravoc"));
    QApplication::setApplicationVersion(QStringLiteral(GRAVOC_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Editor for the Gravoc MK3 guitar effects pedal.\n"
                       "Without options the pedal is reached through FTDI's D2XX library when it "
                       "is installed, otherwise through the system's serial driver."));
    parser.addHelpOption();
    parser.addVersionOption();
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
    // Qt's parser prints the help or the version and exits for --help and --version, and reports
    // an unknown option and exits, so the code below runs only for a command line it accepted.
    parser.process(app);

    DriverOptions options;
    options.simulate = parser.isSet(simulate);
    options.extraPorts = parser.values(port);
    options.d2xxLibrary = parser.value(d2xx);
    DriverChoice choice = createDriver(options);
    // A D2XX library that was asked for but not used is only reported, with the reason
    // createDriver gave; the editor still starts with whichever driver it chose.
    if (!options.d2xxLibrary.isEmpty() && choice.driver->backendName() != QLatin1String("d2xx"))
        std::fprintf(stderr, "gravoc-editor: %s\n", qPrintable(choice.d2xxUnavailable));

    WidgetPrompts prompts;
    app.setPrompts(&prompts);
    DebugLog log;
    DeviceLink link(*choice.driver, prompts);
    RealPacer pacer;
    Connection connection(link, log, pacer, prompts);
    EffectLibrary effects(prompts);
    ParameterSet parameters;
    EditorContext context{log, prompts, link, pacer, connection, effects, parameters};

    // Created after every object it refers to and destroyed before them, so no window outlives the
    // log, link or prompts it holds.
    EditorWindows windows(context);
    windows.formMain->show();
    return app.exec();
}
