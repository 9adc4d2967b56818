#include "device/D2xxDriver.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <thread>

// The D2XX calls use the Windows API calling convention, which differs from the C one only on
// 32-bit Windows.
#if defined(_WIN32) && !defined(_WIN64)
#define GRAVOC_D2XX_CALL __stdcall
#else
#define GRAVOC_D2XX_CALL
#endif

namespace gravoc {

namespace {

// The library's own types: a handle is an opaque pointer, DWORD, ULONG and the status are 32 bits
// wide, UCHAR is a byte.
using LibHandle = void*;
using LibStatus = std::uint32_t;
using LibDword = std::uint32_t;
using LibUlong = std::uint32_t;
using LibUchar = unsigned char;

using ListDevicesFn = LibStatus(GRAVOC_D2XX_CALL*)(void* arg1, void* arg2, LibDword flags);
using OpenExFn = LibStatus(GRAVOC_D2XX_CALL*)(void* arg, LibDword flags, LibHandle* handle);
using SetBaudRateFn = LibStatus(GRAVOC_D2XX_CALL*)(LibHandle handle, LibUlong baudRate);
using SetDataCharacteristicsFn = LibStatus(GRAVOC_D2XX_CALL*)(LibHandle handle, LibUchar wordLength,
                                                              LibUchar stopBits, LibUchar parity);
using PurgeFn = LibStatus(GRAVOC_D2XX_CALL*)(LibHandle handle, LibUlong mask);
using WriteFn = LibStatus(GRAVOC_D2XX_CALL*)(LibHandle handle, void* buffer, LibDword count,
                                             LibDword* written);
using GetQueueStatusFn = LibStatus(GRAVOC_D2XX_CALL*)(LibHandle handle, LibDword* rxCount);
using GetStatusFn = LibStatus(GRAVOC_D2XX_CALL*)(LibHandle handle, LibDword* rxCount,
                                                 LibDword* txCount, LibDword* eventStatus);
using ReadFn = LibStatus(GRAVOC_D2XX_CALL*)(LibHandle handle, void* buffer, LibDword count,
                                            LibDword* bytesRead);
using CloseFn = LibStatus(GRAVOC_D2XX_CALL*)(LibHandle handle);
using SetLatencyTimerFn = LibStatus(GRAVOC_D2XX_CALL*)(LibHandle handle, LibUchar timerMs);
using GetLatencyTimerFn = LibStatus(GRAVOC_D2XX_CALL*)(LibHandle handle, LibUchar* timerMs);

// A drain before a transmit purge may take the wire time of the bytes written since the last one
// (at 8N1 counted generously as 11 bits a byte) plus this margin for the bridge's USB round trips;
// between two looks at the transmit count it sleeps at least MinDrainSleepUs.
constexpr std::int64_t DrainMarginMs = 200;
constexpr std::int64_t BitsPerByte = 11;
constexpr std::int64_t MinDrainSleepUs = 200;

LibHandle toLib(FtHandle handle)
{
    return reinterpret_cast<LibHandle>(handle);
}

FtHandle fromLib(LibHandle handle)
{
    return reinterpret_cast<FtHandle>(handle);
}

// The names the library goes by when no path is given; the loader's search path does the rest.
QStringList defaultLibraryNames()
{
#if defined(Q_OS_WIN)
    return {QStringLiteral("ftd2xx")};
#else
    return {QStringLiteral("libftd2xx.so"), QStringLiteral("ftd2xx")};
#endif
}

template <typename Fn>
void resolveOne(QLibrary& library, const char* name, Fn& fn, QStringList& missing)
{
    fn = reinterpret_cast<Fn>(library.resolve(name));
    if (fn == nullptr)
        missing << QLatin1String(name);
}

} // namespace

struct D2xxDriver::Calls {
    ListDevicesFn listDevices = nullptr;
    OpenExFn openEx = nullptr;
    SetBaudRateFn setBaudRate = nullptr;
    SetDataCharacteristicsFn setDataCharacteristics = nullptr;
    PurgeFn purge = nullptr;
    WriteFn write = nullptr;
    GetQueueStatusFn getQueueStatus = nullptr;
    GetStatusFn getStatus = nullptr;
    ReadFn read = nullptr;
    CloseFn close = nullptr;
    // The latency timer's two calls are not needed to drive the pedal: a library without them
    // still does, at the timer's pace.
    SetLatencyTimerFn setLatencyTimer = nullptr;
    GetLatencyTimerFn getLatencyTimer = nullptr;
};

D2xxDriver::D2xxDriver() : m_calls(std::make_unique<Calls>()) {}

// The library is not unloaded: it runs threads of its own for open devices, and it stays mapped
// until the editor exits anyway.
D2xxDriver::~D2xxDriver() = default;

std::unique_ptr<D2xxDriver> D2xxDriver::load(const QString& libraryPath, QString* whyNot)
{
    std::unique_ptr<D2xxDriver> driver(new D2xxDriver);
    const QStringList names =
        libraryPath.isEmpty() ? defaultLibraryNames() : QStringList{libraryPath};
    QStringList failures;
    for (const QString& name : names) {
        driver->m_library.setFileName(name);
        if (driver->m_library.load())
            break;
        failures << driver->m_library.errorString();
    }
    if (!driver->m_library.isLoaded()) {
        if (whyNot != nullptr)
            *whyNot = QStringLiteral("The FTDI D2XX library could not be loaded: %1")
                          .arg(failures.join(QStringLiteral("; ")));
        return nullptr;
    }
    if (!driver->resolveCalls(whyNot)) {
        driver->m_library.unload();
        return nullptr;
    }
    return driver;
}

bool D2xxDriver::resolveCalls(QString* whyNot)
{
    QStringList missing;
    resolveOne(m_library, "FT_ListDevices", m_calls->listDevices, missing);
    resolveOne(m_library, "FT_OpenEx", m_calls->openEx, missing);
    resolveOne(m_library, "FT_SetBaudRate", m_calls->setBaudRate, missing);
    resolveOne(m_library, "FT_SetDataCharacteristics", m_calls->setDataCharacteristics, missing);
    resolveOne(m_library, "FT_Purge", m_calls->purge, missing);
    resolveOne(m_library, "FT_Write", m_calls->write, missing);
    resolveOne(m_library, "FT_GetQueueStatus", m_calls->getQueueStatus, missing);
    resolveOne(m_library, "FT_GetStatus", m_calls->getStatus, missing);
    resolveOne(m_library, "FT_Read", m_calls->read, missing);
    resolveOne(m_library, "FT_Close", m_calls->close, missing);
    QStringList optional;
    resolveOne(m_library, "FT_SetLatencyTimer", m_calls->setLatencyTimer, optional);
    resolveOne(m_library, "FT_GetLatencyTimer", m_calls->getLatencyTimer, optional);
    if (missing.isEmpty())
        return true;
    if (whyNot != nullptr)
        *whyNot = QStringLiteral("%1 is not a usable FTDI D2XX library: it lacks %2")
                      .arg(m_library.fileName(), missing.join(QStringLiteral(", ")));
    return false;
}

QString D2xxDriver::backendName() const
{
    return QStringLiteral("d2xx");
}

QString D2xxDriver::libraryFileName() const
{
    return m_library.fileName();
}

FtStatus D2xxDriver::checked(FtHandle handle, FtStatus status, const char* callName)
{
    if (status != FT_IO_ERROR || m_lost.contains(handle))
        return status;
    // The device is gone: release the library's side now, so that a reconnected pedal can be
    // opened again, and let the owner know once.
    m_lost.insert(handle);
    m_calls->close(toLib(handle));
    emit deviceLost(handle, QStringLiteral("The USB connection to the pedal was lost (%1 reported "
                                           "an I/O error).")
                                .arg(QLatin1String(callName)));
    return status;
}

FtStatus D2xxDriver::listDevices(void* arg1, void* arg2, std::uint32_t flags)
{
    return m_calls->listDevices(arg1, arg2, flags);
}

FtStatus D2xxDriver::openEx(const char* arg, std::uint32_t flags, FtHandle* handle)
{
    if (handle == nullptr)
        return FT_INVALID_PARAMETER;
    LibHandle opened = nullptr;
    // The library takes the text through a non-const pointer but only reads it.
    const FtStatus status = m_calls->openEx(const_cast<char*>(arg), flags, &opened);
    if (status == FT_OK) {
        *handle = fromLib(opened);
        // The library may hand out the address of a handle it closed earlier.
        m_lost.remove(*handle);
    }
    return status;
}

FtStatus D2xxDriver::setBaudRate(FtHandle handle, std::uint32_t baudRate)
{
    if (m_lost.contains(handle))
        return FT_IO_ERROR;
    const FtStatus status =
        checked(handle, m_calls->setBaudRate(toLib(handle), baudRate), "FT_SetBaudRate");
    if (status == FT_OK)
        m_lines[handle].baudRate = baudRate;
    return status;
}

FtStatus D2xxDriver::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                            std::uint8_t stopBits, std::uint8_t parity)
{
    if (m_lost.contains(handle))
        return FT_IO_ERROR;
    return checked(handle,
                   m_calls->setDataCharacteristics(toLib(handle), wordLength, stopBits, parity),
                   "FT_SetDataCharacteristics");
}

bool D2xxDriver::drainOutput(FtHandle handle)
{
    Line& line = m_lines[handle];
    const std::int64_t baud = std::max<std::int64_t>(line.baudRate, 1);
    const std::int64_t boundMs =
        DrainMarginMs + (line.undrainedBytes * BitsPerByte * 1000 + baud - 1) / baud;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        LibDword rx = 0;
        LibDword tx = 0;
        LibDword events = 0;
        if (m_calls->getStatus(toLib(handle), &rx, &tx, &events) != FT_OK)
            return false;
        if (tx == 0) {
            line.undrainedBytes = 0;
            return true;
        }
        const std::int64_t leftMs = boundMs - timer.elapsed();
        if (leftMs <= 0)
            return false;
        // Sleep for the wire time of what the driver still holds, then look again.
        const std::int64_t wireUs = std::max<std::int64_t>(
            std::int64_t(tx) * BitsPerByte * 1'000'000 / baud, MinDrainSleepUs);
        std::this_thread::sleep_for(std::chrono::microseconds(std::min(wireUs, leftMs * 1000)));
    }
}

FtStatus D2xxDriver::purge(FtHandle handle, std::uint32_t mask)
{
    if (m_lost.contains(handle))
        return FT_IO_ERROR;
    // A transmit purge drops stale bytes, never ours: what was written leaves the driver first
    // (its transmit count falls to 0). The chip's own purge would then drop the characters still
    // in its transmit buffer, which are ours, so it is made only when the bound passed first.
    if ((mask & FT_PURGE_TX) && mask == (mask & (FT_PURGE_RX | FT_PURGE_TX)) &&
        drainOutput(handle)) {
        mask &= ~FT_PURGE_TX;
        if (mask == 0)
            return FT_OK;
    }
    if (mask & FT_PURGE_TX)
        m_lines[handle].undrainedBytes = 0;
    return checked(handle, m_calls->purge(toLib(handle), mask), "FT_Purge");
}

FtStatus D2xxDriver::write(FtHandle handle, const void* buffer, std::uint32_t count,
                           std::uint32_t* written)
{
    if (m_lost.contains(handle))
        return FT_IO_ERROR;
    // As with FT_OpenEx, the buffer is only read.
    const FtStatus status =
        checked(handle, m_calls->write(toLib(handle), const_cast<void*>(buffer), count, written),
                "FT_Write");
    if (written != nullptr)
        m_lines[handle].undrainedBytes += *written;
    return status;
}

FtStatus D2xxDriver::getQueueStatus(FtHandle handle, std::uint32_t* rxCount)
{
    if (m_lost.contains(handle))
        return FT_IO_ERROR;
    return checked(handle, m_calls->getQueueStatus(toLib(handle), rxCount), "FT_GetQueueStatus");
}

FtStatus D2xxDriver::read(FtHandle handle, void* buffer, std::uint32_t count,
                          std::uint32_t* bytesRead)
{
    if (m_lost.contains(handle))
        return FT_IO_ERROR;
    return checked(handle, m_calls->read(toLib(handle), buffer, count, bytesRead), "FT_Read");
}

FtStatus D2xxDriver::setLowLatency(FtHandle handle, bool on)
{
    if (m_lost.contains(handle))
        return FT_IO_ERROR;
    Line& line = m_lines[handle];
    // Nothing kept, nothing to put back.
    if (!on && line.keptLatencyMs < 0)
        return FT_OK;
    if (m_calls->setLatencyTimer == nullptr || m_calls->getLatencyTimer == nullptr)
        return FT_OTHER_ERROR;
    if (!on) {
        const FtStatus status =
            checked(handle, m_calls->setLatencyTimer(toLib(handle), LibUchar(line.keptLatencyMs)),
                    "FT_SetLatencyTimer");
        if (status == FT_OK)
            line.keptLatencyMs = -1;
        return status;
    }
    // Asked again while on: what was kept stays the value from before.
    if (line.keptLatencyMs < 0) {
        LibUchar was = 0;
        const FtStatus status =
            checked(handle, m_calls->getLatencyTimer(toLib(handle), &was), "FT_GetLatencyTimer");
        if (status != FT_OK)
            return status;
        line.keptLatencyMs = was;
    }
    return checked(handle, m_calls->setLatencyTimer(toLib(handle), LowLatencyTimerMs),
                   "FT_SetLatencyTimer");
}

FtStatus D2xxDriver::close(FtHandle handle)
{
    // The timer is put back before the handle goes.
    if (!m_lost.contains(handle))
        setLowLatency(handle, false);
    m_lines.remove(handle);
    // A lost device's library handle is closed already.
    if (m_lost.remove(handle))
        return FT_OK;
    return m_calls->close(toLib(handle));
}

} // namespace gravoc
