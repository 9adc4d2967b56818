#include "firmware/FirmwareController.h"

#include "base/EditorError.h"
#include "base/Prompts.h"
#include "context/EditorContext.h"
#include "context/ErrorHandler.h"
#include "device/Pacer.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "preferences/RememberedChoice.h"
#include "presets/PresetFiles.h"
#include "widgets/WindowPlacement.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace gravoc {

FirmwareController::FirmwareController(EditorContext& context, QWidget* mainWindow)
    : QObject(mainWindow), m_context(context), m_mainWindow(mainWindow)
{
    FirmwareUpgrade& upgrade = m_context.pedal().firmwareUpgrade();
    m_progress = new UpgradeProgress(upgrade, m_context.pacer, this);
    connect(m_progress, &UpgradeProgress::changed, this, [this] { tellProgress(); });
    connect(&upgrade, &FirmwareUpgrade::runningChanged, this, [this](bool running) {
        // What was told of an upgrade that ended is no news any more.
        if (!running && !m_told.isEmpty()) {
            m_told.clear();
            emit progressText(QString());
        }
    });
}

void FirmwareController::setFirmwareWindow(TformFirmwareUpgrade* firmware)
{
    m_formFirmwareUpgrade = firmware;
    connect(firmware, &TformFirmwareUpgrade::upgradeCompleted, this,
            [this] { runGuarded(m_context.prompts, [this] { emit upgradeCompleted(); }); });
}

void FirmwareController::setFastUpgradeItem(QAction* item)
{
    m_menuFastUpgrade = item;
    item->setCheckable(true);
    const bool fast = savedFastUpgrade(m_context.documentsFolder);
    item->setChecked(fast);
    m_context.pedal().firmwareUpgrade().fast = fast;
    connectGuarded(item, &QAction::triggered, this, m_context.prompts,
                   [this] { menuFastUpgradeClick(); });
}

void FirmwareController::menuStartFirmwareUpgradeClick()
{
    if (!m_formFirmwareUpgrade)
        return;
    placeBelowOnce(m_formFirmwareUpgrade, m_mainWindow);
    m_formFirmwareUpgrade->show();
    m_formFirmwareUpgrade->raise();
    m_formFirmwareUpgrade->activateWindow();
}

void FirmwareController::menuFastUpgradeClick()
{
    if (!m_menuFastUpgrade)
        return;
    // An upgrade under way keeps its pace: the protocol took it when the upgrade started.
    const bool fast = m_menuFastUpgrade->isChecked();
    m_context.pedal().firmwareUpgrade().fast = fast;
    QString reason;
    if (!rememberChoice(fastUpgradeFilePath(m_context.documentsFolder), fast, &reason))
        throw EditorError(QStringLiteral("The choice of the fast upgrade could not be remembered "
                                         "in %1: %2")
                              .arg(QLatin1String(FastUpgradeFileName), reason));
}

void FirmwareController::hideWindow()
{
    if (m_formFirmwareUpgrade)
        m_formFirmwareUpgrade->hide();
}

void FirmwareController::bootloaderConnected()
{
    if (m_formFirmwareUpgrade)
        m_formFirmwareUpgrade->readyForUpgrade();
}

bool FirmwareController::finishLeftUpgrade()
{
    if (!m_formFirmwareUpgrade)
        return false;
    menuStartFirmwareUpgradeClick();
    if (!m_formFirmwareUpgrade->chooseTheOnlyFirmware())
        return false;
    // The window's own upgrade: its progress, the read-back, and its completion passed on.
    m_formFirmwareUpgrade->btnUpgradeFirmwareClick();
    return true;
}

bool FirmwareController::mayQuit()
{
    // Stopping an upgrade half-way leaves the pedal in its bootloader: the player decides.
    return !m_formFirmwareUpgrade || !m_formFirmwareUpgrade->upgrade().isRunning() ||
           m_context.prompts.askYesNo(QLatin1String(QuitDuringUpgradeQuestion));
}

QString FirmwareController::fastUpgradeFilePath(const QString& documentsFolder)
{
    return rememberedChoicePath(documentsFolder, FastUpgradeFileName);
}

bool FirmwareController::savedFastUpgrade(const QString& documentsFolder)
{
    return savedChoice(fastUpgradeFilePath(documentsFolder), false);
}

void FirmwareController::tellProgress()
{
    // The status line tells the upgrade's progress whether the window shows or not: the main
    // window is where the player looks when the firmware window is behind it.
    if (!m_context.pedal().firmwareUpgrade().isRunning())
        return;
    const QString text = m_progress->statusText();
    // The line changes only when what it says does: a repaint per chunk costs the upgrade time.
    if (text == m_told)
        return;
    m_told = text;
    emit progressText(text);
}

} // namespace gravoc
