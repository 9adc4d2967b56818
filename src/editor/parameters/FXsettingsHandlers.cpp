// The settings window's handlers: dial turns and list choices, the device-information record
// shown in the window, and what its lists and radio buttons choose to send.

#include "base/DebugLog.h"
#include "device/HexText.h"
#include "parameters/FXsettingsWindow.h"
#include "parameters/ParameterMessages.h"
#include "parameters/ParameterModel.h"
#include "parameters/PlayerValues.h"
#include "presets/EditHistory.h"
#include "presets/PresetFiles.h"
#include "procedures/PedalProcedures.h"
#include "widgets/ArcDial.h"
#include "widgets/Switch.h"

#include <QComboBox>
#include <QHash>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStandardItemModel>

#include <algorithm>
#include <cstdlib>

namespace gravoc {

std::uint32_t TformFXsettings::SendDialValue(ArcDial* dial, std::uint16_t address)
{
    // Moving the dial out of the dead zone runs its handler again, which sends the stop's value
    // before this run sends it too.
    dial->setAngle(int(SnapDialAngle(dial->angle())));
    const std::uint32_t value = DialAngleToLevelValue(dial->angle());
    sendLive(address, value);
    return value;
}

void TformFXsettings::sendLive(std::uint16_t address, std::uint32_t value)
{
    m_lastLive = m_context.pedal().sendLiveParameter(address, value, m_context.parameters);
}

QString TformFXsettings::sentText(int index) const
{
    return QStringLiteral("%1 %2 sent")
        .arg(QString(ParameterSet::info(index).windowName),
             playerValueText(index, m_context.parameters.value(index)));
}

void TformFXsettings::tellTurnEnded(const ArcDial* dial)
{
    // Named once at the end, with the value the pedal was last sent, not at every degree.
    const auto turn = m_turnsUnderWay.constFind(dial);
    if (turn == m_turnsUnderWay.constEnd())
        return;
    const ProcedureOutcome outcome = *turn;
    m_turnsUnderWay.erase(turn);
    const int index = dialParameter(dial);
    if (index >= 0)
        emit valueSent(outcome, sentText(index));
}

namespace {

// The dial angle of a place on the travel (DialAngleToPosition's inverse): from the minimum stop
// at -135 clockwise to -179, then from 179 down to the maximum stop at -45.
int angleOfPosition(int position)
{
    return position <= 44 ? -135 - position : 224 - position;
}

} // namespace

void TformFXsettings::turnFromShownValue(ArcDial* dial, int from, std::uint32_t shown)
{
    // A dial that shows a value it was set to (a record, a preset, the reference of a compare, a
    // typed value) points only near it: the value 200 points where a turn reads 194. A turn
    // counts its degrees from the value, not from the pointer, so that a step up never lowers
    // the value: one step up from 200 gives 202, the next place above, and one step down 198.
    // Steps are what the keys, the wheel and a drag's moves make, a page at most; a jump to an
    // angle (an assistive technology setting the dial) takes the value of that angle.
    constexpr int LongestStep = 10;
    const int fromPosition = int(DialAngleToPosition(from));
    const int toPosition = int(DialAngleToPosition(dial->angle()));
    const int degrees = toPosition - fromPosition;
    if (degrees == 0 || std::abs(degrees) > LongestStep)
        return;
    const std::int64_t level = shown >> 13;
    constexpr int LastPosition = 269;
    int place = degrees > 0 ? 0 : LastPosition;
    if (degrees > 0) {
        // The first place above the value, then the rest of the turn.
        while (place < LastPosition && PositionToLevel(place) <= level)
            ++place;
        place += degrees - 1;
    } else {
        while (place > 0 && PositionToLevel(place) >= level)
            --place;
        place += degrees + 1;
    }
    place = std::clamp(place, 0, LastPosition);
    if (place == toPosition)
        return;
    // Only the pointer moves here: the caller sends the value of the place.
    const QScopedValueRollback<bool> showing(m_showingRecord, true);
    dial->setAngle(angleOfPosition(place));
}

template <typename Parameter> void TformFXsettings::dialTurned(ArcDial* dial, Parameter& parameter)
{
    // Where the pointer was before this change, followed through every change of the angle.
    const auto known = m_dialAngles.constFind(dial);
    const int from = known == m_dialAngles.constEnd() ? dial->angle() : *known;
    m_dialAngles[dial] = dial->angle();
    // A dial moved to show a record keeps the record's value: the angle only approximates it.
    if (m_showingRecord)
        return;
    const PresetValues before = currentValues(m_context.parameters);
    // A turn sets the value: the mark of a value not taken goes.
    dial->clearNotTaken();
    turnFromShownValue(dial, from, parameter.value);
    parameter.value = SendDialValue(dial, parameter.address);
    m_turnsUnderWay.insert(dial, m_lastLive);
    refreshReadouts();
    noteChange(dialParameter(dial), before);
}

void TformFXsettings::OnChange_dialInputLevel()
{
    dialTurned(dialInputLevel, m_context.parameters.paramInputLevel);
}

void TformFXsettings::dialClipWaveChange()
{
    dialTurned(dialClipWave, m_context.parameters.paramWaveClip);
}

void TformFXsettings::dialWave2LevelChange()
{
    dialTurned(dialWave2Level, m_context.parameters.paramWave2Level);
}

void TformFXsettings::dialDryChange()
{
    dialTurned(dialDry, m_context.parameters.paramDry);
}

void TformFXsettings::dialMinus1OctChange()
{
    dialTurned(dialMinus1Oct, m_context.parameters.paramMinus1Oct);
}

void TformFXsettings::dialMinus2OctChange()
{
    dialTurned(dialMinus2Oct, m_context.parameters.paramMinus2Oct);
}

void TformFXsettings::dialSubMixChange()
{
    dialTurned(dialSubMix, m_context.parameters.paramSubMix);
}

void TformFXsettings::VariWavePitchOnChange()
{
    if (m_showingRecord)
        return;
    const int row = cmbVariableWavePitch->currentIndex();
    if (row < 0 || row >= int(WavePitchTable.size()))
        return;
    assignable_parameter& pitch = m_context.parameters.paramWave2Pitch;
    const auto value = std::uint32_t(WavePitchTable[row]);
    const PresetValues before = currentValues(m_context.parameters);
    sendLive(pitch.address, value);
    pitch.value = value;
    const int index = parameterIndexByName(QStringLiteral("Wave II Pitch")).value_or(-1);
    noteChange(index, before);
    if (index >= 0)
        emit valueSent(m_lastLive, sentText(index));
}

QStandardItem* TformFXsettings::selectedEntry(const QComboBox* list)
{
    return static_cast<QStandardItemModel*>(list->model())->item(list->currentIndex());
}

void TformFXsettings::assignOnChange(const QComboBox* list, int k)
{
    assignFlags[k] = selectedEntry(list) != notAssignedItems[k] ? 1 : 0;
}

void TformFXsettings::ControlUNOassignOnChange()
{
    assignOnChange(cmbAssignCtrlUNO, 0);
}

void TformFXsettings::ControlDUEassignOnChange()
{
    assignOnChange(cmbAssignCtrlDUE, 1);
}

void TformFXsettings::ControlTREassignOnChange()
{
    assignOnChange(cmbAssignCtrlTRE, 2);
}

void TformFXsettings::RemoteAssignOnChange()
{
    assignOnChange(cmbAssignRemote, 3);
}

QStringList TformFXsettings::editsThePedalLacks(const DeviceInformation& information,
                                                std::array<std::uint32_t, 15>* edits) const
{
    const KnownPedalValues::Values& reported = information.fields.values;
    KnownPedalValues::Values mine = reported;
    for (int n = 0; n < ParameterCount; ++n) {
        const std::uint32_t shown = m_context.parameters.value(n);
        if (shown != reported[n] && !m_known.mark(n, shown).isEmpty())
            mine[n] = shown;
    }
    if (edits)
        *edits = mine;
    return valueDifferences(reported, mine);
}

void TformFXsettings::showDeviceInformation(const DeviceInformation& information)
{
    const DeviceBackup& fields = information.fields;

    footswitchMode = fields.footswitchMode;
    m_context.log.PrintToConsole(QStringLiteral("Footswitch Mode: %1").arg(footswitchMode));
    if (const std::optional<FootswitchPresses> presses = information.footswitchPresses()) {
        // Selecting one button of a group clears the other.
        (presses->shortPressChangesPreset ? chkChangePresetShortPress : chkBypassShortPress)
            ->setChecked(true);
        (presses->longPressBypasses ? chkBypassLongPress : chkChangePresetLongPress)
            ->setChecked(true);
    }

    m_reportedAssignments = fields.assignments;
    m_assignmentsMatchedAgainst.reset();
    showReportedAssignments();

    ParameterSet& p = m_context.parameters;
    // What the pedal reports is the new starting point: nothing before it can be undone.
    if (m_history)
        m_history->clear();
    reportedValues = fields.values;
    // What the window showed that the pedal holds otherwise: a value marked as not the pedal's,
    // or one the pedal's own knobs changed since the editor last knew it.
    KnownPedalValues::Values replaced = reportedValues;
    for (int n = 0; n < ParameterCount; ++n) {
        const std::uint32_t shown = p.value(n);
        if (!m_known.mark(n, shown).isEmpty() || m_known.value(n))
            replaced[n] = shown;
    }
    m_lastReadDifferences = valueDifferences(replaced, reportedValues);
    // The pedal's own values now stand on every dial: no mark of a value not taken is left.
    markNotTaken({});
    m_known.reported(reportedValues);
    for (int n = 0; n < ParameterCount; ++n)
        p.setValue(n, reportedValues[n]);
    for (int n = 0; n < ParameterCount; ++n)
        m_context.log.PrintToConsole(QString(ParameterSet::info(n).logLabel) +
                                     hexNumber(reportedValues[n], 8));
    ShowParameterObjects();
}

namespace {

std::array<std::uint16_t, 4> assignableAddresses(const ParameterSet& p)
{
    std::array<std::uint16_t, 4> addresses{};
    const std::array<const assignable_parameter*, 4> parameters = p.assignables();
    for (std::size_t i = 0; i < parameters.size(); ++i)
        addresses[i] = parameters[i]->address;
    return addresses;
}

} // namespace

void TformFXsettings::showAssignmentsAgainstNewAddresses()
{
    const ParameterSet& p = m_context.parameters;
    if (!m_reportedAssignments || !p.addressesRead ||
        m_assignmentsMatchedAgainst == assignableAddresses(p))
        return;
    showReportedAssignments();
}

void TformFXsettings::showReportedAssignments()
{
    const std::array<std::optional<std::uint16_t>, 4>& reported = *m_reportedAssignments;
    const ParameterSet& p = m_context.parameters;
    const std::array<QComboBox*, 3> controls{cmbAssignCtrlUNO, cmbAssignCtrlDUE, cmbAssignCtrlTRE};
    // Rows 1 to 4 of the control lists are the assignable parameters in the order of their type.
    const std::array<const assignable_parameter*, 4> rowParameters = p.assignables();

    // Selecting a row runs the list's change handler when the row changes, so assignFlags
    // follows the lists.
    bool waiting = false;
    for (int k = 0; k < 3; ++k) {
        const std::optional<std::uint16_t> address = reported[k];
        if (!address) {
            controls[k]->setCurrentIndex(0);
            continue;
        }
        if (!p.addressesRead) {
            // The placeholder addresses would match anything, or nothing.
            waiting = true;
            continue;
        }
        int row = -1;
        for (int r = 0; r < 4; ++r) {
            if (*address == rowParameters[r]->address)
                row = r + 1;
        }
        if (row < 0)
            continue; // an address the editor does not know leaves the list as it is
        if (row >= controls[k]->count()) {
            // Control III offers only "Not Assigned": the pedal's assignment is kept in the log.
            m_context.log.PrintToConsole(
                QStringLiteral("Control III is assigned on the pedal to address %1, which this "
                               "list cannot show.")
                    .arg(hexNumber(*address, 4)));
            continue;
        }
        controls[k]->setCurrentIndex(row);
    }

    const std::optional<std::uint16_t> remote = reported[3];
    if (!remote)
        cmbAssignRemote->setCurrentIndex(0);
    else if (*remote == RemoteBypassTarget)
        cmbAssignRemote->setCurrentIndex(1);
    else if (*remote == RemotePresetTarget)
        cmbAssignRemote->setCurrentIndex(2);

    if (p.addressesRead)
        m_assignmentsMatchedAgainst = assignableAddresses(p);
    else if (waiting)
        m_context.log.PrintToConsole(
            QStringLiteral("The knobs' assignments are shown once an effect is opened."));
}

void TformFXsettings::ShowParameterObjects()
{
    const ParameterSet& p = m_context.parameters;
    // The dials and the pitch list only show the values: their handlers neither send nor
    // replace a value with the one read back from a dial's angle.
    const QScopedValueRollback<bool> showing(m_showingRecord, true);
    const auto showLevel = [](ArcDial* dial, std::uint32_t value) {
        dial->setAngle(ValueToDialAngle(value, 1024, false));
    };
    const auto showSwitch = [](Switch* s, std::uint32_t value, std::uint32_t on,
                               std::uint32_t off) {
        if (value == on)
            s->setChecked(true);
        else if (value == off)
            s->setChecked(false);
    };
    showLevel(dialDry, p.paramDry.value);
    showLevel(dialSubMix, p.paramSubMix.value);
    showLevel(dialMinus1Oct, p.paramMinus1Oct.value);
    showLevel(dialMinus2Oct, p.paramMinus2Oct.value);
    showSwitch(swtWave, p.paramWave.value, 0x400000, 0x600000);
    dialLowPass->setAngle(ValueToDialAngle(p.paramLowPass.value, 24, false));
    dialHighPass->setAngle(ValueToDialAngle(p.paramHighPass.value, 16, false));
    dialAttack->setAngle(ValueToDialAngle(p.paramAttack.value, 12, true));
    showSwitch(swtBalance, p.paramBalance.value, 0x800000, 0);
    showSwitch(swtSplit, p.paramSplit.value, 1, 0);
    dialRange->setAngle(ValueToDialAngle(p.paramRange.value, 16, false));
    showLevel(dialInputLevel, p.paramInputLevel.value);
    showLevel(dialClipWave, p.paramWaveClip.value);
    showLevel(dialWave2Level, p.paramWave2Level.value);

    for (int r = 0; r < int(WavePitchTable.size()); ++r) {
        if (std::uint32_t(WavePitchTable[r]) == p.paramWave2Pitch.value)
            cmbVariableWavePitch->setCurrentIndex(r);
    }
    refreshReadouts();
}

PedalProcedures::Assignments TformFXsettings::chosenAssignments() const
{
    const ParameterSet& p = m_context.parameters;
    const auto target = [&](const QComboBox* list, int k) {
        return selectedEntry(list) == notAssignedItems[k] ? NotAssignedTarget
                                                          : assignTarget(p, list->currentText());
    };
    const QStandardItem* remoteEntry = selectedEntry(cmbAssignRemote);
    PedalProcedures::Assignments chosen;
    chosen.flags = assignFlags;
    chosen.control1 = target(cmbAssignCtrlUNO, 0);
    chosen.control2 = target(cmbAssignCtrlDUE, 1);
    chosen.remote = remoteEntry == remoteBypassItem   ? RemoteBypassTarget
                    : remoteEntry == remotePresetItem ? RemotePresetTarget
                                                      : NotAssignedTarget;
    return chosen;
}

FootswitchPresses TformFXsettings::chosenFootswitchPresses() const
{
    // Each group always has exactly one button selected.
    return {chkChangePresetShortPress->isChecked(), chkBypassLongPress->isChecked()};
}

} // namespace gravoc
