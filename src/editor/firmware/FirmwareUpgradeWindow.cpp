#include "firmware/FirmwareUpgradeWindow.h"

#include "app/ErrorHandler.h"
#include "base/Prompts.h"
#include "firmware/UpgradeProgress.h"
#include "procedures/PedalProcedures.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace gravoc {

namespace {

// The designed client area; the window grows from it, its controls stay where they are.
constexpr int ClientWidth = 196;
constexpr int ClientHeight = 141;
constexpr int Margin = 8;
// The added line's top: under the bar (8,94, 35 high), at the designed gap.
constexpr int StateTop = 137;
constexpr int StateLines = 2;

} // namespace

TformFirmwareUpgrade::TformFirmwareUpgrade(EditorContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_upgrade(context.pedal().firmwareUpgrade())
{
    setObjectName(QStringLiteral("formFirmwareUpgrade"));
    setWindowTitle(QStringLiteral("Firmware Upgrade"));
    setAttribute(Qt::WA_QuitOnClose, false);
    createControls();
    fitToTitleAndContents();
    connectHandlers();
    showChoice();
}

void TformFirmwareUpgrade::fitToTitleAndContents()
{
    // The title bar is the window manager's: its caption font is the system's title font, and
    // beside the caption come the window's icon and buttons.
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int width =
        std::max(ClientWidth, title.horizontalAdvance(windowTitle()) + TitleBarReserve);
    const int lineHeight = lblUpgradeState->fontMetrics().lineSpacing() * StateLines + 4;
    lblUpgradeState->setGeometry(Margin, StateTop, width - 2 * Margin, lineHeight);
    setFixedSize(width, std::max(ClientHeight, StateTop + lineHeight + Margin));
}

void TformFirmwareUpgrade::showEvent(QShowEvent* event)
{
    if (cmbFirmwareChoose->count() == 1 && cmbFirmwareChoose->currentIndex() < 0 &&
        !m_upgrade.isRunning())
        cmbFirmwareChoose->setCurrentIndex(0);
    QWidget::showEvent(event);
}

void TformFirmwareUpgrade::showChoice()
{
    if (m_upgrade.isRunning())
        return;
    lblUpgradeState->setText(
        cmbFirmwareChoose->currentIndex() < 0
            ? QLatin1String(ChooseText)
            : QString::fromLatin1(ChosenText).arg(cmbFirmwareChoose->currentText()));
}

void TformFirmwareUpgrade::createControls()
{
    cmbFirmwareChoose = new QComboBox(this);
    cmbFirmwareChoose->setObjectName(QStringLiteral("cmbFirmwareChoose"));
    cmbFirmwareChoose->setGeometry(8, 8, 179, 32);
    cmbFirmwareChoose->addItem(QStringLiteral("Firmware_2"));
    cmbFirmwareChoose->setCurrentIndex(-1); // nothing chosen until the window shows
    cmbFirmwareChoose->setPlaceholderText(QStringLiteral("Choose the firmware"));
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

    lblUpgradeState = new QLabel(this);
    lblUpgradeState->setObjectName(QStringLiteral("lblUpgradeState"));
    lblUpgradeState->setWordWrap(true);
    lblUpgradeState->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TformFirmwareUpgrade::connectHandlers()
{
    Prompts& prompts = m_context.prompts;
    connect(cmbFirmwareChoose, &QComboBox::currentIndexChanged, this, [this, &prompts](int index) {
        if (index >= 0)
            runGuarded(prompts, [this] { FirmwareSelect(); });
        showChoice();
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
    showChoice();
}

} // namespace gravoc
