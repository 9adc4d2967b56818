#pragma once

#include "app/EditorContext.h"
#include "base/PedalMessages.h"
#include "firmware/FirmwareUpgrade.h"

#include <QWidget>

class QComboBox;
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

    FirmwareUpgrade& upgrade() { return m_upgrade; }

    // What the user is told when this build carries only the stand-in firmware and a real pedal
    // is connected.
    static constexpr const char* StandInRefusal = PedalMessages::FirmwareStandInRefusal;
    // The disabled button's tooltip once an upgrade completed.
    static constexpr const char* CompletedHint =
        "The firmware is upgraded and the pedal runs it. To upgrade again, turn Upgrade Mode on "
        "and connect to the pedal's bootloader.";

    QComboBox* cmbFirmwareChoose = nullptr;
    QPushButton* btnUpgradeFirmware = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

signals:
    // The upgrade completed: the pedal runs its new firmware.
    void upgradeCompleted();

private:
    void createControls();
    void connectHandlers();
    // The bar follows the phase that runs: the chunks written, then the flash read back.
    void showStep(BootloaderStep step);

    EditorContext& m_context;
    // The upgrade is the core's, with the other procedures.
    FirmwareUpgrade& m_upgrade;
    bool m_completed = false;
    // The button's hint before an upgrade completed, given back when the window is ready again.
    QString m_buttonHint;
};

} // namespace gravoc
