/*
 * Works out what writing a settings backup back to the pedal sends, and words the outcome for the
 * player. restoreRefusal checks the backup's assignments first. planRestore then compares the
 * backup with what the pedal holds and splits each difference into what is sent and what is left,
 * with the rule that leaves it. restoreChanges applies the plan to a copy of the held state, and
 * restoreNotTaken compares a later report with what was sent. assignmentText and
 * settingsDifferences give the player's wording used by both.
 */
#include "backup/DeviceRestore.h"

#include "device/DeviceInformation.h"
#include "device/HexText.h"
#include "parameters/ParameterMessages.h"
#include "parameters/PlayerValues.h"

namespace gravoc {

namespace {

constexpr int Control3 = 2;
constexpr int Remote = 3;

} // namespace

QString restoreRefusal(const DeviceBackup& backup, const ParameterSet& parameters)
{
    const RestorePlan::Assignments& wanted = backup.assignments;
    for (int k = 0; k < 2; ++k) {
        if (!wanted[k])
            continue;
        bool known = false;
        // Once any assignable has the wanted address, `known` stays true for the rest of the scan.
        for (const assignable_parameter* p : parameters.assignables())
            known = known || p->address == *wanted[k];
        if (!known)
            return QStringLiteral("%1 is assigned to address %2, which is none of the effect's "
                                  "assignable parameters.")
                .arg(QLatin1String(DeviceInformation::ControlNames[k]), hexNumber(*wanted[k], 4));
    }
    // An unassigned remote passes; an assigned one must be exactly the bypass or the preset
    // target.
    if (wanted[Remote] && *wanted[Remote] != RemoteBypassTarget &&
        *wanted[Remote] != RemotePresetTarget)
        return QStringLiteral("The remote footswitch is assigned to address %1, neither bypass "
                              "nor preset.")
            .arg(hexNumber(*wanted[Remote], 4));
    // An empty string means the assignments may be sent.
    return {};
}

QString RestorePlan::Left::text() const
{
    // For example "Range (the backup holds 5, the pedal 8): no message sets it", where the last
    // part is notSentReason's wording of `why`.
    return QStringLiteral("%1 (%2): %3").arg(name, detail, notSentReason(why));
}

QStringList RestorePlan::notRestoredNames() const
{
    QStringList names;
    for (const Left& left : notRestored)
        names.append(left.name);
    return names;
}

// True as soon as any left difference carries MessageRule::Locked.
bool RestorePlan::leavesLocked() const
{
    for (const Left& left : notRestored) {
        if (left.why == MessageRule::Locked)
            return true;
    }
    return false;
}

QStringList RestorePlan::notRestoredLines() const
{
    QStringList lines;
    for (const Left& left : notRestored)
        lines.append(left.text());
    return lines;
}

RestorePlan planRestore(const DeviceBackup& backup, const DeviceBackup& held,
                        bool allParametersEnabled)
{
    RestorePlan plan;
    // A value equal to the pedal's sends nothing and is not reported. A differing value goes into
    // `values` when messageRule says Sent, and otherwise into notRestored with both values in the
    // player's words.
    for (int n = 0; n < ParameterCount; ++n) {
        if (backup.values[n] == held.values[n])
            continue;
        const MessageRule rule = messageRule(n, allParametersEnabled);
        if (rule == MessageRule::Sent) {
            plan.values.append(n);
            continue;
        }
        plan.notRestored.append(
            {QString(ParameterSet::info(n).windowName),
             QStringLiteral("the backup holds %1, the pedal %2")
                 .arg(playerValueText(n, backup.values[n]), playerValueText(n, held.values[n])),
             rule});
    }
    // Control III's list offers only "Not Assigned": the window always sends it unassigned.
    RestorePlan::Assignments wanted = backup.assignments;
    if (wanted[Control3]) {
        wanted[Control3].reset();
        if (held.assignments[Control3] != backup.assignments[Control3])
            plan.notRestored.append({QStringLiteral("Control III"),
                                     QStringLiteral("the backup has it assigned to address %1")
                                         .arg(hexNumber(*backup.assignments[Control3], 4)),
                                     MessageRule::NoMessage});
    }
    // The four assignments are sent as one array whenever any entry differs, so a change to the
    // remote alone still sends all four.
    if (wanted != held.assignments)
        plan.assignments = wanted;
    // The footswitch mode is sent only when it differs from the pedal's.
    if (backup.footswitchMode != held.footswitchMode)
        plan.footswitchMode = backup.footswitchMode;
    return plan;
}

QStringList restoreChanges(const RestorePlan& plan, const DeviceBackup& backup,
                           const DeviceBackup& held, const ParameterSet* parameters)
{
    // The pedal as the restore leaves it: what is not sent stays as the pedal holds it, and the
    // assignments are those the plan sends, if it sends any.
    DeviceBackup reachable = held;
    for (int n : plan.values)
        reachable.values[n] = backup.values[n];
    if (plan.assignments)
        reachable.assignments = *plan.assignments;
    if (plan.footswitchMode)
        reachable.footswitchMode = *plan.footswitchMode;
    // Comparing held with reachable, not with the backup, leaves out every difference the plan
    // does not send.
    return settingsDifferences(held, reachable, parameters);
}

QStringList restoreNotTaken(const RestorePlan& plan, const DeviceBackup& backup,
                            const DeviceBackup& now)
{
    QStringList differ;
    // Only what the plan sent is checked, so a difference left in notRestored is never named here.
    // Values are named one by one, and the assignments and the mode as wholes.
    for (int n : plan.values) {
        if (now.values[n] != backup.values[n])
            differ.append(QString(ParameterSet::info(n).windowName));
    }
    if (plan.assignments && now.assignments != *plan.assignments)
        differ.append(QStringLiteral("the assignments"));
    if (plan.footswitchMode && now.footswitchMode != *plan.footswitchMode)
        differ.append(QStringLiteral("the footswitch mode"));
    return differ;
}

QString assignmentText(const std::optional<std::uint16_t>& address, const ParameterSet* parameters)
{
    // The order of checks is: unassigned, the two remote targets, the effect's assignables, then
    // four hex digits, e.g. "address 0105".
    if (!address)
        return QStringLiteral("not assigned");
    if (*address == RemoteBypassTarget)
        return QStringLiteral("bypass");
    if (*address == RemotePresetTarget)
        return QStringLiteral("preset");
    if (parameters) {
        for (const assignable_parameter* p : parameters->assignables()) {
            if (p->address == *address)
                return p->parameter_name;
        }
    }
    return QStringLiteral("address ") + hexNumber(*address, 4);
}

QStringList settingsDifferences(const DeviceBackup& from, const DeviceBackup& to,
                                const ParameterSet* parameters)
{
    QStringList lines = valueDifferences(from.values, to.values);
    // Each control whose assignment differs gets its own line, e.g. "Control I: Dry → not
    // assigned".
    for (int k = 0; k < int(from.assignments.size()); ++k) {
        if (from.assignments[k] != to.assignments[k])
            lines.append(QStringLiteral("%1: %2 \u2192 %3")
                             .arg(QLatin1String(DeviceInformation::ControlNames[k]),
                                  assignmentText(from.assignments[k], parameters),
                                  assignmentText(to.assignments[k], parameters)));
    }
    if (from.footswitchMode != to.footswitchMode) {
        // Both modes are worded press by press only when each maps to presses. The long press
        // passes the negation of longPressBypasses, so both calls hand footswitchPressText the
        // same sense as shortPressChangesPreset.
        const std::optional<FootswitchPresses> a = footswitchPressesOfMode(from.footswitchMode);
        const std::optional<FootswitchPresses> b = footswitchPressesOfMode(to.footswitchMode);
        if (a && b) {
            if (a->shortPressChangesPreset != b->shortPressChangesPreset)
                lines.append(QStringLiteral("short press: %1 \u2192 %2")
                                 .arg(footswitchPressText(a->shortPressChangesPreset),
                                      footswitchPressText(b->shortPressChangesPreset)));
            if (a->longPressBypasses != b->longPressBypasses)
                lines.append(QStringLiteral("long press: %1 \u2192 %2")
                                 .arg(footswitchPressText(!a->longPressBypasses),
                                      footswitchPressText(!b->longPressBypasses)));
        } else {
            // A mode without a press reading is worded by its number, e.g. "footswitch mode 1 →
            // 7".
            lines.append(QStringLiteral("footswitch mode %1 \u2192 %2")
                             .arg(from.footswitchMode)
                             .arg(to.footswitchMode));
        }
    }
    return lines;
}

} // namespace gravoc
