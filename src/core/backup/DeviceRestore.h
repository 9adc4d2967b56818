#pragma once

#include "backup/DeviceBackup.h"
#include "parameters/MessageRule.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace gravoc {

class ParameterSet;

// What writing a settings backup back to the pedal sends, worked out against what the pedal
// holds: the values that differ and a message may set (messageRule), the assignments and the
// footswitch mode when they differ, and what differs but is not sent, with the reason. The
// messages are those the settings window sends: the live parameter messages, "Assign" and "Set
// Footswitch Mode".
struct RestorePlan {
    using Assignments = std::array<std::optional<std::uint16_t>, 4>;

    // A difference the restore leaves as the pedal holds it.
    struct Left {
        QString name;   // "Range", "Dry", "Control III"
        QString detail; // "the backup holds 5, the pedal 8"
        MessageRule why = MessageRule::NoMessage;

        // "Range (the backup holds 5, the pedal 8): no message sets it".
        QString text() const;
    };

    QList<int> values; // parameter indexes, in parameter order
    std::optional<Assignments> assignments;
    std::optional<std::uint8_t> footswitchMode;
    QList<Left> notRestored;

    bool empty() const { return values.isEmpty() && !assignments && !footswitchMode; }
    QStringList notRestoredNames() const;
    QStringList notRestoredLines() const;
    // Whether a locked dial is among what is left: unlocking them would restore it.
    bool leavesLocked() const;
};

// Why the backup's assignments cannot be sent as the settings window sends them (Control I and
// II only to the effect's assignable parameters, the remote footswitch only to bypass or preset);
// empty when they can.
QString restoreRefusal(const DeviceBackup& backup, const ParameterSet& parameters);

// The plan that brings a pedal holding `held` to `backup`, as far as messages may: the locked
// dials are sent only when `allParametersEnabled`.
RestorePlan planRestore(const DeviceBackup& backup, const DeviceBackup& held,
                        bool allParametersEnabled);

// What the plan for restoring `backup` to a pedal holding `held` changes, one line each in the
// player's words (as settingsDifferences words them). What no message sets is not among them: it
// stands in the plan's notRestored alone, so that each difference is named once, in one list.
QStringList restoreChanges(const RestorePlan& plan, const DeviceBackup& backup,
                           const DeviceBackup& held, const ParameterSet* parameters = nullptr);

// What the pedal reports after the plan was sent that differs from what was sent, by name;
// empty when it took everything.
QStringList restoreNotTaken(const RestorePlan& plan, const DeviceBackup& backup,
                            const DeviceBackup& now);

// What a control is assigned to, as the player reads it: the name of the effect's assignable
// parameter at that address (when the effect's parameters are given), the remote footswitch's
// function, "not assigned", or else the address itself.
QString assignmentText(const std::optional<std::uint16_t>& address, const ParameterSet* parameters);

// What differs between two sets of the pedal's settings, one line each in the player's words, from
// `from` to `to`: "Dry 512 → 640", "Wave II Pitch +7 → -5", "Control I: Dry → not assigned",
// "short press: bypass → preset". The effect's parameters, when given, name the assigned
// addresses; otherwise they read as addresses. Nothing when the two hold the same settings.
QStringList settingsDifferences(const DeviceBackup& from, const DeviceBackup& to,
                                const ParameterSet* parameters = nullptr);

} // namespace gravoc
