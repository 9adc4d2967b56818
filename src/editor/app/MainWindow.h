#pragma once

#include "app/EditorContext.h"
#include "device/FtdiDriver.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QAction;
class QCheckBox;
class QFileSystemWatcher;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace gravoc {

class BusyCommands;
class ConnectionMark;
struct ProcedureOutcome;
class EditHistory;
class PedalWatch;
class TformFirmwareUpgrade;
class TformFXsettings;
class TformNoteTrackingFilter;
class TformPrint;
class tformFXInfo;
class VersionCheck;
class WrapButton;
struct VersionAnswer;

// The main window, "Gravoc Editor": the device buttons and labels, the effect list and the menus.
// Its controls are public, named as on the window, so that the code behind each can be found by
// the control's name.
class TformMain : public QWidget {
    Q_OBJECT
public:
    explicit TformMain(EditorContext& context, QWidget* parent = nullptr);
    ~TformMain() override;

    // The windows created after this one.
    void setConsoleWindow(TformPrint* console) { m_formPrint = console; }
    void setSettingsWindow(TformFXsettings* settings);
    void setFirmwareWindow(TformFirmwareUpgrade* firmware);

    // Ctrl+Shift+P shows the debug console and sets key to 0; any other key passes on unchanged.
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);

    // Discovery and connection (the "Connection" menu).
    void menuScanClick();
    void ConnectOnClick();
    void menuDisconnectClick();
    // Looks for the pedal every two seconds: for its loss while connected, for its return while
    // not.
    PedalWatch* pedalWatch = nullptr;
    void menuFirmwareUpgradeModeClick();
    // The hidden "Firmware Upgrade Mode" check box: sets the mode to its state.
    void chkFirmwareUpgradeModeChange();
    // Firmware Upgrade > "Start Firmware Upgrade": shows the firmware window.
    void menuStartFirmwareUpgradeClick();
    // "Request": the pedal's device information.
    void btnRequestClick();
    // "Upload Selected": the selected effect's algorithm image to the pedal.
    void btnUploadClick();
    void UploadCheckTimerTimer();
    // Settings > MIDI > Channel.
    void menuMIDIchannelsClickItem(QAction* item);
    // The effect list.
    void effetto_cliccato(QListWidgetItem* item);
    void btnOpenEffectClick();
    // The effect settings: "Save Parameters", "Assign", "Set Footswitch Mode".
    void btnSaveParametersClick();
    void btnAssignClick();
    void btnSetFootswitchModeClick();
    // Enables or disables the settings window's controls.
    void SetSettingsControlsEnabled(bool enabled);

    // Note cut, the IR loader and the effect information (NoteCutHandlers.cpp,
    // IrLoaderHandlers.cpp, FXInfoHandlers.cpp).
    void setNoteCutWindow(TformNoteTrackingFilter* noteCut) { m_formNoteTrackingFilter = noteCut; }
    void setFXInfoWindow(tformFXInfo* fxInfo) { m_formFXInfo = fxInfo; }
    // Settings > "Note Cut...": shows the note-cut window; enabled while a pedal is connected in
    // normal mode.
    void menuNoteCutClick();
    // File > "Load IR" (hidden): an impulse response from a WAV file into irAlgorithmText.
    void menuLoadIRClick();
    void LoadImpulseResponse();
    // The "?" button: the effect information window for the selected effect.
    void btnGetFXInfoClick();
    QAction* menuNoteCut = nullptr;
    // The image of the IR-loader algorithm last prepared by "Load IR"; nothing sends it.
    QString irAlgorithmText;
    // Presets, looks and the Info menu's outside links.
    // The editor's folders under the documents folder, made at start-up; a failure is shown and
    // start-up goes on.
    void CreateMakerFolder(const QString& maker);
    void CreateProductFolder(const QString& maker, const QString& product);
    // documents/KORVA/Gravoc MK3/Preset, made before each preset dialog opens.
    QString presetFolder() const;
    // File > "Save Preset" and "Load Preset": enabled once the editor holds the fifteen values
    // (after a Request, or once an effect is open). A loaded preset is logged, then applied.
    void menuSavePresetClick();
    void SavePresetText(const QString& text);
    void menuLoadPresetClick();
    QString LoadPresetText();
    // The checks and messages of Load Preset for a file already chosen.
    QString LoadPresetFileText(const QString& fileName);
    // A preset from the list or the recent ones: loaded and applied as Load Preset does.
    void loadPresetFile(const QString& fileName);
    // File > Presets follows the preset folder through a watcher; File > Open Recent holds the
    // presets last loaded or saved (kept in the maker folder).
    void refreshPresetList();
    void refreshRecentPresets();
    QStringList recentPresets() const;
    void rememberRecentPreset(const QString& fileName);
    QString recentPresetsFile() const;
    void EnablePresetCommands();
    // Sets the fifteen values, shows them in the settings window and sends the changed live
    // parameters to the pedal when it is connected and the effect's addresses are known.
    // Returns how many values were sent, or -1 when live messages may not go out now.
    int ApplyPresetValues(const std::array<std::uint32_t, 15>& values);
    // Settings > Look: seven items for looks 0 to 6; the choice is kept in KORVA/style.txt.
    void CreateLookMenuItems();
    void menuLookClickItem(QAction* sender);
    void ApplySavedLook();
    // Ticks the look in use in the Look menu.
    void tickLook(int look);
    // Sets the style sheet of that resource on every window; false (and nothing changes) when
    // there is no such resource.
    bool ApplyLook(const QString& resourceName);
    // The editor's version in the Info menu, and the one check of the maker's newest version,
    // 1000 ms after start-up.
    void PrepareVersionCheck();
    void checkmostrecentversiononwebsite();
    void WebRequestCompleted(const VersionAnswer& answer);
    void menuInfoClick();
    void menuSupportClick();

    std::array<QAction*, 8> lookMenuItems{};
    QString currentAppVersion;
    QString webAppVersion;
    VersionCheck* NetHTTPRequest1 = nullptr;

    // What the status line and the firmware label say while no pedal has told them anything.
    static constexpr const char* StatusDesignText = "Status: ";
    static constexpr const char* FirmwareVersionDesignText = "Firmware Version: ";
    // Asked when the main window closes while a firmware upgrade runs; No keeps the editor open.
    static constexpr const char* QuitDuringUpgradeQuestion =
        "A firmware upgrade is running. Stopping it leaves the pedal in its bootloader until the "
        "upgrade is run again. Quit anyway?";

    QMenuBar* MenuBar1 = nullptr;
    QLabel* lblDeviceName = nullptr;
    WrapButton* btnUpload = nullptr;
    QPushButton* btnRequest = nullptr;
    QLabel* lblStatus = nullptr;
    WrapButton* btnSaveParameters = nullptr;
    QPushButton* btnAssign = nullptr;
    WrapButton* btnSetFootswitchMode = nullptr;
    QLabel* lblFirmwareVersion = nullptr;
    QListWidget* lstEffects = nullptr;
    QPushButton* btnOpenEffect = nullptr;
    QPushButton* btnGetFXInfo = nullptr;
    QCheckBox* chkFirmwareUpgradeMode = nullptr;
    QLabel* lblShowNewVersion = nullptr;
    QTimer* UploadCheckTimer = nullptr;
    QTimer* TimerCheckWebVersion = nullptr;

    QMenu* menuFile = nullptr;
    QAction* menuLoadPreset = nullptr;
    QAction* menuSavePreset = nullptr;
    QAction* menuLoadIR = nullptr;
    QMenu* menuConnection = nullptr;
    QAction* menuScan = nullptr;
    QAction* menuConnect = nullptr;
    QAction* menuDisconnect = nullptr;
    QMenu* menuSettings = nullptr;
    QAction* menuLiveEnable = nullptr;
    QMenu* menuLook = nullptr;
    QMenu* menuMIDI = nullptr;
    QMenu* menuMIDIchannel = nullptr;
    QAction* menuEnableAllParameters = nullptr;
    QMenu* menuFirmwareUpgrade = nullptr;
    QAction* menuFirmwareUpgradeMode = nullptr;
    QAction* menuStartFirmwareUpgrade = nullptr;
    QMenu* menuInfo = nullptr;
    QAction* menuQuickStart = nullptr;
    QAction* menuSupport = nullptr;
    QAction* menuAppVersion = nullptr;
    QAction* menuNewAppVersion = nullptr;
    QAction* menuSerialNumber = nullptr;
    // The status line: "Status: " and the text. showOutcome says what a command that the pedal
    // does not answer sent, or why it did not go.
    void showStatus(const QString& text);
    void showOutcome(const ProcedureOutcome& outcome, const QString& sent);
    // The connection mark follows the connection: not connected, connected, or connected to the
    // bootloader, when the settings window's controls are disabled as well.
    void showConnectionState();
    ConnectionMark* connectionMark = nullptr;
    // The MIDI channel item last sent; none before the first.
    QAction* m_midiChannelSent = nullptr;
    // Added to the designed menus.
    QMenu* menuPresets = nullptr;
    QMenu* menuOpenRecent = nullptr;
    QAction* menuQuit = nullptr;
    QAction* menuUndo = nullptr;
    QAction* menuRedo = nullptr;
    QAction* menuDebugConsole = nullptr;
    QFileSystemWatcher* presetWatcher = nullptr;
    // The undo history of the parameter values.
    EditHistory* editHistory = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The work behind the device handlers, in MainWindowDevice.cpp: the devices listed at start-up
    // and by Scan, the connection Connect opens (true when the pedal is open), the pedal's loss,
    // the devices the watch sees change while none is connected, and the upgrade's completion.
    void DetectDevicesAtStart();
    void ScanForDevices();
    bool ConnectDevice();
    void pedalDisconnected(const QString& reason, bool alreadyTold);
    void attachedDevicesChanged(const QList<FtDeviceEntry>& devices);
    void firmwareUpgradeCompleted();
    void BuildMidiChannelMenu();
    // The effect list's entries, and its arrow keys (one entry per key).
    void FillEffectList();
    void move_up_or_down(int key);

    void createControls();
    void createMenus();
    void FormCreate();
    void connectHandlers();
    // The connection mark beside the device label (StatusLine.cpp).
    void addConnectionMark();
    // Mnemonics, keys, and the items added to the designed menus (MenusAndKeys.cpp).
    void addMenusAndKeys();
    void watchPresetFolder();
    // Logs the loaded preset's text and applies its values as one step of the undo history.
    void applyLoadedPreset(const QString& text);
    // The file name of the preset last loaded, for the history's step.
    QString m_lastPresetName;
    // The first time a secondary window opens, it opens below this one rather than over it;
    // afterwards it keeps wherever the user put it.
    void placeBelowOnce(QWidget* window);
    // The six buttons that need a pedal: disabled at start-up and by a disconnect.
    void disableDeviceButtons();
    // The window with no pedal connected, after Disconnect or the pedal's loss: the pedal's
    // windows closed, its commands disabled, the status line and the firmware label as designed.
    void showDisconnected();
    // Disables the commands that talk to the pedal while an exchange waits.
    void watchBusyState();
    // Creates the pedal watch and takes what it and the connection report.
    void watchPedal();

    EditorContext& m_context;
    TformPrint* m_formPrint = nullptr;
    TformFXsettings* m_formFXsettings = nullptr;
    TformFirmwareUpgrade* m_formFirmwareUpgrade = nullptr;
    BusyCommands* m_busyCommands = nullptr;
    // The note-cut and effect information windows.
    TformNoteTrackingFilter* m_formNoteTrackingFilter = nullptr;
    tformFXInfo* m_formFXInfo = nullptr;
};

} // namespace gravoc
