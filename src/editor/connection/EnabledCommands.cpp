#include "connection/EnabledCommands.h"

namespace gravoc {

EnabledCommands enabledCommands(const CommandState& state)
{
    const bool connected = state.link != PedalLink::None;
    // The effect's commands: a pedal in normal mode, or one whose bootloader kept silent (it may
    // well be running its effect).
    const bool effect = state.link == PedalLink::Effect ||
                        state.link == PedalLink::SilentBootloader ||
                        state.link == PedalLink::Upgraded;
    // Normal mode for certain: the bootloader takes none of the settings' messages.
    const bool normalMode = state.link == PedalLink::Effect || state.link == PedalLink::Upgraded;
    const bool free = !state.busy;

    EnabledCommands on;
    on.scan = !connected && free;
    on.connect = !connected && free;
    on.disconnect = connected && free;
    on.upgradeMode = free;
    on.upgradeModeBox = !state.pedalOpenedOnce;
    on.startFirmwareUpgrade =
        state.link == PedalLink::Bootloader || state.link == PedalLink::Upgraded;
    on.upload = effect && free;
    on.request = effect && free;
    on.openEffect = connected && free;
    // The settings buttons send what the device information showed in the settings window.
    on.assign = connected && state.informationRead && free;
    on.saveParameters = on.assign;
    on.setFootswitchMode = on.assign;
    on.noteCut = normalMode;
    on.midiChannel = free;
    on.savePreset = state.valuesHeld;
    on.loadPreset = state.valuesHeld && free;
    on.effectInfo = state.effectChosen;
    // A backup begins with a Request of its own; a restore reads the pedal, sends what differs
    // and reads it again, all in normal mode.
    on.backUp = on.request;
    on.restore = normalMode && free;
    on.copyPreset = on.savePreset;
    on.pastePreset = on.loadPreset;
    on.settingsControls = normalMode;
    return on;
}

} // namespace gravoc
