// The items that keep and share the pedal's settings: a preset as a line of text, the settings
// backup and its restore, the pedal's history, whether a Connect reads the pedal at once, and
// whether the editor follows the pedal's own knobs.
// They follow the designed items of their menus; Quit stays the File menu's last item.

#include "app/MainWindow.h"
#include "backup/BackupController.h"
#include "connection/ConnectionController.h"
#include "connection/PedalFollower.h"
#include "context/ErrorHandler.h"
#include "presets/PresetController.h"

#include <QAction>
#include <QMenu>

namespace gravoc {

namespace {

// A new item placed before `before` (at the end when that is null).
QAction* newItem(QMenu* menu, QAction* before, const char* name, const QString& text,
                 const QString& tip)
{
    auto* action = new QAction(text, menu);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(tip);
    menu->insertAction(before, action);
    return action;
}

// The separator just before that item, or the item itself when none is there.
QAction* groupStart(QMenu* menu, QAction* item)
{
    const QList<QAction*> items = menu->actions();
    const qsizetype at = items.indexOf(item);
    return at > 0 && items.at(at - 1)->isSeparator() ? items.at(at - 1) : item;
}

} // namespace

void TformMain::addBackupMenus()
{
    QMenu* file = m_ui.menuFile;
    QAction* beforeQuit = groupStart(file, m_ui.menuQuit);
    file->insertSeparator(beforeQuit);
    m_ui.menuCopyPreset =
        newItem(file, beforeQuit, "menuCopyPreset", QStringLiteral("&Copy Preset"),
                QStringLiteral("Puts the fifteen values on the clipboard as one line of text, "
                               "in the player's units, to paste into a message"));
    m_ui.menuPastePreset = newItem(
        file, beforeQuit, "menuPastePreset", QStringLiteral("P&aste Preset"),
        QStringLiteral("Applies a preset line from the clipboard as Load Preset applies a file"));
    file->insertSeparator(beforeQuit);
    m_ui.menuBackUpSettings = newItem(
        file, beforeQuit, "menuBackUpSettings", QStringLiteral("&Back Up Pedal Settings\u2026"),
        QStringLiteral("Reads the pedal and saves its settings in a file, as gravoc backup does"));
    m_ui.menuRestoreSettings = newItem(
        file, beforeQuit, "menuRestoreSettings", QStringLiteral("Res&tore Pedal Settings\u2026"),
        QStringLiteral("Writes the settings of a backup file back to the pedal, after showing "
                       "what will change"));
    m_ui.menuPedalHistory =
        newItem(file, beforeQuit, "menuPedalHistory", QStringLiteral("Pedal &History\u2026"),
                QStringLiteral("The settings the pedal reported to each Request, the last fifty"));

    QMenu* settings = m_ui.menuSettings;
    m_ui.menuReadOnConnect = newItem(
        settings, groupStart(settings, m_ui.menuUndo), "menuReadOnConnect",
        QString::fromUtf8(ConnectionController::ReadOnConnectText),
        QStringLiteral("After Connect, asks the pedal for its settings as Request does, so the "
                       "settings window shows the pedal at once"));
    m_connection->setReadOnConnectItem(m_ui.menuReadOnConnect);
    m_ui.menuFollowPedal =
        newItem(settings, groupStart(settings, m_ui.menuUndo), "menuFollowPedal",
                QString::fromUtf8(PedalFollower::MenuText),
                QStringLiteral("While the editor is idle, reads the pedal once a second: what was "
                               "turned on the pedal moves the dials, and nothing is sent back"));
    m_follower->setMenuItem(m_ui.menuFollowPedal);

    m_backups = new BackupController(m_context,
                                     {m_ui.menuBackUpSettings, m_ui.menuRestoreSettings,
                                      m_ui.menuPedalHistory, m_ui.menuEnableAllParameters},
                                     *m_connection, *m_statusLine, this);
    m_follower->addBusyCheck([backups = m_backups] { return backups->isRestoring(); });
    // What following the pedal reads goes into the history once it has held still.
    connect(m_follower, &PedalFollower::followed, m_backups,
            [backups = m_backups, &prompts = m_context.prompts](const DeviceInformation& read) {
                runGuarded(prompts, [&] { backups->keepFollowedInHistory(read); });
            });

    const auto on = [this](QAction* item, auto handler) {
        connectGuarded(item, &QAction::triggered, this, m_context.prompts, std::move(handler));
    };
    PresetController* presets = m_presets;
    BackupController* backups = m_backups;
    on(m_ui.menuCopyPreset, [presets] { presets->menuCopyPresetClick(); });
    on(m_ui.menuPastePreset, [presets] { presets->menuPastePresetClick(); });
    on(m_ui.menuBackUpSettings, [backups] { backups->menuBackUpSettingsClick(); });
    on(m_ui.menuRestoreSettings, [backups] { backups->menuRestoreSettingsClick(); });
    on(m_ui.menuPedalHistory, [backups] { backups->menuPedalHistoryClick(); });
}

} // namespace gravoc
