// The set list window: making a set list from preset files, ordering it, keeping it in a file.

#include "setlist/SetListWindow.h"

#include "context/EditorContext.h"
#include "context/ErrorHandler.h"
#include "base/Prompts.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace gravoc {

namespace {

// Set lists are kept in this subfolder of the product's documents folder; see setListFolder.
constexpr const char* SetListFolderName = "Set Lists";
// The row's place in the list as it was last shown, so a drag's new order can be read back.
constexpr int EntryRole = Qt::UserRole;

QPushButton* newButton(QWidget* parent, const char* name, const QString& text, const QString& tip)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    return button;
}

// Where a preset's file stands, for the row's tooltip.
QString fileNote(const SetListEntry& entry)
{
    // An entry with no file holds only the values stored in the set list itself.
    if (entry.file.isEmpty())
        return QStringLiteral("Kept in the set list");
    // The preset file is read again each time the rows are rebuilt, so the tooltip reports whether
    // the file has since gone or changed; the list keeps playing its stored values either way.
    const std::optional<SetListEntry> now = setListEntryOfPresetFile(entry.file, nullptr);
    const QString file = QDir::toNativeSeparators(entry.file);
    if (!now)
        return QStringLiteral("%1 is gone; the set list plays the values it keeps").arg(file);
    if (now->values != entry.values)
        return QStringLiteral("%1 holds other values now; the set list plays the values it keeps")
            .arg(file);
    return file;
}

} // namespace

SetListWindow::SetListWindow(EditorContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context)
{
    setObjectName(QStringLiteral("SetList"));
    resize(520, 420);

    lstSetList = new QListWidget(this);
    lstSetList->setObjectName(QStringLiteral("lstSetList"));
    // Rows can be dragged only within this list; the new order is read back by takeRowOrder.
    lstSetList->setDragDropMode(QAbstractItemView::InternalMove);
    lstSetList->setDefaultDropAction(Qt::MoveAction);
    lstSetList->setSelectionMode(QAbstractItemView::SingleSelection);
    lstSetList->setAccessibleName(QStringLiteral("Presets of the set list, in playing order"));

    btnAddPreset = newButton(this, "btnAddPreset", QStringLiteral("&Add Preset\u2026"),
                             QStringLiteral("Adds a preset file at the end of the list; the list "
                                            "keeps its values"));
    btnRemove = newButton(this, "btnRemove", QStringLiteral("&Remove"),
                          QStringLiteral("Takes the chosen preset out of the list"));
    btnUp = newButton(this, "btnUp", QStringLiteral("&Up"),
                      QStringLiteral("Plays the chosen preset one place earlier"));
    btnDown = newButton(this, "btnDown", QStringLiteral("&Down"),
                        QStringLiteral("Plays the chosen preset one place later"));
    btnNew = newButton(this, "btnNew", QStringLiteral("&New"), QStringLiteral("An empty set list"));
    btnOpen = newButton(this, "btnOpen", QStringLiteral("&Open\u2026"),
                        QStringLiteral("Opens a set list file"));
    btnSave = newButton(this, "btnSave", QStringLiteral("&Save"),
                        QStringLiteral("Saves the set list in its file"));
    btnSaveAs = newButton(this, "btnSaveAs", QStringLiteral("Save &As\u2026"),
                          QStringLiteral("Saves the set list in another file"));
    btnLiveView = newButton(this, "btnLiveView", QStringLiteral("&Live View"),
                            QStringLiteral("Steps through the set list on the pedal, in large "
                                           "type (F5)"));

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnAddPreset, btnRemove, btnUp, btnDown})
        buttons->addWidget(b);
    buttons->addSpacing(16);
    for (QPushButton* b : {btnNew, btnOpen, btnSave, btnSaveAs})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnLiveView);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lstSetList, 1);
    layout->addLayout(buttons);

    Prompts& prompts = m_context.prompts;
    connectGuarded(btnAddPreset, &QPushButton::clicked, this, prompts,
                   [this] { btnAddPresetClick(); });
    connectGuarded(btnRemove, &QPushButton::clicked, this, prompts, [this] { btnRemoveClick(); });
    connectGuarded(btnUp, &QPushButton::clicked, this, prompts, [this] { moveChosen(-1); });
    connectGuarded(btnDown, &QPushButton::clicked, this, prompts, [this] { moveChosen(1); });
    connectGuarded(btnNew, &QPushButton::clicked, this, prompts, [this] { btnNewClick(); });
    connectGuarded(btnOpen, &QPushButton::clicked, this, prompts, [this] { btnOpenClick(); });
    connectGuarded(btnSave, &QPushButton::clicked, this, prompts, [this] { btnSaveClick(); });
    connectGuarded(btnSaveAs, &QPushButton::clicked, this, prompts, [this] { btnSaveAsClick(); });
    // Only forwards the signal; the controller's slot applies the error guard.
    connect(btnLiveView, &QPushButton::clicked, this, &SetListWindow::liveViewRequested);
    // The drop is still under way when the model says so: the order is read once it is done.
    connect(lstSetList->model(), &QAbstractItemModel::rowsMoved, this,
            [this] { QTimer::singleShot(0, this, [this] { takeRowOrder(); }); });
    // The same enabling rules as in showList, applied whenever the selection moves: Up needs a row
    // above, Down a row below.
    connect(lstSetList, &QListWidget::currentRowChanged, this, [this](int row) {
        btnRemove->setEnabled(row >= 0);
        btnUp->setEnabled(row > 0);
        btnDown->setEnabled(row >= 0 && row + 1 < lstSetList->count());
    });
    showList(-1);
}

QString SetListWindow::setListFolder() const
{
    return QDir(EditorFolders(m_context.documentsFolder).product())
        .filePath(QLatin1String(SetListFolderName));
}

// Rebuilds all rows from m_list; each row stores its index under EntryRole, e.g. the row "3.
// Lead" holds 2. The chosen row is clamped to the last row, so removing the last of four entries
// selects the new last one, and -1 or an empty list leaves nothing selected.
void SetListWindow::showList(int chosen)
{
    lstSetList->clear();
    for (qsizetype i = 0; i < m_list.entries.size(); ++i) {
        const SetListEntry& entry = m_list.entries[i];
        auto* item = new QListWidgetItem(QStringLiteral("%1.  %2").arg(i + 1).arg(entry.name));
        item->setData(EntryRole, int(i));
        item->setToolTip(fileNote(entry));
        lstSetList->addItem(item);
    }
    lstSetList->setCurrentRow(std::min(chosen, lstSetList->count() - 1));
    const int row = lstSetList->currentRow();
    btnRemove->setEnabled(row >= 0);
    btnUp->setEnabled(row > 0);
    btnDown->setEnabled(row >= 0 && row + 1 < lstSetList->count());
    // Live view is offered only when the list has something to step through.
    btnLiveView->setEnabled(!m_list.entries.isEmpty());
    showTitle();
}

void SetListWindow::showTitle()
{
    // Gives titles such as "Set List — Friday.set *", where the asterisk marks unsaved changes.
    const QString name =
        m_fileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_fileName).fileName();
    setWindowTitle(QStringLiteral("Set List \u2014 %1%2")
                       .arg(name, m_modified ? QStringLiteral(" *") : QString()));
}

// The modified flag is set before the rows are rebuilt so the title gains its asterisk; listEdited
// follows, so the player picks up the finished list while keeping its step.
void SetListWindow::edited(int chosen)
{
    m_modified = true;
    showList(chosen);
    emit listEdited();
}

// After a drag the rows are in their new order but still carry their old indexes; for A, B, C with
// C dragged to the top, the rows hold 2, 0, 1 and the list becomes C, A, B. An index out of range,
// a changed count or an unchanged order leaves the list as it is, and edited then renumbers the
// rows.
void SetListWindow::takeRowOrder()
{
    SetList ordered;
    for (int row = 0; row < lstSetList->count(); ++row) {
        const int was = lstSetList->item(row)->data(EntryRole).toInt();
        if (was < 0 || was >= m_list.entries.size())
            return;
        ordered.entries.append(m_list.entries.at(was));
    }
    if (ordered.entries.size() != m_list.entries.size() || ordered == m_list)
        return;
    m_list = ordered;
    edited(lstSetList->currentRow());
}

// Each readable file adds one entry at the end; files that cannot be read are collected with their
// reasons and reported in one message, and a single edited call selects the last entry added.
void SetListWindow::addPresetFiles(const QStringList& paths)
{
    QStringList refused;
    const qsizetype before = m_list.entries.size();
    for (const QString& path : paths) {
        QString why;
        if (const std::optional<SetListEntry> entry = setListEntryOfPresetFile(path, &why))
            m_list.entries.append(*entry);
        else
            refused << why;
    }
    if (m_list.entries.size() != before)
        edited(int(m_list.entries.size()) - 1);
    if (!refused.isEmpty())
        m_context.prompts.showMessage(QStringLiteral("Not added to the set list:\n\n") +
                                      refused.join(QLatin1Char('\n')));
}

void SetListWindow::btnAddPresetClick()
{
    // The preset folder is made first so the file dialog can open inside it.
    const QString folder = EditorFolders(m_context.documentsFolder).preset();
    QString reason;
    makeFolder(folder, &reason);
    const QString chosen = m_context.prompts.openFileName(
        QStringLiteral("Add Preset to the Set List"), folder, QLatin1String(PresetFileFilter));
    if (!chosen.isEmpty())
        addPresetFiles({chosen});
}

// The row stays selected after removal, which puts the selection on the entry that moved into its
// place, or on the new last entry.
void SetListWindow::btnRemoveClick()
{
    const int row = lstSetList->currentRow();
    if (row < 0 || row >= m_list.entries.size())
        return;
    m_list.entries.removeAt(row);
    edited(row);
}

// A step of -1 or +1; moving row 2 by -1 swaps it with row 1, and the selection follows it to row
// 1. Moves past either end do nothing.
void SetListWindow::moveChosen(int by)
{
    const int row = lstSetList->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= m_list.entries.size())
        return;
    m_list.entries.move(row, to);
    edited(to);
}

// A modified list that is now empty is abandoned without asking.
bool SetListWindow::mayLeaveChanges()
{
    return !m_modified || m_list.entries.isEmpty() ||
           m_context.prompts.askYesNo(
               QStringLiteral("The set list has changes that are not saved. Leave them?"));
}

// listReplaced makes the player start over with an empty list.
void SetListWindow::btnNewClick()
{
    if (!mayLeaveChanges())
        return;
    m_list = {};
    m_fileName.clear();
    m_modified = false;
    showList(-1);
    emit listReplaced();
}

void SetListWindow::btnOpenClick()
{
    if (!mayLeaveChanges())
        return;
    QString reason;
    makeFolder(setListFolder(), &reason);
    const QString chosen = m_context.prompts.openFileName(
        QStringLiteral("Open Set List"), setListFolder(), QLatin1String(SetListFileFilter));
    if (!chosen.isEmpty())
        openFile(chosen);
}

// The absolute path is stored so the title and later saves use it; on success the first row is
// selected, and on failure the current list stays and false is returned after the message.
bool SetListWindow::openFile(const QString& path)
{
    const SetListResult read = readSetListFile(QFileInfo(path).absoluteFilePath());
    if (!read.list) {
        m_context.prompts.showMessage(QStringLiteral("Error opening set list: ") + read.refusal);
        return false;
    }
    m_list = *read.list;
    m_fileName = QFileInfo(path).absoluteFilePath();
    m_modified = false;
    showList(0);
    emit listReplaced();
    return true;
}

// listEdited lets the player take the new file name as its title without losing its step.
bool SetListWindow::saveTo(const QString& path)
{
    QString reason;
    if (!writeSetListFile(path, m_list, &reason)) {
        m_context.prompts.showMessage(QStringLiteral("Error saving set list: ") + reason);
        return false;
    }
    m_fileName = path;
    m_modified = false;
    showTitle();
    emit listEdited();
    return true;
}

bool SetListWindow::btnSaveClick()
{
    // A list that has never been saved goes through Save As.
    return m_fileName.isEmpty() ? btnSaveAsClick() : saveTo(m_fileName);
}

bool SetListWindow::btnSaveAsClick()
{
    QString reason;
    if (!makeFolder(setListFolder(), &reason)) {
        m_context.prompts.showMessage(QStringLiteral("Error saving set list: ") + reason);
        return false;
    }
    // The dialog starts at the current file when there is one, otherwise in the set list folder.
    const QString chosen = m_context.prompts.saveFileName(
        QStringLiteral("Save Set List"), m_fileName.isEmpty() ? setListFolder() : m_fileName,
        QLatin1String(SetListFileFilter), QLatin1String(SetListDefaultExtension));
    if (chosen.isEmpty())
        return false;
    // The chosen name is given the set list extension and made absolute before writing, matching
    // the form that openFile stores.
    return saveTo(QFileInfo(withSetListExtension(chosen)).absoluteFilePath());
}

} // namespace gravoc
