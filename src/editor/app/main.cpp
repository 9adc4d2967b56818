#include "algorithms/EffectLibrary.h"
#include "app/CommandLine.h"
#include "app/EditorWindows.h"
#include "app/MainWindow.h"
#include "app/WidgetPrompts.h"
#include "base/DebugLog.h"
#include "base/LogFile.h"
#include "connection/PedalFollower.h"
#include "context/EditorContext.h"
#include "context/ErrorHandler.h"
#include "device/Connection.h"
#include "device/D2xxDriver.h"
#include "device/DeviceLink.h"
#include "device/DriverFactory.h"
#include "device/Pacer.h"
#include "parameters/ParameterModel.h"
#include "pedal/SimulatedDriver.h"

#include <cstdio>
#include <thread>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <dlfcn.h>
#endif

using namespace gravoc;

namespace {

// Fontconfig reads its configuration and its font caches the first time a window measures text:
// the largest single piece of the start-up. A second thread has it read them while the
// application object connects to the display, so that the main window's text finds them ready.
// Fontconfig comes with the toolkit's GUI library; where there is none, nothing is started.
std::thread readFontConfiguration()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    using FcInitFunction = int (*)();
    if (const auto fcInit = reinterpret_cast<FcInitFunction>(dlsym(RTLD_DEFAULT, "FcInit")))
        return std::thread(fcInit);
#endif
    return {};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Gravoc Editor"));
    QCoreApplication::setOrganizationName(QStringLiteral("Gravoc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GRAVOC_VERSION));

    // The command line is read before the application object, which needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = parseCommandLine(arguments);
    switch (commandLine.action) {
    case CommandLine::Action::Run:
        break;
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        std::fputs(qPrintable(commandLine.text), stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fputs(qPrintable(commandLine.text), stderr);
        return 1;
    }

    std::thread fontConfiguration = readFontConfiguration();
    EditorApplication app(argc, argv);
    if (fontConfiguration.joinable())
        fontConfiguration.join();
    const DriverOptions& options = commandLine.options;
    DriverChoice choice = createDriver(options, makeSimulatedDriver);
    if (!options.d2xxLibrary.isEmpty() && choice.driver->backendName() != QLatin1String("d2xx"))
        std::fprintf(stderr, "gravoc-editor: %s\n", qPrintable(choice.d2xxUnavailable));

    WidgetPrompts prompts;
    app.setPrompts(&prompts);
    DebugLog log;
    // The log also goes to editor.log in the application's data folder (the run before:
    // editor.1.log); the console says when it cannot be written, and why.
    LogFile logFile(log);
    const auto* d2xx = dynamic_cast<const D2xxDriver*>(choice.driver.get());
    for (const QString& line :
         driverReport(choice.driver->backendName(), d2xx ? d2xx->libraryFileName() : QString(),
                      options, choice.d2xxUnavailable))
        log.PrintToConsole(line);
    for (const QString& line : missingPorts(options)) {
        std::fprintf(stderr, "gravoc-editor: %s\n", qPrintable(line));
        log.PrintToConsole(line);
    }
    DeviceLink link(*choice.driver, prompts);
    RealPacer pacer;
    Connection connection(link, log, pacer, prompts);
    EffectLibrary effects(prompts);
    ParameterSet parameters;
    // The simulated pedal takes the stand-in images without a word; a real device only with
    // --allow-stand-in.
    const bool standInAllowed = options.simulate || commandLine.allowStandIn;
    // The editor's folders go under the user's documents folder (an empty override).
    EditorContext context{log,        prompts,        link,
                          pacer,      connection,     effects,
                          parameters, standInAllowed, commandLine.webHost,
                          QString()};

    // The main window comes first and is shown at once; the other windows follow it.
    EditorWindows windows(context, EditorWindows::Creation::MainWindowFirst);
    windows.showMainWindow();
    // Once a second, while the player leaves the editor be, it looks whether the pedal changed.
    windows.formMain->follower().start();
    return app.exec();
}
