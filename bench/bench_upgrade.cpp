// What a firmware upgrade costs in time: the editor's upgrade of the held image (Firmware_2,
// 52,496 bytes) on gravoc-pedal-sim throttled to 115200 baud (--wire-speed), through the serial
// driver on a pseudo-terminal. Set beside:
//  - the floor that the protocol mandates for the paced upgrade (the pacing table's pauses, each
//    byte's time on the wire at 115200 8N1, and the 2 s pause before Go), and for the editor's
//    and gravoc's default upgrade (paced, with the check) that floor plus the read-back's own wire
//    time;
//  - stm32flash writing the same image to the same kind of pedal, without and with its read-back
//    (-v), against the fast mode without and with the check. These are whole runs as the pedal
//    sees them: from the erase command to the Go address, plus the wire time of Go's ACK;
//  - the bridge's latency timer, modelled by the simulated driver in process (at the wire's
//    speed): the fast upgrade with the timer left at 16 ms and set to 1 ms, as the upgrade does.
// The processor time the editor used meanwhile is given as a share of the wall time.
//
//   ./bench/bench_upgrade [runs]      (BENCH_NO_STM32FLASH=1 leaves stm32flash out)

#include "PedalSimProcess.h"
#include "SilentPrompts.h"
#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/Pacer.h"
#include "device/SerialPortDriver.h"
#include "firmware/BootloaderProtocol.h"
#include "firmware/FirmwareUpgrade.h"
#include "pedal/SimulatedDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <sys/resource.h>

using namespace gravoc;

namespace {

constexpr double WireMsPerByte = 10.0 / 115.2; // start bit, 8 data bits, stop bit at 115200 baud

// The time of the first "[ms] what" line of the pedal's log that `takes`, from `from` on; -1 for
// none. Sets *at to the line's index.
template <typename Test>
double stampOf(const QStringList& lines, Test takes, qsizetype from = 0, qsizetype* at = nullptr)
{
    for (qsizetype i = from; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype close = line.indexOf(QLatin1String("] "));
        if (line.startsWith(QLatin1Char('[')) && close > 0 && takes(line.mid(close + 2))) {
            if (at != nullptr)
                *at = i;
            return line.mid(1, close - 1).toDouble();
        }
    }
    return -1;
}

// A whole run as the pedal saw it: from its erase command (global, by pages or extended) to its
// Go address, plus the wire time of Go's ACK. -1 when the log has no erase or no Go.
double eraseToGoAckMs(const QStringList& lines)
{
    qsizetype eraseAt = -1;
    const double erase = stampOf(
        lines,
        [](const QString& what) {
            return what == QLatin1String("boot 43BC") || what == QLatin1String("boot 44BB");
        },
        0, &eraseAt);
    qsizetype goAt = -1;
    if (erase < 0 ||
        stampOf(
            lines, [](const QString& what) { return what == QLatin1String("boot 21DE"); }, eraseAt,
            &goAt) < 0)
        return -1;
    const double goAddress = stampOf(
        lines, [](const QString& what) { return what.startsWith(QLatin1String("boot ")); },
        goAt + 1);
    return goAddress < 0 ? -1 : goAddress + WireMsPerByte - erase;
}

// Notes when the completion message is shown.
class TimingPrompts : public bench::SilentPrompts {
public:
    void showMessage(const QString& text) override
    {
        if (text == QLatin1String(FirmwareUpgrade::CompletionMessage) && completedAtNs < 0)
            completedAtNs = clock.nsecsElapsed();
        bench::SilentPrompts::showMessage(text);
    }
    QElapsedTimer clock;
    qint64 completedAtNs = -1;
};

// The floor of an upgrade of imageSize bytes up to its completion message, in milliseconds.
double modelFloorMs(int imageSize)
{
    using P = BootloaderProtocol;
    double pauses = 0;
    qint64 wireBytes = 0;
    // The erase: command and argument, each byte after a 1 ms pause, 20 ms before each ACK.
    pauses += 4 * P::BytePauseMs + 2 * P::FramePauseMs;
    wireBytes += 4 + 2;
    // Write command and address frame, each byte followed by 1 ms, 20 ms before each ACK.
    const double writeCommandPauses = 7 * P::BytePauseMs + 2 * P::FramePauseMs;
    for (int at = 0; at < imageSize; at += P::ChunkSize) {
        const int n = std::min(P::ChunkSize, imageSize - at);
        // N byte and checksum, 1 ms after each; the data bytes only their wire time.
        pauses += writeCommandPauses + 2 * P::BytePauseMs;
        wireBytes += 2 + 5 + 1 + n + 1 + 3;
    }
    // The marker: its command, address and record of 10 bytes, 1 ms after each, 20 ms before its
    // ACK.
    pauses += writeCommandPauses + 10 * P::BytePauseMs + P::FramePauseMs;
    wireBytes += 2 + 5 + 10 + 3;
    pauses += FirmwareUpgrade::RestartPauseMs;
    // Go, acknowledged before the message: its command and address, 1 ms after each byte, 100 ms
    // before each ACK.
    pauses += 7 * P::BytePauseMs + 2 * P::GoPauseMs;
    wireBytes += 2 + 5 + 2;
    return pauses + double(wireBytes) * WireMsPerByte;
}

// The read-back's own time on the wire, in milliseconds: for each block of the image and the
// marker's, the read command, the address and the count with their three ACKs, and the data.
double readBackWireMs(int imageSize)
{
    using P = BootloaderProtocol;
    qint64 wireBytes = 0;
    for (int at = 0; at < imageSize; at += P::ChunkSize)
        wireBytes += 2 + 5 + 2 + 3 + std::min(P::ChunkSize, imageSize - at);
    wireBytes += 2 + 5 + 2 + 3 + P::VersionMarkerBytes;
    return double(wireBytes) * WireMsPerByte;
}

// What a pause of ms milliseconds takes on this machine, on average over count pauses.
double meanPauseMs(RealPacer& pacer, int ms, int count)
{
    const double start = pacer.nowMs();
    for (int i = 0; i < count; ++i)
        pacer.pause(ms);
    return (pacer.nowMs() - start) / count;
}

// The processor time of the process so far, in milliseconds.
double cpuMs()
{
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

// The time the process's threads have been on a processor so far, as the scheduler counts it
// (to the nanosecond, where the tick-sampled figures above are coarse), in milliseconds.
double scheduledMs()
{
    QFile file(QStringLiteral("/proc/self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').first().toDouble() / 1e6;
}

// The processor time of the process so far in the kernel, in milliseconds.
double systemCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_stime.tv_sec) * 1000.0 + double(usage.ru_stime.tv_usec) / 1000.0;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_upgrade: %s\n", what);
    std::exit(1);
}

struct EditorRun {
    double upgradeMs = 0; // start to completion message
    double runMs = 0;     // start to the end of run()
    double cpuMs = 0;
    double systemMs = 0; // of cpuMs, in the kernel
    double scheduledMs = 0;
    double chunkMs = 0;        // a full chunk, on average
    double eraseToGoAckMs = 0; // as the pedal saw it
    QByteArray image;
};

// The editor's side of an upgrade on a driver: the port opened in upgrade mode, the bootloader
// synchronised, Firmware_2 loaded, and the mode chosen.
struct UpgradeHost {
    UpgradeHost(FtdiDriver& driver, const QString& port, bool fast, bool verify)
        : link(driver, prompts)
    {
        connection.SetUartDefaults();
        connection.firmwareUpgradeMode = true;
        if (link.Open_USB_Device_By_Serial_Number(port) != FT_OK)
            fail("the pedal's port did not open");
        link.SetDeviceBaudRate();
        link.SetDeviceDataCharacteristics();
        link.TxBuffer()[0] = BootloaderProtocol::Sync;
        link.WriteToDevice(1);
        if (connection.ReadReplyText().text != "79")
            fail("the pedal's bootloader did not answer the synchronisation");
        upgrade.FirmwareSelect(QStringLiteral("Firmware_2"));
        upgrade.LoadFirmwareImage();
        upgrade.fast = fast;
        upgrade.verify = verify;
    }

    TimingPrompts prompts;
    DebugLog log;
    RealPacer pacer;
    DeviceLink link;
    Connection connection{link, log, pacer, prompts};
    FirmwareUpgrade upgrade{link, connection, log, pacer, prompts};
};

// One upgrade by the editor, on a pedal of its own: paced (the default) or fast, with or without
// the read-back before Go.
EditorRun editorUpgrade(const QString& logPath, bool fast = false, bool verify = false)
{
    test::PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH), logPath);
    if (!pedal.start({QStringLiteral("--wire-speed"), QStringLiteral("--timestamps")}))
        fail("gravoc-pedal-sim did not start");
    SerialPortDriver driver(QStringList{pedal.port()});
    UpgradeHost host(driver, pedal.port(), fast, verify);
    TimingPrompts& prompts = host.prompts;
    Connection& connection = host.connection;
    FirmwareUpgrade& upgrade = host.upgrade;

    EditorRun run;
    run.image = upgrade.image();
    // When each chunk started, to give the mean time of a whole chunk (the full bar at the end
    // is no chunk's start).
    QList<qint64> chunkStartNs;
    QObject::connect(&upgrade, &FirmwareUpgrade::progressChanged, &upgrade, [&](int position) {
        if (position < upgrade.protocol().chunkCount)
            chunkStartNs.append(prompts.clock.nsecsElapsed());
    });

    prompts.clock.start();
    const double cpuStart = cpuMs();
    const double systemStart = systemCpuMs();
    const double scheduledStart = scheduledMs();
    const FirmwareUpgrade::Outcome outcome = upgrade.run();
    run.cpuMs = cpuMs() - cpuStart;
    run.systemMs = systemCpuMs() - systemStart;
    run.scheduledMs = scheduledMs() - scheduledStart;
    run.runMs = double(prompts.clock.nsecsElapsed()) / 1e6;
    if (outcome.result != FirmwareUpgrade::Result::Completed || prompts.completedAtNs < 0)
        fail("the upgrade did not complete");
    run.upgradeMs = double(prompts.completedAtNs) / 1e6;
    if (chunkStartNs.size() > 2)
        run.chunkMs = double(chunkStartNs.last() - chunkStartNs.first()) / 1e6 /
                      double(chunkStartNs.size() - 1);
    host.link.CloseDevice();
    pedal.stop();
    run.eraseToGoAckMs = eraseToGoAckMs(pedal.lines());
    if (run.eraseToGoAckMs < 0)
        fail("the pedal's log has no erase or no Go");
    return run;
}

// One fast upgrade in process, over the simulated driver with the bridge's latency timer modelled
// and the pedal at the wire's speed: with the timer set to 1 ms for the upgrade, or, on a port that
// refuses it, left at 16 ms. From the first byte of the erase to Go's ACK (the completion
// message comes at once after it), in milliseconds.
double modelledUpgradeMs(bool lowLatency, bool fast, bool verify)
{
    SimulatedDriver driver;
    driver.setLatencyTimerModelled(true);
    driver.setRefusesLowLatency(!lowLatency);
    PedalSimulator& pedal =
        driver.addDevice(SimulatedDriver::DefaultSerialNumber, SimulatedDriver::DefaultDescription);
    pedal.faults().wireSpeed = true;
    UpgradeHost host(driver, QString::fromLatin1(SimulatedDriver::DefaultSerialNumber), fast,
                     verify);
    TimingPrompts& prompts = host.prompts;
    Connection& connection = host.connection;
    FirmwareUpgrade& upgrade = host.upgrade;
    qint64 firstWriteNs = -1;
    driver.beforeCall = [&](SimulatedDriver::Call call) {
        if (call == SimulatedDriver::Call::Write && firstWriteNs < 0)
            firstWriteNs = prompts.clock.nsecsElapsed();
    };
    prompts.clock.start();
    const FirmwareUpgrade::Outcome outcome = upgrade.run();
    if (outcome.result != FirmwareUpgrade::Result::Completed || prompts.completedAtNs < 0 ||
        firstWriteNs < 0)
        fail("the modelled upgrade did not complete");
    host.link.CloseDevice();
    return double(prompts.completedAtNs - firstWriteNs) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    const QStringList throttled{QStringLiteral("--wire-speed")};

    // The editor's upgrade, three times (or as often as the first argument says); the median
    // run counts.
    const int Runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<EditorRun> runs;
    for (int i = 0; i < Runs; ++i)
        runs.push_back(editorUpgrade(dir.filePath(QStringLiteral("editor-pedal-%1.log").arg(i))));
    std::sort(runs.begin(), runs.end(),
              [](const EditorRun& a, const EditorRun& b) { return a.upgradeMs < b.upgradeMs; });
    const EditorRun& median = runs[Runs / 2];
    const QByteArray image = median.image;
    const double upgradeMs = median.upgradeMs;

    RealPacer pacer;
    const double pause1Ms = meanPauseMs(pacer, 1, 200);
    const double pause20Ms = meanPauseMs(pacer, 20, 20);

    // stm32flash writing the same image and starting it, without and with its read-back (-v).
    const QString stm32flash = qEnvironmentVariableIsSet("BENCH_NO_STM32FLASH")
                                   ? QString()
                                   : QStandardPaths::findExecutable(QStringLiteral("stm32flash"));
    const auto hostUpgrade = [&](bool verify) -> double {
        if (stm32flash.isEmpty())
            return -1;
        QFile file(dir.filePath(QStringLiteral("image.bin")));
        if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
            fail("cannot write the image for stm32flash");
        file.close();
        test::PedalSimProcess hostPedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                                        dir.filePath(QStringLiteral("host-pedal.log")));
        if (!hostPedal.start(throttled + QStringList{QStringLiteral("--timestamps")}))
            fail("gravoc-pedal-sim did not start for stm32flash");
        QStringList arguments{QStringLiteral("-b"),  QStringLiteral("115200"), QStringLiteral("-m"),
                              QStringLiteral("8n1"), QStringLiteral("-w"),     file.fileName()};
        if (verify)
            arguments << QStringLiteral("-v");
        arguments << QStringLiteral("-g") << QStringLiteral("0x08000000") << hostPedal.port();
        QProcess host;
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(stm32flash, arguments);
        if (!host.waitForFinished(300'000) || host.exitCode() != 0)
            fail("stm32flash failed");
        hostPedal.stop();
        const double ms = eraseToGoAckMs(hostPedal.lines());
        if (ms < 0)
            fail("the pedal's log of stm32flash has no erase or no Go");
        return ms;
    };
    const double hostMs = hostUpgrade(false);
    const double hostVerifyMs = hostUpgrade(true);
    // The fast mode, side by side with it: without and with the read-back.
    const EditorRun fast = editorUpgrade(dir.filePath(QStringLiteral("fast.log")), true, false);
    const EditorRun fastChecked =
        editorUpgrade(dir.filePath(QStringLiteral("fast-checked.log")), true, true);
    const EditorRun pacedChecked =
        editorUpgrade(dir.filePath(QStringLiteral("paced-checked.log")), false, true);

    // The bridge's latency timer, modelled: 16 ms as the bridge comes, 1 ms as the upgrade sets it.
    const double modelledFast16 = modelledUpgradeMs(false, true, false);
    const double modelledFast1 = modelledUpgradeMs(true, true, false);
    const double modelledChecked16 = modelledUpgradeMs(false, true, true);
    const double modelledChecked1 = modelledUpgradeMs(true, true, true);

    const double floorMs = modelFloorMs(int(image.size()));
    const double checkedFloorMs = floorMs + readBackWireMs(int(image.size()));
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("image:                      %lld bytes, %lld chunks\n", qint64(image.size()),
                qint64((image.size() + 255) / 256));
    std::printf("paced, no check, start to completion message: %.0f ms (median of %d:", upgradeMs,
                Runs);
    for (const EditorRun& r : runs)
        std::printf(" %.0f", r.upgradeMs);
    std::printf(")\n");
    std::printf("model floor:                %.0f ms (editor / floor = %.3f)\n", floorMs,
                upgradeMs / floorMs);
    std::printf(
        "\nThe default upgrade of the editor and of gravoc (paced, with the check), start to "
        "completion message:\n");
    std::printf("  paced, checked:           %.0f ms; floor %.0f ms (the writes' %.0f + the "
                "read-back's wire %.0f): %.3f x the floor (target 1.08)\n",
                pacedChecked.upgradeMs, checkedFloorMs, floorMs, checkedFloorMs - floorMs,
                ratio(pacedChecked.upgradeMs, checkedFloorMs));
    std::printf("\nWhole runs as the pedal saw them, from the erase command to Go's ACK:\n");
    if (hostMs >= 0) {
        std::printf("  fast, no check:           %.0f ms | stm32flash -w -g:    %.0f ms | %.3f x "
                    "(target 1.1)\n",
                    fast.eraseToGoAckMs, hostMs, ratio(fast.eraseToGoAckMs, hostMs));
        std::printf("  fast, checked:            %.0f ms | stm32flash -w -v -g: %.0f ms | %.3f x "
                    "(target 1.1)\n",
                    fastChecked.eraseToGoAckMs, hostVerifyMs,
                    ratio(fastChecked.eraseToGoAckMs, hostVerifyMs));
    } else {
        std::printf("  fast, no check:           %.0f ms; fast, checked: %.0f ms (stm32flash not "
                    "installed)\n",
                    fast.eraseToGoAckMs, fastChecked.eraseToGoAckMs);
    }
    std::printf("  paced, checked:           %.0f ms; paced, no check: %.0f ms\n",
                pacedChecked.eraseToGoAckMs, median.eraseToGoAckMs);
    std::printf("\nThe bridge's latency timer, modelled (simulated driver in process, the wire's "
                "speed), first erase byte to Go's ACK:\n");
    std::printf("  fast, no check:           timer 16 ms: %.0f ms | timer 1 ms: %.0f ms | %.2f x\n",
                modelledFast16, modelledFast1, ratio(modelledFast16, modelledFast1));
    std::printf("  fast, checked:            timer 16 ms: %.0f ms | timer 1 ms: %.0f ms | %.2f x\n",
                modelledChecked16, modelledChecked1, ratio(modelledChecked16, modelledChecked1));
    std::printf("\n");
    {
        const double floorChunkMs =
            7 * BootloaderProtocol::BytePauseMs + 2 * BootloaderProtocol::FramePauseMs +
            2 * BootloaderProtocol::BytePauseMs + (2 + 5 + 1 + 256 + 1 + 3) * WireMsPerByte;
        std::printf("a full chunk:               %.1f ms on average (floor %.1f ms)\n",
                    median.chunkMs, floorChunkMs);
    }
    std::printf("a pause of 1 ms / 20 ms:    %.3f ms / %.3f ms on this machine\n", pause1Ms,
                pause20Ms);
    std::printf("editor CPU during the run:  %.0f ms of %.0f ms wall (%.2f %%), %.0f ms of it in "
                "the kernel\n",
                median.cpuMs, median.runMs, 100.0 * median.cpuMs / median.runMs, median.systemMs);
    std::printf("  on a processor, as the scheduler counts it: %.0f ms (%.2f %%)\n",
                median.scheduledMs, 100.0 * median.scheduledMs / median.runMs);
    return 0;
}
