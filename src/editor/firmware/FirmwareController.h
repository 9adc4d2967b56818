#pragma once

#include "firmware/BootloaderProtocol.h"
#include "firmware/UpgradeProgress.h"

#include <QObject>
#include <QString>

class QAction;
class QWidget;

namespace gravoc {

struct EditorContext;
class TformFirmwareUpgrade;

// The main window's side of the firmware upgrade: Firmware Upgrade > "Start Firmware Upgrade"
// shows the firmware window, "Fast Upgrade (no fixed pauses)" chooses how the next upgrade is
// paced (remembered in KORVA/fastupgrade.txt), the window's completed upgrade is passed on, and
// the upgrade's progress is told for the status line while it runs.
class FirmwareController : public QObject {
    Q_OBJECT
public:
    // Asked when the main window closes while a firmware upgrade runs; No keeps the editor open.
    static constexpr const char* QuitDuringUpgradeQuestion =
        "A firmware upgrade is running. Stopping it leaves the pedal in its bootloader until the "
        "upgrade is run again. Quit anyway?";
    static constexpr const char* FastUpgradeText = "Fast Upgrade (no fixed pauses)";
    // Beside the look file: "1" when the fast upgrade is chosen, "0" when not.
    static constexpr const char* FastUpgradeFileName = "fastupgrade.txt";

    // The firmware window opens below `mainWindow` the first time.
    FirmwareController(EditorContext& context, QWidget* mainWindow);

    void setFirmwareWindow(TformFirmwareUpgrade* firmware);
    // The checkable menu item of the fast upgrade: it takes the choice remembered, and sets the
    // next upgrade's pace when it is clicked.
    void setFastUpgradeItem(QAction* item);

    // Shows the firmware window, which starts nothing by itself.
    void menuStartFirmwareUpgradeClick();
    // "Fast Upgrade (no fixed pauses)" was clicked: the next upgrade takes that pace, and the
    // choice is remembered for the next start.
    void menuFastUpgradeClick();
    // The pedal went off line: the window has nothing left to upgrade.
    void hideWindow();
    // The pedal's bootloader answered a connect: the window is ready for another upgrade.
    void bootloaderConnected();
    // The player chose to finish an upgrade the pedal was left in, and its bootloader is
    // connected: the window shows and runs the upgrade with the carried firmware, as its button
    // does, when that is the only one. False when several are carried: the window is left open
    // for the player to choose one and start the upgrade.
    bool finishLeftUpgrade();
    // Whether the editor may close now: while an upgrade runs the user is asked.
    bool mayQuit();

    // The choice remembered under that documents folder (off when none was made or the file
    // says anything else), and the file it is kept in.
    static bool savedFastUpgrade(const QString& documentsFolder);
    static QString fastUpgradeFilePath(const QString& documentsFolder);

signals:
    // The upgrade completed: the pedal runs its new firmware.
    void upgradeCompleted();
    // What the status line is to say of the upgrade under way ("Upgrading: 45 %, 12 s left");
    // empty once it ended.
    void progressText(const QString& text);

private:
    void tellProgress();

    EditorContext& m_context;
    QWidget* m_mainWindow;
    TformFirmwareUpgrade* m_formFirmwareUpgrade = nullptr;
    QAction* m_menuFastUpgrade = nullptr;
    // One progress over the whole upgrade, told on the status line.
    UpgradeProgress* m_progress = nullptr;
    QString m_told;
};

} // namespace gravoc
