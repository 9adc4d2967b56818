/*
 * Forwards three main-window buttons to the pedal procedures and reports each outcome on the
 * status line. Assignments and footswitch choices are read from the settings window, if one is
 * set.
 */
#include "parameters/SettingsCommands.h"

#include "context/EditorContext.h"
#include "parameters/FXsettingsWindow.h"
#include "presets/PresetFiles.h"
#include "procedures/PedalProcedures.h"
#include "procedures/ProcedureOutcome.h"
#include "widgets/StatusLine.h"

namespace gravoc {

void SettingsCommands::btnSaveParametersClick()
{
    // Only a completed store moves the compare reference; a failed store, or one with no settings
    // window, keeps the last known state.
    const ProcedureOutcome outcome = m_context.pedal().storeParameters(m_context.parameters);
    // What the pedal now keeps is what a compare goes back to.
    if (outcome.done() && m_formFXsettings)
        m_formFXsettings->knownPedalValues().setReference(currentValues(m_context.parameters));
    m_status.showOutcome(outcome, QStringLiteral("Save Parameters sent"));
}

void SettingsCommands::btnAssignClick()
{
    // With no settings window there is nothing to read, so the click does nothing and the status
    // line stays as it was.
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
