#pragma once

#include "base/PedalMessages.h"
#include "context/EditorContext.h"
#include "firmware/FirmwareUpgrade.h"
#include "firmware/UpgradeProgress.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace gravoc {

// The firmware upgrade window, "Firmware Upgrade": the firmware image to send, the button that
// runs the upgrade and its progress. The upgrade itself is FirmwareUpgrade, in the core; this
// window reads its controls, starts it and shows what it reports.
class TformFirmwareUpgrade : public QWidget {
    Q_OBJECT
public:
    explicit TformFirmwareUpgrade(EditorContext& context, QWidget* parent = nullptr);

    // OnChange of cmbFirmwareChoose: records the chosen image and its version number.
    void FirmwareSelect();
    // Loads the chosen image from the editor's resources.
    void LoadFirmwareImage();
    // "Upgrade Firmware": the whole upgrade. On success the window hides and upgradeCompleted()
    // tells the main window; after a failure everything stays as it is, so the user can retry.
    void btnUpgradeFirmwareClick();
    // The pedal's bootloader answered a new connect: after a completed upgrade the button comes
    // back, its hint as designed, and the bar starts again from empty.
    void readyForUpgrade();

    // Chooses the carried firmware when it is the only one, as the window does when it opens:
    // true when a firmware is chosen, false when the player has to choose among several.
    bool chooseTheOnlyFirmware();

    FirmwareUpgrade& upgrade() { return m_upgrade; }

    // What the user is told when this build carries only the stand-in firmware and a real pedal
    // is connected.
    static constexpr const char* StandInRefusal = PedalMessages::FirmwareStandInRefusal;
    // What the line under the bar says while no upgrade runs: with nothing chosen, and with an
    // image chosen (%1: its name).
    static constexpr const char* ChooseText = "Choose the firmware to write in the list above.";
    // After an upgrade that stopped part-way (the message box said why).
    static constexpr const char* StoppedText =
        "The upgrade stopped.\nUpgrade Firmware runs it again.";
    static constexpr const char* ChosenText =
        "%1 chosen.\nUpgrade Firmware writes it to the pedal.";
    // The room a title bar takes beside its caption (the window's icon and its buttons): the
    // window is at least that much wider than its title.
    static constexpr int TitleBarReserve = 150;
    // The disabled button's tooltip once an upgrade completed.
    static constexpr const char* CompletedHint =
        "The firmware is upgraded and the pedal runs it. To upgrade again, turn Upgrade Mode on "
        "and connect to the pedal's bootloader.";

    QComboBox* cmbFirmwareChoose = nullptr;
    QPushButton* btnUpgradeFirmware = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    // Added under the designed controls: what to choose, then the phase and the time left.
    QLabel* lblUpgradeState = nullptr;

signals:
    // The upgrade completed: the pedal runs its new firmware.
    void upgradeCompleted();

protected:
    // The carried firmware, when it is the only one, is chosen as the window opens.
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    // The window's size: the designed client area, enlarged to fit its title and the added line.
    void fitToTitleAndContents();
    // The line under the bar while no upgrade runs: what to choose, or what was chosen.
    void showChoice();
    void connectHandlers();
    // The bar and the line under it follow the upgrade.
    void showProgress();

    EditorContext& m_context;
    // The upgrade is the core's, with the other procedures.
    FirmwareUpgrade& m_upgrade;
    UpgradeProgress* m_progress;
    bool m_completed = false;
    // The button's hint before an upgrade completed, given back when the window is ready again.
    QString m_buttonHint;
};

} // namespace gravoc
