// The pedal's connection: the procedures are the core's (PedalProcedures); these handlers read
// the window, start them and show what they report.

#include "connection/ConnectionController.h"

#include "base/DebugLog.h"
#include "base/EditorError.h"
#include "base/PedalMessages.h"
#include "base/Prompts.h"
#include "connection/KeptBackup.h"
#include "connection/UpgradeModeNews.h"
#include "context/EditorContext.h"
#include "context/ErrorHandler.h"
#include "device/PedalWatch.h"
#include "parameters/FXsettingsWindow.h"
#include "preferences/RememberedChoice.h"
#include "presets/PresetFiles.h"
#include "procedures/PedalProcedures.h"
#include "widgets/MenuMnemonics.h"
#include "widgets/StatusLine.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

namespace gravoc {

namespace {

// While the pedal is open the device label reads its name and then " connected". The word goes
// with its blank, so a label that has been through any number of connections reads the same.
const QLatin1String ConnectedWord(" connected");

QString withoutConnectedWord(QString label)
{
    while (label.endsWith(ConnectedWord))
        label.chop(ConnectedWord.size());
    return label;
}

} // namespace

ConnectionController::ConnectionController(EditorContext& context, const Controls& controls,
                                           StatusLine& status, QObject* parent)
    : QObject(parent), m_context(context), m_ui(controls), m_status(status)
{
    pedalWatch = m_context.pedal().createWatch(this);
    connect(&m_context.pedal(), &PedalProcedures::pedalDisconnected, this,
            [this](const QString& reason, bool alreadyTold) {
                runGuarded(m_context.prompts, [&] { pedalDisconnected(reason, alreadyTold); });
            });
    connect(pedalWatch, &PedalWatch::devicesChanged, this,
            [this](const QList<FtDeviceEntry>& devices) {
                runGuarded(m_context.prompts, [&] { attachedDevicesChanged(devices); });
            });
}

void ConnectionController::startWatch()
{
    pedalWatch->start();
}

void ConnectionController::changeState(const CommandState& state)
{
    m_state = state;
    emit stateChanged();
}

void ConnectionController::DetectDevicesAtStart()
{
    PedalProcedures& pedal = m_context.pedal();
    pedal.findPedals(
        PedalProcedures::Listing::Quiet, [this, &pedal](const PedalProcedures::FoundPedal& found) {
            m_ui.menuSerialNumber->setText(m_ui.menuSerialNumber->text() + found.serialNumber);
            pedal.choosePedal(found.serialNumber);
            m_ui.lblDeviceName->setText(found.name());
        });
}

void ConnectionController::ScanForDevices()
{
    PedalProcedures& pedal = m_context.pedal();
    m_ui.lblDeviceName->setText(QStringLiteral("Device Name"));
    // Each device found is named on the label, and told, as soon as it is read.
    const auto shown = [this, &pedal](const PedalProcedures::FoundPedal& found) {
        pedal.choosePedal(found.serialNumber);
        const QString description = QString::fromLocal8Bit(found.description);
        m_ui.lblDeviceName->setText(description);
        m_context.prompts.showMessage(PedalMessages::foundClickConnect(description));
    };
    const int found = int(pedal.findPedals(PedalProcedures::Listing::Logged, shown).size());
    if (found == 0) {
        m_status.show(QStringLiteral("Scan: no pedal found"));
        m_context.prompts.showMessage(PedalMessages::noDeviceFound());
        m_ui.lblDeviceName->setText(PedalMessages::noDeviceFound());
        return;
    }
    m_status.show(found == 1 ? QStringLiteral("Scan: pedal found")
                             : QStringLiteral("Scan: %1 pedals found").arg(found));
}

void ConnectionController::menuScanClick()
{
    ScanForDevices();
}

void ConnectionController::ConnectOnClick()
{
    PedalProcedures& pedal = m_context.pedal();
    const ProcedureOutcome outcome = pedal.connectPedal([this, &pedal] {
        m_ui.lblDeviceName->setText(withoutConnectedWord(m_ui.lblDeviceName->text()) +
                                    ConnectedWord);
        CommandState opened = m_state;
        opened.link = pedal.upgradeMode() ? PedalLink::SilentBootloader : PedalLink::Effect;
        opened.pedalOpenedOnce = true;
        changeState(opened);
    });
    // In upgrade mode the bootloader answered: its firmware can be upgraded, and the effect's
    // commands have nothing to talk to.
    if (pedal.upgradeMode() && outcome.done() && pedal.isConnected()) {
        CommandState bootloader = m_state;
        bootloader.link = PedalLink::Bootloader;
        changeState(bootloader);
        m_status.showFitting({QStringLiteral("Connected to the bootloader"),
                              QStringLiteral("Bootloader connected")});
        emit bootloaderConnected();
        return;
    }
    if (pedal.isConnected()) {
        if (pedal.upgradeMode())
            m_status.showFitting({QStringLiteral("Connected; bootloader silent"),
                                  QStringLiteral("Bootloader silent")},
                                 QStringLiteral("The pedal is open in upgrade mode, but its "
                                                "bootloader did not answer."));
        else
            m_status.show(QStringLiteral("Connected"));
        // In normal mode the settings window shows the pedal at once, as after a Request.
        if (!pedal.upgradeMode() && outcome.done() && m_readOnConnect)
            btnRequestClick();
        return;
    }
    m_status.showFailure(outcome, QStringLiteral("Connect"));
}

void ConnectionController::menuDisconnectClick()
{
    const ProcedureOutcome outcome = m_context.pedal().disconnectPedal();
    if (!outcome.done()) {
        m_status.showFailure(outcome, QStringLiteral("Disconnect"));
        return;
    }
    m_ui.lblDeviceName->setText(withoutConnectedWord(m_ui.lblDeviceName->text()));
    showDisconnected(QStringLiteral("Disconnected"));
    // The pedal is still there; the watch takes the devices it finds next as known.
    pedalWatch->forgetKnownDevices();
}

void ConnectionController::showDisconnected(const QString& status)
{
    // The windows that talk to the pedal go with it, and what the labels said came from that
    // pedal: a pedal connected next must not seem to say it.
    emit wentOffLine();
    m_status.show(status);
    m_ui.lblFirmwareVersion->setText(QLatin1String(FirmwareVersionDesignText));
    CommandState offLine = m_state;
    offLine.link = PedalLink::None;
    offLine.informationRead = false;
    m_information.reset();
    changeState(offLine);
}

void ConnectionController::pedalDisconnected(const QString& reason, bool alreadyTold)
{
    Q_UNUSED(reason); // logged by the connection when the loss was noticed
    m_context.pedal().releaseLostPedal();
    showDisconnected(QStringLiteral("Pedal unplugged"));
    m_ui.lblDeviceName->setText(PedalMessages::noDeviceFound());
    // Whatever is attached at the watch's next look is news, the pedal above all.
    pedalWatch->setKnownDevices({});
    m_context.pedal().tellPedalLost(alreadyTold);
}

void ConnectionController::attachedDevicesChanged(const QList<FtDeviceEntry>& devices)
{
    if (m_context.pedal().isConnected())
        return;
    const std::optional<PedalProcedures::FoundPedal> pedal =
        m_context.pedal().takeAttachedPedal(devices);
    m_ui.lblDeviceName->setText(pedal ? pedal->name() : PedalMessages::noDeviceFound());
}

void ConnectionController::menuFirmwareUpgradeModeClick()
{
    PedalProcedures& pedal = m_context.pedal();
    pedal.setUpgradeMode(!pedal.upgradeMode());
    m_ui.menuFirmwareUpgradeMode->setChecked(pedal.upgradeMode());
    showUpgradeMode(pedal.upgradeMode());
}

void ConnectionController::chkFirmwareUpgradeModeChange()
{
    const bool on = m_ui.chkFirmwareUpgradeMode->isChecked();
    const bool turnedOn = on && !m_context.pedal().upgradeMode();
    m_context.pedal().setUpgradeMode(on);
    showUpgradeMode(turnedOn);
}

void ConnectionController::showUpgradeMode(bool turnedOn)
{
    QString failure;
    const UpgradeBackup backup = turnedOn ? keepBackupForUpgrade(&failure) : UpgradeBackup::NotKept;
    // It takes effect at the next Connect: the line says what comes next.
    const UpgradeModeNews news =
        upgradeModeNews(m_context.pedal().upgradeMode(), m_state.link, backup, failure);
    m_status.show(news.status, news.detail);
}

UpgradeBackup ConnectionController::keepBackupForUpgrade(QString* failure)
{
    if (!m_state.informationRead || !m_information)
        return UpgradeBackup::NotKept;
    const KeptBackup backup = keepSettingsBackup(*m_information, m_context.documentsFolder);
    if (backup.kept) {
        m_backupKept = true;
        m_context.log.PrintToConsole(QStringLiteral("Settings backup kept in %1")
                                         .arg(QDir::toNativeSeparators(backup.path)));
        return UpgradeBackup::Kept;
    }
    m_context.log.PrintToConsole(QStringLiteral("Settings backup not kept in %1: %2")
                                     .arg(QDir::toNativeSeparators(backup.path), backup.reason));
    *failure = backup.reason;
    return UpgradeBackup::Failed;
}

void ConnectionController::firmwareUpgraded()
{
    m_offerKeptBackup = m_backupKept;
    m_ui.menuFirmwareUpgradeMode->setChecked(false);
    m_context.pedal().setUpgradeMode(false);
    CommandState upgraded = m_state;
    if (m_context.pedal().isConnected())
        upgraded.link = PedalLink::Upgraded;
    changeState(upgraded);
    m_status.show(QStringLiteral("Firmware upgraded"));
}

void ConnectionController::offerToFinishUpgrade()
{
    if (!m_context.prompts.askYesNo(QLatin1String(PedalMessages::FinishUpgradeQuestion))) {
        m_status.showFitting(PedalMessages::upgradeLeftStatus(),
                             PedalMessages::upgradeLeftDetail());
        return;
    }
    // Upgrade mode goes on without a backup: the pedal's settings cannot be read now, and the
    // backup kept before the upgrade that was left (if the editor kept one) is the one to offer
    // once this upgrade completes.
    PedalProcedures& pedal = m_context.pedal();
    m_ui.menuFirmwareUpgradeMode->setChecked(true);
    const ProcedureOutcome outcome = pedal.connectOpenBootloader(false);
    if (!pedal.isConnected())
        return; // the pedal went away, and its loss has been told
    CommandState bootloader = m_state;
    bootloader.link = outcome.done() ? PedalLink::Bootloader : PedalLink::SilentBootloader;
    changeState(bootloader);
    if (!outcome.done()) {
        // The procedure has said why; Disconnect, then Connect tries again in upgrade mode.
        m_status.showFitting(
            {QStringLiteral("Connected; bootloader silent"), QStringLiteral("Bootloader silent")},
            outcome.message);
        return;
    }
    m_backupKept = m_backupKept || QFileInfo(keptBackupPath(m_context.documentsFolder)).isFile();
    m_status.showFitting(
        {QStringLiteral("Connected to the bootloader"), QStringLiteral("Bootloader connected")});
    emit bootloaderConnected();
    emit upgradeToFinish();
}

bool ConnectionController::btnRequestClick()
{
    DeviceInformation information;
    const ProcedureOutcome outcome = m_context.pedal().request(&information);
    if (!outcome.done()) {
        // A pedal in its bootloader is told apart from one that answers wrong.
        if (outcome.message == PedalMessages::answersAsBootloader())
            offerToFinishUpgrade();
        else
            m_status.showFailure(outcome, QStringLiteral("Request"));
        return false;
    }
    m_ui.lblFirmwareVersion->setText(information.firmwareVersionText());
    m_information = information;
    // Edits the window holds that the pedal does not have meet the pedal here: the player says
    // which stay, once. The pedal's values are the safe answer, and the default.
    std::array<std::uint32_t, 15> edits{};
    bool sendEdits = false;
    if (m_formFXsettings) {
        const QStringList lacking = m_formFXsettings->editsThePedalLacks(information, &edits);
        sendEdits = !lacking.isEmpty() &&
                    m_context.prompts.askYesNo(
                        QStringLiteral("The settings window holds edits the pedal does not "
                                       "have:\n\n%1\n\nSend your edits to the pedal? No takes the "
                                       "pedal's values.")
                            .arg(lacking.join(QLatin1Char('\n'))));
    }
    // The rest of the record: footswitch mode, assignments, parameter values.
    QStringList replaced;
    if (m_formFXsettings) {
        m_formFXsettings->showDeviceInformation(information);
        replaced = m_formFXsettings->lastReadDifferences();
    }
    // The dials now show the pedal; what they showed before that the pedal did not hold is
    // named in the tooltip.
    m_status.show(replaced.isEmpty() ? QStringLiteral("Values read from the pedal")
                                     : QStringLiteral("Read: %1 %2 replaced")
                                           .arg(replaced.size())
                                           .arg(replaced.size() == 1 ? QStringLiteral("value")
                                                                     : QStringLiteral("values")),
                  replaced.join(QLatin1Char('\n')));
    CommandState read = m_state;
    read.informationRead = true;
    read.valuesHeld = true;
    changeState(read);
    emit informationRead(information);
    // Sent after the record is shown, as a preset is: what the pedal took is marked as its own.
    if (sendEdits)
        emit editsToSend(edits);
    if (m_offerKeptBackup) {
        // Offered once: the settings the player makes after it are their own.
        m_offerKeptBackup = false;
        emit keptSettingsOffered(information);
    }
    return true;
}

void ConnectionController::setReadOnConnectItem(QAction* item)
{
    m_menuReadOnConnect = item;
    item->setCheckable(true);
    m_readOnConnect = savedReadOnConnect(m_context.documentsFolder);
    item->setChecked(m_readOnConnect);
    connectGuarded(item, &QAction::triggered, this, m_context.prompts,
                   [this] { menuReadOnConnectClick(); });
}

void ConnectionController::menuReadOnConnectClick()
{
    if (!m_menuReadOnConnect)
        return;
    m_readOnConnect = m_menuReadOnConnect->isChecked();
    QString reason;
    if (!rememberChoice(readOnConnectFilePath(m_context.documentsFolder), m_readOnConnect, &reason))
        throw EditorError(QStringLiteral("The choice of Read on Connect could not be remembered "
                                         "in %1: %2")
                              .arg(QLatin1String(ReadOnConnectFileName), reason));
}

QString ConnectionController::readOnConnectFilePath(const QString& documentsFolder)
{
    return rememberedChoicePath(documentsFolder, ReadOnConnectFileName);
}

bool ConnectionController::savedReadOnConnect(const QString& documentsFolder)
{
    return savedChoice(readOnConnectFilePath(documentsFolder), true);
}

void ConnectionController::setBusy(bool busy)
{
    CommandState waiting = m_state;
    waiting.busy = busy;
    changeState(waiting);
}

void ConnectionController::effectChosen()
{
    CommandState chosen = m_state;
    chosen.effectChosen = true;
    changeState(chosen);
}

void ConnectionController::effectOpened()
{
    CommandState opened = m_state;
    opened.valuesHeld = true;
    changeState(opened);
}

void ConnectionController::BuildMidiChannelMenu()
{
    QStringList channels{QStringLiteral("OMNI")};
    for (int i = 1; i <= 16; ++i)
        channels.append(QString::number(i));
    // The channel last sent carries the tick; none before the first.
    auto* sentChannel = new QActionGroup(this);
    sentChannel->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const QString& text : channels) {
        QAction* item = m_ui.menuMIDIchannel->addAction(text);
        item->setCheckable(true);
        sentChannel->addAction(item);
        connectGuarded(item, &QAction::triggered, this, m_context.prompts,
                       [this, item] { menuMIDIchannelsClickItem(item); });
    }
}

void ConnectionController::menuMIDIchannelsClickItem(QAction* item)
{
    const QString t = withoutMnemonic(item->text());
    const ProcedureOutcome outcome =
        m_context.pedal().setMidiChannel(t == QLatin1String("OMNI") ? 0 : int(t.toUInt()));
    // The pedal cannot be asked for its channel: the tick is the last channel sent.
    if (outcome.done())
        m_midiChannelSent = item;
    for (QAction* channel : m_ui.menuMIDIchannel->actions())
        channel->setChecked(channel == m_midiChannelSent);
    m_status.showOutcome(outcome, QStringLiteral("MIDI channel %1 sent").arg(t));
}

} // namespace gravoc
