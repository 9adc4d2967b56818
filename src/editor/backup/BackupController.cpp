// The settings backup's commands: the JSON files are the core's (DeviceBackup, PedalHistory), the
// restore is the core's procedure; these handlers choose the files, ask the player and say what
// the pedal reports.

#include "backup/BackupController.h"

#include "algorithms/EffectLibrary.h"
#include "algorithms/EffectNames.h"
#include "backup/DeviceRestore.h"
#include "backup/PedalHistory.h"
#include "backup/PedalHistoryWindow.h"
#include "base/DebugLog.h"
#include "base/EditorError.h"
#include "base/PedalMessages.h"
#include "base/Prompts.h"
#include "connection/ConnectionController.h"
#include "connection/KeptBackup.h"
#include "context/EditorContext.h"
#include "context/ErrorHandler.h"
#include "device/DeviceInformation.h"
#include "device/HexText.h"
#include "device/Pacer.h"
#include "parameters/ParameterModel.h"
#include "parameters/PlayerValues.h"
#include "presets/PresetFiles.h"
#include "procedures/PedalProcedures.h"
#include "widgets/StatusLine.h"
#include "widgets/WindowPlacement.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QScopedValueRollback>
#include <QWidget>

namespace gravoc {

namespace {

// How many differences the history's list shows before "and n more".
constexpr int ShownDifferences = 3;

// Joins with line breaks, so each entry takes its own line in a message box. An empty list gives
// an empty string.
QString lines(const QStringList& list)
{
    return list.join(QLatin1Char('\n'));
}

// Shows at most ShownDifferences entries, joined with "; ". For example, five differences give the
// first three followed by "; and 2 more". With none, it says the state kept matches the one
// compared with.
QString summary(const QStringList& differences)
{
    if (differences.isEmpty())
        return QStringLiteral("The same as now");
    QString text = differences.mid(0, ShownDifferences).join(QStringLiteral("; "));
    if (differences.size() > ShownDifferences)
        text += QStringLiteral("; and %1 more").arg(differences.size() - ShownDifferences);
    return text;
}

// Converts to local time first, so the history list and the restore question show the same
// wall-clock text for a kept state.
QString takenText(const QDateTime& taken)
{
    return taken.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Only the first character is raised. It turns a source such as "the backup <path>" into a
// sentence start for effectParameters' message.
QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Starts with two line breaks so it can be appended straight onto any message. When the plan
// leaves nothing out, the result is empty and appending it changes nothing. The hint about Enable
// All Parameters appears only when the plan says locked dials were left.
QString notRestoredText(const RestorePlan& plan)
{
    if (plan.notRestored.isEmpty())
        return {};
    QString text = QStringLiteral("\n\nNot restored:\n") + lines(plan.notRestoredLines());
    if (plan.leavesLocked())
        text += QStringLiteral("\n\nTo restore the locked dials, tick Settings > Enable All "
                               "Parameters first.");
    return text;
}

} // namespace

// The controller is parented to the main window, so it lives as long as that window. Both
// connection signals are handled through runGuarded with the prompts, the same way the history
// window's restore requests are handled.
BackupController::BackupController(EditorContext& context, const Controls& controls,
                                   ConnectionController& connection, StatusLine& status,
                                   QWidget* mainWindow)
    : QObject(mainWindow), m_context(context), m_ui(controls), m_connection(connection),
      m_status(status), m_mainWindow(mainWindow)
{
    connect(&m_connection, &ConnectionController::informationRead, this,
            [this](const DeviceInformation& information) {
                runGuarded(m_context.prompts, [&] { keepInHistory(information); });
            });
    connect(&m_connection, &ConnectionController::keptSettingsOffered, this,
            [this](const DeviceInformation& information) {
                runGuarded(m_context.prompts, [&] { offerKeptSettings(information); });
            });
}

BackupController::~BackupController() = default;

// Reads the pedal through the Request button first; a failed read, or one that leaves no
// information, ends the command silently here. The JSON is built from that fresh read, not from an
// earlier one.
void BackupController::menuBackUpSettingsClick()
{
    // What the pedal holds now, as the Request button reads it: the dials show it as well.
    if (!m_connection.btnRequestClick() || !m_connection.information())
        return;
    const DeviceBackupResult taken = deviceBackupOf(*m_connection.information());
    if (!taken.backup) {
        // The core's refusal comes first, and the sentence after it says no file was touched.
        m_context.prompts.showMessage(taken.refusal + QStringLiteral(" No backup was written."));
        return;
    }
    const QString folder = EditorFolders(m_context.documentsFolder).product();
    QString reason;
    // A folder that cannot be made is thrown as an EditorError instead of shown in a box, so the
    // caller's handling decides what the player sees.
    if (!makeFolder(folder, &reason))
        throw EditorError(QStringLiteral("Cannot make the folder for the backup: ") + reason);
    // The suggestion is a whole path (the product folder plus a dated file name). It is passed
    // where the prompts take a directory.
    const QString suggested = QDir(folder).filePath(
        QStringLiteral("settings-%1.json")
            .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    const QString chosen = m_context.prompts.saveFileName(
        QStringLiteral("Back Up Pedal Settings"), suggested, QLatin1String(BackupFileFilter),
        QLatin1String(BackupDefaultExtension));
    // An empty name means the dialog was cancelled; nothing is written or said.
    if (chosen.isEmpty())
        return;
    // Made absolute so the log line, status tooltip and box all name the full path.
    const QString fileName = QFileInfo(chosen).absoluteFilePath();
    // On a failed write, only the error box appears; the log and the status line say nothing of a
    // backup.
    if (!writeWholeFile(fileName, deviceBackupJson(*taken.backup), &reason)) {
        m_context.prompts.showMessage(QStringLiteral("Error saving file: ") + reason);
        return;
    }
    const QString shown = QDir::toNativeSeparators(fileName);
    m_context.log.PrintToConsole(QStringLiteral("Settings backed up to ") + shown);
    // Where the player looks, already while the box says it: the line, and the whole path in its
    // tooltip.
    m_status.showFitting({QStringLiteral("Backed up: %1").arg(QFileInfo(fileName).fileName()),
                          QStringLiteral("Settings backed up")},
                         QStringLiteral("Settings backed up to ") + shown);
    // The box repeats the path, then lists any values the core reported as unusual. They are
    // written to the file unchanged.
    QString told = QStringLiteral("Settings backed up to %1").arg(shown);
    // What the pedal holds is kept as it is, even a value none of its parameter's.
    if (!taken.unusual.isEmpty())
        told += QStringLiteral("\n\nKept as the pedal holds it:\n") + lines(taken.unusual);
    m_context.prompts.showMessage(told);
}

// The file is opened from the same product folder the backup writes to. Reading the pedal is left
// to restore, which does it only once the file has been accepted.
void BackupController::menuRestoreSettingsClick()
{
    const QString folder = EditorFolders(m_context.documentsFolder).product();
    const QString chosen = m_context.prompts.openFileName(QStringLiteral("Restore Pedal Settings"),
                                                          folder, QLatin1String(BackupFileFilter));
    if (chosen.isEmpty())
        return;
    const QString fileName = QFileInfo(chosen).absoluteFilePath();
    const DeviceBackupResult read = readDeviceBackupFile(fileName);
    if (!read.backup) {
        m_context.prompts.showMessage(QStringLiteral("Error loading file: ") + read.refusal +
                                      QStringLiteral(" Nothing was sent."));
        return;
    }
    // The source text names the file. It is used in the question, the result box and, capitalised,
    // in effectParameters' refusal.
    restoreBackup(*read.backup,
                  QStringLiteral("the backup %1").arg(QDir::toNativeSeparators(fileName)));
}

// Returns null after telling the player why, so each caller simply stops on null. An empty why
// means the effect is not one this editor carries; a non-empty why is shown as the reason. A fresh
// EffectLibrary is built on every call.
std::unique_ptr<ParameterSet> BackupController::effectParameters(int effectNumber,
                                                                 const QString& source)
{
    // The addresses are those of the backup's effect, not of the effect open in the settings
    // window: they are read aside, and the console is not told them as for an opened effect.
    EffectLibrary effects(m_context.prompts);
    QString why;
    std::unique_ptr<ParameterSet> parameters = effectAddressesAside(effects, effectNumber, &why);
    if (!parameters && why.isEmpty())
        m_context.prompts.showMessage(
            QStringLiteral("%1 was taken of effect %2, which this editor does not carry. Nothing "
                           "was sent.")
                .arg(capitalised(source))
                .arg(effectNumber));
    else if (!parameters)
        m_context.prompts.showMessage(
            QStringLiteral("The settings cannot be restored: %1. Nothing was sent.").arg(why));
    return parameters;
}

// Chooses wording by origin. kept is false for a file or a history entry, and true for the
// settings kept across a firmware upgrade.
struct BackupController::RestoreWords {
    // The settings kept before a firmware upgrade, offered after it: asked and told in the
    // upgrade's words, and nothing said when nothing differs.
    bool kept = false;

    // In the kept wording the source is not used; the question names the upgrade instead.
    QString question(const QString& source) const
    {
        return kept ? QStringLiteral("The pedal's settings are not those it had before the "
                                     "firmware upgrade. Put the kept settings back?")
                    : QStringLiteral("Restore %1 to the pedal?").arg(source);
    }
    QString done() const
    {
        return kept ? QStringLiteral("Kept settings put back")
                    : QStringLiteral("Settings restored");
    }
    // The same, short enough to leave room for what was not restored.
    QString doneShort() const
    {
        return kept ? QStringLiteral("Put back") : QStringLiteral("Restored");
    }
    QString declined() const
    {
        return kept ? QStringLiteral("Kept settings not put back")
                    : QStringLiteral("Restore cancelled");
    }
    QString notAllTaken() const
    {
        return kept ? QStringLiteral("Kept settings: not all taken")
                    : QStringLiteral("Restore: not all taken");
    }
};

// Passes no held state, so restore reads the pedal itself before planning.
bool BackupController::restoreBackup(const DeviceBackup& backup, const QString& source)
{
    return restore(backup, source, RestoreWords{}, nullptr);
}

// Runs after an upgrade's first read. No kept file means nothing to offer, and nothing is said. An
// unreadable file goes only to the log and the status line, never to a box. The state just read is
// handed on, so restore does not send another Request.
void BackupController::offerKeptSettings(const DeviceInformation& now)
{
    const QString path = keptBackupPath(m_context.documentsFolder);
    if (!QFileInfo(path).isFile())
        return;
    const DeviceBackupResult kept = readDeviceBackupFile(path);
    if (!kept.backup) {
        m_context.log.PrintToConsole(QStringLiteral("The kept settings backup cannot be read: ") +
                                     kept.refusal);
        m_status.show(QStringLiteral("Kept settings unreadable"), kept.refusal);
        return;
    }
    const DeviceBackupResult held = deviceBackupOf(now);
    if (!held.backup)
        return;
    // held lives until restore returns, so the pointer to its backup stays valid throughout.
    restore(*kept.backup, QStringLiteral("the settings kept before the firmware upgrade"),
            RestoreWords{true}, &*held.backup);
}

// Runs in this order: load the effect's addresses, check the core's refusal, take the held state,
// require the same effect, plan, ask, send, read again, mark the dials, report. It returns true
// only when nothing needed sending or everything was taken. m_restoring is set for the whole call
// and rolled back on every return or exception.
bool BackupController::restore(const DeviceBackup& backup, const QString& source,
                               const RestoreWords& words, const DeviceBackup* heldNow)
{
    const QScopedValueRollback<bool> restoring(m_restoring, true);
    const std::unique_ptr<ParameterSet> parameters = effectParameters(backup.effectNumber, source);
    if (!parameters)
        return false;
    // The core refuses before anything is asked or sent.
    if (const QString why = restoreRefusal(backup, *parameters); !why.isEmpty()) {
        m_context.prompts.showMessage(PedalMessages::restoreCannotSend(why));
        return false;
    }
    // What the pedal holds now decides what changes. Unless it was just read, it is read as the
    // Request button reads it, so the dials show it and the history keeps it: the state before
    // the restore can be taken back from there.
    if (!heldNow && (!m_connection.btnRequestClick() || !m_connection.information()))
        return false;
    // Copied, so later Requests that replace the connection's information do not change what the
    // plan and the report compare against.
    const DeviceBackup held = heldNow ? *heldNow : m_connection.information()->fields;
    EffectLibrary effects(m_context.prompts);
    const QStringList names = effectNames(effects);
    // A restore never changes the effect, so a backup of another effect is refused here, naming
    // both effects.
    if (held.effectNumber != backup.effectNumber) {
        m_context.prompts.showMessage(PedalMessages::restoreOtherEffect(
            effectText(names, backup.effectNumber), effectText(names, held.effectNumber),
            PedalMessages::FrontEnd::Editor));
        return false;
    }
    // A missing Enable All Parameters action counts as unticked, so locked dials stay out of the
    // plan.
    const bool unlocked = m_ui.menuEnableAllParameters && m_ui.menuEnableAllParameters->isChecked();
    const RestorePlan plan = planRestore(backup, held, unlocked);
    // What no message sets is named as such, never as restored.
    const QString except =
        plan.notRestored.isEmpty()
            ? QString()
            : QStringLiteral(", except ") + plan.notRestoredNames().join(QStringLiteral(", "));
    // Nothing that a message sets differs. A kept offer stays quiet apart from a status line when
    // something is left out. An ordinary restore always says that nothing was sent, and both paths
    // return true.
    if (plan.empty()) {
        if (words.kept) {
            // Nothing a message sets differs: nothing to ask.
            if (!plan.notRestored.isEmpty())
                m_status.showFitting({QStringLiteral("Kept settings: nothing to put back") + except,
                                      QStringLiteral("Nothing put back") + except},
                                     lines(plan.notRestoredLines()));
            // An empty not-taken list, because nothing was sent: only the plan's leftovers get
            // marks.
            markNotRestored(plan, {}, backup, held);
            return true;
        }
        if (plan.notRestored.isEmpty()) {
            m_context.prompts.showMessage(
                QStringLiteral("Nothing was sent: the pedal holds %1 already.").arg(source));
            m_status.show(QStringLiteral("Restore: nothing to send"));
            return true;
        }
        m_context.prompts.showMessage(
            QStringLiteral("Nothing was sent: the pedal holds what a message can set of %1 "
                           "already.")
                .arg(source) +
            notRestoredText(plan));
        m_status.showFitting({QStringLiteral("Restore: nothing to send") + except,
                              QStringLiteral("Nothing sent") + except},
                             lines(plan.notRestoredLines()));
        markNotRestored(plan, {}, backup, held);
        return true;
    }
    // The question lists these changes before the player answers; declining returns false and
    // sends nothing.
    const QStringList changes = restoreChanges(plan, backup, held, parameters.get());
    if (!m_context.prompts.askYesNo(words.question(source) +
                                    QStringLiteral("\n\nWhat will change:\n") + lines(changes) +
                                    notRestoredText(plan))) {
        m_status.show(words.declined());
        return false;
    }

    PedalProcedures::RestoreReport report;
    // The lambda lets the core name effects using the names loaded above.
    const ProcedureOutcome outcome = m_context.pedal().restoreSettings(
        backup, *parameters, unlocked, [&names](int number) { return effectText(names, number); },
        &report);
    // Refused still goes on to the re-read, because the pedal may have taken part of the restore.
    // Any other failure shows the outcome and stops.
    if (!outcome.done() && outcome.kind != ProcedureOutcome::Kind::Refused) {
        m_status.showOutcome(outcome, QStringLiteral("Restore"));
        return false;
    }
    // The pedal's own record is the proof; the dials and the history follow it. When it did not
    // take everything the core has said what.
    if (!m_connection.btnRequestClick() || !m_connection.information())
        return false;
    const DeviceBackup now = m_connection.information()->fields;
    // The pedal's values after the restore supply what each not-taken dial now holds.
    markNotRestored(plan, report.notTaken, backup, now);
    if (!outcome.done()) {
        m_status.show(words.notAllTaken(), report.notTaken.join(QLatin1Char('\n')));
        return false;
    }
    // Compares held with now, so the box lists what actually changed on the pedal, not what the
    // plan meant to change.
    const QStringList reported = settingsDifferences(held, now, parameters.get());
    m_context.prompts.showMessage(
        QStringLiteral("Restored %1.\n\nThe pedal now reports:\n%2").arg(source, lines(reported)) +
        notRestoredText(plan));
    // Gives a long text and a short one that leaves room for the exceptions; the leftovers go in
    // the second text.
    m_status.showFitting({words.done() + except, words.doneShort() + except},
                         lines(plan.notRestoredLines()));
    return true;
}

// Builds one mark per dial index: first the plan's leftovers, then the names the pedal did not
// take. The not-taken names are also given the value the pedal kept.
void BackupController::markNotRestored(const RestorePlan& plan, const QStringList& notTaken,
                                       const DeviceBackup& backup, const DeviceBackup& now)
{
    NotTakenMarks marks;
    for (const RestorePlan::Left& left : plan.notRestored) {
        const std::optional<int> n = parameterIndexByName(left.name);
        // A name with no dial index gets no mark.
        if (!n)
            continue; // Control III: no dial
        // Any rule other than Locked or PedalsOwn is treated as having no message.
        const NotTakenWhy why = left.why == MessageRule::Locked      ? NotTakenWhy::Locked
                                : left.why == MessageRule::PedalsOwn ? NotTakenWhy::PedalsOwn
                                                                     : NotTakenWhy::NoMessage;
        marks.insert(*n, notTakenText(why, *n, backup.values[*n]));
    }
    for (const QString& name : notTaken) {
        if (const std::optional<int> n = parameterIndexByName(name))
            marks.insert(*n, notTakenText(NotTakenWhy::PedalKept, *n, backup.values[*n],
                                          playerValueText(*n, now.values[*n])));
    }
    // Emitted even when there are no marks.
    emit dialsNotRestored(marks);
}

// Handles reads made while following the pedal. A state is kept only when m_settling's read
// returns true for it at the pacer's current time.
void BackupController::keepFollowedInHistory(const DeviceInformation& information)
{
    const DeviceBackupResult backup = deviceBackupOf(information);
    if (!backup.backup)
        return;
    if (m_settling.read(*backup.backup, m_context.pacer.nowMs()))
        keepInHistory(information);
}

// Called for each Request. The state is registered with m_settling before any file is written, so
// the follower's reads that come right after find it already kept.
void BackupController::keepInHistory(const DeviceInformation& information)
{
    const DeviceBackupResult backup = deviceBackupOf(information);
    // A Request keeps what it reads at once; the reads that follow it find it kept.
    if (backup.backup)
        m_settling.kept(*backup.backup, m_context.pacer.nowMs());
    const QString folder = pedalHistoryFolder(m_context.documentsFolder);
    // A record the history cannot hold, or a folder it cannot write, costs a line in the log: the
    // Request itself went well.
    if (!backup.backup) {
        m_context.log.PrintToConsole(QStringLiteral("Not kept in the pedal history: ") +
                                     backup.refusal);
        return;
    }
    // A successful keep with an empty path adds nothing to the log.
    const PedalHistoryKept kept = keepInPedalHistory(folder, *backup.backup);
    if (!kept.kept)
        m_context.log.PrintToConsole(QStringLiteral("Not kept in the pedal history: ") +
                                     kept.reason);
    else if (!kept.path.isEmpty())
        m_context.log.PrintToConsole(QStringLiteral("Kept in the pedal history: ") +
                                     QDir::toNativeSeparators(kept.path));
    // An open history window is rebuilt, which also raises and activates it after each Request.
    if (m_historyWindow && m_historyWindow->isVisible())
        menuPedalHistoryClick();
}

// Creates the window once, as a top-level window owned by the main window. Its Restore button
// starts in the same state as the Restore menu item; setRestoreEnabled keeps it in step after
// that.
void BackupController::menuPedalHistoryClick()
{
    if (!m_historyWindow) {
        m_historyWindow = new PedalHistoryWindow(m_mainWindow);
        m_historyWindow->setWindowFlag(Qt::Window);
        m_historyWindow->setRestoreEnabled(m_ui.menuRestoreSettings &&
                                           m_ui.menuRestoreSettings->isEnabled());
        connect(m_historyWindow, &PedalHistoryWindow::restoreRequested, this,
                [this](const QString& path) {
                    // The path is captured by copy for the handler's lambda.
                    runGuarded(m_context.prompts, [this, path] {
                        const DeviceBackupResult read = readDeviceBackupFile(path);
                        if (!read.backup) {
                            m_context.prompts.showMessage(QStringLiteral("Error loading file: ") +
                                                          read.refusal);
                            return;
                        }
                        // The time the list shows: a name dated later than now is not
                        // believed.
                        const std::optional<QDateTime> named =
                            pedalHistoryTime(QFileInfo(path).fileName());
                        const QString when = named ? takenText(pedalHistoryTaken(
                                                         *named, QFileInfo(path).lastModified(),
                                                         QDateTime::currentDateTimeUtc()))
                                                   : QFileInfo(path).fileName();
                        restoreBackup(*read.backup,
                                      QStringLiteral("the settings kept at %1").arg(when));
                    });
                });
    }

    // Every call reads the folder again, so the list shows files as they are now.
    const QList<PedalHistoryEntry> entries =
        readPedalHistory(pedalHistoryFolder(m_context.documentsFolder));
    // "Now" is what the pedal last reported; with no pedal read, the newest state kept.
    std::optional<DeviceBackup> now;
    QString comparedWith;
    if (m_connection.information()) {
        now = m_connection.information()->fields;
        comparedWith = QStringLiteral("Compared with what the pedal reported to its last Request.");
    } else {
        // Takes the first readable entry in the order readPedalHistory gives, which the text below
        // calls the newest.
        for (const PedalHistoryEntry& e : entries) {
            if (e.read.backup) {
                now = *e.read.backup;
                comparedWith = QStringLiteral("No pedal has been read: compared with the newest "
                                              "settings kept (%1).")
                                   .arg(takenText(e.taken));
                break;
            }
        }
    }
    // An empty history replaces any comparison text with where Requests keep their states.
    if (entries.isEmpty())
        comparedWith =
            QStringLiteral("Nothing kept yet: each Request keeps the settings the "
                           "pedal reports in %1.")
                .arg(QDir::toNativeSeparators(pedalHistoryFolder(m_context.documentsFolder)));

    EffectLibrary effects(m_context.prompts);
    const QStringList names = effectNames(effects);
    // Assignments are named by the parameters of each effect's header, read once per effect.
    QMap<int, std::shared_ptr<ParameterSet>> headers;
    // Caches per effect number, including a null result, so an effect whose addresses cannot be
    // read is tried only once. The reason is discarded, and a null set is passed on as it is.
    const auto parametersOf = [&](int number) -> const ParameterSet* {
        if (!headers.contains(number)) {
            QString why;
            headers.insert(number, effectAddressesAside(effects, number, &why));
        }
        return headers.value(number).get();
    };

    QList<PedalHistoryWindow::Row> rows;
    // An unreadable file still gets a row, showing its reason; it is not marked restorable.
    for (const PedalHistoryEntry& e : entries) {
        PedalHistoryWindow::Row row;
        row.path = e.path;
        row.taken = takenText(e.taken);
        if (!e.read.backup) {
            row.effect = QStringLiteral("-");
            row.differs = QStringLiteral("Cannot be read: ") + e.read.refusal;
            row.details = row.differs;
            rows.append(row);
            continue;
        }
        const DeviceBackup& kept = *e.read.backup;
        row.effect = effectText(names, kept.effectNumber);
        row.restorable = true;
        // With nothing to compare against, the differs and details columns stay empty.
        if (now) {
            // What restoring it would change: from now to the state kept; the effect and the
            // firmware, which no restore changes, are named first when they differ.
            QStringList differences;
            // For example, now holding effect 3 and a kept state of effect 5 gives "effect 3 → 5".
            if (now->effectNumber != kept.effectNumber)
                differences << QStringLiteral("effect %1 \u2192 %2")
                                   .arg(now->effectNumber)
                                   .arg(kept.effectNumber);
            if (now->firmwareVersion != kept.firmwareVersion)
                differences << QStringLiteral("firmware %1 \u2192 %2")
                                   .arg(hexNumber(now->firmwareVersion, 2),
                                        hexNumber(kept.firmwareVersion, 2));
            // The direction is now to kept, so each row reads as what restoring it would change.
            differences << settingsDifferences(*now, kept, parametersOf(kept.effectNumber));
            row.differs = summary(differences);
            row.details = differences.isEmpty() ? row.differs : lines(differences);
        }
        rows.append(row);
    }
    m_historyWindow->showRows(comparedWith, rows);
    // Placed below the main window only when it is not already showing, so a refresh does not move
    // it.
    if (!m_historyWindow->isVisible()) {
        placeBelowOnce(m_historyWindow, m_mainWindow);
        m_historyWindow->show();
    }
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}

// Before the history window exists nothing is stored; it takes the menu item's state when it is
// created.
void BackupController::setRestoreEnabled(bool enabled)
{
    if (m_historyWindow)
        m_historyWindow->setRestoreEnabled(enabled);
}

} // namespace gravoc
