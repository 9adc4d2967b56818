// How fast the editor reacts to the bootloader's acknowledgement, and what a silent wait costs,
// through the serial driver on a pseudo-terminal.
//
// The bootloader is played by a thread on the pseudo-terminal's master end: it writes an ACK,
// notes the time, and reads the editor's next byte. The editor waits for the ACK as the upgrade
// does (ReadAck) and writes its next byte at once. The reaction is the time from the ACK written
// to the next byte read back, the pseudo-terminal's own hand-over in both directions included.
// Then the editor waits 10 s for a pedal that says nothing, as during a slow erase, and the
// processor time it used is set beside the wall time.
//
//   ./bench/bench_ack [acks]

#include "PseudoTerminal.h"
#include "SilentPrompts.h"
#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/Pacer.h"
#include "device/SerialPortDriver.h"
#include "firmware/BootloaderProtocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

using namespace gravoc;

namespace {

double nowUs()
{
    using namespace std::chrono;
    return double(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()) / 1e3;
}

double cpuMs()
{
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_ack: %s\n", what);
    std::exit(1);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int acks = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;

    PseudoTerminal pty;
    if (!pty.isOpen())
        fail("no pseudo-terminal");
    SerialPortDriver driver(QStringList{pty.slavePath()});
    bench::SilentPrompts prompts;
    DebugLog log;
    RealPacer pacer;
    DeviceLink link(driver, prompts);
    Connection connection(link, log, pacer, prompts);
    BootloaderProtocol protocol(link, connection, log, pacer);
    connection.SetUartDefaults();
    connection.firmwareUpgradeMode = true;
    if (link.Open_USB_Device_By_Serial_Number(pty.slavePath()) != FT_OK)
        fail("the pseudo-terminal did not open");

    // The bootloader's side: an ACK every few milliseconds, each answered by one byte.
    std::vector<double> reactionUs;
    reactionUs.reserve(std::size_t(acks));
    std::thread bootloader([&] {
        const int master = pty.masterFd();
        for (int i = 0; i < acks; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(2000 + (i * 7919) % 3000));
            const unsigned char ack = 0x79;
            const double sentUs = nowUs();
            if (::write(master, &ack, 1) != 1)
                return;
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 2000) != 1)
                return;
            unsigned char next = 0;
            if (::read(master, &next, 1) != 1)
                return;
            reactionUs.push_back(nowUs() - sentUs);
        }
    });

    const double cpuStart = cpuMs();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < acks; ++i) {
        if (protocol.ReadAck(2000).outcome != AckOutcome::Ack)
            fail("an acknowledgement was not seen");
        link.TxBuffer()[0] = 0x31;
        if (link.WriteToDevice(1) != 1)
            fail("the next byte could not be written");
    }
    const double ackCpuMs = cpuMs() - cpuStart;
    const double ackWallMs = double(wall.nsecsElapsed()) / 1e6;
    bootloader.join();
    if (reactionUs.size() != std::size_t(acks))
        fail("the bootloader thread stopped early");

    std::printf("acknowledgements:            %d\n", acks);
    std::printf("reaction, ACK to next byte:  median %.3f ms, 90th percentile %.3f ms\n",
                median(reactionUs) / 1e3, [&] {
                    std::vector<double> v = reactionUs;
                    std::sort(v.begin(), v.end());
                    return v[v.size() * 9 / 10] / 1e3;
                }() / 1.0);
    std::printf("editor CPU meanwhile:        %.0f ms of %.0f ms wall (%.2f %%)\n", ackCpuMs,
                ackWallMs, 100.0 * ackCpuMs / ackWallMs);

    // A silent pedal, waited for as long as a slow erase may take here.
    const int silentMs = 10'000;
    const double silentCpuStart = cpuMs();
    wall.restart();
    if (connection.waitForFirstByte(silentMs) != WaitOutcome::TimedOut)
        fail("the silent wait did not time out");
    const double silentCpuMs = cpuMs() - silentCpuStart;
    const double silentWallMs = double(wall.nsecsElapsed()) / 1e6;
    std::printf("silent wait:                 %.0f ms wall, %.1f ms CPU (%.3f %%)\n", silentWallMs,
                silentCpuMs, 100.0 * silentCpuMs / silentWallMs);
    return 0;
}
