// The main window's work with the pedal: discovery, connection, the device-information request
// and the MIDI channel. The procedures are the core's (PedalProcedures); these handlers read the
// window, start them and show what they report.

#include "app/ErrorHandler.h"
#include "app/MainWindow.h"
#include "base/Prompts.h"
#include "device/PedalWatch.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "notecut/NoteTrackingFilterWindow.h"
#include "parameters/FXsettingsWindow.h"
#include "base/PedalMessages.h"
#include "procedures/PedalProcedures.h"
#include "widgets/WrapButton.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace gravoc {

void TformMain::DetectDevicesAtStart()
{
    PedalProcedures& pedal = m_context.pedal();
    pedal.findPedals(PedalProcedures::Listing::Quiet,
                     [this, &pedal](const PedalProcedures::FoundPedal& found) {
                         menuSerialNumber->setText(menuSerialNumber->text() + found.serialNumber);
                         pedal.choosePedal(found.serialNumber);
                         lblDeviceName->setText(found.name());
                     });
}

void TformMain::ScanForDevices()
{
    PedalProcedures& pedal = m_context.pedal();
    lblDeviceName->setText(QStringLiteral("Device Name"));
    // Each device found is named on the label, and told, as soon as it is read.
    const auto shown = [this, &pedal](const PedalProcedures::FoundPedal& found) {
        pedal.choosePedal(found.serialNumber);
        const QString description = QString::fromLocal8Bit(found.description);
        lblDeviceName->setText(description);
        m_context.prompts.showMessage(PedalMessages::foundClickConnect(description));
    };
    if (pedal.findPedals(PedalProcedures::Listing::Logged, shown).isEmpty()) {
        m_context.prompts.showMessage(PedalMessages::noDeviceFound());
        lblDeviceName->setText(PedalMessages::noDeviceFound());
    }
}

void TformMain::menuScanClick()
{
    ScanForDevices();
}

bool TformMain::ConnectDevice()
{
    PedalProcedures& pedal = m_context.pedal();
    const ProcedureOutcome outcome = pedal.connectPedal([this, &pedal] {
        lblDeviceName->setText(lblDeviceName->text() + QStringLiteral(" connected"));
        btnUpload->setEnabled(true);
        btnRequest->setEnabled(true);
        btnOpenEffect->setEnabled(true);
        chkFirmwareUpgradeMode->setEnabled(false);
        menuScan->setEnabled(false);
        menuConnect->setEnabled(false);
        menuDisconnect->setEnabled(true);
        menuNoteCut->setEnabled(!pedal.upgradeMode());
    });
    // In upgrade mode the bootloader answered: its firmware can be upgraded, and the effect's
    // commands have nothing to talk to.
    if (pedal.upgradeMode() && outcome.done()) {
        menuStartFirmwareUpgrade->setEnabled(true);
        btnRequest->setEnabled(false);
        btnUpload->setEnabled(false);
    }
    return pedal.isConnected() && outcome.kind != ProcedureOutcome::Kind::Busy;
}

void TformMain::ConnectOnClick()
{
    if (ConnectDevice())
        SetSettingsControlsEnabled(true);
    showConnectionState();
}

void TformMain::menuDisconnectClick()
{
    if (!m_context.pedal().disconnectPedal().done())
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
    SetSettingsControlsEnabled(false);
    showConnectionState();
}

void TformMain::pedalDisconnected(const QString& reason, bool alreadyTold)
{
    Q_UNUSED(reason); // logged by the connection when the loss was noticed
    m_context.pedal().releaseLostPedal();
    showDisconnected();
    lblDeviceName->setText(PedalMessages::noDeviceFound());
    // Whatever is attached at the watch's next look is news, the pedal above all.
    pedalWatch->setKnownDevices({});
    m_context.pedal().tellPedalLost(alreadyTold);
}

void TformMain::attachedDevicesChanged(const QList<FtDeviceEntry>& devices)
{
    if (m_context.pedal().isConnected())
        return;
    const std::optional<PedalProcedures::FoundPedal> pedal =
        m_context.pedal().takeAttachedPedal(devices);
    lblDeviceName->setText(pedal ? pedal->name() : PedalMessages::noDeviceFound());
}

void TformMain::menuFirmwareUpgradeModeClick()
{
    PedalProcedures& pedal = m_context.pedal();
    pedal.setUpgradeMode(!pedal.upgradeMode());
    menuFirmwareUpgradeMode->setChecked(pedal.upgradeMode());
}

void TformMain::chkFirmwareUpgradeModeChange()
{
    m_context.pedal().setUpgradeMode(chkFirmwareUpgradeMode->isChecked());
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
    m_context.pedal().setUpgradeMode(false);
    btnRequest->setEnabled(true);
    btnUpload->setEnabled(true);
    menuNoteCut->setEnabled(m_context.pedal().isConnected());
    showConnectionState();
}

void TformMain::btnRequestClick()
{
    DeviceInformation information;
    if (!m_context.pedal().request(&information).done())
        return;
    lblFirmwareVersion->setText(information.firmwareVersionText());
    // The rest of the record: footswitch mode, assignments, parameter values.
    if (m_formFXsettings) {
        m_formFXsettings->ShowFootswitchMode(DeviceInfoField::FootswitchMode);
        m_formFXsettings->ShowAssignments(DeviceInfoField::Assignments);
        m_formFXsettings->ShowParameterValues(DeviceInfoField::ParameterValues);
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
    // The channel last sent carries the tick; none before the first.
    auto* sentChannel = new QActionGroup(this);
    sentChannel->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const QString& text : channels) {
        QAction* item = menuMIDIchannel->addAction(text);
        item->setCheckable(true);
        sentChannel->addAction(item);
        connectGuarded(item, &QAction::triggered, this, m_context.prompts,
                       [this, item] { menuMIDIchannelsClickItem(item); });
    }
}

void TformMain::menuMIDIchannelsClickItem(QAction* item)
{
    const QString t = item->text();
    const ProcedureOutcome outcome =
        m_context.pedal().setMidiChannel(t == QLatin1String("OMNI") ? 0 : int(t.toUInt()));
    // The pedal cannot be asked for its channel: the tick is the last channel sent.
    if (outcome.done())
        m_midiChannelSent = item;
    for (QAction* channel : menuMIDIchannel->actions())
        channel->setChecked(channel == m_midiChannelSent);
    showOutcome(outcome, QStringLiteral("MIDI channel %1 sent").arg(t));
}

void TformMain::SetSettingsControlsEnabled(bool enabled)
{
    if (m_formFXsettings)
        m_formFXsettings->SetSettingsControlsEnabled(enabled);
}

} // namespace gravoc
