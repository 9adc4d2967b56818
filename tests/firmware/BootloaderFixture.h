#pragma once

#include "ManualPacer.h"
#include "RecordingPrompts.h"
#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/FtdiDriver.h"
#include "pedal/BootloaderSimulator.h"

#include <QStringList>

#include <functional>

namespace gravoc::test {

// A driver with one device: the simulated bootloader, on the test's clock. Every write is noted in
// the trace as "W" and its bytes in hex, every read that brings an answer as "ack".
class BootloaderDriver : public FtdiDriver {
public:
    BootloaderDriver(BootloaderSimulator& bootloader, QStringList& trace)
        : m_bootloader(bootloader), m_trace(trace)
    {
    }

    QString backendName() const override { return QStringLiteral("bootloader"); }
    FtStatus listDevices(void* arg1, void* arg2, std::uint32_t flags) override
    {
        return listDevicesFromEntries({{"BOOT1", "FT230X Basic UART"}}, arg1, arg2, flags);
    }
    FtStatus openEx(const char*, std::uint32_t, FtHandle* handle) override
    {
        *handle = 1;
        return FT_OK;
    }
    FtStatus setBaudRate(FtHandle, std::uint32_t) override { return FT_OK; }
    FtStatus setDataCharacteristics(FtHandle, std::uint8_t, std::uint8_t, std::uint8_t) override
    {
        return FT_OK;
    }
    FtStatus purge(FtHandle, std::uint32_t mask) override
    {
        if (mask & FT_PURGE_RX)
            m_bootloader.discardOutput();
        return FT_OK;
    }
    FtStatus write(FtHandle, const void* buffer, std::uint32_t count,
                   std::uint32_t* written) override
    {
        *written = 0;
        if (failWritesAfter == 0)
            return FT_IO_ERROR;
        if (failWritesAfter > 0)
            --failWritesAfter;
        const QByteArray bytes(static_cast<const char*>(buffer), count);
        writeSizes.append(int(count));
        m_trace.append(QStringLiteral("W") + QString::fromLatin1(bytes.toHex().toUpper()));
        m_bootloader.receive(bytes);
        *written = count;
        return FT_OK;
    }
    FtStatus getQueueStatus(FtHandle, std::uint32_t* rxCount) override
    {
        *rxCount = std::uint32_t(m_bootloader.available());
        return FT_OK;
    }
    FtStatus read(FtHandle, void* buffer, std::uint32_t count, std::uint32_t* bytesRead) override
    {
        const QByteArray bytes = m_bootloader.take(count);
        std::copy(bytes.cbegin(), bytes.cend(), static_cast<char*>(buffer));
        *bytesRead = std::uint32_t(bytes.size());
        if (!bytes.isEmpty())
            m_trace.append(QStringLiteral("ack"));
        return FT_OK;
    }
    FtStatus close(FtHandle) override { return FT_OK; }

    QList<int> writeSizes;
    int failWritesAfter = -1; // writes that succeed before every later one fails; -1: none fails

private:
    BootloaderSimulator& m_bootloader;
    QStringList& m_trace;
};

// The manual pacer, noting its pauses in the trace: "P" and the milliseconds for a pause, "U" and
// the due time for a pause until a point of the clock. overshootMs makes every pause until a point
// end that much late, as a real sleep does.
class TracingPacer : public ManualPacer {
public:
    explicit TracingPacer(QStringList& trace) : m_trace(trace) {}
    void pause(int ms) override
    {
        ManualPacer::pause(ms);
        m_trace.append(QStringLiteral("P%1").arg(ms));
    }
    void pauseUntil(double dueMs) override
    {
        ManualPacer::pauseUntil(dueMs);
        clock += overshootMs;
        m_trace.append(QStringLiteral("U"));
    }
    double overshootMs = 0;

private:
    QStringList& m_trace;
};

// The editor's side wired to a simulated bootloader, the port open in upgrade mode. Unless told
// otherwise the bootloader has been synchronised (frame 0) and the trace starts after it.
struct BootloaderFixture {
    enum class Start { Synchronised, WaitingForSync };

    QStringList trace;
    TracingPacer pacer{trace};
    BootloaderSimulator bootloader{[this] { return pacer.nowMs(); }};
    BootloaderDriver driver{bootloader, trace};
    RecordingPrompts prompts;
    DebugLog log;
    DeviceLink link{driver, prompts};
    Connection connection{link, log, pacer, prompts};

    explicit BootloaderFixture(Start start = Start::Synchronised)
    {
        connection.SetUartDefaults();
        connection.firmwareUpgradeMode = true;
        link.Open_USB_Device_By_Serial_Number(QStringLiteral("BOOT1"));
        if (start == Start::WaitingForSync)
            return;
        bootloader.receive(QByteArray(1, char(0x7F)));
        bootloader.discardOutput();
        trace.clear();
    }

    // The frame numbers the simulator counts for an upgrade of chunkCount chunks.
    static int eraseArgumentFrame() { return 2; }
    static int writeCommandFrame(int chunk) { return 3 + 3 * chunk; }
    static int addressFrame(int chunk) { return 4 + 3 * chunk; }
    static int dataFrame(int chunk) { return 5 + 3 * chunk; }
    static int markerRecordFrame(int chunkCount) { return 5 + 3 * chunkCount; }
};

// A deterministic image of the given size.
inline QByteArray testImage(int size)
{
    QByteArray image(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 131 + i / 256 * 7 + 11) & 0xFF);
    return image;
}

} // namespace gravoc::test
