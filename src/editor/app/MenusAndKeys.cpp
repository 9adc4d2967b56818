// What the main window's menus add to the designed ones: mnemonics, the usual keys, the preset
// list and the recent presets, Undo and Redo, Quit, and the debug console's own item. The
// designed items keep their places; the new ones follow them.

#include "app/EditHistory.h"
#include "app/ErrorHandler.h"
#include "app/MainWindow.h"
#include "app/PrintConsole.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace gravoc {

namespace {

QAction* newItem(QMenu* menu, const char* name, const QString& text, const QKeySequence& keys = {})
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        // The keys work from every window of the editor, not only from the main window.
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    return action;
}

} // namespace

void TformMain::addMenusAndKeys()
{
    // Alt and the underlined letter open a menu.
    menuFile->setTitle(QStringLiteral("&File"));
    menuConnection->setTitle(QStringLiteral("&Connection"));
    menuSettings->setTitle(QStringLiteral("&Settings"));
    menuFirmwareUpgrade->setTitle(QStringLiteral("F&irmware Upgrade"));
    menuInfo->setTitle(QStringLiteral("I&nfo"));
    for (QMenu* menu : MenuBar1->findChildren<QMenu*>())
        menu->setToolTipsVisible(true);

    for (QAction* item : {menuLoadPreset, menuSavePreset})
        item->setShortcutContext(Qt::ApplicationShortcut);
    menuLoadPreset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    menuSavePreset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));

    menuFile->addSeparator();
    menuPresets = menuFile->addMenu(QStringLiteral("&Presets"));
    menuPresets->setObjectName(QStringLiteral("menuPresets"));
    menuPresets->setToolTipsVisible(true);
    menuOpenRecent = menuFile->addMenu(QStringLiteral("Open &Recent"));
    menuOpenRecent->setObjectName(QStringLiteral("menuOpenRecent"));
    menuOpenRecent->setToolTipsVisible(true);
    menuFile->addSeparator();
    menuQuit =
        newItem(menuFile, "menuQuit", QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(menuQuit, &QAction::triggered, this, &QWidget::close);

    // The menu bar has no room for another title without moving the designed ones, so Undo and
    // Redo close the Settings menu, whose values they take back.
    editHistory = new EditHistory(this);
    editHistory->setApply([this](const PresetValues& values) { ApplyPresetValues(values); });
    menuSettings->addSeparator();
    menuUndo = newItem(menuSettings, "menuUndo", QStringLiteral("&Undo"),
                       QKeySequence(Qt::CTRL | Qt::Key_Z));
    menuRedo = newItem(menuSettings, "menuRedo", QStringLiteral("&Redo"),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QUndoStack& stack = editHistory->stack();
    const auto follow = [this, &stack] {
        menuUndo->setEnabled(stack.canUndo());
        menuRedo->setEnabled(stack.canRedo());
        menuUndo->setText(stack.canUndo() ? QStringLiteral("&Undo %1").arg(stack.undoText())
                                          : QStringLiteral("&Undo"));
        menuRedo->setText(stack.canRedo() ? QStringLiteral("&Redo %1").arg(stack.redoText())
                                          : QStringLiteral("&Redo"));
    };
    connect(&stack, &QUndoStack::indexChanged, this, follow);
    connect(&stack, &QUndoStack::undoTextChanged, this, follow);
    connect(&stack, &QUndoStack::redoTextChanged, this, follow);
    follow();
    connectGuarded(menuUndo, &QAction::triggered, this, m_context.prompts,
                   [this] { editHistory->stack().undo(); });
    connectGuarded(menuRedo, &QAction::triggered, this, m_context.prompts,
                   [this] { editHistory->stack().redo(); });

    menuInfo->addSeparator();
    // Ctrl+Shift+P is taken by the window's key handler, so the item only shows the key.
    menuDebugConsole =
        newItem(menuInfo, "menuDebugConsole", QStringLiteral("&Debug Console\tCtrl+Shift+P"));
    connect(menuDebugConsole, &QAction::triggered, this, [this] {
        int key = Qt::Key_P;
        FormKeyDown(key, Qt::ControlModifier | Qt::ShiftModifier);
    });

    menuMIDIchannel->setToolTipsVisible(true);
    menuMIDIchannel->menuAction()->setToolTip(
        QStringLiteral("The pedal cannot be asked for its MIDI channel: the tick marks the last "
                       "channel sent from this editor."));
    menuMIDI->setToolTipsVisible(true);

    watchPresetFolder();
}

} // namespace gravoc
