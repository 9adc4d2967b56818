#include "firmware/FirmwareUpgradeWindow.h"

#include "app/ErrorHandler.h"
#include "base/DebugLog.h"
#include "base/Prompts.h"
#include "base/StandInImage.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>

namespace gravoc {

namespace {

constexpr int ClientWidth = 196;
constexpr int ClientHeight = 141;

} // namespace

TformFirmwareUpgrade::TformFirmwareUpgrade(EditorContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context),
      m_upgrade(context.link, context.connection, context.log, context.pacer, context.prompts)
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
    // A second start while the upgrade runs is not offered.
    connect(&m_upgrade, &FirmwareUpgrade::runningChanged, this,
            [this](bool running) { btnUpgradeFirmware->setEnabled(!running && !m_completed); });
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
    if (m_upgrade.isRunning())
        return;
    if (m_upgrade.firmwareResourceName.isEmpty()) {
        m_context.prompts.showMessage(QStringLiteral("Choose a firmware image in the list first."));
        return;
    }
    LoadFirmwareImage();
    // A stand-in must never reach a real pedal: it is not firmware at all.
    if (!m_context.standInAllowed && isStandInImage(m_upgrade.image())) {
        m_context.log.PrintToConsole(
            QStringLiteral("Firmware upgrade refused: FIRMWARE_2 is the stand-in image."));
        m_context.prompts.showMessage(QString::fromLatin1(StandInRefusal));
        return;
    }
    const FirmwareUpgrade::Outcome outcome = m_upgrade.run();
    if (outcome.result != FirmwareUpgrade::Result::Completed)
        return; // the procedure has said what happened; the user can retry at once
    m_completed = true;
    btnUpgradeFirmware->setEnabled(false);
    hide();
    emit upgradeCompleted();
}

} // namespace gravoc
