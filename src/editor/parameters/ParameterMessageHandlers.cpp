// The main window's buttons that send the effect settings: "Save Parameters", "Assign" and
// "Set Footswitch Mode".

#include "app/MainWindow.h"
#include "parameters/FXsettingsWindow.h"
#include "procedures/PedalProcedures.h"
#include "procedures/ProcedureOutcome.h"

#include <QPushButton>

namespace gravoc {

void TformMain::btnSaveParametersClick()
{
    showOutcome(m_context.pedal().storeParameters(m_context.parameters),
                QStringLiteral("Values sent for the pedal to store"));
}

void TformMain::btnAssignClick()
{
    if (!m_formFXsettings)
        return;
    const ProcedureOutcome outcome =
        m_context.pedal().assign(m_formFXsettings->chosenAssignments(), m_context.parameters);
    // The button is given back once the pedal has had its time to take the message.
    if (outcome.kind != ProcedureOutcome::Kind::BadInput &&
        outcome.kind != ProcedureOutcome::Kind::Busy)
        btnAssign->setEnabled(true);
    showOutcome(outcome, QStringLiteral("Assignments sent"));
}

void TformMain::btnSetFootswitchModeClick()
{
    if (!m_formFXsettings)
        return;
    const FootswitchPresses presses = m_formFXsettings->chosenFootswitchPresses();
    showOutcome(
        m_context.pedal().setFootswitch(presses.shortPressChangesPreset, presses.longPressBypasses),
        QStringLiteral("Footswitch behaviour sent"));
}

} // namespace gravoc
