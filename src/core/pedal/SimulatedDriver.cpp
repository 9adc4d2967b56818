/*
 * Serves the FtdiDriver calls from simulated pedals held in this process. Each open handle maps to
 * a serial number in m_open; most calls first pass injectedFailure (which runs beforeCall and uses
 * up a one-shot failure), then pedalFor, which finds the pedal or the status to fail with. Writes
 * go straight into PedalSimulator::receive. Reads and queue status go through readable: when the
 * latency timer is modelled, only what the handle's Bridge has passed on can be read, after
 * advance replays the packets due by the pedal's clock. Unplugging and plugging back move a device
 * between m_devices and m_unplugged.
 */
#include "pedal/SimulatedDriver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gravoc {

SimulatedDriver::SimulatedDriver(PedalSimulator::Clock clock, QObject* parent)
    : FtdiDriver(parent), m_clock(std::move(clock))
{
}

SimulatedDriver::~SimulatedDriver() = default;

PedalSimulator& SimulatedDriver::addDevice(const QByteArray& serialNumber,
                                           const QByteArray& description)
{
    // Every pedal gets the driver's clock, so they all share one time base. The pedal lives on the
    // heap, so the returned reference stays valid when the vector grows.
    m_devices.push_back({{serialNumber, description}, std::make_unique<PedalSimulator>(m_clock)});
    return *m_devices.back().pedal;
}

bool SimulatedDriver::moveDevice(std::vector<Device>& from, std::vector<Device>& to,
                                 const QByteArray& serialNumber)
{
    const auto it = std::find_if(from.begin(), from.end(), [&](const Device& d) {
        return d.entry.serialNumber == serialNumber;
    });
    if (it == from.end())
        return false;
    // Appended at the end, so a device plugged back is listed last.
    to.push_back(std::move(*it));
    from.erase(it);
    return true;
}

void SimulatedDriver::unplugDevice(const QByteArray& serialNumber)
{
    if (!moveDevice(m_devices, m_unplugged, serialNumber))
        return;
    // A lost handle stays open, tied to no device, until it is closed: it fails with
    // FT_IO_ERROR even after the device comes back, and does not keep the device from being
    // opened anew.
    QList<FtHandle> lost;
    for (auto h = m_open.begin(); h != m_open.end(); ++h) {
        if (h.value() == serialNumber) {
            // The handle stays in m_open with its serial number cleared, so pedalFor finds no
            // pedal for it and answers FT_IO_ERROR, and the check in openEx no longer counts it as
            // an open handle on the device.
            h.value().clear();
            lost.append(h.key());
        }
    }
    // A receiver may close its handle, which changes m_open.
    for (const FtHandle handle : lost)
        emit deviceLost(handle, QStringLiteral("device removed"));
}

bool SimulatedDriver::plugDeviceBack(const QByteArray& serialNumber)
{
    if (!moveDevice(m_unplugged, m_devices, serialNumber))
        return false;
    // The pedal comes back as from a power cycle: it drops what it was receiving or sending and
    // keeps its stored state.
    m_devices.back().pedal->powerCycle();
    return true;
}

PedalSimulator* SimulatedDriver::pedal(const QByteArray& serialNumber)
{
    for (Device& d : m_devices) {
        if (d.entry.serialNumber == serialNumber)
            return d.pedal.get();
    }
    return nullptr;
}

QByteArray SimulatedDriver::openSerialNumber() const
{
    // Looks up only the newest handle issued. If handles 0x5A0001 and 0x5A0002 were opened and the
    // second was closed, the lookup misses and the result is empty, although 0x5A0001 is still
    // open.
    return m_open.isEmpty() ? QByteArray() : m_open.value(m_nextHandle - 1);
}

bool SimulatedDriver::injectedFailure(Call call, FtStatus* status)
{
    if (beforeCall)
        beforeCall(call);
    const auto it = m_failures.find(call);
    if (it == m_failures.end())
        return false;
    *status = it.value();
    m_failures.erase(it);
    return true;
}

PedalSimulator* SimulatedDriver::pedalFor(FtHandle handle, FtStatus* status)
{
    const auto it = m_open.constFind(handle);
    if (it == m_open.cend()) {
        *status = FT_INVALID_HANDLE;
        return nullptr;
    }
    PedalSimulator* p = pedal(it.value());
    *status = p ? FT_OK : FT_IO_ERROR;
    return p;
}

FtStatus SimulatedDriver::listDevices(void* arg1, void* arg2, std::uint32_t flags)
{
    FtStatus status = FT_OK;
    if (injectedFailure(Call::List, &status))
        return status;
    QList<FtDeviceEntry> entries;
    for (const Device& d : m_devices)
        entries.append(d.entry);
    return listDevicesFromEntries(entries, arg1, arg2, flags);
}

FtStatus SimulatedDriver::openEx(const char* arg, std::uint32_t flags, FtHandle* handle)
{
    FtStatus status = FT_OK;
    if (arg == nullptr || handle == nullptr)
        return FT_INVALID_PARAMETER;
    // Recorded before any injected failure, so lastOpenArgument also shows the argument of a
    // failed open.
    m_lastOpenArgument = QByteArray(arg);
    if (injectedFailure(Call::Open, &status))
        return status;
    if (flags != FT_OPEN_BY_SERIAL_NUMBER && flags != FT_OPEN_BY_DESCRIPTION)
        return FT_INVALID_PARAMETER;
    const auto it = std::find_if(m_devices.begin(), m_devices.end(), [&](const Device& d) {
        return (flags == FT_OPEN_BY_SERIAL_NUMBER ? d.entry.serialNumber : d.entry.description) ==
               m_lastOpenArgument;
    });
    if (it == m_devices.end())
        return FT_DEVICE_NOT_FOUND;
    // A device can be open on only one handle at a time.
    if (std::find(m_open.cbegin(), m_open.cend(), it->entry.serialNumber) != m_open.cend())
        return FT_DEVICE_NOT_OPENED;
    *handle = m_nextHandle++;
    m_open.insert(*handle, it->entry.serialNumber);
    // The bridge's timer starts at the moment of the open, with nothing passed on yet.
    m_bridges.insert(*handle, Bridge{it->pedal->clockMs(), 0});
    return FT_OK;
}

FtStatus SimulatedDriver::setBaudRate(FtHandle handle, std::uint32_t baudRate)
{
    FtStatus status = FT_OK;
    if (injectedFailure(Call::SetBaudRate, &status) || !pedalFor(handle, &status))
        return status;
    if (baudRate == 0)
        return FT_INVALID_BAUD_RATE;
    m_baudRate = baudRate;
    return FT_OK;
}

FtStatus SimulatedDriver::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                                 std::uint8_t stopBits, std::uint8_t parity)
{
    FtStatus status = FT_OK;
    if (injectedFailure(Call::SetDataCharacteristics, &status) || !pedalFor(handle, &status))
        return status;
    // Word length must be 7 or 8, stop bits 0 or 2, and parity at most 4; anything else is refused
    // and the stored settings stay as they were.
    if ((wordLength != 7 && wordLength != 8) || (stopBits != 0 && stopBits != 2) || parity > 4)
        return FT_INVALID_PARAMETER;
    m_wordLength = wordLength;
    m_stopBits = stopBits;
    m_parity = parity;
    return FT_OK;
}

FtStatus SimulatedDriver::purge(FtHandle handle, std::uint32_t mask)
{
    FtStatus status = FT_OK;
    if (injectedFailure(Call::Purge, &status))
        return status;
    PedalSimulator* p = pedalFor(handle, &status);
    if (!p)
        return status;
    // The mask must be non-zero and hold only the receive and transmit bits.
    if ((mask & ~(FT_PURGE_RX | FT_PURGE_TX)) != 0 || mask == 0)
        return FT_INVALID_PARAMETER;
    if (mask & FT_PURGE_RX) {
        // What the bridge holds goes with what was passed on.
        p->discardOutput();
        // Only the count of passed-on bytes is reset; lastPacketMs is kept, so the timer goes on
        // in the same phase.
        m_bridges[handle].passedOn = 0;
    }
    // Writes reach the simulated pedal at once, so there is never anything left to purge on the
    // transmit side.
    return FT_OK;
}

FtStatus SimulatedDriver::write(FtHandle handle, const void* buffer, std::uint32_t count,
                                std::uint32_t* written)
{
    FtStatus status = FT_OK;
    if (written)
        *written = 0;
    if (injectedFailure(Call::Write, &status))
        return status;
    PedalSimulator* p = pedalFor(handle, &status);
    if (!p)
        return status;
    // A null buffer with a count of 0 is accepted and hands the pedal an empty run.
    if (buffer == nullptr && count > 0)
        return FT_INVALID_PARAMETER;
    p->receive(static_cast<const std::uint8_t*>(buffer), count);
    if (written)
        *written = count;
    return FT_OK;
}

FtStatus SimulatedDriver::getQueueStatus(FtHandle handle, std::uint32_t* rxCount)
{
    FtStatus status = FT_OK;
    if (injectedFailure(Call::QueueStatus, &status))
        return status;
    PedalSimulator* p = pedalFor(handle, &status);
    if (!p)
        return status;
    if (rxCount == nullptr)
        return FT_INVALID_PARAMETER;
    *rxCount = static_cast<std::uint32_t>(readable(handle, *p));
    return FT_OK;
}

FtStatus SimulatedDriver::read(FtHandle handle, void* buffer, std::uint32_t count,
                               std::uint32_t* bytesRead)
{
    FtStatus status = FT_OK;
    if (bytesRead)
        *bytesRead = 0;
    if (injectedFailure(Call::Read, &status))
        return status;
    PedalSimulator* p = pedalFor(handle, &status);
    if (!p)
        return status;
    if ((buffer == nullptr && count > 0) || bytesRead == nullptr)
        return FT_INVALID_PARAMETER;
    // Never takes more than readable allows, so bytes the bridge still holds stay with the pedal.
    const QByteArray bytes = p->take(std::min<qsizetype>(count, readable(handle, *p)));
    // Bytes that were read leave the bridge's passed-on count; without the model the bridges are
    // not used.
    if (m_latencyModelled)
        m_bridges[handle].passedOn -= bytes.size();
    if (!bytes.isEmpty())
        std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    *bytesRead = static_cast<std::uint32_t>(bytes.size());
    return FT_OK;
}

double SimulatedDriver::msUntilNextByte(FtHandle handle) const
{
    const auto it = m_open.constFind(handle);
    if (it == m_open.cend())
        return -1;
    for (const Device& d : m_devices) {
        if (d.entry.serialNumber != it.value())
            continue;
        const PedalSimulator& pedal = *d.pedal;
        if (!m_latencyModelled)
            return pedal.msUntilNextByte();
        // Works on a copy of the bridge so that this const query leaves the stored bridge
        // unchanged.
        Bridge bridge = m_bridges.value(handle);
        advance(bridge, pedal);
        if (bridge.passedOn > 0)
            return 0;
        const double due = pedal.byteDueMs(0);
        if (due < 0)
            return -1;
        // The next packet: the timer's first run-out at or after the byte arrives, or sooner
        // when a whole packet's worth has come by then.
        const double period = latencyTimerMs();
        // With a period of 16, lastPacketMs 100 and the byte due at 121: ceil(21/16) is 2, so the
        // packet goes at 132. A byte due at or before lastPacketMs still waits for one whole
        // period.
        const double ticks = std::max(1.0, std::ceil((due - bridge.lastPacketMs) / period));
        double at = bridge.lastPacketMs + ticks * period;
        // The 62nd byte still to be read fills a packet, which goes at once when it arrives,
        // before the timer runs out.
        const double full = pedal.byteDueMs(PacketPayload - 1);
        if (full >= 0)
            at = std::min(at, full);
        // Zero when the packet's time has already passed on the pedal's clock.
        return std::max(0.0, at - pedal.clockMs());
    }
    return -1;
}

void SimulatedDriver::advance(Bridge& bridge, const PedalSimulator& pedal) const
{
    const double now = pedal.clockMs();
    const double period = latencyTimerMs();
    for (;;) {
        const double tick = bridge.lastPacketMs + period;
        // A full packet goes at once, and the timer starts again.
        const double full = pedal.byteDueMs(bridge.passedOn + PacketPayload - 1);
        // A full packet counts only if it filled by now and no later than the timer's run-out;
        // otherwise the run-out comes first.
        if (full >= 0 && full <= now && full <= tick) {
            bridge.passedOn += PacketPayload;
            bridge.lastPacketMs = full;
            continue;
        }
        if (tick > now)
            return;
        qsizetype arrived = bridge.passedOn;
        // Counts the bytes that had arrived by the run-out; all of them go in that packet.
        for (double due = pedal.byteDueMs(arrived); due >= 0 && due <= tick;
             due = pedal.byteDueMs(arrived))
            ++arrived;
        if (arrived > bridge.passedOn) {
            // The timer ran out with bytes held: they go.
            bridge.passedOn = arrived;
            bridge.lastPacketMs = tick;
            continue;
        }
        // Nothing held: the timer runs out again and again (the bridge sends empty packets),
        // up to its last run-out before the next byte comes, or up to now.
        const double next = pedal.byteDueMs(arrived);
        // Skips the empty run-outs in one step. With lastPacketMs 100, a period of 16 and the next
        // byte due at 150: ceil(50/16) - 1 is 3, so lastPacketMs becomes 148 and the next pass
        // sends the byte at 164. With no byte due and now at 140: floor(40/16) is 2, giving 132,
        // and the next pass returns because 148 is later than now.
        const double runOuts = next >= 0 && next <= now
                                   ? std::ceil((next - bridge.lastPacketMs) / period) - 1
                                   : std::floor((now - bridge.lastPacketMs) / period);
        bridge.lastPacketMs += std::max(1.0, runOuts) * period;
    }
}

qsizetype SimulatedDriver::readable(FtHandle handle, PedalSimulator& pedal)
{
    if (!m_latencyModelled)
        return pedal.available();
    Bridge& bridge = m_bridges[handle];
    advance(bridge, pedal);
    // Bounded by what the pedal still holds, as well as by what the bridge has passed on.
    return std::min(bridge.passedOn, pedal.available());
}

FtStatus SimulatedDriver::setLowLatency(FtHandle handle, bool on)
{
    FtStatus status = FT_OK;
    PedalSimulator* p = pedalFor(handle, &status);
    if (!p)
        return status;
    if (m_refusesLowLatency)
        return FT_OTHER_ERROR;
    // Each accepted call is recorded, even when the timer is not modelled; a refused call is not.
    m_lowLatencyCalls.append(on);
    // The bridge goes by the old timer up to now.
    if (m_latencyModelled)
        advance(m_bridges[handle], *p);
    m_lowLatency = on;
    return FT_OK;
}

FtStatus SimulatedDriver::close(FtHandle handle)
{
    FtStatus status = FT_OK;
    if (injectedFailure(Call::Close, &status))
        return status;
    const auto it = m_open.constFind(handle);
    if (it == m_open.cend())
        return FT_INVALID_HANDLE;
    // Closing the device stands for switching the pedal off and on: the next open finds it in its
    // normal firmware, out of the bootloader a synchronisation byte had started. A pedal with its
    // own power goes on where it was.
    PedalSimulator* p = pedal(it.value());
    // A lost handle has no pedal, so closing it leaves the unplugged pedal alone.
    if (p && !m_keepsPower)
        p->powerCycle();
    // The timer is put back as it was.
    m_lowLatency = false;
    m_bridges.remove(handle);
    m_open.erase(it);
    return FT_OK;
}

std::unique_ptr<FtdiDriver> makeSimulatedDriver()
{
    auto simulated = std::make_unique<SimulatedDriver>();
    // One device with the default serial number and description, plugged in from the start.
    simulated->addDevice(SimulatedDriver::DefaultSerialNumber, SimulatedDriver::DefaultDescription);
    return simulated;
}

} // namespace gravoc
