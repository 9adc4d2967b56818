#include "parameters/SettingsCommands.h"

#include "app/EditorContext.h"
#include "parameters/FXsettingsWindow.h"
#include "procedures/PedalProcedures.h"
#include "procedures/ProcedureOutcome.h"
#include "widgets/StatusLine.h"

namespace gravoc {

void SettingsCommands::btnSaveParametersClick()
{
    m_status.showOutcome(m_context.pedal().storeParameters(m_context.parameters),
                         QStringLiteral("Save Parameters sent"));
}

void SettingsCommands::btnAssignClick()
{
    if (!m_formFXsettings)
        return;
    m_status.showOutcome(
        m_context.pedal().assign(m_formFXsettings->chosenAssignments(), m_context.parameters),
        QStringLiteral("Assignments sent"));
}

void SettingsCommands::btnSetFootswitchModeClick()
{
    if (!m_formFXsettings)
        return;
    const FootswitchPresses presses = m_formFXsettings->chosenFootswitchPresses();
    m_status.showOutcome(
        m_context.pedal().setFootswitch(presses.shortPressChangesPreset, presses.longPressBypasses),
        QStringLiteral("Footswitch behaviour sent"));
}

} // namespace gravoc
