/*
 * Wraps each FtdiDriver call used to talk to the pedal around one shared handle and two 64 KiB
 * buffers. Each call reports its failure through Prompts. A listing step fills the count or the
 * text areas. A successful open stores m_ftHandle, which every later setting, purge, write, read
 * and close uses. The driver's deviceLost signal sets m_lost. While it is set, the handle calls
 * return early and ReportFtError stays silent. Only the next successful open clears it.
 */
#include "device/DeviceLink.h"

#include "base/Prompts.h"
#include "device/HexText.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace gravoc {

// Both buffers live on the heap and start zeroed. The connection lets a loss noticed during any
// driver call mark this link before that call returns its status.
DeviceLink::DeviceLink(FtdiDriver& driver, Prompts& prompts, QObject* parent)
    : QObject(parent), m_driver(driver), m_prompts(prompts),
      m_txBuffer(std::make_unique<std::array<std::uint8_t, BufferSize>>()),
      m_rxBuffer(std::make_unique<std::array<std::uint8_t, BufferSize>>())
{
    m_txBuffer->fill(0);
    m_rxBuffer->fill(0);
    connect(&m_driver, &FtdiDriver::deviceLost, this, &DeviceLink::onDriverLostDevice);
}

DeviceLink::~DeviceLink() = default;

// The text is appended directly after a label, so FT_OK maps to empty and leaves the label alone.
QString DeviceLink::statusText(FtStatus status)
{
    switch (status) {
    case FT_OK:
        return {};
    case FT_INVALID_HANDLE:
        return QStringLiteral(" - Invalid handle...");
    case FT_DEVICE_NOT_FOUND:
        return QStringLiteral(" - Device not found...");
    case FT_DEVICE_NOT_OPENED:
        return QStringLiteral(" - Device not opened...");
    case FT_IO_ERROR:
        return QStringLiteral(" - General IO error...");
    case FT_INSUFFICIENT_RESOURCES:
        return QStringLiteral(" - Insufficient resources...");
    case FT_INVALID_PARAMETER:
        return QStringLiteral(" - Invalid parameter...");
    case FT_INVALID_BAUD_RATE:
        return QStringLiteral(" - Invalid baud rate...");
    case FT_DEVICE_NOT_OPENED_FOR_ERASE:
        return QStringLiteral(" Device not opened for erase...");
    case FT_DEVICE_NOT_OPENED_FOR_WRITE:
        return QStringLiteral(" Device not opened for write...");
    case FT_FAILED_TO_WRITE_DEVICE:
        return QStringLiteral(" - Failed to write...");
    case FT_EEPROM_READ_FAILED:
        return QStringLiteral(" - EEPROM read failed...");
    case FT_EEPROM_WRITE_FAILED:
        return QStringLiteral(" - EEPROM write failed...");
    case FT_EEPROM_ERASE_FAILED:
        return QStringLiteral(" - EEPROM erase failed...");
    case FT_EEPROM_NOT_PRESENT:
        return QStringLiteral(" - EEPROM not present...");
    case FT_EEPROM_NOT_PROGRAMMED:
        return QStringLiteral(" - EEPROM not programmed...");
    case FT_INVALID_ARGS:
        return QStringLiteral(" - Invalid arguments...");
    case FT_OTHER_ERROR:
        return QStringLiteral(" - Other error ...");
    default:
        // A driver that reports a code outside the documented range still gets a readable box.
        return QStringLiteral(" - Unknown driver error (status %1)...").arg(status);
    }
}

void DeviceLink::ReportFtError(const QString& label, FtStatus status)
{
    // After a loss the failures of the calls on the lost handle are its echo, already told.
    if (status == FT_OK || m_lost)
        return;
    // The stored text is taken before the hint is added, so lastReportedError never carries the
    // sentence after it.
    m_lastReportedError = label + statusText(status);
    m_lastStatus = status;
    // The editor's box keeps its designed text; gravoc says the same in words, without the name
    // of the driver call.
    const QString shown = m_commandLine ? failureInWords(label, status) : m_lastReportedError;
    m_prompts.showMessage(shown + statusHint(label, status));
}

// The label picks the action and the status picks the reason. For example, "FT_Write" with
// FT_OTHER_ERROR gives "Writing to the pedal failed: the driver reported failure N." A label
// missing from the table gets "A driver call failed". FT_INVALID_PARAMETER and FT_INVALID_ARGS
// share one reason.
QString DeviceLink::failureInWords(const QString& label, FtStatus status)
{
    // Built once, on the first call. Keys must equal the labels passed to ReportFtError exactly,
    // including the space in "FT_Purge TX".
    static const QHash<QString, QString> actions{
        {QStringLiteral("GetFTDeviceCount"),
         QStringLiteral("The attached devices could not be listed")},
        {QStringLiteral("GetFTDeviceSerialNo"),
         QStringLiteral("A device's serial number could not be read")},
        {QStringLiteral("GetFTDeviceDescription"),
         QStringLiteral("A device's description could not be read")},
        {QStringLiteral("Open_USB_Device_By_Serial_Number"),
         QStringLiteral("The pedal could not be opened")},
        {QStringLiteral("FT_SetBaudRate"),
         QStringLiteral("The pedal's port did not take its speed of 115200 baud")},
        {QStringLiteral("FT_SetDataCharacteristics"),
         QStringLiteral("The pedal's port did not take 8 data bits, one stop bit and no parity")},
        {QStringLiteral("FT_Purge TX"),
         QStringLiteral("What waited to go to the pedal could not be dropped")},
        {QStringLiteral("FT_Purge RX"),
         QStringLiteral("What the pedal had sent could not be dropped")},
        {QStringLiteral("FT_Write"), QStringLiteral("Writing to the pedal failed")},
        {QStringLiteral("FT_GetQueueStatus"),
         QStringLiteral("The port could not say what the pedal had sent")},
        {QStringLiteral("FT_Read"), QStringLiteral("Reading from the pedal failed")},
        {QStringLiteral("FT_Close"), QStringLiteral("The pedal's port could not be closed")},
    };
    QString reason;
    switch (status) {
    case FT_INVALID_HANDLE:
        reason = QStringLiteral("it is not open");
        break;
    case FT_DEVICE_NOT_FOUND:
        reason = QStringLiteral("no such device is attached");
        break;
    case FT_DEVICE_NOT_OPENED:
        reason = QStringLiteral("the driver could not open its port");
        break;
    case FT_IO_ERROR:
        reason = QStringLiteral("input/output error");
        break;
    case FT_INSUFFICIENT_RESOURCES:
        reason = QStringLiteral("the system lacks the resources");
        break;
    case FT_INVALID_PARAMETER:
    case FT_INVALID_ARGS:
        reason = QStringLiteral("the driver refused what it was asked; it may be no serial port");
        break;
    case FT_INVALID_BAUD_RATE:
        reason = QStringLiteral("the port does not take that speed");
        break;
    case FT_FAILED_TO_WRITE_DEVICE:
        reason = QStringLiteral("the driver could not write");
        break;
    default:
        reason = QStringLiteral("the driver reported failure %1").arg(status);
        break;
    }
    return actions.value(label, QStringLiteral("A driver call failed")) + QStringLiteral(": ") +
           reason + QLatin1Char('.');
}

// The checks run in order and the first match wins. The command-line not-found case must come
// before the editor's, because the editor's test would also match it. Both quote the serial number
// left in m_openArea by the last open.
QString DeviceLink::statusHint(const QString& label, FtStatus status) const
{
    // The driver's text names the call that failed; the sentence after it says what to do.
    if (status == FT_DEVICE_NOT_FOUND &&
        label == QLatin1String("Open_USB_Device_By_Serial_Number") && m_commandLine)
        return QStringLiteral(" gravoc looked for the pedal with serial number \"%1\" (gravoc "
                              "list shows those attached). Check the USB cable, and that you may "
                              "open the pedal's port (the udev rule installed with the package "
                              "gives that right).")
            .arg(QString::fromLocal8Bit(m_openArea.data()));
    if (status == FT_DEVICE_NOT_FOUND && label == QLatin1String("Open_USB_Device_By_Serial_Number"))
        return QStringLiteral(
                   " The editor looked for the pedal with serial number \"%1\". Check the USB "
                   "cable, that you may open the pedal's port (the udev rule installed with the "
                   "editor gives that right), and the path given with --port, if any.")
            .arg(QString::fromLocal8Bit(m_openArea.data()));
    // The driver's own account of a refused open is added only when it has one.
    if (status == FT_DEVICE_NOT_OPENED &&
        label == QLatin1String("Open_USB_Device_By_Serial_Number") &&
        !m_driver.openRefusal().isEmpty())
        return QLatin1Char(' ') + m_driver.openRefusal();
    // This fires only in the editor, while no handle is open.
    if (status == FT_INVALID_HANDLE && !m_open && !m_commandLine)
        return QStringLiteral(" No pedal is connected: Connection > Connect first.");
    return {};
}

FtStatus DeviceLink::GetFTDeviceCount()
{
    // FT_LIST_NUMBER_ONLY writes the count into m_ftDeviceCount. On failure the previous count
    // stays.
    const FtStatus status = m_driver.listDevices(&m_ftDeviceCount, nullptr, FT_LIST_NUMBER_ONLY);
    ReportFtError(QStringLiteral("GetFTDeviceCount"), status);
    return status;
}

FtStatus DeviceLink::listText(std::uint32_t index, std::uint32_t flags,
                              std::array<char, FT_LIST_AREA_SIZE>& area, const QString& label)
{
    // The list call takes the index in place of a pointer, as listDevicesFromEntries reads it
    // back.
    void* byIndex = reinterpret_cast<void*>(static_cast<std::uintptr_t>(index));
    const FtStatus status = m_driver.listDevices(byIndex, area.data(), flags);
    if (status == FT_OK)
        m_deviceString = listAreaText(area.data());
    ReportFtError(label, status);
    return status;
}

FtStatus DeviceLink::GetFTDeviceSerialNo(std::uint32_t index)
{
    return listText(index, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER, m_serialListArea,
                    QStringLiteral("GetFTDeviceSerialNo"));
}

FtStatus DeviceLink::GetFTDeviceDescription(std::uint32_t index)
{
    return listText(index, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION, m_descriptionListArea,
                    QStringLiteral("GetFTDeviceDescription"));
}

FtStatus DeviceLink::Open_USB_Device_By_Serial_Number(const QString& serialNumber)
{
    // The driver takes 8-bit text in the system code page, at most 49 characters and a zero.
    const QByteArray local = serialNumber.toLocal8Bit();
    // A serial number longer than OpenAreaSize - 1 bytes is cut there. Zeroing the whole area
    // first keeps a terminator behind any length copied.
    const auto length = std::min<qsizetype>(local.size(), OpenAreaSize - 1);
    m_openArea.fill('\0');
    std::memcpy(m_openArea.data(), local.constData(), static_cast<size_t>(length));
    const FtStatus status =
        m_driver.openEx(m_openArea.data(), FT_OPEN_BY_SERIAL_NUMBER, &m_ftHandle);
    // Only a successful open clears m_lost, so this is where a loss ends.
    if (status == FT_OK) {
        m_lost = false;
        m_open = true;
    }
    ReportFtError(QStringLiteral("Open_USB_Device_By_Serial_Number"), status);
    return status;
}

FtStatus DeviceLink::SetDeviceBaudRate()
{
    // Returning before the driver keeps a lost handle from reaching it. The status matches what
    // the driver itself answers for a lost handle.
    if (m_lost)
        return FT_IO_ERROR;
    const FtStatus status = m_driver.setBaudRate(m_ftHandle, m_uart.uartBaudRate);
    ReportFtError(QStringLiteral("FT_SetBaudRate"), status);
    return status;
}

FtStatus DeviceLink::SetDeviceDataCharacteristics()
{
    if (m_lost)
        return FT_IO_ERROR;
    const FtStatus status = m_driver.setDataCharacteristics(m_ftHandle, m_uart.uartWordLength,
                                                            m_uart.uartStopBits, m_uart.uartParity);
    ReportFtError(QStringLiteral("FT_SetDataCharacteristics"), status);
    return status;
}

FtStatus DeviceLink::PurgeTx()
{
    if (m_lost)
        return FT_IO_ERROR;
    const FtStatus status = m_driver.purge(m_ftHandle, FT_PURGE_TX);
    ReportFtError(QStringLiteral("FT_Purge TX"), status);
    return status;
}

FtStatus DeviceLink::PurgeRx()
{
    if (m_lost)
        return FT_IO_ERROR;
    const FtStatus status = m_driver.purge(m_ftHandle, FT_PURGE_RX);
    ReportFtError(QStringLiteral("FT_Purge RX"), status);
    return status;
}

// The waiting count is read before the purge, directly from the driver, so its failure shows
// nothing. A failed purge reports 0 dropped.
FtStatus DeviceLink::PurgeRx(std::uint32_t* dropped)
{
    std::uint32_t waiting = 0;
    if (m_lost || m_driver.getQueueStatus(m_ftHandle, &waiting) != FT_OK)
        waiting = 0;
    const FtStatus status = PurgeRx();
    if (dropped != nullptr)
        *dropped = status == FT_OK ? waiting : 0;
    return status;
}

std::uint32_t DeviceLink::WriteToDevice(std::uint32_t n)
{
    if (m_lost)
        return 0;
    // Clamping keeps the driver from reading past TxBuffer. The count returned is whatever the
    // driver set, starting from 0, even when it failed.
    n = std::min<std::uint32_t>(n, BufferSize);
    std::uint32_t written = 0;
    const FtStatus status = m_driver.write(m_ftHandle, m_txBuffer->data(), n, &written);
    ReportFtError(QStringLiteral("FT_Write"), status);
    return written;
}

FtStatus DeviceLink::GetRxQueueCount()
{
    // Zeroing the count keeps a caller polling rxQueueCount from seeing stale bytes after a loss.
    if (m_lost) {
        m_rxQueueCount = 0;
        return FT_IO_ERROR;
    }
    const FtStatus status = m_driver.getQueueStatus(m_ftHandle, &m_rxQueueCount);
    ReportFtError(QStringLiteral("FT_GetQueueStatus"), status);
    return status;
}

std::uint32_t DeviceLink::ReadFromDevice(std::uint32_t /*requestedCount*/, std::uint32_t offset)
{
    if (offset >= std::uint32_t(BufferSize) || m_lost)
        return 0; // the buffer is full (what is waiting stays for later), or the pedal is gone
    // What is waiting decides the count, not the caller. When the driver cannot say how much is
    // waiting, nothing is read and the failure is shown as the read's own.
    std::uint32_t waiting = 0;
    const FtStatus queueStatus = m_driver.getQueueStatus(m_ftHandle, &waiting);
    if (queueStatus != FT_OK) {
        ReportFtError(QStringLiteral("FT_Read"), queueStatus);
        return 0;
    }
    if (waiting == 0)
        return 0;
    // Example: with offset 65,000 and 1,000 bytes waiting, room is 536. Only 536 are read and the
    // rest stays queued for a later read.
    const std::uint32_t room = BufferSize - offset;
    waiting = std::min(waiting, room);
    std::uint32_t bytesRead = 0;
    const FtStatus status =
        m_driver.read(m_ftHandle, m_rxBuffer->data() + offset, waiting, &bytesRead);
    ReportFtError(QStringLiteral("FT_Read"), status);
    // Bounding by room keeps the returned count within the buffer even if a driver claims more
    // than it was asked for.
    return std::min(bytesRead, room);
}

FtStatus DeviceLink::CloseDevice()
{
    // Close is not held back after a loss, so it still reaches the driver. While lost, any failure
    // it returns shows nothing. m_open stays true when the close fails.
    const FtStatus status = m_driver.close(m_ftHandle);
    if (status == FT_OK)
        m_open = false;
    ReportFtError(QStringLiteral("FT_Close"), status);
    return status;
}

FtStatus DeviceLink::SetDeviceLowLatency(bool on)
{
    // Returns without any box in both cases; the caller decides whether to say anything.
    if (m_lost || !m_open)
        return FT_IO_ERROR;
    return m_driver.setLowLatency(m_ftHandle, on);
}

int DeviceLink::putHexText(QStringView hexText, int byteCount)
{
    // byteCount is clamped to the buffer. The count returned is hexTextToBuffer's.
    return hexTextToBuffer(hexText, m_txBuffer->data(), std::min(byteCount, BufferSize));
}

void DeviceLink::sendHexText(QStringView hexText, int byteCount)
{
    // The conversion must come first, because WriteToDevice sends what TxBuffer holds.
    putHexText(hexText, byteCount);
    WriteToDevice(static_cast<std::uint32_t>(byteCount));
}

// Notices for other handles are ignored. A second notice for the same handle is also dropped, so
// deviceLost is emitted once per loss.
void DeviceLink::onDriverLostDevice(FtHandle handle, const QString& reason)
{
    if (handle != m_ftHandle)
        return;
    if (m_lost)
        return;
    m_lost = true;
    m_rxQueueCount = 0;
    emit deviceLost(reason);
}

} // namespace gravoc
