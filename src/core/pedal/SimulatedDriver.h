#pragma once

#include "device/FtdiDriver.h"
#include "pedal/PedalSimulator.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace gravoc {

// A driver whose devices are simulated pedals in this process: the --simulate mode and most tests.
// Each device has its own PedalSimulator; failures can be injected call by call. Each write reaches
// its pedal as one run of bytes, and closing a device switches its pedal off and on (unless the
// pedals keep their power).
//
// The bridge's latency timer can be modelled (setLatencyTimerModelled): the FT230X passes what the
// pedal sent to the computer in USB packets of at most PacketPayload bytes, a packet as soon as it
// is full, and otherwise whatever it holds each time its latency timer runs out, the timer starting
// again with every packet. So an answer of a few bytes waits for the timer: up to
// latencyTimerMs() (16 ms unless set otherwise; 1 ms while low latency is on).
class SimulatedDriver : public FtdiDriver {
    Q_OBJECT
public:
    static constexpr const char* DefaultSerialNumber = "GVC3SIM01";
    static constexpr const char* DefaultDescription = "FT230X Basic UART";

    // The calls a failure can be injected into.
    enum class Call {
        List,
        Open,
        SetBaudRate,
        SetDataCharacteristics,
        Purge,
        Write,
        QueueStatus,
        Read,
        Close
    };

    // The pedals' answers arrive by the clock given (a steady clock when none is).
    explicit SimulatedDriver(PedalSimulator::Clock clock = {}, QObject* parent = nullptr);
    ~SimulatedDriver() override;

    // Attaches a simulated pedal; devices are listed in the order they were attached.
    PedalSimulator& addDevice(const QByteArray& serialNumber, const QByteArray& description);
    // Pulls a device's cable: it is no longer listed, an open handle on it reports the loss (and
    // fails with FT_IO_ERROR until closed), and its pedal, switched off, waits to be plugged back.
    void unplugDevice(const QByteArray& serialNumber);
    // Plugs an unplugged device back in: its pedal starts afresh with what it had stored, and the
    // device is listed last. False when no unplugged device has that serial number.
    bool plugDeviceBack(const QByteArray& serialNumber);
    PedalSimulator* pedal(const QByteArray& serialNumber);

    // Pedals with a power supply of their own: closing a device leaves its pedal running, its
    // bootloader still inside whatever frame it was reading, and the answers it was about to send
    // come out to whoever opens the device next, at the line's pace (as a program that died
    // leaves the pedal). Off (the default), closing a device switches its pedal off and on.
    void setKeepsPower(bool keeps) { m_keepsPower = keeps; }
    // The latency timer of the bridge (see the class comment). Off by default: answers are
    // passed on as they arrive.
    static constexpr int DefaultLatencyTimerMs = 16;
    static constexpr int LowLatencyTimerMs = 1;
    static constexpr int PacketPayload = 62; // a 64-byte packet less its two status bytes
    void setLatencyTimerModelled(bool modelled) { m_latencyModelled = modelled; }
    // The timer as the device was set up before the editor came (a udev rule may have set 1 ms).
    void setLatencyTimerSetting(int ms) { m_latencySetting = ms; }
    // The timer in force now: 1 ms while low latency is on, the setting otherwise.
    int latencyTimerMs() const { return m_lowLatency ? LowLatencyTimerMs : m_latencySetting; }
    bool lowLatency() const { return m_lowLatency; }
    // Makes setLowLatency fail, as a port without the timer (a pseudo-terminal) does.
    void setRefusesLowLatency(bool refuses) { m_refusesLowLatency = refuses; }
    // Every setLowLatency call taken, in order (true: on), for tests.
    const QList<bool>& lowLatencyCalls() const { return m_lowLatencyCalls; }

    // The next call of that kind fails with the status, once.
    void failNext(Call call, FtStatus status) { m_failures.insert(call, status); }
    // Runs at the start of every call, before it does anything: lets a test pull the cable just
    // as a call is made.
    std::function<void(Call)> beforeCall;

    // What the editor set on the device it opened last, for tests.
    QByteArray openSerialNumber() const;
    std::uint32_t baudRate() const { return m_baudRate; }
    std::uint8_t wordLength() const { return m_wordLength; }
    std::uint8_t stopBits() const { return m_stopBits; }
    std::uint8_t parity() const { return m_parity; }
    // The last open call's argument, as the driver received it.
    const QByteArray& lastOpenArgument() const { return m_lastOpenArgument; }

    QString backendName() const override { return QStringLiteral("simulated"); }
    FtStatus listDevices(void* arg1, void* arg2, std::uint32_t flags) override;
    FtStatus openEx(const char* arg, std::uint32_t flags, FtHandle* handle) override;
    FtStatus setBaudRate(FtHandle handle, std::uint32_t baudRate) override;
    FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                    std::uint8_t parity) override;
    FtStatus purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus write(FtHandle handle, const void* buffer, std::uint32_t count,
                   std::uint32_t* written) override;
    FtStatus getQueueStatus(FtHandle handle, std::uint32_t* rxCount) override;
    FtStatus read(FtHandle handle, void* buffer, std::uint32_t count,
                  std::uint32_t* bytesRead) override;
    FtStatus close(FtHandle handle) override;
    FtStatus setLowLatency(FtHandle handle, bool on) override;
    // The simulated pedal knows when its next answer byte is due, so a wait sleeps until then.
    double msUntilNextByte(FtHandle handle) const override;

private:
    struct Device {
        FtDeviceEntry entry;
        std::unique_ptr<PedalSimulator> pedal;
    };

    // Moves the device with that serial number to the end of `to`; false when `from` has none.
    static bool moveDevice(std::vector<Device>& from, std::vector<Device>& to,
                           const QByteArray& serialNumber);
    bool injectedFailure(Call call, FtStatus* status);
    // The pedal behind an open handle, or the status that the call fails with.
    PedalSimulator* pedalFor(FtHandle handle, FtStatus* status);

    // The bridge of an open handle, for the latency timer: when it last sent a packet (the timer
    // starts again then), and how many of the pedal's bytes it has passed on and not been read.
    struct Bridge {
        double lastPacketMs = 0;
        qsizetype passedOn = 0;
    };
    // Brings the bridge up to the pedal's clock: the packets that went since it was last looked at.
    void advance(Bridge& bridge, const PedalSimulator& pedal) const;
    // The bytes the driver can read now: all that arrived, or what the bridge passed on.
    qsizetype readable(FtHandle handle, PedalSimulator& pedal);

    PedalSimulator::Clock m_clock;
    std::vector<Device> m_devices;
    std::vector<Device> m_unplugged;
    QHash<Call, FtStatus> m_failures;
    // Open handles and the serial number each was opened on; a handle whose device was removed
    // stays here, lost, until it is closed.
    QHash<FtHandle, QByteArray> m_open;
    FtHandle m_nextHandle = 0x5A0001;
    QByteArray m_lastOpenArgument;
    std::uint32_t m_baudRate = 0;
    std::uint8_t m_wordLength = 0;
    std::uint8_t m_stopBits = 0;
    std::uint8_t m_parity = 0;
    bool m_keepsPower = false;
    bool m_latencyModelled = false;
    int m_latencySetting = DefaultLatencyTimerMs;
    bool m_lowLatency = false;
    bool m_refusesLowLatency = false;
    QList<bool> m_lowLatencyCalls;
    QHash<FtHandle, Bridge> m_bridges;
};

// The driver of --simulate: one simulated pedal, plugged in, with the default serial number.
std::unique_ptr<FtdiDriver> makeSimulatedDriver();

} // namespace gravoc
