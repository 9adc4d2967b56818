// The main window's work with the pedal: discovery, connection, the device-information request
// and the MIDI channel.

#include "app/ErrorHandler.h"
#include "app/MainWindow.h"
#include "base/DebugLog.h"
#include "base/Prompts.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/HexText.h"
#include "device/PedalWatch.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "notecut/NoteTrackingFilterWindow.h"
#include "parameters/FXsettingsWindow.h"
#include "parameters/ParameterMessages.h"
#include "widgets/WrapButton.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace gravoc {

namespace {

// The bridge chip's own default description: the pedal as it leaves the factory.
const QByteArray BridgeDescription = "FT230X Basic UART";

// What the device label calls a device: the pedal, when its bridge has its factory description.
QString deviceName(const QByteArray& description)
{
    return description == BridgeDescription ? QStringLiteral("Gravoc MK3")
                                            : QString::fromLocal8Bit(description);
}

constexpr std::uint8_t BootloaderSync = 0x7F;

// Where the parts of the device-information record start.
constexpr int FootswitchModeField = 4;
constexpr int AssignmentsField = 5;
constexpr int ParameterValuesField = 17;

} // namespace

void TformMain::DetectDevicesAtStart()
{
    DeviceLink& link = m_context.link;
    link.GetFTDeviceCount();
    for (std::uint32_t i = 0; i < link.ftDeviceCount(); ++i) {
        link.GetFTDeviceSerialNo(i);
        const QString serial = QString::fromLocal8Bit(link.FT_Device_String());
        menuSerialNumber->setText(menuSerialNumber->text() + serial);
        m_context.connection.deviceSerialNumber = serial;

        link.GetFTDeviceDescription(i);
        lblDeviceName->setText(deviceName(link.FT_Device_String()));
    }
}

void TformMain::ScanForDevices()
{
    DeviceLink& link = m_context.link;
    DebugLog& log = m_context.log;
    lblDeviceName->setText(QStringLiteral("Device Name"));
    link.GetFTDeviceCount();
    const std::uint32_t count = link.ftDeviceCount();
    log.PrintToConsole(QStringLiteral("FT device count: %1").arg(count));
    if (count == 0) {
        m_context.prompts.showMessage(QStringLiteral("No device found"));
        lblDeviceName->setText(QStringLiteral("No device found"));
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        link.GetFTDeviceSerialNo(i);
        const QString serial = QString::fromLocal8Bit(link.FT_Device_String());
        log.PrintToConsole(QStringLiteral("FT_Device_String: ") + serial);
        m_context.connection.deviceSerialNumber = serial;

        link.GetFTDeviceDescription(i);
        const QString description = QString::fromLocal8Bit(link.FT_Device_String());
        lblDeviceName->setText(description);
        m_context.prompts.showMessage(description + QStringLiteral(" found, click Connect"));
    }
}

void TformMain::menuScanClick()
{
    ScanForDevices();
}

bool TformMain::ConnectDevice()
{
    DeviceLink& link = m_context.link;
    DebugLog& log = m_context.log;
    Connection& connection = m_context.connection;
    bool connected = false;

    log.PrintToConsole(QStringLiteral("serial number: ") + connection.deviceSerialNumber);
    if (link.Open_USB_Device_By_Serial_Number(connection.deviceSerialNumber) == FT_OK) {
        connected = true;
        lblDeviceName->setText(lblDeviceName->text() + QStringLiteral(" connected"));
        link.SetDeviceBaudRate();
        link.SetDeviceDataCharacteristics();
        log.PrintToConsole(QStringLiteral("FT_HANDLE: 0x") + hexNumber(link.ftHandle(), 16));
        log.AppendDirect(QStringLiteral("baud rate = %1").arg(link.uart().uartBaudRate));
        btnUpload->setEnabled(true);
        btnRequest->setEnabled(true);
        btnOpenEffect->setEnabled(true);
        chkFirmwareUpgradeMode->setEnabled(false);
        menuScan->setEnabled(false);
        menuConnect->setEnabled(false);
        menuDisconnect->setEnabled(true);
        menuNoteCut->setEnabled(!connection.firmwareUpgradeMode);
    }

    if (connection.firmwareUpgradeMode) {
        // The bootloader answers its synchronisation byte with its acknowledge, 0x79.
        link.TxBuffer()[0] = BootloaderSync;
        link.WriteToDevice(1);
        const Connection::ReplyText reply = connection.ReadReplyText();
        if (reply.outcome == WaitOutcome::TimedOut || reply.outcome == WaitOutcome::Cancelled ||
            reply.outcome == WaitOutcome::Disconnected) {
            connection.reportWaitFailure(reply.outcome,
                                         QStringLiteral("the bootloader synchronisation"));
            return connected;
        }
        log.AppendDirect(QStringLiteral("received Byte: ") + QString::fromLatin1(reply.text));
        if (reply.text == "79") {
            m_context.prompts.showMessage(
                QStringLiteral("Connection to bootloader succeeded, ready for firmware upgrade"));
            menuStartFirmwareUpgrade->setEnabled(true);
            btnRequest->setEnabled(false);
            btnUpload->setEnabled(false);
        } else {
            m_context.prompts.showMessage(QStringLiteral("Connection to bootloader failed"));
        }
    }
    return connected;
}

void TformMain::ConnectOnClick()
{
    Connection::Exchange exchange(m_context.connection);
    if (!exchange)
        return;
    if (ConnectDevice()) {
        m_context.connection.isConnected = true;
        SetSettingsControlsEnabled(true);
    }
}

void TformMain::menuDisconnectClick()
{
    Connection::Exchange exchange(m_context.connection);
    if (!exchange)
        return;
    if (m_context.link.CloseDevice() != FT_OK)
        return;
    lblDeviceName->setText(lblDeviceName->text().remove(QStringLiteral("connected")));
    showDisconnected();
    // The pedal is still there; the watch takes the devices it finds next as known.
    pedalWatch->forgetKnownDevices();
}

void TformMain::showDisconnected()
{
    menuScan->setEnabled(true);
    menuConnect->setEnabled(true);
    menuDisconnect->setEnabled(false);
    menuNoteCut->setEnabled(false);
    // The bootloader is reached through the connection: without one there is nothing to upgrade.
    menuStartFirmwareUpgrade->setEnabled(false);
    // The windows that talk to the pedal go with it: their commands would only raise driver
    // failures.
    if (m_formFirmwareUpgrade)
        m_formFirmwareUpgrade->hide();
    if (m_formNoteTrackingFilter)
        m_formNoteTrackingFilter->hide();
    disableDeviceButtons();
    // What the labels said came from that pedal; a pedal connected next must not seem to say
    // it. An upload that ended early leaves its timer running: it would say so again.
    UploadCheckTimer->stop();
    lblStatus->setText(QLatin1String(StatusDesignText));
    lblFirmwareVersion->setText(QLatin1String(FirmwareVersionDesignText));
    m_context.connection.isConnected = false;
    SetSettingsControlsEnabled(false);
}

void TformMain::pedalDisconnected(const QString& reason, bool alreadyTold)
{
    Q_UNUSED(reason); // logged by the connection when the loss was noticed
    // What is left of the handle is released, so that the pedal can be opened again when it
    // comes back. The link keeps quiet about a lost handle.
    m_context.link.CloseDevice();
    showDisconnected();
    lblDeviceName->setText(QStringLiteral("No device found"));
    // Whatever is attached at the watch's next look is news, the pedal above all.
    pedalWatch->setKnownDevices({});
    const QString text = QStringLiteral("The pedal was disconnected.\n\nCheck its USB cable. When "
                                        "the pedal is plugged back in, the editor finds it and "
                                        "Connect works again.");
    m_context.log.PrintToConsole(
        QString(text).replace(QStringLiteral("\n\n"), QStringLiteral(" ")));
    if (!alreadyTold)
        m_context.prompts.showMessage(text);
}

void TformMain::attachedDevicesChanged(const QList<FtDeviceEntry>& devices)
{
    if (m_context.connection.isConnected)
        return;
    if (devices.isEmpty()) {
        lblDeviceName->setText(QStringLiteral("No device found"));
        return;
    }
    // As at start-up, Connect opens the last device listed.
    const FtDeviceEntry& pedal = devices.constLast();
    const QString serial = QString::fromLocal8Bit(pedal.serialNumber);
    m_context.connection.deviceSerialNumber = serial;
    const QString name = deviceName(pedal.description);
    lblDeviceName->setText(name);
    m_context.log.PrintToConsole(
        QStringLiteral("Found %1 (serial number %2): click Connect").arg(name, serial));
}

void TformMain::menuFirmwareUpgradeModeClick()
{
    Connection& connection = m_context.connection;
    connection.firmwareUpgradeMode = !connection.firmwareUpgradeMode;
    menuFirmwareUpgradeMode->setChecked(connection.firmwareUpgradeMode);
}

void TformMain::chkFirmwareUpgradeModeChange()
{
    m_context.connection.firmwareUpgradeMode = chkFirmwareUpgradeMode->isChecked();
}

void TformMain::setFirmwareWindow(TformFirmwareUpgrade* firmware)
{
    m_formFirmwareUpgrade = firmware;
    connect(firmware, &TformFirmwareUpgrade::upgradeCompleted, this,
            [this] { runGuarded(m_context.prompts, [this] { firmwareUpgradeCompleted(); }); });
}

void TformMain::menuStartFirmwareUpgradeClick()
{
    if (!m_formFirmwareUpgrade)
        return;
    placeBelowOnce(m_formFirmwareUpgrade);
    m_formFirmwareUpgrade->show();
    m_formFirmwareUpgrade->raise();
    m_formFirmwareUpgrade->activateWindow();
}

void TformMain::firmwareUpgradeCompleted()
{
    menuFirmwareUpgradeMode->setChecked(false);
    m_context.connection.firmwareUpgradeMode = false;
    btnRequest->setEnabled(true);
    btnUpload->setEnabled(true);
    menuNoteCut->setEnabled(m_context.connection.isConnected);
}

void TformMain::btnRequestClick()
{
    Connection::Exchange exchange(m_context.connection);
    if (!exchange)
        return;
    if (!m_context.connection.RequestDeviceInfo())
        return;
    lblFirmwareVersion->setText(m_context.connection.firmwareVersionText());
    // The rest of the record: footswitch mode, assignments, parameter values.
    if (m_formFXsettings) {
        m_formFXsettings->ShowFootswitchMode(FootswitchModeField);
        m_formFXsettings->ShowAssignments(AssignmentsField);
        m_formFXsettings->ShowParameterValues(ParameterValuesField);
    }
    btnAssign->setEnabled(true);
    btnSaveParameters->setEnabled(true);
    btnSetFootswitchMode->setEnabled(true);
    EnablePresetCommands();
}

void TformMain::BuildMidiChannelMenu()
{
    QStringList channels{QStringLiteral("OMNI")};
    for (int i = 1; i <= 16; ++i)
        channels.append(QString::number(i));
    for (const QString& text : channels) {
        QAction* item = menuMIDIchannel->addAction(text);
        connectGuarded(item, &QAction::triggered, this, m_context.prompts,
                       [this, item] { menuMIDIchannelsClickItem(item); });
    }
}

void TformMain::menuMIDIchannelsClickItem(QAction* item)
{
    Connection::Exchange exchange(m_context.connection);
    if (!exchange)
        return;
    const QString t = item->text();
    m_context.log.AppendDirect(QStringLiteral("Midi channel: ") + t);
    const QString message = midiChannelMessage(t == QLatin1String("OMNI") ? 0 : int(t.toUInt()));
    m_context.log.PrintToConsole(message);
    m_context.link.sendHexText(message, 2);
}

void TformMain::SetSettingsControlsEnabled(bool enabled)
{
    if (m_formFXsettings)
        m_formFXsettings->SetSettingsControlsEnabled(enabled);
}

} // namespace gravoc
