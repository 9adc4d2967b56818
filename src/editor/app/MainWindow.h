#pragma once

#include "context/EditorContext.h"
#include "widgets/StatusLine.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace gravoc {

class AlgorithmController;
class BackupController;
class BusyCommands;
class ConnectionController;
class ConnectionMark;
class EditHistory;
class FirmwareController;
class LookController;
class PresetController;
class PresetLibraryWindow;
class SetListController;
class SettingsCommands;
class StatusLabel;
class StatusLine;
class TformFirmwareUpgrade;
class TformFXsettings;
class PedalFollower;
class TformNoteTrackingFilter;
class TformPrint;
class VersionController;
class WrapButton;
class tformFXInfo;

// The main window, "Gravoc Editor": the device buttons and labels, the effect list and the menus.
// Its controls keep the names they have on the window, in ui(), so that the code behind each can
// be found by the control's name. The work behind them is done by one controller per subsystem,
// which the window creates and hands the controls it drives; the window enables its commands from
// the connection's state, in one place.
class TformMain : public QWidget {
    Q_OBJECT
public:
    // The window's controls, by their designed names.
    struct Ui {
        QMenuBar* MenuBar1 = nullptr;
        QLabel* lblDeviceName = nullptr;
        WrapButton* btnUpload = nullptr;
        QPushButton* btnRequest = nullptr;
        StatusLabel* lblStatus = nullptr;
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
        QAction* menuNoteCut = nullptr;
        QMenu* menuFirmwareUpgrade = nullptr;
        QAction* menuFirmwareUpgradeMode = nullptr;
        QAction* menuStartFirmwareUpgrade = nullptr;
        QMenu* menuInfo = nullptr;
        QAction* menuQuickStart = nullptr;
        QAction* menuSupport = nullptr;
        QAction* menuAppVersion = nullptr;
        QAction* menuNewAppVersion = nullptr;
        QAction* menuSerialNumber = nullptr;

        // Added to the designed window: the connection mark beside the device label, and items
        // added to the designed menus.
        ConnectionMark* connectionMark = nullptr;
        QMenu* menuPresets = nullptr;
        QMenu* menuOpenRecent = nullptr;
        QAction* menuPresetLibrary = nullptr;
        QAction* menuQuit = nullptr;
        QAction* menuUndo = nullptr;
        QAction* menuRedo = nullptr;
        QAction* menuCompare = nullptr;
        QAction* menuDebugConsole = nullptr;
        QAction* menuFastUpgrade = nullptr;
        // The pedal's settings as files and a preset as text (BackupMenus.cpp).
        QAction* menuCopyPreset = nullptr;
        QAction* menuPastePreset = nullptr;
        QAction* menuBackUpSettings = nullptr;
        QAction* menuRestoreSettings = nullptr;
        QAction* menuPedalHistory = nullptr;
        QAction* menuReadOnConnect = nullptr;
        QAction* menuFollowPedal = nullptr;
    };

    explicit TformMain(EditorContext& context, QWidget* parent = nullptr);
    ~TformMain() override;

    Ui& ui() { return m_ui; }
    const Ui& ui() const { return m_ui; }

    // The controllers behind the controls.
    ConnectionController& connection() { return *m_connection; }
    SettingsCommands& settingsCommands() { return *m_settingsCommands; }
    AlgorithmController& algorithms() { return *m_algorithms; }
    PresetController& presets() { return *m_presets; }
    LookController& looks() { return *m_looks; }
    VersionController& versionCheck() { return *m_versionCheck; }
    FirmwareController& firmware() { return *m_firmware; }
    StatusLine& statusLine() { return *m_statusLine; }
    BackupController& backups() { return *m_backups; }
    // File > "Preset Library…", made with the menus and shown by its item.
    PresetLibraryWindow& presetLibrary() { return *m_presetLibrary; }
    // File > "Set List…" and "Live View", and the set list's player.
    SetListController& setLists() { return *m_setLists; }
    PedalFollower& follower() { return *m_follower; }

    // The windows created after this one.
    void setConsoleWindow(TformPrint* console) { m_formPrint = console; }
    void setSettingsWindow(TformFXsettings* settings);
    void setFirmwareWindow(TformFirmwareUpgrade* firmware);
    void setNoteCutWindow(TformNoteTrackingFilter* noteCut) { m_formNoteTrackingFilter = noteCut; }
    void setFXInfoWindow(tformFXInfo* fxInfo) { m_formFXInfo = fxInfo; }

    // Ctrl+Shift+P shows the debug console and sets key to 0; any other key passes on unchanged.
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // What an undo or redo did, on the status line; while it left a compare on, the line says
    // so, with the step in its tooltip.
    void showReplayed(const QString& step);
    void createControls();
    void createMenus();
    void createControllers();
    void FormCreate();
    void connectHandlers();
    // The connection mark beside the device label (MainWindowState.cpp).
    void addConnectionMark();
    // Mnemonics, keys, and the items added to the designed menus (MenusAndKeys.cpp).
    void addMenusAndKeys();
    // File > "Copy Preset", "Paste Preset", "Back Up Pedal Settings…", "Restore Pedal
    // Settings…", "Pedal History…" and Settings > "Read on Connect" (BackupMenus.cpp).
    void addBackupMenus();
    // Enables the commands as the connection's state says, and shows that state on the
    // connection mark and on the settings window's controls (MainWindowState.cpp).
    void applyCommandState();
    void showSettingsControls(bool enabled);
    // The pedal went off line: the windows that talk to it close, and an upload's timer stops.
    void closePedalWindows();
    // Settings > "Note Cut..." and the "?" button: the note-cut and effect information windows.
    void menuNoteCutClick();
    void btnGetFXInfoClick();

    EditorContext& m_context;
    Ui m_ui;
    std::unique_ptr<StatusLine> m_statusLine;
    ConnectionController* m_connection = nullptr;
    std::unique_ptr<SettingsCommands> m_settingsCommands;
    AlgorithmController* m_algorithms = nullptr;
    PresetController* m_presets = nullptr;
    LookController* m_looks = nullptr;
    VersionController* m_versionCheck = nullptr;
    FirmwareController* m_firmware = nullptr;
    BackupController* m_backups = nullptr;
    PresetLibraryWindow* m_presetLibrary = nullptr;
    SetListController* m_setLists = nullptr;
    PedalFollower* m_follower = nullptr;
    BusyCommands* m_busyCommands = nullptr;
    // Whether the settings window's controls take input, as last applied; none before the first.
    std::optional<bool> m_settingsControls;
    // The undo history of the parameter values.
    EditHistory* m_editHistory = nullptr;
    TformPrint* m_formPrint = nullptr;
    TformFXsettings* m_formFXsettings = nullptr;
    TformNoteTrackingFilter* m_formNoteTrackingFilter = nullptr;
    tformFXInfo* m_formFXInfo = nullptr;
};

} // namespace gravoc
