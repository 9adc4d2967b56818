/*
 * StreamPrompts sends every message to standard error and answers every yes/no question No,
 * counting the messages it has shown. PedalSession owns the prompts, log, pacer, link and
 * connection for one command and drives them in order. list matches the driver's devices with the
 * --port paths, open picks a serial number and opens that device, and requestDeviceInfo and
 * startBootloader then each run inside a Connection::Exchange. The destructor closes the device
 * only when open got it open and the pedal was not lost.
 */
#include "cli/CliPedal.h"

#include "device/SerialPortDriver.h"

#include <QHash>

namespace gravoc::cli {

void StreamPrompts::showMessage(const QString& text)
{
    // The count lets shown() tell the caller whether any message went out.
    ++m_shown;
    m_err << "gravoc: " << text << Qt::endl;
}

bool StreamPrompts::askYesNo(const QString& text)
{
    // Nobody is there to answer: the cautious answer.
    m_err << "gravoc: " << text << " (answered No)" << Qt::endl;
    return false;
}

namespace {

// The bootloader answers its synchronisation byte with its acknowledge, 0x79.
constexpr std::uint8_t BootloaderSync = 0x7F;
// It is compared with the reply's text, so the acknowledge is kept as two characters and not as
// one byte.
const QByteArray BootloaderAck = "79";

} // namespace

// Members start in declaration order, so m_realPacer exists before m_pacer may refer to it, and
// m_link and m_connection come after what they are given.
PedalSession::PedalSession(FtdiDriver& driver, QTextStream& err, bool verbose, Pacer* pacer)
    : m_err(err), m_prompts(err), m_pacer(pacer ? *pacer : m_realPacer), m_link(driver, m_prompts),
      m_connection(m_link, m_log, m_pacer, m_prompts)
{
    // With verbose on, each log line is copied to standard error as soon as it is appended.
    if (verbose)
        QObject::connect(&m_log, &DebugLog::lineAppended, &m_log,
                         [this](const QString& line, bool) { m_err << line << Qt::endl; });
    m_connection.SetUartDefaults();
}

PedalSession::~PedalSession()
{
    // A lost pedal is not closed.
    if (m_open && !m_connection.pedalLost())
        m_link.CloseDevice();
}

QList<ListedPedal> PedalSession::list(const QStringList& ports)
{
    // The serial numbers the --port paths are listed under, in the order the driver gives them.
    QList<QByteArray> taken;
    QHash<QString, QString> portOfSerial;
    // taken grows with each path and goes into the next lookup. When two paths give the same
    // serial, the later path wins in portOfSerial.
    for (const QString& path : ports) {
        const QByteArray serial = SerialPortDriver::serialNumberForPath(path, taken);
        taken.append(serial);
        portOfSerial.insert(QString::fromUtf8(serial), path);
    }

    QList<ListedPedal> pedals;
    if (m_link.GetFTDeviceCount() != FT_OK)
        return pedals;
    const QString backend = m_link.driver().backendName();
    // A device whose serial cannot be read is skipped. A failed description stays empty, and the
    // port falls back to the backend's name when no path matched.
    for (std::uint32_t i = 0; i < m_link.ftDeviceCount(); ++i) {
        ListedPedal pedal;
        if (m_link.GetFTDeviceSerialNo(i) != FT_OK)
            continue;
        pedal.serialNumber = QString::fromLocal8Bit(m_link.FT_Device_String());
        if (m_link.GetFTDeviceDescription(i) == FT_OK)
            pedal.description = QString::fromLocal8Bit(m_link.FT_Device_String());
        pedal.port = portOfSerial.value(pedal.serialNumber, backend);
        pedals.append(pedal);
    }
    return pedals;
}

bool PedalSession::open(const QString& serialNumber)
{
    QString serial = serialNumber;
    if (serial.isEmpty()) {
        const QList<ListedPedal> pedals = list({});
        if (pedals.isEmpty()) {
            m_err << "gravoc: No device found" << Qt::endl;
            return false;
        }
        // With no serial given, the list is taken without ports and its last entry is used.
        serial = pedals.constLast().serialNumber;
    }
    m_connection.deviceSerialNumber = serial;
    m_log.PrintToConsole(QStringLiteral("serial number: ") + serial);
    if (m_link.Open_USB_Device_By_Serial_Number(serial) != FT_OK)
        return false;
    // This is set before the baud and data settings, so a device whose settings fail is still
    // closed by the destructor.
    m_open = true;
    if (m_link.SetDeviceBaudRate() != FT_OK || m_link.SetDeviceDataCharacteristics() != FT_OK)
        return false;
    m_connection.isConnected = true;
    return true;
}

bool PedalSession::requestDeviceInfo()
{
    Connection::Exchange exchange(m_connection);
    return exchange && m_connection.RequestDeviceInfo();
}

bool PedalSession::startBootloader()
{
    m_connection.firmwareUpgradeMode = true;
    Connection::Exchange exchange(m_connection);
    m_link.TxBuffer()[0] = BootloaderSync;
    const bool written = m_link.WriteToDevice(1) == 1;
    // A short write and a lost pedal both count as the byte not arriving.
    if (!written || m_connection.pedalLost()) {
        m_err << "gravoc: the synchronisation byte did not reach the pedal" << Qt::endl;
        return false;
    }
    const Connection::ReplyText reply = m_connection.ReadReplyText();
    // Anything but a received reply is reported through the connection, and a disconnect gets one
    // more line.
    if (reply.outcome != WaitOutcome::Received) {
        m_connection.reportWaitFailure(reply.outcome,
                                       QStringLiteral("the bootloader synchronisation"));
        if (reply.outcome == WaitOutcome::Disconnected)
            m_err << "gravoc: the pedal went away" << Qt::endl;
        return false;
    }
    m_log.AppendDirect(QStringLiteral("received Byte: ") + QString::fromLatin1(reply.text));
    if (reply.text != BootloaderAck) {
        m_err << "gravoc: Connection to bootloader failed (it answered " << reply.text << ")"
              << Qt::endl;
        return false;
    }
    m_log.PrintToConsole(
        QStringLiteral("Connection to bootloader succeeded, ready for firmware upgrade"));
    return true;
}

bool PedalSession::isSimulated()
{
    return m_link.driver().backendName() == QLatin1String("simulated");
}

} // namespace gravoc::cli
