// The main window follows the connection's state: which commands can be used, the mark beside the
// device label, and whether the settings window's controls take input.

#include "app/MainWindow.h"

#include "backup/BackupController.h"
#include "connection/ConnectionController.h"
#include "connection/EnabledCommands.h"
#include "parameters/FXsettingsWindow.h"
#include "widgets/ConnectionMark.h"
#include "widgets/WrapButton.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace gravoc {

namespace {

ConnectionMark::State markOf(PedalLink link)
{
    switch (link) {
    case PedalLink::None:
        return ConnectionMark::State::NotConnected;
    // Only an acknowledged synchronisation shows the bootloader; a silent one leaves the effect's
    // commands offered, and the mark says just that.
    case PedalLink::SilentBootloader:
        return ConnectionMark::State::BootloaderSilent;
    case PedalLink::Bootloader:
        return ConnectionMark::State::Bootloader;
    case PedalLink::Effect:
    case PedalLink::Upgraded:
        break;
    }
    return ConnectionMark::State::Connected;
}

} // namespace

void TformMain::addConnectionMark()
{
    // At the right end of the device label's row; the label keeps its place and size, and its
    // text stops short of the mark.
    m_ui.connectionMark = new ConnectionMark(this);
    const QRect label = m_ui.lblDeviceName->geometry();
    m_ui.connectionMark->setGeometry(label.right() - 12, label.top() + (label.height() - 12) / 2,
                                     12, 12);
    m_ui.lblDeviceName->setContentsMargins(0, 0, 14, 0);
    m_ui.connectionMark->raise();
}

void TformMain::applyCommandState()
{
    const CommandState& state = m_connection->state();
    const EnabledCommands on = enabledCommands(state);

    m_ui.menuScan->setEnabled(on.scan);
    m_ui.menuConnect->setEnabled(on.connect);
    m_ui.menuDisconnect->setEnabled(on.disconnect);
    m_ui.menuFirmwareUpgradeMode->setEnabled(on.upgradeMode);
    m_ui.chkFirmwareUpgradeMode->setEnabled(on.upgradeModeBox);
    m_ui.menuStartFirmwareUpgrade->setEnabled(on.startFirmwareUpgrade);
    m_ui.btnUpload->setEnabled(on.upload);
    m_ui.btnRequest->setEnabled(on.request);
    m_ui.btnOpenEffect->setEnabled(on.openEffect);
    m_ui.btnAssign->setEnabled(on.assign);
    m_ui.btnSaveParameters->setEnabled(on.saveParameters);
    m_ui.btnSetFootswitchMode->setEnabled(on.setFootswitchMode);
    m_ui.menuNoteCut->setEnabled(on.noteCut);
    m_ui.menuMIDI->menuAction()->setEnabled(on.midiChannel);
    for (QAction* channel : m_ui.menuMIDIchannel->actions())
        channel->setEnabled(on.midiChannel);
    m_ui.menuSavePreset->setEnabled(on.savePreset);
    m_ui.menuLoadPreset->setEnabled(on.loadPreset);
    // The lists load presets: they are there whenever Load Preset is.
    for (QMenu* list : {m_ui.menuPresets, m_ui.menuOpenRecent}) {
        if (list)
            list->setEnabled(on.loadPreset);
    }
    m_ui.btnGetFXInfo->setEnabled(on.effectInfo);
    if (m_ui.menuBackUpSettings) {
        m_ui.menuCopyPreset->setEnabled(on.copyPreset);
        m_ui.menuPastePreset->setEnabled(on.pastePreset);
        m_ui.menuBackUpSettings->setEnabled(on.backUp);
        m_ui.menuRestoreSettings->setEnabled(on.restore);
        m_backups->setRestoreEnabled(on.restore);
    }

    if (m_ui.connectionMark)
        m_ui.connectionMark->setState(markOf(state.link));
    // The bootloader takes none of the settings window's messages: its controls wait, and come
    // back when the upgrade ends with the pedal connected. The window keeps its controls as
    // designed until the connection first changes them, or an effect opens in it.
    if (m_settingsControls && *m_settingsControls != on.settingsControls)
        showSettingsControls(on.settingsControls);
    m_settingsControls = on.settingsControls;
}

void TformMain::showSettingsControls(bool enabled)
{
    if (m_formFXsettings)
        m_formFXsettings->SetSettingsControlsEnabled(enabled);
}

} // namespace gravoc
