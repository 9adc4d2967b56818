#pragma once

namespace gravoc {

// How far the connection with the pedal goes, as the commands see it.
enum class PedalLink {
    None,   // no pedal is open
    Effect, // open in normal mode: the effect's messages reach it
    // Opened in upgrade mode, but the bootloader did not acknowledge the synchronisation: the
    // effect's commands stay offered, the upgrade is not.
    SilentBootloader,
    Bootloader, // the bootloader answered: the firmware can be upgraded
    Upgraded,   // an upgrade completed on this connection: the pedal runs its new firmware
};

// What decides which commands of the main window can be used.
struct CommandState {
    PedalLink link = PedalLink::None;
    // An exchange with the pedal waits: nothing may start another one.
    bool busy = false;
    // The pedal connected now has sent its device information.
    bool informationRead = false;
    // The editor holds the fifteen values: a record was read or an effect opened, at any time
    // (a disconnect does not take them away).
    bool valuesHeld = false;
    // An effect of the list has been chosen.
    bool effectChosen = false;
    // A pedal has been opened since the start: the hidden upgrade-mode check box is then given up
    // for good.
    bool pedalOpenedOnce = false;

    bool operator==(const CommandState&) const = default;
};

// One flag per command of the main window (and the settings window's controls as a whole).
struct EnabledCommands {
    bool scan = false;
    bool connect = false;
    bool disconnect = false;
    bool upgradeMode = false;          // Firmware Upgrade > Upgrade Mode
    bool upgradeModeBox = false;       // the hidden "Firmware Upgrade Mode" check box
    bool startFirmwareUpgrade = false; // shows the firmware window, which starts nothing itself
    bool upload = false;
    bool request = false;
    bool openEffect = false;
    bool assign = false;
    bool saveParameters = false;
    bool setFootswitchMode = false;
    bool noteCut = false;
    bool midiChannel = false;
    bool savePreset = false;
    // Load Preset, and with it File > Presets and File > Open Recent.
    bool loadPreset = false;
    bool effectInfo = false;
    // File > "Back Up Pedal Settings…": a Request, then the save of what it read.
    bool backUp = false;
    // File > "Restore Pedal Settings…" and the pedal history's Restore: a pedal in normal mode.
    // (File > "Pedal History…" itself only shows the kept files: it is always offered.)
    bool restore = false;
    // "Copy Preset" puts the values held on the clipboard; "Paste Preset" applies them as a load.
    bool copyPreset = false;
    bool pastePreset = false;
    // The settings window's controls (the read-only ones stay disabled anyway). A wait does not
    // take them: the dials stay live, and a live message refused while busy says so in the log.
    bool settingsControls = false;

    bool operator==(const EnabledCommands&) const = default;
};

// Which commands can be used in that state. Commands that start an exchange with the pedal are
// off while another one waits; those that only show a window or write a file are not.
EnabledCommands enabledCommands(const CommandState& state);

} // namespace gravoc
