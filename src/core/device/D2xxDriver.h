#pragma once

#include "device/FtdiDriver.h"

#include <QHash>
#include <QLibrary>
#include <QSet>
#include <QString>

#include <memory>

namespace gravoc {

// The backend over FTDI's own D2XX library (FTD2XX.DLL, libftd2xx.so), loaded at run time so the
// editor starts and works over the serial-port backend on machines that do not have it.
//
// Every call goes straight to the library call of the same name, but for a transmit purge, which
// first lets what was written leave the driver (FT_GetStatus). The other thing added is the
// deviceLost contract: when a call on an open handle answers FT_IO_ERROR (the cable was pulled),
// the driver closes the library's handle, emits deviceLost once, and answers FT_IO_ERROR for that
// handle itself until close() is called on it.
class D2xxDriver : public FtdiDriver {
    Q_OBJECT
public:
    // Loads the library from libraryPath, or when it is empty from the platform's usual names.
    // Returns nullptr, with the reason in *whyNot, when no library loads or the one that loads
    // lacks any of the ten calls that drive the pedal (the latency timer's two may be missing).
    static std::unique_ptr<D2xxDriver> load(const QString& libraryPath = {},
                                            QString* whyNot = nullptr);
    ~D2xxDriver() override;

    QString backendName() const override;
    // The file the library was loaded from, for the log.
    QString libraryFileName() const;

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
    // FT_GetLatencyTimer, then FT_SetLatencyTimer to 1 ms; off, FT_SetLatencyTimer back to what
    // FT_GetLatencyTimer gave. A library without the two calls answers FT_OTHER_ERROR.
    FtStatus setLowLatency(FtHandle handle, bool on) override;
    static constexpr unsigned char LowLatencyTimerMs = 1;

private:
    struct Calls;

    D2xxDriver();
    bool resolveCalls(QString* whyNot);
    // Waits until the driver's transmit count (FT_GetStatus) is 0, for at most the wire time of
    // the bytes written since the last drain plus a margin; false when the bound passed first.
    bool drainOutput(FtHandle handle);
    // Passes a handle call's status on, turning an I/O error into a lost device.
    FtStatus checked(FtHandle handle, FtStatus status, const char* callName);

    QLibrary m_library;
    std::unique_ptr<Calls> m_calls;
    // Handles whose device went away and whose library side is already closed.
    QSet<FtHandle> m_lost;
    // What a drain needs to know of each open handle's line.
    struct Line {
        std::uint32_t baudRate = 115200;
        std::int64_t undrainedBytes = 0;
        // The latency timer before setLowLatency set it to 1 ms; -1 while nothing is kept.
        int keptLatencyMs = -1;
    };
    QHash<FtHandle, Line> m_lines;
};

} // namespace gravoc
