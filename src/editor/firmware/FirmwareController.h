#pragma once

#include <QObject>

class QWidget;

namespace gravoc {

struct EditorContext;
class TformFirmwareUpgrade;

// The main window's side of the firmware upgrade: Firmware Upgrade > "Start Firmware Upgrade"
// shows the firmware window, and the window's completed upgrade is passed on.
class FirmwareController : public QObject {
    Q_OBJECT
public:
    // Asked when the main window closes while a firmware upgrade runs; No keeps the editor open.
    static constexpr const char* QuitDuringUpgradeQuestion =
        "A firmware upgrade is running. Stopping it leaves the pedal in its bootloader until the "
        "upgrade is run again. Quit anyway?";

    // The firmware window opens below `mainWindow` the first time.
    FirmwareController(EditorContext& context, QWidget* mainWindow);

    void setFirmwareWindow(TformFirmwareUpgrade* firmware);

    // Shows the firmware window, which starts nothing by itself.
    void menuStartFirmwareUpgradeClick();
    // The pedal went off line: the window has nothing left to upgrade.
    void hideWindow();
    // Whether the editor may close now: while an upgrade runs the user is asked.
    bool mayQuit();

signals:
    // The upgrade completed: the pedal runs its new firmware.
    void upgradeCompleted();

private:
    EditorContext& m_context;
    QWidget* m_mainWindow;
    TformFirmwareUpgrade* m_formFirmwareUpgrade = nullptr;
};

} // namespace gravoc
