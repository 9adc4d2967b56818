// The procedure that writes a settings backup back to the pedal and checks that it took it.

#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/Pacer.h"
#include "parameters/ParameterMessages.h"
#include "procedures/PedalProcedures.h"

namespace gravoc {

// The steps run in a fixed order. First the backup is refused if it cannot be sent. Then the
// exchange is taken and the pedal is read. Its effect is compared with the backup's, the restore
// is planned against what the pedal now holds, and the plan is sent. Last, the pedal is read again
// to see which planned items it did not take. The report is filled as each step completes, so a
// failed restore still shows the plan and what went out.
ProcedureOutcome PedalProcedures::restoreSettings(const DeviceBackup& backup,
                                                  const ParameterSet& parameters,
                                                  bool allParametersEnabled,
                                                  const std::function<QString(int)>& effectText,
                                                  RestoreReport* report)
{
    // Without a caller's report, a local one takes the writes, so the rest of the method never
    // checks for null.
    RestoreReport unused;
    RestoreReport& r = report ? *report : unused;
    // Cleared first, so nothing from an earlier restore survives in the caller's report.
    r = {};
    // A backup whose assignments no window could send is refused before the pedal is asked.
    if (const QString why = restoreRefusal(backup, parameters); !why.isEmpty())
        return tell(ProcedureOutcome::Kind::BadInput, PedalMessages::restoreCannotSend(why));
    // A blocked live message means BadInput while a pedal is connected, or NoPedal when none is.
    if (const std::optional<QString> why = liveMessagesBlocked(parameters))
        return ProcedureOutcome::of(isConnected() ? ProcedureOutcome::Kind::BadInput
                                                  : ProcedureOutcome::Kind::NoPedal,
                                    PedalMessages::notSent(*why, QStringLiteral("the restore")));

    // The exchange is held until the method returns. If another exchange is under way, the method
    // returns busy and nothing is read or sent.
    Connection::Exchange exchange(m_connection);
    if (!exchange)
        return busy();
    // What the pedal holds now decides what is sent, and its effect must be the backup's.
    DeviceInformation before;
    if (const ProcedureOutcome asked = readDeviceInformation(&before); !asked.done())
        return asked;
    if (before.fields.effectNumber != backup.effectNumber)
        return tell(ProcedureOutcome::Kind::BadInput,
                    PedalMessages::restoreOtherEffect(effectText(backup.effectNumber),
                                                      effectText(before.fields.effectNumber),
                                                      m_frontEnd));
    r.plan = planRestore(backup, before.fields, allParametersEnabled);
    // An empty plan means the pedal already holds the backup's values. The method returns Done
    // without sending anything or reading the pedal a second time.
    if (r.plan.empty())
        return ProcedureOutcome::of(ProcedureOutcome::Kind::Done);
    // Sending stops at the first failure. From that point r.sent names only what went out before
    // it.
    if (const ProcedureOutcome sent = sendRestorePlan(r.plan, backup, parameters, &r.sent);
        !sent.done())
        return sent;

    // The pedal's own word that it took everything.
    DeviceInformation after;
    if (const ProcedureOutcome asked = readDeviceInformation(&after); !asked.done())
        return asked;
    // Compares the second read with the backup for each planned item. An item the pedal holds
    // differently is listed as not taken.
    r.notTaken = restoreNotTaken(r.plan, backup, after.fields);
    if (!r.notTaken.isEmpty())
        return tell(ProcedureOutcome::Kind::Refused, PedalMessages::restoreNotTaken(r.notTaken));
    return ProcedureOutcome::of(ProcedureOutcome::Kind::Done);
}

// Sends the planned values first, then the assignments, then the footswitch mode, stopping at the
// first failure. A name is appended only after its send succeeds, so sentNames lists exactly what
// reached the pedal. sentNames must not be null.
ProcedureOutcome PedalProcedures::sendRestorePlan(const RestorePlan& plan,
                                                  const DeviceBackup& backup,
                                                  const ParameterSet& parameters,
                                                  QStringList* sentNames)
{
    for (int n : plan.values) {
        const ProcedureOutcome sent =
            sendMessage(liveParameterMessage(parameters.address(n), backup.values[n]),
                        LiveParameterMessageBytes, false);
        if (!sent.done())
            return sent;
        sentNames->append(QString(ParameterSet::info(n).windowName));
    }
    if (plan.assignments) {
        const RestorePlan::Assignments& a = *plan.assignments;
        Assignments assignments;
        // The flags mark which controls are assigned. The third flag is always 0 and the third
        // planned slot is not sent. The fourth slot goes out as the remote.
        assignments.flags = {std::uint8_t(a[0].has_value()), std::uint8_t(a[1].has_value()), 0,
                             std::uint8_t(a[3].has_value())};
        // An unassigned control is sent as NotAssignedTarget with its flag 0.
        assignments.control1 = a[0].value_or(NotAssignedTarget);
        assignments.control2 = a[1].value_or(NotAssignedTarget);
        assignments.remote = a[3].value_or(NotAssignedTarget);
        if (const ProcedureOutcome sent = sendAssignMessage(assignments); !sent.done())
            return sent;
        sentNames->append(QStringLiteral("the assignments"));
    }
    if (plan.footswitchMode) {
        // The stored mode is turned back into the two press behaviours the footswitch message
        // carries.
        const FootswitchPresses presses = *footswitchPressesOfMode(*plan.footswitchMode);
        if (const ProcedureOutcome sent =
                sendFootswitchMessage(presses.shortPressChangesPreset, presses.longPressBypasses);
            !sent.done())
            return sent;
        sentNames->append(QStringLiteral("the footswitch mode"));
    }
    return ProcedureOutcome::of(ProcedureOutcome::Kind::Done);
}

} // namespace gravoc
