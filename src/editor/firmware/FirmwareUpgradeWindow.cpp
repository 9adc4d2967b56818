#include "firmware/FirmwareUpgradeWindow.h"

#include "base/Prompts.h"
#include "context/ErrorHandler.h"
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
    : QWidget(parent, Qt::Window), m_context(context), m_upgrade(context.pedal().firmwareUpgrade()),
      m_progress(new UpgradeProgress(m_upgrade, context.pacer, this))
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
    if (!m_upgrade.isRunning())
        chooseTheOnlyFirmware();
    QWidget::showEvent(event);
}

bool TformFirmwareUpgrade::chooseTheOnlyFirmware()
{
    if (cmbFirmwareChoose->count() != 1)
        return false;
    if (cmbFirmwareChoose->currentIndex() < 0)
        cmbFirmwareChoose->setCurrentIndex(0);
    return true;
}

void TformFirmwareUpgrade::showChoice()
{
    if (m_upgrade.isRunning())
        return;
    // An upgrade that stopped before its end can be run again at once.
    const FirmwareUpgrade::Result last = m_upgrade.lastOutcome().result;
    if (!m_completed && ProgressBar1->value() > 0 &&
        (last == FirmwareUpgrade::Result::Failed || last == FirmwareUpgrade::Result::NotStarted)) {
        lblUpgradeState->setText(QLatin1String(StoppedText));
        return;
    }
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
    ProgressBar1->setRange(0, UpgradeProgress::Range);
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
    // One bar over the whole upgrade: writing, then checking, never a step back.
    connect(m_progress, &UpgradeProgress::changed, this, [this] { showProgress(); });
    // A second start while the upgrade runs is not offered.
    connect(&m_upgrade, &FirmwareUpgrade::runningChanged, this, [this](bool running) {
        btnUpgradeFirmware->setEnabled(!running && !m_completed);
        if (!running)
            showChoice();
    });
}

void TformFirmwareUpgrade::showProgress()
{
    const bool newPhase = ProgressBar1->format() != m_progress->barFormat();
    ProgressBar1->setFormat(m_progress->barFormat());
    if (m_upgrade.isRunning())
        lblUpgradeState->setText(m_progress->windowText());
    ProgressBar1->setValue(m_progress->value());
    // The bar paints itself as it moves; a new phase at the same place (the pause before Go)
    // is painted at once too, with the line under the bar, as the upgrade's pauses do not let
    // the window paint.
    if (newPhase)
        repaint();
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
    ProgressBar1->setFormat(QStringLiteral("Upgraded %p%"));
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
    ProgressBar1->setFormat(QStringLiteral("%p%"));
    ProgressBar1->setValue(0);
    showChoice();
}

} // namespace gravoc
