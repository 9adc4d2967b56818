#pragma once

#include "backup/DeviceBackup.h"
#include "backup/PedalHistory.h"
#include "parameters/NotTaken.h"

#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QWidget;

namespace gravoc {

struct DeviceInformation;
struct EditorContext;
class ConnectionController;
class ParameterSet;
class PedalHistoryWindow;
struct RestorePlan;
class StatusLine;

// The pedal's settings as files: File > "Back Up Pedal Settings…" (the JSON of `gravoc backup`),
// "Restore Pedal Settings…" (the core's restore, after the player has seen what will change) and
// "Pedal History…" (the settings the pedal reported to each Request, kept in the history folder
// of the product folder, each of which can be restored in the same way).
class BackupController : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QAction* menuBackUpSettings = nullptr;
        QAction* menuRestoreSettings = nullptr;
        QAction* menuPedalHistory = nullptr;
        // Settings > "Enable All Parameters": whether a restore may send the locked dials.
        QAction* menuEnableAllParameters = nullptr;
    };
    // What the backup dialogs offer and add when the player types no extension.
    static constexpr const char* BackupFileFilter = "Settings backups (*.json)";
    static constexpr const char* BackupDefaultExtension = "json";

    BackupController(EditorContext& context, const Controls& controls,
                     ConnectionController& connection, StatusLine& status, QWidget* mainWindow);
    ~BackupController() override;

    // File > "Back Up Pedal Settings…": a Request, then its record saved where the player says.
    void menuBackUpSettingsClick();
    // File > "Restore Pedal Settings…": a backup file chosen, then restoreBackup.
    void menuRestoreSettingsClick();
    // File > "Pedal History…": the history window, its list read again.
    void menuPedalHistoryClick();

    // Writes the backup back to the pedal: asks the pedal what it holds (a Request), shows what
    // will change in the player's units and asks; then the core's restore, and the pedal's own
    // record, read again, as the proof of what it took. `source` names the settings in the
    // messages ("the backup /path/b.json", "the settings kept at 2026-12-14 11:03:12"). Each
    // difference is named once: among what will change, or among what no message sets, which the
    // end names as not restored. True when the pedal holds the backup's settings at the end, as
    // far as a message can set them.
    bool restoreBackup(const DeviceBackup& backup, const QString& source);

    // The first Request after a completed upgrade (ConnectionController::keptSettingsOffered):
    // the settings kept before the upgrade are offered back, once, by the same restore as a
    // backup file's, asked in the words of the upgrade. Nothing is asked when nothing a message
    // sets differs.
    void offerKeptSettings(const DeviceInformation& now);

    // A Request was answered: its settings go to the pedal history (never the same state twice
    // in a row, the last fifty).
    void keepInHistory(const DeviceInformation& information);
    // A read of the pedal while the editor follows it: its settings go to the history only once
    // they have held, unchanged, for SettlingPedalState::SettleMs (on the pacer's clock), once.
    void keepFollowedInHistory(const DeviceInformation& information);
    // A restore is under way, its questions included.
    bool isRestoring() const { return m_restoring; }

    // Whether a restore may start now (EnabledCommands::restore), for the history's Restore.
    void setRestoreEnabled(bool enabled);

    PedalHistoryWindow* historyWindow() const { return m_historyWindow; }

signals:
    // At the end of a restore, after the pedal was read again: the dials whose value it did not
    // restore (no message sets it, or the pedal reports another), each with the words of its mark.
    void dialsNotRestored(const NotTakenMarks& marks);

private:
    // How a restore is asked and told: a backup the player chose, or the settings kept before an
    // upgrade, offered after it on what the pedal was just read to hold.
    struct RestoreWords;
    bool restore(const DeviceBackup& backup, const QString& source, const RestoreWords& words,
                 const DeviceBackup* held);
    // Marks the dials of what the plan did not restore and of what the pedal did not take
    // (`notTaken`, by name), the pedal reporting `now`.
    void markNotRestored(const RestorePlan& plan, const QStringList& notTaken,
                         const DeviceBackup& backup, const DeviceBackup& now);

    // The parameter addresses of the backup's effect, from its algorithm header; nothing (after
    // telling why) when the editor does not carry it or its header cannot be read.
    std::unique_ptr<ParameterSet> effectParameters(int effectNumber, const QString& source);

    EditorContext& m_context;
    Controls m_ui;
    ConnectionController& m_connection;
    StatusLine& m_status;
    QWidget* m_mainWindow = nullptr;
    PedalHistoryWindow* m_historyWindow = nullptr;
    // The reads of the pedal that follows it, held still or not.
    SettlingPedalState m_settling;
    bool m_restoring = false;
};

} // namespace gravoc
