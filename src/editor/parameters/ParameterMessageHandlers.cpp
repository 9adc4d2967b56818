// The main window's buttons that send the effect settings: "Save Parameters", "Assign" and
// "Set Footswitch Mode".

#include "app/MainWindow.h"
#include "base/DebugLog.h"
#include "base/Prompts.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/Pacer.h"
#include "parameters/FXsettingsWindow.h"
#include "parameters/ParameterMessages.h"

#include <QPushButton>

namespace gravoc {

namespace {

// Time the pedal is given to take a stored-settings or assign message before the next one.
constexpr int SettingsMessagePauseMs = 100;

} // namespace

void TformMain::btnSaveParametersClick()
{
    Connection::Exchange exchange(m_context.connection);
    if (!exchange)
        return;
    const QString text = storeSettingsMessage(m_context.parameters);
    m_context.log.PrintToConsole(QStringLiteral("Store settings message (HEX): ") + text);
    const int n = int(text.size() / 2);
    m_context.log.PrintToConsole(QString::number(n));
    DeviceLink& link = m_context.link;
    link.putHexText(text, n);
    link.PurgeTx();
    link.WriteToDevice(n);
    m_context.pacer.pause(SettingsMessagePauseMs);
}

void TformMain::btnAssignClick()
{
    if (!m_formFXsettings)
        return;
    // Lists that were never matched with the pedal's assignments would send "not assigned" for
    // its knobs, erasing them: the user is told to open the effect first.
    const QString refusal = m_formFXsettings->assignRefusal();
    if (!refusal.isEmpty()) {
        m_context.log.PrintToConsole(refusal);
        m_context.prompts.showMessage(refusal);
        return;
    }
    Connection::Exchange exchange(m_context.connection);
    if (!exchange)
        return;
    const QString text = m_formFXsettings->BuildAssignMessage();
    m_context.link.sendHexText(text, AssignMessageBytes);
    btnAssign->setEnabled(false);
    m_context.pacer.pause(SettingsMessagePauseMs);
    btnAssign->setEnabled(true);
}

void TformMain::btnSetFootswitchModeClick()
{
    if (!m_formFXsettings)
        return;
    Connection::Exchange exchange(m_context.connection);
    if (!exchange)
        return;
    const QString text = m_formFXsettings->BuildFootswitchMessage();
    m_context.log.PrintToConsole(text);
    m_context.link.sendHexText(text, FootswitchMessageBytes);
}

} // namespace gravoc
