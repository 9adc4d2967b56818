#pragma once

#include "presets/PresetFiles.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

class QAction;
class QFileSystemWatcher;
class QMenu;

namespace gravoc {

struct EditorContext;
class EditHistory;
class StatusLine;
class TformFXsettings;

// The main window's presets: File > "Save Preset" and "Load Preset", File > Presets (the preset
// folder's files, followed as they come and go) and File > Open Recent (the presets last loaded
// or saved), and the editor's folders under the documents folder.
class PresetController : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QAction* menuLoadPreset = nullptr;
        QAction* menuSavePreset = nullptr;
    };

    PresetController(EditorContext& context, const Controls& controls, StatusLine& status,
                     QObject* parent = nullptr);

    void setSettingsWindow(TformFXsettings* settings) { m_formFXsettings = settings; }
    TformFXsettings* settingsWindow() const { return m_formFXsettings; }
    void setHistory(EditHistory* history);

    // The editor's folders under the documents folder, made at start-up; a failure is shown and
    // start-up goes on.
    void CreateMakerFolder(const QString& maker);
    void CreateProductFolder(const QString& maker, const QString& product);
    // documents/KORVA/Gravoc MK3/Preset, made before each preset dialog opens.
    QString presetFolder() const;

    // File > "Save Preset" and "Load Preset". A loaded preset is logged, then applied.
    void menuSavePresetClick();
    void SavePresetText(const QString& text);
    void menuLoadPresetClick();
    QString LoadPresetText();
    // The checks and messages of Load Preset for a file already chosen.
    QString LoadPresetFileText(const QString& fileName);
    // A preset from the list or the recent ones: loaded and applied as Load Preset does.
    void loadPresetFile(const QString& fileName);

    // File > Presets and File > Open Recent, filled from now on.
    void watchPresetFolder(QMenu* menuPresets, QMenu* menuOpenRecent);
    void refreshPresetList();
    void refreshRecentPresets();
    QStringList recentPresets() const;
    void rememberRecentPreset(const QString& fileName);
    // Writes the recent presets' list and shows it in File > Open Recent.
    void keepRecentPresets(const QStringList& paths);
    // An item of Open Recent: a file that is gone leaves the list, and the player is told so.
    void openRecentPreset(const QString& fileName);
    void forgetRecentPreset(const QString& fileName);
    QString recentPresetsFile() const;

    // "Copy Preset": the values held as one line of text on the clipboard (PresetText).
    void menuCopyPresetClick();
    // "Paste Preset": the clipboard's text checked as Load Preset checks a file (refused whole,
    // with the reason, when anything is wrong), then applied as a loaded preset.
    void menuPastePresetClick();
    void pastePresetText(const QString& text);

    // Applies a checked preset as Load Preset does: the values set, shown and sent, the status
    // line told, one step of the undo history. `name` says where it came from.
    void applyPresetValues(const PresetValues& values, const QString& name);

    // Sets the fifteen values, shows them in the settings window and sends the changed live
    // parameters to the pedal when it is connected and the effect's addresses are known.
    // Returns how many values were sent, or -1 when live messages may not go out now.
    // Only the values a control sends as it turns are taken, and of those the locked dials'
    // only while "Enable All Parameters" is ticked; the others keep what they show, and the debug
    // console names them.
    int ApplyPresetValues(const std::array<std::uint32_t, 15>& values);
    // ApplyPresetValues, then each dial that kept its own value, where `values` asked for another,
    // carries a mark saying why and what to do (TformFXsettings::markNotTaken). Every path that
    // sets the values (a preset, a paste, an undo, a compare) goes through it.
    int applyAndMark(const PresetValues& values);

    // Settings > Compare: switches the pedal between the edits and the reference (the state
    // the pedal was last known to hold: the last Request, a store or a loaded preset), sending
    // only the values that differ. While it compares, the window shows the reference. Entering
    // and leaving are steps of the undo history; any other change of the values (a dial, a
    // preset, an undo) ends the compare and goes on from what is shown. A turn while comparing
    // edits the reference the player hears, and joins the compare's step, so that one Undo
    // brings the edits back.
    void setCompareItem(QAction* item) { m_compareItem = item; }
    void compareClick();
    static constexpr const char* CompareHint =
        "Switches the pedal between your edits and the settings it last held (the last Request, "
        "store or loaded preset), sending only what differs.";
    bool isComparing() const { return m_compareEdits.has_value(); }
    // What the status line says when a turn ends a compare, short enough for its designed
    // width, and the whole of it, which its tooltip and the settings window give.
    static constexpr const char* CompareEndedByTurn = "Editing the reference";
    static constexpr const char* CompareEndedByTurnDetail =
        "Compare ended: your turn edited the reference you were hearing. Undo brings your edits "
        "back.";

    // True once after a turn ended the compare: the news of that turn's end keeps the compare's
    // words on the line, and adds what it sent to the tooltip.
    bool takeCompareEndedByTurn() { return std::exchange(m_compareEndedByTurn, false); }

signals:
    // The compare began or ended; `differences` are the values that differ from the edits to
    // the reference, one a line, while it is on. The menu item follows it already.
    void compareChanged(bool comparing, const QString& differences);

public:
    QFileSystemWatcher* presetWatcher = nullptr;

private:
    // The compare ends where it stands: the values shown stay, the edits it held are let go
    // (the undo history keeps them).
    void endCompare();
    // The menu item's tick and tooltip, and compareChanged, from m_compareEdits.
    void showCompareState(const QString& differences);
    // "Preset <file> saved" (or "not saved", "not loaded") on the status line; where the file's
    // name does not fit, without its extension, then without it (the tooltip has it whole).
    void showPresetNews(const QString& fileName, const QString& what);
    // Logs the loaded preset's text and applies its values as one step of the undo history.
    void applyLoadedPreset(const QString& text);

    EditorContext& m_context;
    Controls m_ui;
    QMenu* m_menuPresets = nullptr;
    QMenu* m_menuOpenRecent = nullptr;
    StatusLine& m_status;
    TformFXsettings* m_formFXsettings = nullptr;
    EditHistory* m_history = nullptr;
    // The edits a compare holds while the reference is on, and whether the compare itself is
    // changing the values.
    std::optional<PresetValues> m_compareEdits;
    bool m_comparing = false;
    bool m_compareEndedByTurn = false;
    QAction* m_compareItem = nullptr;
    // The file name of the preset last loaded, for the history's step.
    QString m_lastPresetName;
    // What the last ApplyPresetValues did not take, by name: the locked dials and the pedal's own
    // settings; and why it sent nothing, when it did not.
    QStringList m_lastLocked;
    QStringList m_lastPedalsOwn;
    QString m_lastNotSentWhy;
};

} // namespace gravoc
