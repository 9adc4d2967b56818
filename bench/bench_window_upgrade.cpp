// The editor's firmware upgrade beside gravoc's, timed from the pedal's side: gravoc-pedal-sim,
// throttled to 115200 baud (--wire-speed), stamps every bootloader frame it receives, and the time
// from the first erase frame to the Go frame counts. gravoc runs as its own process
// (`gravoc firmware upgrade`); the editor runs here, its windows as the editor builds them, shown,
// and driven through their own menu items and buttons: Upgrade Mode, Connect, Start Firmware
// Upgrade, the image, "Upgrade Firmware". The completion message is answered at once. Both use
// their defaults (paced, with the read-back), so the figures differ only by what the front end
// adds. Run it with a display (xvfb-run) to count the window's painting; without one it uses the
// offscreen platform.
//
//   ./bench/bench_window_upgrade [runs]

#include "PedalSimProcess.h"
#include "SilentPrompts.h"
#include "algorithms/EffectLibrary.h"
#include "app/EditorWindows.h"
#include "app/MainWindow.h"
#include "base/DebugLog.h"
#include "context/EditorContext.h"
#include "context/ErrorHandler.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/Pacer.h"
#include "device/SerialPortDriver.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "parameters/ParameterModel.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace gravoc;

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_window_upgrade: %s\n", what);
    std::exit(1);
}

// The time of the first "[ms] what" line whose `what` the test takes; -1 for none.
template <typename Test> double stampOf(const QStringList& lines, Test takes)
{
    for (const QString& line : lines) {
        const int close = int(line.indexOf(QLatin1String("] ")));
        if (line.startsWith(QLatin1Char('[')) && close > 0 && takes(line.mid(close + 2)))
            return line.mid(1, close - 1).toDouble();
    }
    return -1;
}

// Erase to Go on the pedal's side of a finished run.
double eraseToGoMs(const test::PedalSimProcess& pedal)
{
    const QStringList lines = pedal.lines();
    // The erase command is the first bootloader frame after the synchronisation byte.
    const double erase = stampOf(lines, [](const QString& what) {
        return what.startsWith(QLatin1String("boot ")) && what != QLatin1String("boot 7F");
    });
    const double go =
        stampOf(lines, [](const QString& what) { return what == QLatin1String("boot 21DE"); });
    if (erase < 0 || go < 0)
        fail("the pedal saw no erase or no Go");
    return go - erase;
}

const QStringList PedalArguments{QStringLiteral("--wire-speed"), QStringLiteral("--timestamps")};

double gravocRun(const QString& logPath)
{
    test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH), logPath);
    if (!pedal.start(PedalArguments))
        fail("gravoc-pedal-sim did not start");
    QProcess gravoc;
    gravoc.setStandardOutputFile(QProcess::nullDevice());
    gravoc.setStandardErrorFile(QProcess::nullDevice());
    // The image the programs carry is a stand-in, which a port takes only when told so.
    gravoc.start(QStringLiteral(GRAVOC_CLI_PATH),
                 {QStringLiteral("--port"), pedal.port(), QStringLiteral("firmware"),
                  QStringLiteral("upgrade"), QStringLiteral("--allow-stand-in")});
    if (!gravoc.waitForFinished(120000) || gravoc.exitCode() != 0)
        fail("gravoc firmware upgrade failed");
    pedal.stop();
    return eraseToGoMs(pedal);
}

double editorRun(const QString& logPath)
{
    test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH), logPath);
    if (!pedal.start(PedalArguments))
        fail("gravoc-pedal-sim did not start");
    SerialPortDriver driver(QStringList{pedal.port()});
    bench::SilentPrompts prompts;
    DebugLog log;
    RealPacer pacer;
    DeviceLink link(driver, prompts);
    Connection connection(link, log, pacer, prompts);
    EffectLibrary effects(prompts);
    ParameterSet parameters;
    QTemporaryDir documents;
    EditorContext context{log,     prompts,    link, pacer,     connection,
                          effects, parameters, true, QString(), documents.path()};
    EditorWindows windows(context, EditorWindows::Creation::AllAtOnce);
    windows.showMainWindow();
    TformMain& main = *windows.formMain;
    // The pedal watch finds the port.
    QElapsedTimer found;
    found.start();
    while (!main.ui().menuConnect->isEnabled() && found.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    main.ui().menuFirmwareUpgradeMode->trigger();
    main.ui().menuConnect->trigger();
    if (!main.ui().menuStartFirmwareUpgrade->isEnabled())
        fail("the editor did not connect to the bootloader");
    main.ui().menuStartFirmwareUpgrade->trigger();
    TformFirmwareUpgrade& firmware = *windows.formFirmwareUpgrade;
    QCoreApplication::processEvents();
    firmware.cmbFirmwareChoose->setCurrentIndex(0);
    firmware.btnUpgradeFirmware->click();
    link.CloseDevice();
    pedal.stop();
    return eraseToGoMs(pedal);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    EditorApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<double> gravocMs;
    std::vector<double> editorMs;
    // Taken in turns, so that a slow spell of the machine falls on both.
    for (int i = 0; i < runs; ++i) {
        gravocMs.push_back(gravocRun(dir.filePath(QStringLiteral("gravoc-%1.log").arg(i))));
        editorMs.push_back(editorRun(dir.filePath(QStringLiteral("editor-%1.log").arg(i))));
        std::printf("run %d: gravoc %.0f ms, editor %.0f ms\n", i + 1, gravocMs.back(),
                    editorMs.back());
    }
    const double g = median(gravocMs);
    const double e = median(editorMs);
    std::printf("platform:                 %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("gravoc, erase to Go:      %.0f ms (median of %d)\n", g, runs);
    std::printf("editor, erase to Go:      %.0f ms (median of %d)\n", e, runs);
    std::printf("editor / gravoc:          %.3f (target 1.03)\n", e / g);
    return 0;
}
