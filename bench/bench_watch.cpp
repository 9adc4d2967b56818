// What the pedal watch costs while no pedal is connected: one look lists the machine's serial
// ports (and the --port paths), every two seconds. Times many looks and gives the cost of one
// and the share of a processor the watch takes at its pace.
//
//   ./bench/bench_watch [looks]

#include "SilentPrompts.h"
#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/Pacer.h"
#include "device/PedalWatch.h"
#include "device/SerialPortDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

using namespace gravoc;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int looks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    RealPacer pacer;
    SerialPortDriver driver({QStringLiteral("/dev/serial/by-id/usb-FTDI_FT230X_Basic_UART_GV1")});
    bench::SilentPrompts prompts;
    DebugLog log;
    DeviceLink link(driver, prompts);
    Connection connection(link, log, pacer, prompts);
    PedalWatch watch(link, connection);
    watch.start();
    watch.stop();

    QElapsedTimer wall;
    wall.start();
    const std::clock_t cpuStart = std::clock();
    for (int i = 0; i < looks; ++i)
        watch.look();
    const double cpuMs = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;

    const double perLookMs = cpuMs / looks;
    std::printf("%d looks: %.1f ms of processor time, %.1f ms wall\n", looks, cpuMs, wallMs);
    std::printf("one look: %.3f ms of processor time; at one look every %d ms: %.3f %% of a "
                "processor\n",
                perLookMs, PedalWatch::IntervalMs, 100.0 * perLookMs / PedalWatch::IntervalMs);
    return 0;
}
