// A stand-in for the FTDI D2XX library: the twelve calls the editor makes, answered from an
// in-memory table of devices, plus fake_ft_* calls with which a test plays the devices' part.
//
// It answers like the real library where the editor depends on it: the FT_ListDevices flags and
// 64-byte areas, FT_OpenEx by serial number or description, the status codes for unknown, busy
// and closed devices, and reads that take only what is waiting.
//
// Built with FAKE_FTD2XX_WITHOUT_READ it leaves FT_Read out, to stand for a library too old or
// foreign to drive the pedal; with FAKE_FTD2XX_WITHOUT_LATENCY it leaves out the latency timer's
// two calls, which the pedal can do without.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define FAKE_CALL __stdcall
#else
#define FAKE_CALL
#endif

namespace {

using FakeHandle = void*;
using FakeStatus = std::uint32_t;
using FakeDword = std::uint32_t;

constexpr FakeStatus kOk = 0;
constexpr FakeStatus kInvalidHandle = 1;
constexpr FakeStatus kDeviceNotFound = 2;
constexpr FakeStatus kDeviceNotOpened = 3;
constexpr FakeStatus kInvalidParameter = 6;
constexpr FakeStatus kInvalidBaudRate = 7;

constexpr FakeDword kListNumberOnly = 0x80000000u;
constexpr FakeDword kListByIndex = 0x40000000u;
constexpr FakeDword kBySerialNumber = 1u;
constexpr FakeDword kByDescription = 2u;
constexpr FakeDword kPurgeRx = 1u;
constexpr FakeDword kPurgeTx = 2u;
constexpr std::size_t kListAreaSize = 64;

struct Device {
    std::string serial;
    std::string description;
    bool open = false;
    std::deque<unsigned char> rx;  // sent by the device, waiting for the host
    std::vector<unsigned char> tx; // written by the host, and carried to the device
    // Written by the host but still in the driver's transmit queue (see fake_ft_hold_tx): a
    // transmit purge drops these, and FT_GetStatus counts them.
    std::deque<unsigned char> held;
    // The bridge's latency timer in milliseconds; it outlasts a close, as in the chip.
    unsigned char latencyMs = 16;
    // Every value FT_SetLatencyTimer set, in order.
    std::vector<unsigned char> latencySets;
};

struct State {
    std::mutex mutex;
    std::vector<Device> devices;
    // Open handles and the device index each refers to. Handle values are never reused, not even
    // across fake_ft_reset, so a stale handle stays invalid.
    std::map<FakeHandle, std::size_t> handles;
    std::uintptr_t nextHandle = 0x1000;
    std::size_t lastOpened = SIZE_MAX;
    std::map<std::string, FakeStatus> failNext;
    FakeDword lastBaud = 0;
    unsigned char wordLength = 0;
    unsigned char stopBits = 0;
    unsigned char parity = 0;
    // How many held bytes each FT_GetStatus carries on; -1 when writes are carried at once.
    long releasePerStatus = -1;
};

State& state()
{
    static State s;
    return s;
}

// The injected status for this call, once; 0 when none is pending.
FakeStatus injected(State& s, const char* callName)
{
    const auto it = s.failNext.find(callName);
    if (it == s.failNext.end())
        return kOk;
    const FakeStatus status = it->second;
    s.failNext.erase(it);
    return status;
}

Device* deviceOf(State& s, FakeHandle handle)
{
    const auto it = s.handles.find(handle);
    return it == s.handles.end() ? nullptr : &s.devices[it->second];
}

Device* lastOpenedDevice(State& s)
{
    return s.lastOpened < s.devices.size() ? &s.devices[s.lastOpened] : nullptr;
}

} // namespace

// The common opening of every call that takes a handle: lock, honour an injected failure, find
// the device.
#define FAKE_HANDLE_CALL(name)                                                                     \
    State& s = state();                                                                            \
    std::lock_guard lock(s.mutex);                                                                 \
    if (const FakeStatus failure = injected(s, name))                                              \
        return failure;                                                                            \
    Device* device = deviceOf(s, handle);                                                          \
    if (device == nullptr)                                                                         \
        return kInvalidHandle;

// --- The D2XX calls -----------------------------------------------------------------------------

FAKE_EXPORT FakeStatus FAKE_CALL FT_ListDevices(void* arg1, void* arg2, FakeDword flags)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (const FakeStatus failure = injected(s, "FT_ListDevices"))
        return failure;
    if (flags == kListNumberOnly) {
        if (arg1 == nullptr)
            return kInvalidParameter;
        *static_cast<FakeDword*>(arg1) = static_cast<FakeDword>(s.devices.size());
        return kOk;
    }
    const bool bySerial = flags == (kListByIndex | kBySerialNumber);
    if ((!bySerial && flags != (kListByIndex | kByDescription)) || arg2 == nullptr)
        return kInvalidParameter;
    const auto index = reinterpret_cast<std::uintptr_t>(arg1);
    if (index >= s.devices.size())
        return kDeviceNotFound;
    const std::string& text = bySerial ? s.devices[index].serial : s.devices[index].description;
    // Like the real library: the text and its terminator, or 64 bytes and no terminator.
    const std::size_t n = std::min(text.size(), kListAreaSize);
    std::memcpy(arg2, text.data(), n);
    if (n < kListAreaSize)
        static_cast<char*>(arg2)[n] = '\0';
    return kOk;
}

FAKE_EXPORT FakeStatus FAKE_CALL FT_OpenEx(void* arg, FakeDword flags, FakeHandle* handle)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (const FakeStatus failure = injected(s, "FT_OpenEx"))
        return failure;
    if (arg == nullptr || handle == nullptr ||
        (flags != kBySerialNumber && flags != kByDescription))
        return kInvalidParameter;
    const std::string wanted(static_cast<const char*>(arg));
    for (std::size_t i = 0; i < s.devices.size(); ++i) {
        Device& d = s.devices[i];
        if ((flags == kBySerialNumber ? d.serial : d.description) != wanted)
            continue;
        if (d.open)
            return kDeviceNotOpened;
        d.open = true;
        d.rx.clear();
        d.tx.clear();
        *handle = reinterpret_cast<FakeHandle>(s.nextHandle);
        s.nextHandle += 0x10;
        s.handles[*handle] = i;
        s.lastOpened = i;
        return kOk;
    }
    return kDeviceNotFound;
}

FAKE_EXPORT FakeStatus FAKE_CALL FT_SetBaudRate(FakeHandle handle, FakeDword baudRate)
{
    FAKE_HANDLE_CALL("FT_SetBaudRate")
    (void)device;
    if (baudRate == 0)
        return kInvalidBaudRate;
    s.lastBaud = baudRate;
    return kOk;
}

FAKE_EXPORT FakeStatus FAKE_CALL FT_SetDataCharacteristics(FakeHandle handle,
                                                           unsigned char wordLength,
                                                           unsigned char stopBits,
                                                           unsigned char parity)
{
    FAKE_HANDLE_CALL("FT_SetDataCharacteristics")
    (void)device;
    // 7 or 8 data bits; 0 (one) or 2 (two) stop bits; parity none, odd, even, mark or space.
    if ((wordLength != 7 && wordLength != 8) || (stopBits != 0 && stopBits != 2) || parity > 4)
        return kInvalidParameter;
    s.wordLength = wordLength;
    s.stopBits = stopBits;
    s.parity = parity;
    return kOk;
}

FAKE_EXPORT FakeStatus FAKE_CALL FT_Purge(FakeHandle handle, FakeDword mask)
{
    FAKE_HANDLE_CALL("FT_Purge")
    if (mask & kPurgeRx)
        device->rx.clear();
    // What was carried to the device is gone from the host; only the queue is dropped.
    if (mask & kPurgeTx)
        device->held.clear();
    return kOk;
}

FAKE_EXPORT FakeStatus FAKE_CALL FT_Write(FakeHandle handle, void* buffer, FakeDword count,
                                          FakeDword* written)
{
    FAKE_HANDLE_CALL("FT_Write")
    if (written == nullptr || (buffer == nullptr && count > 0))
        return kInvalidParameter;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    if (s.releasePerStatus < 0)
        device->tx.insert(device->tx.end(), bytes, bytes + count);
    else
        device->held.insert(device->held.end(), bytes, bytes + count);
    *written = count;
    return kOk;
}

FAKE_EXPORT FakeStatus FAKE_CALL FT_GetQueueStatus(FakeHandle handle, FakeDword* rxCount)
{
    FAKE_HANDLE_CALL("FT_GetQueueStatus")
    if (rxCount == nullptr)
        return kInvalidParameter;
    *rxCount = static_cast<FakeDword>(device->rx.size());
    return kOk;
}

// Carries up to releasePerStatus held bytes on to the device, then reports the queues.
FAKE_EXPORT FakeStatus FAKE_CALL FT_GetStatus(FakeHandle handle, FakeDword* rxCount,
                                              FakeDword* txCount, FakeDword* eventStatus)
{
    FAKE_HANDLE_CALL("FT_GetStatus")
    if (rxCount == nullptr || txCount == nullptr || eventStatus == nullptr)
        return kInvalidParameter;
    const std::size_t n =
        std::min<std::size_t>(std::size_t(std::max(s.releasePerStatus, 0L)), device->held.size());
    device->tx.insert(device->tx.end(), device->held.begin(),
                      device->held.begin() + static_cast<std::ptrdiff_t>(n));
    device->held.erase(device->held.begin(), device->held.begin() + static_cast<std::ptrdiff_t>(n));
    *rxCount = static_cast<FakeDword>(device->rx.size());
    *txCount = static_cast<FakeDword>(device->held.size());
    *eventStatus = 0;
    return kOk;
}

#if !defined(FAKE_FTD2XX_WITHOUT_READ)
FAKE_EXPORT FakeStatus FAKE_CALL FT_Read(FakeHandle handle, void* buffer, FakeDword count,
                                         FakeDword* bytesRead)
{
    FAKE_HANDLE_CALL("FT_Read")
    if (bytesRead == nullptr || (buffer == nullptr && count > 0))
        return kInvalidParameter;
    // Never waits: takes what is there, up to count.
    const std::size_t n = std::min<std::size_t>(count, device->rx.size());
    std::copy_n(device->rx.begin(), n, static_cast<unsigned char*>(buffer));
    device->rx.erase(device->rx.begin(), device->rx.begin() + static_cast<std::ptrdiff_t>(n));
    *bytesRead = static_cast<FakeDword>(n);
    return kOk;
}
#endif

#if !defined(FAKE_FTD2XX_WITHOUT_LATENCY)
FAKE_EXPORT FakeStatus FAKE_CALL FT_SetLatencyTimer(FakeHandle handle, unsigned char timerMs)
{
    FAKE_HANDLE_CALL("FT_SetLatencyTimer")
    // The chip takes 1 to 255 ms (0 on the oldest parts only).
    if (timerMs == 0)
        return kInvalidParameter;
    device->latencyMs = timerMs;
    device->latencySets.push_back(timerMs);
    return kOk;
}

FAKE_EXPORT FakeStatus FAKE_CALL FT_GetLatencyTimer(FakeHandle handle, unsigned char* timerMs)
{
    FAKE_HANDLE_CALL("FT_GetLatencyTimer")
    if (timerMs == nullptr)
        return kInvalidParameter;
    *timerMs = device->latencyMs;
    return kOk;
}
#endif

FAKE_EXPORT FakeStatus FAKE_CALL FT_Close(FakeHandle handle)
{
    FAKE_HANDLE_CALL("FT_Close")
    device->open = false;
    s.handles.erase(handle);
    return kOk;
}

// --- The test's side ----------------------------------------------------------------------------

// Forgets all devices, open handles, pending failures and recorded settings.
FAKE_EXPORT void fake_ft_reset()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.devices.clear();
    s.handles.clear();
    s.lastOpened = SIZE_MAX;
    s.failNext.clear();
    s.lastBaud = 0;
    s.wordLength = s.stopBits = s.parity = 0;
    s.releasePerStatus = -1;
}

// From now on writes stay in the driver's transmit queue, and each FT_GetStatus carries
// perStatus of them on to the device (0: the line is stuck). A negative count carries writes on
// at once again, as after fake_ft_reset.
FAKE_EXPORT void fake_ft_hold_tx(long perStatus)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.releasePerStatus = perStatus;
}

// Attaches a device; it lists after those attached before it.
FAKE_EXPORT void fake_ft_add_device(const char* serial, const char* description)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    Device device;
    device.serial = serial;
    device.description = description;
    s.devices.push_back(std::move(device));
}

// Bytes the device opened last sends to the host. Dropped when no device was opened.
FAKE_EXPORT void fake_ft_push_rx(const void* bytes, unsigned n)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (Device* device = lastOpenedDevice(s)) {
        const auto* b = static_cast<const unsigned char*>(bytes);
        device->rx.insert(device->rx.end(), b, b + n);
    }
}

// Takes up to cap of the bytes the host wrote to the device opened last; returns how many.
FAKE_EXPORT unsigned fake_ft_take_tx(void* buf, unsigned cap)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    Device* device = lastOpenedDevice(s);
    if (device == nullptr)
        return 0;
    const std::size_t n = std::min<std::size_t>(cap, device->tx.size());
    std::copy_n(device->tx.begin(), n, static_cast<unsigned char*>(buf));
    device->tx.erase(device->tx.begin(), device->tx.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<unsigned>(n);
}

// The last rate FT_SetBaudRate accepted, 0 if none.
FAKE_EXPORT unsigned fake_ft_last_baud()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.lastBaud;
}

// The last values FT_SetDataCharacteristics accepted, all 0 if none.
FAKE_EXPORT void fake_ft_last_data_characteristics(unsigned char* wordLength,
                                                   unsigned char* stopBits, unsigned char* parity)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    *wordLength = s.wordLength;
    *stopBits = s.stopBits;
    *parity = s.parity;
}

// The next call of callName (e.g. "FT_Write") returns status and does nothing else.
FAKE_EXPORT void fake_ft_fail_next(const char* callName, unsigned status)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.failNext[callName] = status;
}

// How many handles are open.
FAKE_EXPORT unsigned fake_ft_open_count()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return static_cast<unsigned>(s.handles.size());
}

// The latency timer of the device attached `index`-th, and how many values FT_SetLatencyTimer set
// on it; *sets receives up to `cap` of them, oldest first.
FAKE_EXPORT unsigned fake_ft_latency_timer(unsigned index, unsigned char* sets, unsigned cap,
                                           unsigned* setCount)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (index >= s.devices.size())
        return 0;
    const Device& device = s.devices[index];
    const std::size_t n = std::min<std::size_t>(cap, device.latencySets.size());
    std::copy_n(device.latencySets.begin(), n, sets);
    *setCount = static_cast<unsigned>(device.latencySets.size());
    return device.latencyMs;
}

// Sets the latency timer of the device attached `index`-th, as a tool or a udev rule would have.
FAKE_EXPORT void fake_ft_set_latency_timer(unsigned index, unsigned char timerMs)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (index < s.devices.size())
        s.devices[index].latencyMs = timerMs;
}
