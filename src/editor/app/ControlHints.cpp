/*
 * Gives a window's controls their tooltips by looking up each control's object name in one fixed
 * table of name and text pairs shared by all windows. A name that does not occur in the window
 * finds no children, so the same table serves every window, and a control that already has a
 * tooltip keeps it. The note-cut window also gets a tooltip for each of its checkboxes, built from
 * that checkbox's own text.
 */
#include "app/ControlHints.h"

#include <QCheckBox>
#include <QWidget>

namespace gravoc {

namespace {

// One table entry: an object name and its tooltip text. Both are plain C strings, which lets the
// table be constexpr; they are turned into QStrings only when a matching control is found.
struct Hint {
    const char* control;
    const char* text;
};

// By the controls' names, window by window. The settings window's dials, switches and pitch list
// take theirs from the open effect's information page.
constexpr Hint Hints[] = {
    // The main window.
    {"lblDeviceName", "The pedal found on USB, or \"No device found\". Connection > Connect "
                      "opens it."},
    {"btnUpload", "Sends the effect selected in the list to the pedal as its algorithm."},
    {"btnRequest", "Reads the pedal's device information: its firmware version, footswitch "
                   "behaviour, assignments and parameter values."},
    {"btnSaveParameters", "Has the pedal store the values of its four assignable parameters, so "
                          "that it keeps them when switched off."},
    {"btnAssign", "Sends what Control I, Control II and the remote footswitch are set to in the "
                  "effect's settings window."},
    {"btnSetFootswitchMode", "Sends what a short and a long press of the footswitch do, as chosen "
                             "in the effect's settings window."},
    {"lblFirmwareVersion", "The firmware version the pedal reported to the last Request."},
    {"lstEffects", "The effects the editor carries. Click one, or press Return on it, to "
                   "open its settings; Upload Selected sends it to the pedal."},
    {"lblShowNewVersion", "A newer version of the editor, when the maker's site has one."},
    // The settings window.
    {"cmbAssignCtrlUNO", "The parameter the pedal's Control I knob turns."},
    {"cmbAssignCtrlDUE", "The parameter the pedal's Control II knob turns."},
    {"cmbAssignCtrlTRE", "Control III takes no parameter in this effect."},
    {"cmbAssignRemote", "What the remote footswitch does: bypass the effect, or change the "
                        "preset."},
    {"chkBypassShortPress", "A short press of the footswitch bypasses the effect."},
    {"chkChangePresetShortPress", "A short press of the footswitch changes the preset."},
    {"chkBypassLongPress", "A long press of the footswitch bypasses the effect."},
    {"chkChangePresetLongPress", "A long press of the footswitch changes the preset."},
    // The firmware window.
    {"cmbFirmwareChoose", "The firmware image to write, one of those the editor carries."},
    {"btnUpgradeFirmware", "Writes the chosen firmware to the pedal through its bootloader, then "
                           "starts it."},
    {"ProgressBar1", "The whole upgrade: the firmware written (the first part of the bar), then "
                     "read back and checked (the rest)."},
    // The debug console.
    {"Memo1", "Every exchange with the pedal, as it happens."},
    {"btnClear", "Empties the console (the log file keeps its lines)."},
    {"btnScrollTop", "Goes to the first line."},
    {"CheckBox1", "Follows the newest line as lines come."},
    {"btnSaveLog", "Writes the console's lines to a file of your choice."},
    // The note-cut window.
    {"btnSave", "Sends the ticked notes (at most two) to the pedal as the notes it cuts."},
    {"btnGet", "The pedal cannot be asked for the notes it cuts: this button does nothing."},
    // The effect information window.
    {"WebBrowser1", "What the selected effect does, and its parameters."},
};

} // namespace

void addControlHints(QWidget* window)
{
    // Each entry is tried against the whole window in turn, so the cost grows with the table's
    // size times the number of descendants.
    for (const Hint& hint : Hints) {
        // findChildren searches recursively by object name, so a control nested in a layout or
        // group box is found as well, and every descendant with that name gets the hint. The names
        // are ASCII, read as Latin-1. The texts are read as UTF-8.
        for (QWidget* control : window->findChildren<QWidget*>(QString::fromLatin1(hint.control))) {
            // Only an empty tooltip is filled. A tooltip set by the window itself, or by an
            // earlier call, wins, so calling this twice on one window changes nothing.
            if (control->toolTip().isEmpty())
                control->setToolTip(QString::fromUtf8(hint.text));
        }
    }
    // The note-cut window's eight notes.
    if (window->objectName() == QLatin1String("formNoteTrackingFilter")) {
        // Every QCheckBox in the note-cut window counts as a note. The table pass ran first, so a
        // checkbox that got a tooltip there keeps it. For a checkbox whose text is "C#", the
        // tooltip reads: Ticked, the pedal cuts C# once "Save" is pressed. At most two notes.
        for (QCheckBox* note : window->findChildren<QCheckBox*>()) {
            if (note->toolTip().isEmpty())
                note->setToolTip(QStringLiteral("Ticked, the pedal cuts %1 once \"Save\" is "
                                                "pressed. At most two notes.")
                                     .arg(note->text()));
        }
    }
}

} // namespace gravoc
