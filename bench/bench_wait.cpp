// What a wait for an answer that never comes costs: the editor waits its full bound for a silent
// pedal, and the processor time it used is compared with the time that passed.
//
//   ./bench/bench_wait

#include "SilentPrompts.h"
#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/Pacer.h"
#include "pedal/SimulatedDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

using namespace gravoc;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RealPacer pacer;
    SimulatedDriver driver;
    driver.addDevice("SIM", "FT230X Basic UART").faults().noAnswer = true;
    bench::SilentPrompts prompts;
    DebugLog log;
    DeviceLink link(driver, prompts);
    Connection connection(link, log, pacer, prompts);
    connection.SetUartDefaults();
    link.Open_USB_Device_By_Serial_Number(QStringLiteral("SIM"));

    QElapsedTimer wall;
    wall.start();
    const std::clock_t cpuStart = std::clock();
    const Connection::ReplyText reply = connection.ReadReplyText();
    const double cpuMs = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;

    std::printf("outcome:   %s\n", reply.outcome == WaitOutcome::TimedOut ? "timed out" : "other");
    std::printf("wall time: %.0f ms\n", wallMs);
    std::printf("CPU time:  %.1f ms (%.2f %% of the wall time)\n", cpuMs, 100.0 * cpuMs / wallMs);
    return 0;
}
