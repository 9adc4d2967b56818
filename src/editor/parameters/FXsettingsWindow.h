#pragma once

#include "context/EditorContext.h"
#include "device/DeviceInformation.h"
#include "parameters/KnownPedalValues.h"
#include "parameters/NotTaken.h"
#include "parameters/ParameterMessages.h"
#include "parameters/ParameterModel.h"
#include "procedures/PedalProcedures.h"

#include <QHash>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QStandardItem;

namespace gravoc {

class ArcDial;
class EditHistory;
class Switch;

// The effect settings window: seven level dials, the Wave II pitch list, the assignment of the
// pedal's three control knobs and its remote footswitch, the footswitch behaviour, and, read-only,
// the settings the editor cannot change. A turn of an editable dial or a new pitch row reaches the
// pedal at once; assignments and footswitch behaviour are sent by the main window's buttons.
//
// It also shows the pedal's device-information record, whether it is open or not.
class TformFXsettings : public QWidget {
    Q_OBJECT
public:
    explicit TformFXsettings(EditorContext& context, QWidget* parent = nullptr);

    // Handlers of the window's controls.
    void OnChange_dialInputLevel();
    void dialClipWaveChange();
    void dialWave2LevelChange();
    void dialDryChange();
    void dialMinus1OctChange();
    void dialMinus2OctChange();
    void dialSubMixChange();
    void VariWavePitchOnChange();
    void ControlUNOassignOnChange();
    void ControlDUEassignOnChange();
    void ControlTREassignOnChange();
    void RemoteAssignOnChange();

    // Snaps the dial out of the dead zone, sends the parameter's new value to the pedal and
    // returns it.
    std::uint32_t SendDialValue(ArcDial* dial, std::uint16_t address);

    // Enables every control of the window, or disables them all; the read-only ones stay
    // disabled either way, and the four that "Enable All Parameters" unlocks are enabled with
    // the others while it is ticked.
    void SetSettingsControlsEnabled(bool enabled);
    // Settings > "Enable All Parameters": unlocks the dry, sub mix and two octave dials, or locks
    // them again, and ticks the menu item to match. Unlocked, they can be turned whenever the
    // window's other controls can (while a pedal is connected).
    void OnClickEnableAllParameters(QAction* menuItem);
    // True for the dry, sub mix and two octave dials while "Enable All Parameters" is not
    // ticked: they can be neither turned nor typed, and their tooltips say how to unlock them.
    bool isLocked(const ArcDial* dial) const;

    // Shows the pedal's device information: the footswitch mode on the radio buttons, the
    // assignments in the control lists and the fifteen values on the dials, switches and pitch
    // list. It sends nothing to the pedal: each parameter takes the reported value as it stands,
    // and the controls only show it.
    // The assignments are kept: a knob's reported address can only be matched with a parameter
    // once an effect's addresses are read, so until then its list is left as it is, and the
    // kept assignments are shown again each time an effect brings other addresses.
    void showDeviceInformation(const DeviceInformation& information);
    // Before a record is shown: the values the window holds that the pedal does not have (each
    // marked on its dial as not the pedal's, and other than the record's), one line each in the
    // player's units ("Dry 0 → 700", from the pedal's to the window's). `edits` gets the record's
    // values with the window's in their place. Nothing when the window holds no such edits.
    QStringList editsThePedalLacks(const DeviceInformation& information,
                                   std::array<std::uint32_t, 15>* edits) const;
    // Shows the parameter objects' values on the dials, switches and the pitch list, sending
    // nothing (a loaded preset uses it too).
    void ShowParameterObjects();

    // What the main window's "Assign" and "Set Footswitch Mode" send, read from this window's
    // lists and radio buttons.
    PedalProcedures::Assignments chosenAssignments() const;
    FootswitchPresses chosenFootswitchPresses() const;

    // The undo history the window's changes go to (none: they are not kept).
    void setHistory(EditHistory* history) { m_history = history; }

    // Each dial's readout: its parameter's value as a player reads it (a level 0 to 1023, a step
    // of Low Pass, High Pass, Attack or Range). Set again whenever a value changes.
    void refreshReadouts();
    // A value typed for an editable dial, in the player's units: checked, set on the dial and
    // the parameter, and sent as a turn sends it. False, with the reason, when the text is no
    // value of the parameter; nothing changes then.
    bool enterDialValue(ArcDial* dial, const QString& text, QString* why = nullptr);

    // What the editor knows the pedal holds. Each dial whose value the pedal is not known to hold
    // is marked (dialMark says how); the marks follow every change of a value.
    KnownPedalValues& knownPedalValues() { return m_known; }
    QString dialMark(const ArcDial* dial) const;
    void refreshMarks();
    // The dials that kept their own value where the last preset, paste, undo, compare or restore
    // asked for another: each carries a mark whose tooltip says why and what to do; every other
    // dial's mark goes. A turn or a typed value takes its dial's mark away, a record all of them.
    void markNotTaken(const NotTakenMarks& marks);
    // The values the window showed that the last record replaced, where the pedal was known to
    // hold them otherwise or they had been changed here unsent: "Dry 700 → 0".
    const QStringList& lastReadDifferences() const { return m_lastReadDifferences; }

    // Shows whether a compare is on and which sound plays, the pedal's reference or the edits;
    // `differences` are the values that differ from the edits to the reference, one a line.
    void showCompare(bool comparing, const QString& differences);

    // Runs when the window is shown: loads the selected effect's algorithm text and takes the
    // parameter addresses from its header.
    void FormShow();
    // True when the last FormShow ended with an error (the effect's algorithm was not found).
    bool formShowFailed = false;

    // Controls, named as on the window.
    ArcDial* dialDry = nullptr;
    ArcDial* dialMinus1Oct = nullptr;
    ArcDial* dialSubMix = nullptr;
    ArcDial* dialMinus2Oct = nullptr;
    ArcDial* dialLowPass = nullptr;
    ArcDial* dialHighPass = nullptr;
    ArcDial* dialRange = nullptr;
    ArcDial* dialAttack = nullptr;
    Switch* swtBalance = nullptr;
    Switch* swtWave = nullptr;
    Switch* swtSplit = nullptr;
    ArcDial* dialClipWave = nullptr;
    ArcDial* dialInputLevel = nullptr;
    QFrame* RoundRect1 = nullptr;
    ArcDial* dialWave2Level = nullptr;
    QComboBox* cmbVariableWavePitch = nullptr;
    QLabel* lblAssignControls = nullptr;
    QComboBox* cmbAssignCtrlUNO = nullptr;
    QComboBox* cmbAssignCtrlDUE = nullptr;
    QComboBox* cmbAssignCtrlTRE = nullptr;
    QComboBox* cmbAssignRemote = nullptr;
    QLabel* Label4 = nullptr;
    QRadioButton* chkBypassShortPress = nullptr;
    QRadioButton* chkChangePresetShortPress = nullptr;
    QLabel* Label5 = nullptr;
    QRadioButton* chkBypassLongPress = nullptr;
    QRadioButton* chkChangePresetLongPress = nullptr;
    // Not of the design: in the free space under the footswitch groups, what a compare plays,
    // and the button that switches it (as Settings > Compare does).
    QLabel* lblCompare = nullptr;
    QPushButton* btnCompare = nullptr;

    // The "Not Assigned" entries of Control I, II, III and the remote footswitch, and the remote
    // footswitch's two functions. A choice is recognised by its entry.
    std::array<QStandardItem*, 4> notAssignedItems{};
    QStandardItem* remoteBypassItem = nullptr;
    QStandardItem* remotePresetItem = nullptr;

    // 1 for each of Control I, II, III and the remote footswitch whose list shows anything but
    // "Not Assigned".
    std::array<std::uint8_t, 4> assignFlags{};
    // The last footswitch mode and parameter values the pedal reported.
    std::uint16_t footswitchMode = 0;
    std::array<std::uint32_t, ParameterCount> reportedValues{};
    bool allParametersEnabled = false;

signals:
    // A value the player set went to the pedal, or did not: named once, when a turn of a dial
    // ends, a typed value is taken or a pitch row is chosen, as "Input Level 700 sent" (the
    // value the pedal was sent), with how its last live message went.
    void valueSent(const gravoc::ProcedureOutcome& outcome, const QString& sent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void FormCreate();
    void connectHandlers();
    // Readouts, hints and the typed-value entry of the dials.
    void setUpReadouts();
    // The dials', switches' and pitch list's tooltips, from the open effect's information page.
    void applyEffectHints();
    // Opens a small entry over the dial for a typed value.
    void openValueEntry(ArcDial* dial);
    // The parameter index of a dial, -1 for none.
    int dialParameter(const ArcDial* dial) const;
    // The entry a list shows.
    static QStandardItem* selectedEntry(const QComboBox* list);
    void assignOnChange(const QComboBox* list, int k);
    // A dial's handler: the parameter takes the value the turned dial sends.
    template <typename Parameter> void dialTurned(ArcDial* dial, Parameter& parameter);
    // The live parameter message, sent while a pedal is connected and the open effect's
    // parameter addresses are known; otherwise the debug log says why it was not.
    void sendLive(std::uint16_t address, std::uint32_t value);
    // Selects the rows of the kept assignments, matching the knobs' addresses only when the
    // parameter addresses are read.
    void showReportedAssignments();
    // Shows the kept assignments again when the addresses now read are not those they were
    // matched against.
    void showAssignmentsAgainstNewAddresses();
    // Enables the four unlockable dials when they are unlocked and the window's controls are
    // enabled, and disables them otherwise.
    void showUnlockedDials();

    // A turn of `dial` from the angle `from` while it showed the value `shown`: moves the pointer
    // to the place the turn reaches counted from the value, when that is not where it points.
    void turnFromShownValue(ArcDial* dial, int from, std::uint32_t shown);

    // A turn of the dial ended: what it sent is named (valueSent), when it sent anything.
    void tellTurnEnded(const ArcDial* dial);
    // "Input Level 700 sent": the parameter's name and its value as the player reads it.
    QString sentText(int index) const;

    // A change the user made to parameter `index`, already sent, becomes a step of the history.
    void noteChange(int index, const std::array<std::uint32_t, ParameterCount>& before);

    EditorContext& m_context;
    EditHistory* m_history = nullptr;
    KnownPedalValues m_known;
    // Each level dial's angle as its handler last saw it, for the direction of the next turn.
    QHash<const ArcDial*, int> m_dialAngles;
    QStringList m_lastReadDifferences;
    // How the last live message went, and the dials turned since their turn began, with how the
    // last live message of each went.
    ProcedureOutcome m_lastLive;
    QHash<const ArcDial*, ProcedureOutcome> m_turnsUnderWay;
    // The window's controls are enabled, as designed, until SetSettingsControlsEnabled says
    // otherwise.
    bool m_controlsEnabled = true;
    // True while a device-information record is being shown: the dial and pitch handlers then
    // neither send nor change a value.
    bool m_showingRecord = false;
    // The assignments of the last record (Control I, II, III, the remote footswitch), none before
    // the first, and the addresses of the four assignable parameters they were last matched
    // against (none while they wait for an effect's addresses).
    std::optional<std::array<std::optional<std::uint16_t>, 4>> m_reportedAssignments;
    std::optional<std::array<std::uint16_t, 4>> m_assignmentsMatchedAgainst;
};

} // namespace gravoc
