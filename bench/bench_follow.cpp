// What following the pedal costs the editor, and how soon a dial turned during a read reaches
// the pedal. The whole editor (offscreen) on gravoc-pedal-sim at wire speed over a
// pseudo-terminal, its knob turned by itself every few seconds:
//  - the editor's processor time while it follows the pedal for a while, beside the same time
//    with Settings > "Follow the Pedal" unticked; the share of one processor each takes;
//  - dial turns made while a read waits for the pedal: when the turn's message was written,
//    from the end of the read it came in (negative: before the read ended), and that the pedal
//    received it.
//
//   ./bench/bench_follow [seconds] [turns]

#include "PedalSimProcess.h"
#include "SilentPrompts.h"
#include "algorithms/AlgorithmController.h"
#include "algorithms/EffectLibrary.h"
#include "context/EditorContext.h"
#include "app/EditorWindows.h"
#include "context/ErrorHandler.h"
#include "app/MainWindow.h"
#include "base/DebugLog.h"
#include "connection/ConnectionController.h"
#include "connection/PedalFollower.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/Pacer.h"
#include "device/SerialPortDriver.h"
#include "parameters/FXsettingsWindow.h"
#include "parameters/ParameterModel.h"
#include "procedures/PedalProcedures.h"
#include "widgets/ArcDial.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>

using namespace gravoc;

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_follow: %s\n", what);
    std::exit(1);
}

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

void runFor(int ms)
{
    // The editor's own event loop, asleep between events as it is when nobody uses it.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    EditorApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 30;
    const int turns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    QTemporaryDir dir;
    test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                dir.filePath(QStringLiteral("pedal.log")));
    if (!pedal.start({QStringLiteral("--wire-speed"), QStringLiteral("--turn"),
                      QStringLiteral("Input Level=256"), QStringLiteral("--turn"),
                      QStringLiteral("Input Level=852"), QStringLiteral("--turn-every"),
                      QStringLiteral("3000")}))
        fail("gravoc-pedal-sim did not start");
    SerialPortDriver driver(QStringList{pedal.port()});
    bench::SilentPrompts prompts;
    DebugLog log;
    RealPacer pacer;
    DeviceLink link(driver, prompts);
    Connection connection(link, log, pacer, prompts);
    EffectLibrary effects(prompts);
    ParameterSet parameters;
    EditorContext context{log,     prompts,    link, pacer,     connection,
                          effects, parameters, true, QString(), dir.path()};
    EditorWindows windows(context, EditorWindows::Creation::AllAtOnce);
    windows.showMainWindow();
    TformMain& main = *windows.formMain;
    QElapsedTimer found;
    found.start();
    while (!main.ui().menuConnect->isEnabled() && found.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    main.ui().menuConnect->trigger();
    main.algorithms().effetto_cliccato(main.ui().lstEffects->item(0));
    main.ui().btnRequest->click();
    if (!main.connection().state().informationRead)
        fail("the editor did not read the pedal");
    PedalFollower& follower = main.follower();
    follower.start();

    // 1. Processor time, following and not.
    const auto share = [&](bool following, int* reads) {
        if (follower.following() != following)
            main.ui().menuFollowPedal->trigger();
        const int readsBefore = follower.readCount();
        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = cpuMs();
        runFor(seconds * 1000);
        *reads = follower.readCount() - readsBefore;
        return 100.0 * (cpuMs() - cpuBefore) / double(wall.elapsed());
    };
    int readsOff = 0;
    int readsOn = 0;
    const double off = share(false, &readsOff);
    const double on = share(true, &readsOn);
    std::printf("editor CPU over %d s: following %.2f %% (%d reads), not following %.2f %% "
                "(%d reads); the reads cost %.2f %% (target < 1 %%)\n",
                seconds, on, readsOn, off, readsOff, on - off);

    // 2. Dial turns that start while a read waits for the pedal.
    TformFXsettings& settings = *windows.formFXsettings;
    ArcDial* dial = settings.dialInputLevel;
    QElapsedTimer clock;
    clock.start();
    double sentAtMs = -1;
    QObject::connect(&context.pedal(), &PedalProcedures::liveParameterSent, &app,
                     [&] { sentAtMs = double(clock.nsecsElapsed()) / 1e6; });
    std::vector<double> afterEnd;
    std::vector<double> afterTurn;
    int received = 0;
    for (int i = 0; i < turns; ++i) {
        // The read starts once the editor has been left idle for a second; the turn comes
        // 20 ms into it, from the event loop its wait runs.
        runFor(1100);
        const QString value = QString::number(300 + i);
        bool turned = false;
        QTimer::singleShot(20, &app, [&] {
            if (!context.pedal().isBusy())
                return;
            turned = true;
            settings.enterDialValue(dial, value);
        });
        sentAtMs = -1;
        const int readsBefore = follower.readCount();
        const double readStartMs = double(clock.nsecsElapsed()) / 1e6;
        follower.tick();
        const double readEndMs = double(clock.nsecsElapsed()) / 1e6;
        if (follower.readCount() == readsBefore || !turned) {
            // The timer came after the read, or no read started: not a turn during a read.
            runFor(50);
            continue;
        }
        // A message held back until the read's end would go out from here.
        QElapsedTimer grace;
        grace.start();
        while (sentAtMs < 0 && grace.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (sentAtMs < 0)
            fail("a turn during a read never reached the pedal");
        afterEnd.push_back(sentAtMs - readEndMs);
        // From the moment the player's turn came (20 ms into the read).
        afterTurn.push_back(sentAtMs - (readStartMs + 20));
        ++received;
        runFor(1500); // the dial was used: the next read waits a second
    }
    const QStringList lines = pedal.lines();
    const qsizetype liveMessages = std::count_if(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(QLatin1String("rx 01"));
    });
    if (afterEnd.empty())
        fail("no turn fell inside a read");
    std::sort(afterEnd.begin(), afterEnd.end());
    std::sort(afterTurn.begin(), afterTurn.end());
    std::printf("dial turns during a read: %d; written to the pedal %.1f ms (median), %.1f ms "
                "(worst) after the read's end (negative: before it; target <= 50 ms); live "
                "messages the pedal logged: %lld\n"
                "  from the turn to its message: %.1f ms (median), %.1f ms (worst)\n",
                received, afterEnd[afterEnd.size() / 2], afterEnd.back(),
                static_cast<long long>(liveMessages), afterTurn[afterTurn.size() / 2],
                afterTurn.back());
    link.CloseDevice();
    pedal.stop();
    return 0;
}
