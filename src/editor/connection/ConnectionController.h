#pragma once

#include "connection/EnabledCommands.h"
#include "connection/UpgradeModeNews.h"
#include "device/DeviceInformation.h"
#include "device/FtdiDriver.h"

#include <QList>
#include <QObject>

#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;

namespace gravoc {

struct EditorContext;
class PedalWatch;
class StatusLine;
class TformFXsettings;

// The pedal's connection as the main window drives it: discovery (at start-up, by Scan, and by
// the watch while none is connected), Connect and Disconnect, the pedal's loss, upgrade mode, the
// device-information request and the MIDI channel. It keeps the state the window's commands are
// enabled from, and says when it changes.
class ConnectionController : public QObject {
    Q_OBJECT
public:
    // The main window's controls it drives.
    struct Controls {
        QLabel* lblDeviceName = nullptr;
        QLabel* lblFirmwareVersion = nullptr;
        QAction* menuSerialNumber = nullptr;
        QAction* menuFirmwareUpgradeMode = nullptr;
        QCheckBox* chkFirmwareUpgradeMode = nullptr;
        QMenu* menuMIDIchannel = nullptr;
    };
    // What the firmware label says while no pedal has told it anything.
    static constexpr const char* FirmwareVersionDesignText = "Firmware Version: ";
    // Settings > "Read on Connect", and the file under the maker folder that remembers it.
    static constexpr const char* ReadOnConnectText = "Read &on Connect";
    static constexpr const char* ReadOnConnectFileName = "readonconnect.txt";

    ConnectionController(EditorContext& context, const Controls& controls, StatusLine& status,
                         QObject* parent = nullptr);

    void setSettingsWindow(TformFXsettings* settings) { m_formFXsettings = settings; }

    // The devices attached at start-up: the last one listed is the one Connect opens.
    void DetectDevicesAtStart();
    // Starts looking for the pedal every two seconds: for its loss while connected, for its
    // return while not.
    void startWatch();
    // Looks for the pedal every two seconds.
    PedalWatch* pedalWatch = nullptr;

    // The "Connection" menu.
    void menuScanClick();
    void ConnectOnClick();
    void menuDisconnectClick();
    // Firmware Upgrade > "Upgrade Mode", and the hidden check box that sets the mode to its
    // state. Turned on while the pedal's device information is read, the mode first keeps a
    // settings backup of it (KeptBackup), as the upgrade's erase may take the settings with it.
    void menuFirmwareUpgradeModeClick();
    void chkFirmwareUpgradeModeChange();
    // "Request": the pedal's device information, shown in the firmware label and the settings
    // window, and said by informationRead. True when the pedal answered.
    bool btnRequestClick();
    // What the connected pedal reported to its last Request; nothing before one, or once it went
    // off line.
    const std::optional<DeviceInformation>& information() const { return m_information; }
    // A read of the pedal while the editor follows it (PedalFollower) took this record: it is
    // what the pedal holds now. Nothing else of a Request follows (no question, no offer).
    void followedRecord(const DeviceInformation& information) { m_information = information; }

    // Settings > "Read on Connect": a Connect in normal mode is followed by a Request of its
    // own, so that the settings window shows the pedal at once. The checkable item takes the
    // choice remembered (on unless turned off), and each change is remembered for the next start.
    void setReadOnConnectItem(QAction* item);
    void menuReadOnConnectClick();
    bool readOnConnect() const { return m_readOnConnect; }
    // The choice remembered under that documents folder: on when none was made or the file
    // cannot be read.
    static bool savedReadOnConnect(const QString& documentsFolder);
    static QString readOnConnectFilePath(const QString& documentsFolder);
    // Settings > MIDI > Channel: OMNI and 1 to 16.
    void BuildMidiChannelMenu();
    void menuMIDIchannelsClickItem(QAction* item);

    // What else changes the commands: a wait for the pedal, the effect list, and an upgrade that
    // completed (the pedal runs its new firmware, in normal mode).
    void setBusy(bool busy);
    void effectChosen();
    void effectOpened();
    void firmwareUpgraded();

    const CommandState& state() const { return m_state; }

signals:
    // The state the commands follow changed.
    void stateChanged();
    // The pedal went off line, by Disconnect or by its loss: what talks to it goes with it.
    void wentOffLine();
    // A connect in upgrade mode was acknowledged by the pedal's bootloader.
    void bootloaderConnected();
    // A read found the pedal waiting in its bootloader and the player chose to finish the
    // upgrade: upgrade mode is on, the bootloader connected, and the upgrade is to run.
    void upgradeToFinish();
    // A Request was answered: what the pedal reported.
    void informationRead(const DeviceInformation& information);
    // The first Request after a completed upgrade, when settings were kept before it: the kept
    // settings may be offered back (the backup's restore does it, as for a file). Once.
    void keptSettingsOffered(const DeviceInformation& information);
    // A read found the settings window holding edits the pedal did not have (made while it was
    // not connected, say), and the player chose to send them: the values to apply, as a preset.
    void editsToSend(const std::array<std::uint32_t, 15>& values);

private:
    void ScanForDevices();
    // The window with no pedal connected: its commands and labels as designed.
    void showDisconnected(const QString& status);
    void pedalDisconnected(const QString& reason, bool alreadyTold);
    void attachedDevicesChanged(const QList<FtDeviceEntry>& devices);
    void changeState(const CommandState& state);
    // Upgrade mode was turned on: the backup of what the last Request read (the console names
    // its file; *failure says why it could not be kept).
    UpgradeBackup keepBackupForUpgrade(QString* failure);
    // The status line says what the mode changes and what comes next; turned on, a backup is
    // kept first.
    void showUpgradeMode(bool turnedOn);
    // A read found the pedal in its bootloader, as an upgrade that did not end leaves it: the
    // player is offered to finish it now. Yes turns upgrade mode on and connects to the
    // bootloader on the open port; No leaves everything as it is, and the line says what to do
    // later.
    void offerToFinishUpgrade();

    EditorContext& m_context;
    Controls m_ui;
    StatusLine& m_status;
    TformFXsettings* m_formFXsettings = nullptr;
    CommandState m_state;
    // What the connected pedal reported to its last Request.
    std::optional<DeviceInformation> m_information;
    // A settings backup was kept on this run (or, when an upgrade left unfinished is finished,
    // before it) and an upgrade completed since: the first Request that follows offers to put the
    // kept settings back.
    bool m_backupKept = false;
    bool m_offerKeptBackup = false;
    // The MIDI channel item last sent; none before the first.
    QAction* m_midiChannelSent = nullptr;
    QAction* m_menuReadOnConnect = nullptr;
    bool m_readOnConnect = true;
};

} // namespace gravoc
