#include "firmware/FirmwareController.h"

#include "app/EditorContext.h"
#include "app/ErrorHandler.h"
#include "base/Prompts.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "widgets/WindowPlacement.h"

namespace gravoc {

FirmwareController::FirmwareController(EditorContext& context, QWidget* mainWindow)
    : QObject(mainWindow), m_context(context), m_mainWindow(mainWindow)
{
}

void FirmwareController::setFirmwareWindow(TformFirmwareUpgrade* firmware)
{
    m_formFirmwareUpgrade = firmware;
    connect(firmware, &TformFirmwareUpgrade::upgradeCompleted, this,
            [this] { runGuarded(m_context.prompts, [this] { emit upgradeCompleted(); }); });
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

void FirmwareController::hideWindow()
{
    if (m_formFirmwareUpgrade)
        m_formFirmwareUpgrade->hide();
}

bool FirmwareController::mayQuit()
{
    // Stopping an upgrade half-way leaves the pedal in its bootloader: the player decides.
    return !m_formFirmwareUpgrade || !m_formFirmwareUpgrade->upgrade().isRunning() ||
           m_context.prompts.askYesNo(QLatin1String(QuitDuringUpgradeQuestion));
}

} // namespace gravoc
