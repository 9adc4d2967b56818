#pragma once

#include "device/FtdiDriver.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace gravoc {

class Prompts;

// The one link to the pedal: the driver, the one device handle, the two fixed message buffers and
// the UART settings. Each routine wraps one driver call, shows a failure at once in a message box
// (the operation's label followed by the status text) and returns the driver's status, or for
// reads and writes the byte count. Nothing is retried and nothing is logged here: the caller
// decides what follows.
//
// When the driver reports the open device gone (cable pulled), the link takes note once and says
// so through deviceLost. From then on until a device is opened again, every call on the lost
// handle fails with FT_IO_ERROR without reaching the driver and without a box: the loss is told
// once, by whoever listens, not once per call.
class DeviceLink : public QObject {
    Q_OBJECT
public:
    static constexpr int BufferSize = 65'536;
    // The open call takes at most this many characters of a serial number, plus a zero.
    static constexpr int OpenAreaSize = FT_OPEN_SERIAL_NUMBER_MAX + 1;

    struct UartSettings {
        std::uint32_t uartBaudRate = 0;
        std::uint8_t uartWordLength = 0;
        std::uint8_t uartStopBits = 0; // 0 = one stop bit
        std::uint8_t uartParity = 0;   // 0 = none
    };

    DeviceLink(FtdiDriver& driver, Prompts& prompts, QObject* parent = nullptr);
    ~DeviceLink() override;

    FtStatus GetFTDeviceCount();
    FtStatus GetFTDeviceSerialNo(std::uint32_t index);
    FtStatus GetFTDeviceDescription(std::uint32_t index);
    FtStatus Open_USB_Device_By_Serial_Number(const QString& serialNumber);
    FtStatus SetDeviceBaudRate();
    FtStatus SetDeviceDataCharacteristics();
    FtStatus PurgeTx();
    // Hands the first n bytes of TxBuffer to the driver in one write; returns the count written.
    std::uint32_t WriteToDevice(std::uint32_t n);
    FtStatus GetRxQueueCount();
    // Reads exactly the bytes waiting now into RxBuffer from `offset` (0 unless the read continues
    // an answer) and returns their number. The requested count has no effect: what is waiting is
    // read, but never more than the buffer holds behind the offset. When the driver cannot say
    // how much is waiting, nothing is read and the failure is shown under the read's label.
    std::uint32_t ReadFromDevice(std::uint32_t requestedCount, std::uint32_t offset = 0);
    FtStatus PurgeRx();
    // PurgeRx that also tells how many bytes were waiting to be dropped (0 when the driver could
    // not say; that is not shown, a failed purge is).
    FtStatus PurgeRx(std::uint32_t* dropped);
    FtStatus CloseDevice();
    // Sets the bridge's latency timer to 1 ms (on), or puts back what it was (off); see
    // FtdiDriver::setLowLatency. Unlike the other routines it shows nothing: a port that refuses
    // goes on as it is, and the caller says so if it wants to.
    FtStatus SetDeviceLowLatency(bool on);

    // Shows a driver failure: the label directly followed by the status text, and, where the
    // player can do something about it, one sentence that says what. Status 0 shows nothing.
    void ReportFtError(const QString& label, FtStatus status);
    static QString statusText(FtStatus status);
    // What the command-line program shows of a failure instead: what could not be done and why,
    // in words, without the name of the driver call ("The pedal could not be opened: no such
    // device is attached.").
    static QString failureInWords(const QString& label, FtStatus status);
    // The last failure's text (without the sentence after it), for a caller that says it once
    // more.
    QString lastReportedError() const { return m_lastReportedError; }
    // The status of that failure, for callers to branch on (FT_OK when none was reported).
    FtStatus lastStatus() const { return m_lastStatus; }
    // The sentence of what to do after a failure's text, with its leading space; empty when
    // there is nothing to add.
    QString statusHint(const QString& label, FtStatus status) const;
    // Whether that sentence names the editor's menus or gravoc.
    void setCommandLine(bool commandLine) { m_commandLine = commandLine; }

    // Converts hex text into TxBuffer from offset 0 (see hexTextToBuffer); returns the bytes set.
    int putHexText(QStringView hexText, int byteCount);
    // A message that needs no purge: converts byteCount bytes of hex text into TxBuffer and
    // writes them.
    void sendHexText(QStringView hexText, int byteCount);

    std::uint8_t* TxBuffer() { return m_txBuffer->data(); }
    const std::uint8_t* RxBuffer() const { return m_rxBuffer->data(); }
    std::uint8_t* RxBuffer() { return m_rxBuffer->data(); }
    FtHandle ftHandle() const { return m_ftHandle; }
    std::uint32_t rxQueueCount() const { return m_rxQueueCount; }
    std::uint32_t ftDeviceCount() const { return m_ftDeviceCount; }
    const QByteArray& FT_Device_String() const { return m_deviceString; }
    UartSettings& uart() { return m_uart; }
    const UartSettings& uart() const { return m_uart; }
    FtdiDriver& driver() { return m_driver; }
    // The open device went away and has not been opened again since.
    bool isLost() const { return m_lost; }

signals:
    // The open device went away while open; reason is the driver's account of it. Emitted once
    // per loss, possibly from inside a call of this link.
    void deviceLost(const QString& reason);

private:
    FtStatus listText(std::uint32_t index, std::uint32_t flags,
                      std::array<char, FT_LIST_AREA_SIZE>& area, const QString& label);
    void onDriverLostDevice(FtHandle handle, const QString& reason);

    FtdiDriver& m_driver;
    Prompts& m_prompts;
    FtHandle m_ftHandle = 0;
    // True from a successful open to a successful close.
    bool m_open = false;
    QString m_lastReportedError;
    FtStatus m_lastStatus = FT_OK;
    std::unique_ptr<std::array<std::uint8_t, BufferSize>> m_txBuffer;
    std::unique_ptr<std::array<std::uint8_t, BufferSize>> m_rxBuffer;
    std::uint32_t m_rxQueueCount = 0;
    std::uint32_t m_ftDeviceCount = 0;
    QByteArray m_deviceString;
    std::array<char, FT_LIST_AREA_SIZE> m_serialListArea{};
    std::array<char, FT_LIST_AREA_SIZE> m_descriptionListArea{};
    std::array<char, OpenAreaSize> m_openArea{};
    bool m_commandLine = false;
    UartSettings m_uart;
    bool m_lost = false;
};

} // namespace gravoc
