// What the main window's menus add to the designed ones: mnemonics on every item, the usual keys,
// the preset list and the recent presets, Undo and Redo, Quit, and the debug console's own item.
// The designed items keep their places; the new ones follow them.

#include "app/MainWindow.h"
#include "app/PrintConsole.h"
#include "context/ErrorHandler.h"
#include "firmware/FirmwareController.h"
#include "library/PresetLibraryWindow.h"
#include "presets/EditHistory.h"
#include "presets/PresetController.h"
#include "setlist/SetListController.h"
#include "widgets/MenuMnemonics.h"
#include "widgets/StatusLine.h"

#include <QAction>
#include <QFileInfo>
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

void TformMain::showReplayed(const QString& step)
{
    if (m_presets->isComparing()) {
        m_statusLine->show(QStringLiteral("Comparing again"), step);
        return;
    }
    // "Undone: Load Preset Fat Octave.txt": where the preset's name does not fit, without its
    // extension, then without it.
    QStringList forms{step};
    static const QString load = QStringLiteral(": Load Preset ");
    if (const qsizetype at = step.indexOf(load); at >= 0) {
        const QString name = step.mid(at + load.size());
        forms << step.left(at + load.size()) + QFileInfo(name).completeBaseName()
              << step.left(at + load.size() - 1);
    }
    m_statusLine->showFitting(forms);
}

void TformMain::addMenusAndKeys()
{
    // Alt and the underlined letter open a menu.
    m_ui.menuFile->setTitle(QStringLiteral("&File"));
    m_ui.menuConnection->setTitle(QStringLiteral("&Connection"));
    m_ui.menuSettings->setTitle(QStringLiteral("&Settings"));
    m_ui.menuFirmwareUpgrade->setTitle(QStringLiteral("F&irmware Upgrade"));
    m_ui.menuInfo->setTitle(QStringLiteral("I&nfo"));
    for (QMenu* menu : m_ui.MenuBar1->findChildren<QMenu*>())
        menu->setToolTipsVisible(true);

    for (QAction* item : {m_ui.menuLoadPreset, m_ui.menuSavePreset})
        item->setShortcutContext(Qt::ApplicationShortcut);
    m_ui.menuLoadPreset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_ui.menuSavePreset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));

    m_ui.menuFile->addSeparator();
    m_ui.menuPresets = m_ui.menuFile->addMenu(QStringLiteral("&Presets"));
    m_ui.menuPresets->setObjectName(QStringLiteral("menuPresets"));
    m_ui.menuPresets->setToolTipsVisible(true);
    m_ui.menuOpenRecent = m_ui.menuFile->addMenu(QStringLiteral("Open &Recent"));
    m_ui.menuOpenRecent->setObjectName(QStringLiteral("menuOpenRecent"));
    m_ui.menuOpenRecent->setToolTipsVisible(true);
    m_ui.menuPresetLibrary =
        newItem(m_ui.menuFile, "menuPresetLibrary", QStringLiteral("Preset &Library\u2026"),
                QKeySequence(Qt::CTRL | Qt::Key_L));
    m_presetLibrary = new PresetLibraryWindow(m_context, *m_presets, *m_statusLine, this);
    connect(m_ui.menuPresetLibrary, &QAction::triggered, this, [this] {
        m_presetLibrary->show();
        m_presetLibrary->raise();
        m_presetLibrary->activateWindow();
    });
    m_ui.menuFile->addSeparator();
    m_ui.menuQuit = newItem(m_ui.menuFile, "menuQuit", QStringLiteral("&Quit"),
                            QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_ui.menuQuit, &QAction::triggered, this, &QWidget::close);
    // The set list and its Live view, after the presets they are made of.
    m_setLists = new SetListController(m_context, *m_presets, *m_statusLine, this);
    m_setLists->addMenuItems(m_ui.menuFile, m_ui.menuQuit);
    // The library's "Add to Set List" fills the set list open in its window.
    connect(m_presetLibrary, &PresetLibraryWindow::addToSetListRequested, m_setLists,
            &SetListController::addToSetList);

    // The menu bar has no room for another title without moving the designed ones, so Undo and
    // Redo close the Settings menu, whose values they take back.
    m_editHistory = new EditHistory(this);
    m_editHistory->setApply(
        [this](const PresetValues& values) { m_presets->applyAndMark(values); });
    m_presets->setHistory(m_editHistory);
    m_ui.menuSettings->addSeparator();
    m_ui.menuUndo = newItem(m_ui.menuSettings, "menuUndo", QStringLiteral("&Undo"),
                            QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_ui.menuRedo = newItem(m_ui.menuSettings, "menuRedo", QStringLiteral("&Redo"),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    m_ui.menuCompare = newItem(m_ui.menuSettings, "menuCompare", QStringLiteral("Com&pare"),
                               QKeySequence(Qt::CTRL | Qt::Key_B));
    m_ui.menuCompare->setCheckable(true);
    m_ui.menuCompare->setToolTip(QString::fromLatin1(PresetController::CompareHint));
    m_presets->setCompareItem(m_ui.menuCompare);
    connectGuarded(m_ui.menuCompare, &QAction::triggered, this, m_context.prompts,
                   [this] { m_presets->compareClick(); });
    QUndoStack& stack = m_editHistory->stack();
    const auto follow = [this, &stack] {
        m_ui.menuUndo->setEnabled(stack.canUndo());
        m_ui.menuRedo->setEnabled(stack.canRedo());
        m_ui.menuUndo->setText(stack.canUndo() ? QStringLiteral("&Undo %1").arg(stack.undoText())
                                               : QStringLiteral("&Undo"));
        m_ui.menuRedo->setText(stack.canRedo() ? QStringLiteral("&Redo %1").arg(stack.redoText())
                                               : QStringLiteral("&Redo"));
    };
    connect(&stack, &QUndoStack::indexChanged, this, follow);
    connect(&stack, &QUndoStack::undoTextChanged, this, follow);
    connect(&stack, &QUndoStack::redoTextChanged, this, follow);
    follow();
    // The status line says what was taken back or done again.
    connectGuarded(m_ui.menuUndo, &QAction::triggered, this, m_context.prompts, [this, &stack] {
        if (!stack.canUndo())
            return;
        const QString step = stack.undoText();
        stack.undo();
        showReplayed(QStringLiteral("Undone: %1").arg(step));
    });
    connectGuarded(m_ui.menuRedo, &QAction::triggered, this, m_context.prompts, [this, &stack] {
        if (!stack.canRedo())
            return;
        const QString step = stack.redoText();
        stack.redo();
        showReplayed(QStringLiteral("Redone: %1").arg(step));
    });

    // How the next firmware upgrade is paced: by the bootloader's acknowledgements alone, or with
    // the fixed pauses as designed.
    m_ui.menuFirmwareUpgrade->addSeparator();
    m_ui.menuFastUpgrade = newItem(m_ui.menuFirmwareUpgrade, "menuFastUpgrade",
                                   QString::fromLatin1(FirmwareController::FastUpgradeText));
    m_ui.menuFastUpgrade->setToolTip(
        QStringLiteral("Sends each frame of the next upgrade as soon as the bootloader has "
                       "acknowledged the one before, without the fixed pauses. Every wait and "
                       "check stays."));
    m_firmware->setFastUpgradeItem(m_ui.menuFastUpgrade);

    m_ui.menuInfo->addSeparator();
    // Ctrl+Shift+P is taken by the key handler of every window of the editor, so the item only
    // shows the key.
    m_ui.menuDebugConsole =
        newItem(m_ui.menuInfo, "menuDebugConsole", QStringLiteral("&Debug Console\tCtrl+Shift+P"));
    connect(m_ui.menuDebugConsole, &QAction::triggered, this, [this] {
        int key = Qt::Key_P;
        FormKeyDown(key, Qt::ControlModifier | Qt::ShiftModifier);
    });

    m_ui.menuMIDIchannel->setToolTipsVisible(true);
    m_ui.menuMIDIchannel->menuAction()->setToolTip(
        QStringLiteral("The pedal cannot be asked for its MIDI channel: the tick marks the last "
                       "channel sent from this editor."));
    m_ui.menuMIDI->setToolTipsVisible(true);

    m_presets->watchPresetFolder(m_ui.menuPresets, m_ui.menuOpenRecent);

    // Last, so that every item above has its letter; items added later get theirs as their menu
    // opens.
    keepMnemonics(m_ui.MenuBar1);
}

} // namespace gravoc
