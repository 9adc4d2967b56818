// The procedures that find the pedal, connect to it and let it go, and ask for its device
// information.

#include "procedures/PedalProcedures.h"

#include "base/DebugLog.h"
#include "base/PedalMessages.h"
#include "base/Prompts.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/HexText.h"
#include "device/Pacer.h"
#include "device/PedalWatch.h"

#include <cmath>

namespace gravoc {

namespace {

// The bridge chip's own default description: the pedal as it leaves the factory.
const QByteArray BridgeDescription = "FT230X Basic UART";

} // namespace

PedalProcedures::PedalProcedures(DeviceLink& link, Connection& connection, DebugLog& log,
                                 Pacer& pacer, Prompts& prompts, QObject* parent)
    : QObject(parent), m_link(link), m_connection(connection), m_log(log), m_pacer(pacer),
      m_prompts(prompts), m_firmware(link, connection, log, pacer, prompts)
{
    connect(&m_connection, &Connection::busyChanged, this, &PedalProcedures::busyChanged);
    connect(&m_connection, &Connection::pedalDisconnected, this,
            &PedalProcedures::pedalDisconnected);
}

bool PedalProcedures::isConnected() const
{
    return m_connection.isConnected;
}

bool PedalProcedures::isBusy() const
{
    return m_connection.isBusy();
}

QString PedalProcedures::lastDriverFailure() const
{
    return m_link.lastReportedError();
}

bool PedalProcedures::upgradeMode() const
{
    return m_connection.firmwareUpgradeMode;
}

void PedalProcedures::setFrontEnd(PedalMessages::FrontEnd frontEnd)
{
    m_frontEnd = frontEnd;
    m_firmware.frontEnd = frontEnd;
    m_connection.frontEnd = frontEnd;
    m_link.setCommandLine(frontEnd == PedalMessages::FrontEnd::CommandLine);
}

void PedalProcedures::setUpgradeMode(bool on)
{
    m_connection.firmwareUpgradeMode = on;
}

QString PedalProcedures::chosenSerialNumber() const
{
    return m_connection.deviceSerialNumber;
}

void PedalProcedures::choosePedal(const QString& serialNumber)
{
    m_connection.deviceSerialNumber = serialNumber;
}

void PedalProcedures::SetUartDefaults()
{
    m_connection.SetUartDefaults();
}

void PedalProcedures::cancelWaits()
{
    m_connection.cancelWaits();
}

PedalWatch* PedalProcedures::createWatch(QObject* parent)
{
    return new PedalWatch(m_link, m_connection, parent);
}

ProcedureOutcome PedalProcedures::tell(ProcedureOutcome::Kind kind, const QString& message)
{
    m_log.PrintToConsole(message);
    m_prompts.showMessage(message);
    return ProcedureOutcome::of(kind, message, true);
}

ProcedureOutcome PedalProcedures::waitEnded(WaitOutcome outcome, const QString& what)
{
    // The connection has told the user of a silence; a lost pedal is announced once, by
    // pedalDisconnected, and a failed queue query by the device link.
    const ProcedureOutcome::Kind kind = ProcedureOutcome::ofWait(outcome);
    switch (outcome) {
    case WaitOutcome::TimedOut:
        return ProcedureOutcome::of(
            kind, PedalMessages::noAnswer(what, Connection::FirstByteTimeoutMs / 1000), true);
    case WaitOutcome::Disconnected:
        return ProcedureOutcome::of(kind, PedalMessages::pedalDisconnectedLine(m_frontEnd));
    default:
        return ProcedureOutcome::of(kind);
    }
}

ProcedureOutcome PedalProcedures::busy() const
{
    return ProcedureOutcome::of(ProcedureOutcome::Kind::Busy, PedalMessages::busyClickIgnored());
}

QString PedalProcedures::pedalName(const QByteArray& description)
{
    return description == BridgeDescription ? QStringLiteral("Gravoc MK3")
                                            : QString::fromLocal8Bit(description);
}

QList<PedalProcedures::FoundPedal>
PedalProcedures::findPedals(Listing listing, const std::function<void(const FoundPedal&)>& onFound)
{
    const bool logged = listing == Listing::Logged;
    m_link.GetFTDeviceCount();
    const std::uint32_t count = m_link.ftDeviceCount();
    if (logged)
        m_log.PrintToConsole(QStringLiteral("FT device count: %1").arg(count));
    QList<FoundPedal> found;
    for (std::uint32_t i = 0; i < count; ++i) {
        FoundPedal pedal;
        pedal.listed = m_link.GetFTDeviceSerialNo(i) == FT_OK;
        pedal.serialNumber = QString::fromLocal8Bit(m_link.FT_Device_String());
        if (logged)
            m_log.PrintToConsole(QStringLiteral("FT_Device_String: ") + pedal.serialNumber);
        pedal.listed = m_link.GetFTDeviceDescription(i) == FT_OK && pedal.listed;
        pedal.description = m_link.FT_Device_String();
        found.append(pedal);
        if (onFound)
            onFound(pedal);
    }
    return found;
}

std::optional<PedalProcedures::FoundPedal>
PedalProcedures::takeAttachedPedal(const QList<FtDeviceEntry>& devices)
{
    if (devices.isEmpty())
        return std::nullopt;
    // As at start-up, Connect opens the last device listed.
    const FtDeviceEntry& entry = devices.constLast();
    FoundPedal pedal;
    pedal.serialNumber = QString::fromLocal8Bit(entry.serialNumber);
    pedal.description = entry.description;
    choosePedal(pedal.serialNumber);
    m_log.PrintToConsole(PedalMessages::foundPedal(pedal.name(), pedal.serialNumber));
    return pedal;
}

ProcedureOutcome PedalProcedures::connectPedal(const std::function<void()>& onOpened)
{
    Connection::Exchange exchange(m_connection);
    if (!exchange)
        return busy();
    m_log.PrintToConsole(QStringLiteral("serial number: ") + m_connection.deviceSerialNumber);
    // The device link has shown why it cannot be opened. Nothing goes out then, not even the
    // bootloader's synchronisation byte: there is no device to write it to.
    if (m_link.Open_USB_Device_By_Serial_Number(m_connection.deviceSerialNumber) != FT_OK)
        return ProcedureOutcome::of(ProcedureOutcome::Kind::NoPedal);
    const bool baudRateSet = m_link.SetDeviceBaudRate() == FT_OK;
    const bool characteristicsSet = m_link.SetDeviceDataCharacteristics() == FT_OK;
    m_log.PrintToConsole(QStringLiteral("FT_HANDLE: 0x") + hexNumber(m_link.ftHandle(), 16));
    m_log.AppendDirect(QStringLiteral("baud rate = %1").arg(m_link.uart().uartBaudRate));
    if (onOpened)
        onOpened();

    // A UART setting the driver failed to make has been shown; the pedal stays open all the same.
    ProcedureOutcome outcome = ProcedureOutcome::of(baudRateSet && characteristicsSet
                                                        ? ProcedureOutcome::Kind::Done
                                                        : ProcedureOutcome::Kind::DriverFailed);
    if (m_connection.firmwareUpgradeMode)
        outcome = synchroniseBootloader();
    else
        m_connection.beginConnection();
    m_connection.isConnected = true;
    return outcome;
}

ProcedureOutcome PedalProcedures::connectOpenBootloader(bool announce)
{
    Connection::Exchange exchange(m_connection);
    if (!exchange)
        return busy();
    if (!m_connection.isConnected)
        return ProcedureOutcome::of(ProcedureOutcome::Kind::NoPedal);
    // The port stays open, where the bootloader has just answered. Having refused a request it
    // may still be reading a frame of its own making; the synchronisation brings it back in step.
    m_connection.firmwareUpgradeMode = true;
    return synchroniseBootloader(announce);
}

ProcedureOutcome PedalProcedures::synchroniseBootloader(bool announce)
{
    // A quiet line, the synchronisation byte, and Get to confirm it; a bootloader out of step
    // (synchronised before, or left inside a frame by an upgrade cut off) is brought back in step
    // with invalid commands, as the reference host does it, and synchronised again.
    BootloaderProtocol protocol(m_link, m_connection, m_log, m_pacer);
    if (protocol.Synchronise()) {
        const QString text = PedalMessages::bootloaderConnected();
        if (announce)
            m_prompts.showMessage(text);
        else
            m_log.PrintToConsole(text);
        return ProcedureOutcome::of(ProcedureOutcome::Kind::Done, text, true);
    }
    const BootloaderFailure& failure = protocol.lastFailure();
    if (failure.outcome == AckOutcome::Disconnected || failure.outcome == AckOutcome::Cancelled)
        return ProcedureOutcome::of(ProcedureOutcome::ofAck(failure.outcome),
                                    PedalMessages::pedalDisconnectedLine(m_frontEnd));
    // The driver could not say what was waiting, or take the byte: the device link has said why.
    if (failure.outcome == AckOutcome::QueueFailed || failure.outcome == AckOutcome::WriteFailed) {
        const QString text = PedalMessages::bootloaderConnectionFailed();
        m_prompts.showMessage(text);
        return ProcedureOutcome::of(ProcedureOutcome::Kind::DriverFailed, text, true);
    }
    const bool silent = protocol.syncAnswer() == AckOutcome::TimedOut;
    const QString first = silent
                              ? PedalMessages::noAnswer(PedalMessages::bootloaderSynchronisation(),
                                                        Connection::FirstByteTimeoutMs / 1000)
                              : PedalMessages::bootloaderConnectionFailed();
    m_log.PrintToConsole(failure.description());
    const QString text = PedalMessages::bootloaderNotReached(first, m_frontEnd);
    m_log.PrintToConsole(text);
    m_prompts.showMessage(text);
    return ProcedureOutcome::of(
        silent ? ProcedureOutcome::Kind::NoAnswer : ProcedureOutcome::Kind::Refused, text, true);
}

ProcedureOutcome PedalProcedures::disconnectPedal()
{
    Connection::Exchange exchange(m_connection);
    if (!exchange)
        return busy();
    if (m_link.CloseDevice() != FT_OK)
        return ProcedureOutcome::of(ProcedureOutcome::Kind::DriverFailed);
    m_connection.isConnected = false;
    return ProcedureOutcome::of(ProcedureOutcome::Kind::Done);
}

void PedalProcedures::releaseLostPedal()
{
    // The link keeps quiet about a lost handle.
    m_link.CloseDevice();
    m_connection.isConnected = false;
}

void PedalProcedures::tellPedalLost(bool alreadyTold)
{
    m_log.PrintToConsole(PedalMessages::pedalDisconnectedLine(m_frontEnd));
    if (!alreadyTold)
        m_prompts.showMessage(PedalMessages::pedalDisconnected(m_frontEnd));
}

ProcedureOutcome PedalProcedures::request(DeviceInformation* information)
{
    Connection::Exchange exchange(m_connection);
    if (!exchange)
        return busy();
    return readDeviceInformation(information);
}

ProcedureOutcome PedalProcedures::readDeviceInformation(DeviceInformation* information)
{
    if (stopped())
        return ProcedureOutcome::of(ProcedureOutcome::Kind::Cancelled);
    // The pedal is given its time to take a message it was just sent before it is asked what it
    // holds.
    if (m_settlesAtMs >= 0) {
        const double left = m_settlesAtMs - m_pacer.nowMs();
        m_settlesAtMs = -1;
        if (left > 0)
            m_pacer.pause(int(std::ceil(left)));
    }
    const WaitOutcome outcome = m_connection.requestDeviceInformation();
    if (outcome == WaitOutcome::TimedOut)
        return ProcedureOutcome::of(ProcedureOutcome::ofWait(outcome),
                                    PedalMessages::deviceInformationNoAnswer(
                                        Connection::FirstByteTimeoutMs / 1000, m_frontEnd),
                                    true);
    if (outcome != WaitOutcome::Received)
        return waitEnded(outcome, PedalMessages::deviceInformationRequest());
    const Connection::RecordCheck& check = m_connection.lastRecordCheck();
    // A pedal in its bootloader is refused in its own words (check.bootloader tells it apart),
    // and left to the front end to tell: it is no fault, and the editor offers the way out.
    if (!check.taken())
        return ProcedureOutcome::of(ProcedureOutcome::Kind::Refused, check.message(),
                                    !check.bootloader);
    if (information)
        *information = DeviceInformation::fromRecord(m_connection.ReplyValues()).value();
    return ProcedureOutcome::of(ProcedureOutcome::Kind::Done);
}

} // namespace gravoc
