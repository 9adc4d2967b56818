#pragma once

#include "app/EditorContext.h"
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

    FirmwareUpgrade& upgrade() { return m_upgrade; }

    // What the user is told when this build carries only the stand-in firmware and a real pedal
    // is connected.
    static constexpr const char* StandInRefusal =
        "This build of the editor carries no real firmware: its FIRMWARE_2 is a stand-in, and a "
        "pedal given it would be left without working firmware. Nothing was sent.\n\nTo upgrade "
        "a pedal, put the maker's firmware image in resources/firmware/FIRMWARE_2.bin and build "
        "the editor again (see resources/README.md).";

    QComboBox* cmbFirmwareChoose = nullptr;
    QPushButton* btnUpgradeFirmware = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

signals:
    // The upgrade completed: the pedal runs its new firmware.
    void upgradeCompleted();

private:
    void createControls();
    void connectHandlers();

    EditorContext& m_context;
    FirmwareUpgrade m_upgrade;
    bool m_completed = false;
};

} // namespace gravoc
