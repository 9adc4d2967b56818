// The set list's menu items, its two windows and the player between them.

#include "setlist/SetListController.h"

#include "context/EditorContext.h"
#include "context/ErrorHandler.h"
#include "setlist/LiveViewWindow.h"
#include "setlist/SetListPlayer.h"
#include "setlist/SetListWindow.h"
#include "widgets/WindowPlacement.h"

#include <QAction>
#include <QMenu>

namespace gravoc {

// The controller is a child of the main window and the player a child of the controller, so Qt
// deletes both along with the main window; the player's running flag is relayed to this object's
// own signal.
SetListController::SetListController(EditorContext& context, PresetController& presets,
                                     StatusLine& status, QWidget* mainWindow)
    : QObject(mainWindow), m_context(context), m_mainWindow(mainWindow),
      m_player(new SetListPlayer(context, presets, status, this))
{
    connect(m_player, &SetListPlayer::stepRunningChanged, this,
            &SetListController::stepRunningChanged);
}

SetListController::~SetListController() = default;

void SetListController::setSettingsWindow(TformFXsettings* settings)
{
    m_player->setSettingsWindow(settings);
}

// For a menu of Open, Save, separator, Quit with before = Quit, the group is the separator, and
// the result is Open, Save, new separator, Set List, Live View, separator, Quit; a null before is
// not found, so group stays null and all three items are appended at the end.
void SetListController::addMenuItems(QMenu* menu, QAction* before)
{
    // The group of `before` starts at the separator just above it.
    const QList<QAction*> items = menu->actions();
    const qsizetype at = items.indexOf(before);
    QAction* group = at > 0 && items.at(at - 1)->isSeparator() ? items.at(at - 1) : before;
    menuSetList = new QAction(QStringLiteral("Set &List\u2026"), menu);
    menuSetList->setObjectName(QStringLiteral("menuSetList"));
    menuSetList->setToolTip(QStringLiteral("The presets of a show in their order, kept in a file "
                                           "with their values"));
    menuSetList->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    // The application-wide context lets both shortcuts work while the set list or live window has
    // focus, not only the main window.
    menuSetList->setShortcutContext(Qt::ApplicationShortcut);
    menuLiveView = new QAction(QStringLiteral("Li&ve View"), menu);
    menuLiveView->setObjectName(QStringLiteral("menuLiveView"));
    menuLiveView->setToolTip(QStringLiteral("The set list in large type; Space or a page-turner "
                                            "steps it, each sound confirmed by the pedal"));
    menuLiveView->setShortcut(QKeySequence(Qt::Key_F5));
    menuLiveView->setShortcutContext(Qt::ApplicationShortcut);
    menu->insertSeparator(group);
    menu->insertAction(group, menuSetList);
    menu->insertAction(group, menuLiveView);
    connectGuarded(menuSetList, &QAction::triggered, this, m_context.prompts,
                   [this] { showSetListWindow(); });
    connectGuarded(menuLiveView, &QAction::triggered, this, m_context.prompts,
                   [this] { showLiveView(); });
}

// Made on first use; the QPointer turns null if the window is deleted, so a later call makes a
// fresh one and connects it again.
SetListWindow& SetListController::setListWindow()
{
    if (!m_setListWindow) {
        m_setListWindow = new SetListWindow(m_context, m_mainWindow);
        SetListWindow* window = m_setListWindow;
        // An edit keeps the player's current step, while a replaced list (New or Open) resets it
        // through setList.
        connect(window, &SetListWindow::listEdited, this,
                [this, window] { m_player->editList(window->list(), window->fileName()); });
        connect(window, &SetListWindow::listReplaced, this,
                [this, window] { m_player->setList(window->list(), window->fileName()); });
        // The window forwards its button as a plain signal, so the error guard is applied here.
        connect(window, &SetListWindow::liveViewRequested, this,
                [this] { runGuarded(m_context.prompts, [this] { showLiveView(); }); });
    }
    return *m_setListWindow;
}

LiveViewWindow& SetListController::liveView()
{
    if (!m_liveView)
        m_liveView = new LiveViewWindow(*m_player, m_context.prompts, m_mainWindow);
    return *m_liveView;
}

bool SetListController::stepRunning() const
{
    return m_player->stepRunning();
}

void SetListController::addToSetList(const QStringList& presetPaths)
{
    SetListWindow& window = setListWindow();
    window.addPresetFiles(presetPaths);
    showSetListWindow();
}

void SetListController::showSetListWindow()
{
    SetListWindow& window = setListWindow();
    // Placement is applied only while the window is hidden, so showing an open window again does
    // not move it.
    if (!window.isVisible())
        placeBelowOnce(&window, m_mainWindow);
    window.show();
    window.raise();
    window.activateWindow();
}

void SetListController::showLiveView()
{
    LiveViewWindow& view = liveView();
    view.show();
    view.raise();
    view.activateWindow();
    // Focus is set explicitly so the first key press after F5 steps the list.
    view.setFocus();
}

} // namespace gravoc
