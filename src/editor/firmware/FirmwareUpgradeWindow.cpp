#include "firmware/FirmwareUpgradeWindow.h"

#include "app/ErrorHandler.h"
#include "base/Prompts.h"
#include "firmware/UpgradeProgress.h"
#include "procedures/PedalProcedures.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>

namespace gravoc {

namespace {

constexpr int ClientWidth = 196;
constexpr int ClientHeight = 141;

} // namespace

TformFirmwareUpgrade::TformFirmwareUpgrade(EditorContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_upgrade(context.pedal().firmwareUpgrade())
{
    setObjectName(QStringLiteral("formFirmwareUpgrade"));
    setWindowTitle(QStringLiteral("Firmware Upgrade"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(ClientWidth, ClientHeight);
    createControls();
    connectHandlers();
}

void TformFirmwareUpgrade::createControls()
{
    cmbFirmwareChoose = new QComboBox(this);
    cmbFirmwareChoose->setObjectName(QStringLiteral("cmbFirmwareChoose"));
    cmbFirmwareChoose->setGeometry(8, 8, 179, 32);
    cmbFirmwareChoose->addItem(QStringLiteral("Firmware_2"));
    cmbFirmwareChoose->setCurrentIndex(-1); // nothing chosen at first
    cmbFirmwareChoose->setAccessibleName(QStringLiteral("Firmware"));

    btnUpgradeFirmware = new QPushButton(QStringLiteral("Upgrade Firmware"), this);
    btnUpgradeFirmware->setObjectName(QStringLiteral("btnUpgradeFirmware"));
    btnUpgradeFirmware->setGeometry(8, 48, 179, 33);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 94, 179, 35);
    ProgressBar1->setOrientation(Qt::Horizontal);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setAccessibleName(QStringLiteral("Upgrade progress"));
}

void TformFirmwareUpgrade::connectHandlers()
{
    Prompts& prompts = m_context.prompts;
    connect(cmbFirmwareChoose, &QComboBox::currentIndexChanged, this, [this, &prompts](int index) {
        if (index >= 0)
            runGuarded(prompts, [this] { FirmwareSelect(); });
    });
    connectGuarded(btnUpgradeFirmware, &QPushButton::clicked, this, prompts,
                   [this] { btnUpgradeFirmwareClick(); });
    connect(&m_upgrade, &FirmwareUpgrade::progressMaximumChanged, ProgressBar1,
            &QProgressBar::setMaximum);
    connect(&m_upgrade, &FirmwareUpgrade::progressChanged, ProgressBar1, &QProgressBar::setValue);
    // The read-back is the bar's second phase, with a range of its own.
    connect(&m_upgrade, &FirmwareUpgrade::checkProgressMaximumChanged, ProgressBar1,
            &QProgressBar::setMaximum);
    connect(&m_upgrade, &FirmwareUpgrade::checkProgressChanged, ProgressBar1,
            &QProgressBar::setValue);
    connect(&m_upgrade, &FirmwareUpgrade::stepStarted, this,
            [this](BootloaderStep step) { showStep(step); });
    // A second start while the upgrade runs is not offered.
    connect(&m_upgrade, &FirmwareUpgrade::runningChanged, this,
            [this](bool running) { btnUpgradeFirmware->setEnabled(!running && !m_completed); });
}

void TformFirmwareUpgrade::showStep(BootloaderStep step)
{
    // From Go on the full bar stands for the whole upgrade.
    const UpgradePhase phase =
        step == BootloaderStep::Verify ? UpgradePhase::Checking : UpgradePhase::Writing;
    ProgressBar1->setFormat(upgradeBarFormat(phase));
}

void TformFirmwareUpgrade::FirmwareSelect()
{
    m_upgrade.FirmwareSelect(cmbFirmwareChoose->currentText());
}

void TformFirmwareUpgrade::LoadFirmwareImage()
{
    m_upgrade.LoadFirmwareImage();
}

void TformFirmwareUpgrade::btnUpgradeFirmwareClick()
{
    // After anything but a completed upgrade the procedure has said what happened, and the user
    // can retry at once.
    if (!m_context.pedal().upgradeFirmware(m_context.standInAllowed).done())
        return;
    m_completed = true;
    btnUpgradeFirmware->setEnabled(false);
    m_buttonHint = btnUpgradeFirmware->toolTip();
    btnUpgradeFirmware->setToolTip(QLatin1String(CompletedHint));
    hide();
    emit upgradeCompleted();
}

void TformFirmwareUpgrade::readyForUpgrade()
{
    if (!m_completed || m_upgrade.isRunning())
        return;
    m_completed = false;
    btnUpgradeFirmware->setToolTip(m_buttonHint);
    btnUpgradeFirmware->setEnabled(true);
    ProgressBar1->setFormat(upgradeBarFormat(UpgradePhase::Writing));
    ProgressBar1->setValue(0);
}

} // namespace gravoc
