// The preset library's window: the list, the search, audition on choosing, and the panel beside
// the chosen preset. The buttons' work on files is in PresetLibraryFiles.cpp.

#include "library/PresetLibraryWindow.h"

#include "context/EditorContext.h"
#include "context/ErrorHandler.h"
#include "parameters/FXsettingsWindow.h"
#include "presets/PresetController.h"
#include "widgets/StatusLine.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace gravoc {

namespace {

// Shown as the favourite column's header and in the cell of each favourite row.
const QString FavouriteMark = QStringLiteral("\u2605");

} // namespace

// The library is opened on the presets folder under the documents folder. chooseFolder is a
// replaceable function that Import Folder calls; by default it asks for a folder in a dialog,
// which gives an empty string when cancelled. With WA_QuitOnClose off, this window is not counted
// when Qt decides to quit after the last window closes.
PresetLibraryWindow::PresetLibraryWindow(EditorContext& context, PresetController& presets,
                                         StatusLine& status, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_presets(presets), m_status(status),
      m_library(EditorFolders(context.documentsFolder).preset())
{
    setObjectName(QStringLiteral("formPresetLibrary"));
    setWindowTitle(QStringLiteral("Preset Library"));
    setAttribute(Qt::WA_QuitOnClose, false);
    chooseFolder = [](QWidget* parent) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Import a Folder of "
                                                                        "Presets"));
    };
    // The handlers connect to the widgets that createControls() makes, so it runs first.
    createControls();
    connectHandlers();
    resize(820, 480);
}

PresetLibraryWindow::~PresetLibraryWindow() = default;

void PresetLibraryWindow::createControls()
{
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("Search names, notes and tags"));
    edtSearch->setClearButtonEnabled(true);
    edtSearch->setToolTip(QStringLiteral("Lists only the presets whose name, notes or tags hold "
                                         "every word typed"));

    lstPresets = new QTreeWidget(this);
    lstPresets->setObjectName(QStringLiteral("lstPresets"));
    lstPresets->setHeaderLabels({FavouriteMark, QStringLiteral("Name"), QStringLiteral("Effect"),
                                 QStringLiteral("Date"), QStringLiteral("Tags")});
    lstPresets->setRootIsDecorated(false);
    lstPresets->setToolTip(QStringLiteral("A click, the arrow keys or Return choose a preset and "
                                          "send it to the pedal at once"));
    // Several rows may be selected for Add to Set List, while only the current row is chosen.
    lstPresets->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A double click chooses; the name is edited by Rename alone.
    lstPresets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstPresets->header()->setSectionResizeMode(FavouriteColumn, QHeaderView::ResizeToContents);
    lstPresets->setColumnWidth(NameColumn, 150);
    lstPresets->setColumnWidth(EffectColumn, 120);
    lstPresets->setColumnWidth(DateColumn, 115);

    lblChosen = new QLabel(this);
    lblChosen->setObjectName(QStringLiteral("lblChosen"));
    QFont bold = lblChosen->font();
    bold.setBold(true);
    lblChosen->setFont(bold);
    lblChosen->setWordWrap(true);
    lblDifferences = new QLabel(this);
    lblDifferences->setObjectName(QStringLiteral("lblDifferences"));
    lblDifferences->setWordWrap(true);
    lblDifferences->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lblDifferences->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chkFavourite = new QCheckBox(QStringLiteral("Favourite"), this);
    chkFavourite->setObjectName(QStringLiteral("chkFavourite"));
    chkFavourite->setToolTip(QStringLiteral("Favourites come first in the list"));
    edtTags = new QLineEdit(this);
    edtTags->setObjectName(QStringLiteral("edtTags"));
    edtTags->setPlaceholderText(QStringLiteral("Tags, separated by commas"));
    edtTags->setToolTip(QStringLiteral("The chosen preset's tags, kept in the library's index; "
                                       "the search finds them"));
    edtNotes = new QPlainTextEdit(this);
    edtNotes->setObjectName(QStringLiteral("edtNotes"));
    edtNotes->setPlaceholderText(QStringLiteral("Notes"));
    edtNotes->setToolTip(QStringLiteral("The chosen preset's notes, kept in the library's index; "
                                        "the search finds them"));
    edtNotes->setTabChangesFocus(true);
    lblNews = new QLabel(this);
    lblNews->setObjectName(QStringLiteral("lblNews"));
    lblNews->setWordWrap(true);

    // Makes a named button with a tooltip, owned by the window.
    const auto button = [this](const char* name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        return b;
    };
    btnRename = button("btnRename", QStringLiteral("&Rename"),
                       QStringLiteral("Renames the chosen preset's file"));
    btnDuplicate = button("btnDuplicate", QStringLiteral("D&uplicate"),
                          QStringLiteral("A copy of the chosen preset beside it, with its tags "
                                         "and notes"));
    btnDelete = button("btnDelete", QStringLiteral("&Delete"),
                       QStringLiteral("Moves the chosen preset's file to the desktop's trash"));
    btnImportFolder = button("btnImportFolder", QStringLiteral("&Import Folder\u2026"),
                             QStringLiteral("Adds a folder whose presets the library lists"));
    btnFindDuplicates = button("btnFindDuplicates", QStringLiteral("Find Du&plicates"),
                               QStringLiteral("Shows only the presets that hold the same values "
                                              "as another under another name"));
    // Checkable: its toggled signal switches the duplicates view on and off.
    btnFindDuplicates->setCheckable(true);
    btnAddToSetList = button("btnAddToSetList", QStringLiteral("Add to &Set List"),
                             QStringLiteral("Adds the selected presets to the set list"));
    btnClose = button("btnClose", QStringLiteral("Close"), QStringLiteral("Closes the library"));

    // The panel beside the list, where the differences and the notes share the spare height.
    auto* beside = new QVBoxLayout;
    beside->addWidget(lblChosen);
    beside->addWidget(new QLabel(QStringLiteral("Beside what the pedal holds:"), this));
    beside->addWidget(lblDifferences, 1);
    beside->addWidget(chkFavourite);
    beside->addWidget(edtTags);
    beside->addWidget(edtNotes, 1);
    auto* panel = new QWidget(this);
    panel->setLayout(beside);
    panel->setMinimumWidth(260);

    auto* middle = new QHBoxLayout;
    // The list takes three fifths of the width and the panel two.
    middle->addWidget(lstPresets, 3);
    middle->addWidget(panel, 2);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b :
         {btnRename, btnDuplicate, btnDelete, btnImportFolder, btnFindDuplicates, btnAddToSetList})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto* all = new QVBoxLayout(this);
    all->addWidget(edtSearch);
    all->addLayout(middle, 1);
    all->addWidget(lblNews);
    all->addLayout(buttons);

    // Notes are saved once typing has paused for 600 ms; choose() and hideEvent() save them early
    // while the timer is still running.
    m_notesTimer = new QTimer(this);
    m_notesTimer->setSingleShot(true);
    m_notesTimer->setInterval(600);
    // Its folders are set by followFolders() on each refresh while the window is shown.
    m_watcher = new QFileSystemWatcher(this);
}

void PresetLibraryWindow::connectHandlers()
{
    Prompts& prompts = m_context.prompts;
    connect(edtSearch, &QLineEdit::textChanged, this, [this] { refresh(); });
    // A click and the arrow keys move the current row; Return and a double click choose it again.
    connect(lstPresets, &QTreeWidget::currentItemChanged, this,
            [this, &prompts](QTreeWidgetItem* item) {
                // m_filling is set while the window itself changes the list or the panel, so those
                // changes neither choose nor audition; group head rows carry no path and are
                // skipped.
                if (m_filling || !item || item->data(NameColumn, PathRole).toString().isEmpty())
                    return;
                runGuarded(prompts,
                           [this, item] { choose(item->data(NameColumn, PathRole).toString()); });
            });
    // Unlike currentItemChanged, this fires on the row already current too, so Return sends the
    // same preset again.
    connect(lstPresets, &QTreeWidget::itemActivated, this, [this, &prompts](QTreeWidgetItem* item) {
        if (m_filling || !item || item->data(NameColumn, PathRole).toString().isEmpty())
            return;
        runGuarded(prompts, [this, item] { choose(item->data(NameColumn, PathRole).toString()); });
    });
    // The selection, not the chosen row, decides whether Add to Set List is enabled.
    connect(lstPresets, &QTreeWidget::itemSelectionChanged, this, [this] { enableButtons(); });
    // Rename edits the name in its row; the file is renamed when the edit ends.
    connect(lstPresets, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Only an edit of the chosen row's name that differs from its file's base name renames;
        // other columns and the list's own filling are ignored.
        if (m_filling || column != NameColumn)
            return;
        const QString path = item->data(NameColumn, PathRole).toString();
        if (path != m_chosen || item->text(NameColumn) == QFileInfo(path).completeBaseName())
            return;
        const QString name = item->text(NameColumn);
        // Deferred so the list is rebuilt only after this item's signal has returned, since
        // renaming refreshes the list and deletes its items; a refused name is undone by
        // refreshing from the files.
        QTimer::singleShot(0, this, [this, name] {
            if (!renameChosen(name))
                refresh();
        });
    });
    connect(chkFavourite, &QCheckBox::toggled, this, [this](bool on) {
        QString reason;
        // A change made by showChosen() while filling is not written back.
        if (m_filling || m_chosen.isEmpty())
            return;
        if (!m_library.setFavourite(m_chosen, on, &reason))
            tell(reason);
        refresh();
    });
    // editingFinished comes on Return or when the field loses focus; tags equal to those stored
    // are not written, so leaving the field unchanged does not refresh.
    connect(edtTags, &QLineEdit::editingFinished, this, [this] {
        const PresetLibraryEntry* e = m_library.entry(m_chosen);
        const QStringList tags = parseTags(edtTags->text());
        if (!e || e->marks.tags == tags)
            return;
        QString reason;
        if (!m_library.setTags(m_chosen, tags, &reason))
            tell(reason);
        refresh();
    });
    // Each change restarts the timer, so only the last pause saves.
    connect(edtNotes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            m_notesTimer->start();
    });
    connect(m_notesTimer, &QTimer::timeout, this, [this] { saveNotes(); });
    connect(btnRename, &QPushButton::clicked, this, [this] {
        // Works only when the chosen preset is listed: the editor opens in its name cell, and
        // itemChanged does the rest.
        if (QTreeWidgetItem* item = itemOf(m_chosen)) {
            lstPresets->setFocus();
            lstPresets->editItem(item, NameColumn);
        }
    });
    connectGuarded(btnDuplicate, &QPushButton::clicked, this, prompts,
                   [this] { duplicateChosen(); });
    connectGuarded(btnDelete, &QPushButton::clicked, this, prompts, [this] { deleteChosen(); });
    connectGuarded(btnImportFolder, &QPushButton::clicked, this, prompts, [this] {
        // An empty folder means the dialog was cancelled.
        const QString folder = chooseFolder(this);
        if (!folder.isEmpty())
            importFolder(folder);
    });
    connect(btnFindDuplicates, &QPushButton::toggled, this,
            [this](bool on) { showDuplicates(on); });
    connect(btnAddToSetList, &QPushButton::clicked, this, [this] {
        // Only the selected rows that are presets are passed on.
        const QStringList paths = selectedPaths();
        if (!paths.isEmpty())
            emit addToSetListRequested(paths);
    });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Any change in a followed folder reads the library again.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { refresh(); });
    // What the pedal holds moves with each message it takes and each record it sends.
    connect(&m_context.pedal(), &PedalProcedures::liveParameterSent, this, [this] {
        if (isVisible())
            showDifferences();
    });
    // Once the pedal is no longer busy, the differences are shown after the current event is
    // handled, so the other handlers of this signal have run first.
    connect(&m_context.pedal(), &PedalProcedures::busyChanged, this, [this](bool busy) {
        if (!busy && isVisible())
            QTimer::singleShot(0, this, [this] { showDifferences(); });
    });
}

// Refreshing on show reads the folders anew and, with the window visible, lets followFolders()
// watch them.
void PresetLibraryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void PresetLibraryWindow::hideEvent(QHideEvent* event)
{
    // Notes still waiting for the timer are saved at once.
    if (m_notesTimer->isActive()) {
        m_notesTimer->stop();
        saveNotes();
    }
    // The folders are followed while the window is shown; it reads them again when it opens.
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    QWidget::hideEvent(event);
}

// Builds a row that belongs to no list yet; the caller adds it. The path stored under PathRole in
// the name column is the key that itemOf(), listedPaths() and the handlers use. A file that is not
// a preset is greyed and its tooltip adds the reason. The editable flag lets Rename open an editor
// while the list's own triggers stay off.
QTreeWidgetItem* PresetLibraryWindow::rowFor(const PresetLibraryEntry& e) const
{
    auto* item = new QTreeWidgetItem;
    item->setText(FavouriteColumn, e.marks.favourite ? FavouriteMark : QString());
    item->setText(NameColumn, e.name);
    item->setText(EffectColumn, e.values ? e.effectText() : QStringLiteral("not a preset"));
    item->setText(DateColumn, QLocale().toString(e.modified, QStringLiteral("yyyy-MM-dd HH:mm")));
    item->setText(TagsColumn, e.marks.tags.join(QStringLiteral(", ")));
    item->setData(NameColumn, PathRole, e.path);
    item->setToolTip(NameColumn, QDir::toNativeSeparators(e.path) +
                                     (e.values ? QString() : QLatin1Char('\n') + e.refusal));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (!e.values)
        item->setForeground(NameColumn,
                            lstPresets->palette().brush(QPalette::Disabled, QPalette::Text));
    return item;
}

// Reads the library again and rebuilds the list under m_filling, so clearing and setting the
// current row choose nothing. The chosen path stays current if it is still listed; then the panel
// and the buttons follow.
void PresetLibraryWindow::refresh()
{
    m_library.reload();
    followFolders();
    const QScopedValueRollback<bool> filling(m_filling, true);
    lstPresets->clear();
    const QString search = edtSearch->text();
    // In the duplicates view, each group gets a head row without a path, with the group's matching
    // presets under it; a group none of whose presets matches the search is dropped.
    if (m_duplicatesOnly) {
        lstPresets->setRootIsDecorated(true);
        for (const QStringList& group : m_library.duplicates()) {
            auto* head = new QTreeWidgetItem(lstPresets);
            // A spanned row shows its first column's text.
            head->setText(FavouriteColumn,
                          QStringLiteral("%1 presets hold the same values").arg(group.size()));
            head->setFirstColumnSpanned(true);
            head->setFlags(Qt::ItemIsEnabled);
            for (const QString& path : group) {
                if (const PresetLibraryEntry* e = m_library.entry(path); e && e->matches(search))
                    head->addChild(rowFor(*e));
            }
            if (head->childCount() < 1)
                delete head;
        }
        lstPresets->expandAll();
    } else {
        lstPresets->setRootIsDecorated(false);
        // Otherwise the list is flat: the library's search results in their order.
        for (const PresetLibraryEntry& e : m_library.search(search))
            lstPresets->addTopLevelItem(rowFor(e));
    }
    if (QTreeWidgetItem* item = itemOf(m_chosen)) {
        lstPresets->setCurrentItem(item);
        lstPresets->scrollToItem(item);
    }
    // An index problem is told on every refresh; showChosen() then keeps the favourite, tags and
    // notes disabled.
    if (!m_library.indexProblem().isEmpty())
        tell(m_library.indexProblem());
    showChosen();
    enableButtons();
}

// A linear walk over every row, group children included; an empty path finds nothing.
QTreeWidgetItem* PresetLibraryWindow::itemOf(const QString& path) const
{
    if (path.isEmpty())
        return nullptr;
    for (QTreeWidgetItemIterator it(lstPresets); *it; ++it) {
        if ((*it)->data(NameColumn, PathRole).toString() == path)
            return *it;
    }
    return nullptr;
}

// Paths in the list's order, top to bottom, without group head rows; deleteChosen() picks the next
// choice from it.
QStringList PresetLibraryWindow::listedPaths() const
{
    QStringList paths;
    for (QTreeWidgetItemIterator it(lstPresets); *it; ++it) {
        const QString path = (*it)->data(NameColumn, PathRole).toString();
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

// Head rows and files that are not presets are left out.
QStringList PresetLibraryWindow::selectedPaths() const
{
    QStringList paths;
    for (QTreeWidgetItemIterator it(lstPresets, QTreeWidgetItemIterator::Selected); *it; ++it) {
        const QString path = (*it)->data(NameColumn, PathRole).toString();
        const PresetLibraryEntry* e = m_library.entry(path);
        if (e && e->values)
            paths << path;
    }
    return paths;
}

// Makes path the chosen one and its row current without auditioning, since m_filling keeps
// currentItemChanged from calling choose(). A path no longer listed still becomes m_chosen, and an
// empty one leaves nothing chosen.
void PresetLibraryWindow::selectWithoutAudition(const QString& path)
{
    const QScopedValueRollback<bool> filling(m_filling, true);
    m_chosen = path;
    if (QTreeWidgetItem* item = itemOf(path))
        lstPresets->setCurrentItem(item);
    showChosen();
    enableButtons();
}

void PresetLibraryWindow::choose(const QString& path)
{
    // Pending notes belong to the preset chosen before; they are saved before m_chosen moves, or
    // they would land on the new one.
    if (m_notesTimer->isActive()) {
        m_notesTimer->stop();
        saveNotes();
    }
    m_chosen = path;
    // The current row is set only when it differs, under m_filling, so currentItemChanged does not
    // call choose() again.
    if (QTreeWidgetItem* item = itemOf(path); item && lstPresets->currentItem() != item) {
        const QScopedValueRollback<bool> filling(m_filling, true);
        lstPresets->setCurrentItem(item);
    }
    showChosen();
    enableButtons();
    // A path the library no longer has is chosen but not auditioned.
    if (const PresetLibraryEntry* e = m_library.entry(path))
        audition(*e);
}

void PresetLibraryWindow::audition(const PresetLibraryEntry& e)
{
    // A file that is not a preset is not sent; its reason is told instead.
    if (!e.values) {
        tell(QStringLiteral("%1 is not a preset: %2").arg(e.name, e.refusal));
        return;
    }
    // The one path a preset's values take: what a message may set is set, shown and sent, what
    // is not is named on the status line and marked on its dial, and it is a step of the undo
    // history. No box: the next choice is one key away.
    m_presets.applyPresetValues(*e.values, QFileInfo(e.path).fileName());
    // The status line's news, under the preset's name: "Fat Octave: 4 sent, 2 not taken".
    QString news = m_status.text();
    // The status text loses its design prefix, then everything before its first ": " is replaced
    // by the preset's name: "x: 4 sent, 2 not taken" becomes "Lead: 4 sent, 2 not taken (beside
    // it: what and why)"; text with no colon gets the name and ": " in front.
    if (news.startsWith(QLatin1String(StatusLine::DesignText)))
        news.remove(0, qsizetype(qstrlen(StatusLine::DesignText)));
    const qsizetype colon = news.indexOf(QStringLiteral(": "));
    news = e.name + (colon >= 0 ? news.mid(colon) : QStringLiteral(": ") + news);
    if (news.contains(QStringLiteral("not taken")))
        news += QStringLiteral(" (beside it: what and why)");
    tell(news);
    showDifferences();
}

void PresetLibraryWindow::showChosen()
{
    const PresetLibraryEntry* e = m_library.entry(m_chosen);
    // Filling, so that setChecked and setPlainText here neither write the favourite nor start the
    // notes timer.
    const QScopedValueRollback<bool> filling(m_filling, true);
    lblChosen->setText(
        e ? QStringLiteral("%1 (%2)").arg(e->name, e->values ? e->effectText()
                                                             : QStringLiteral("not a preset"))
          : QStringLiteral("No preset chosen"));
    chkFavourite->setChecked(e && e->marks.favourite);
    // Tags being typed are kept, unless no preset is chosen; then the field is cleared.
    if (!edtTags->hasFocus() || !e)
        edtTags->setText(e ? e->marks.tags.join(QStringLiteral(", ")) : QString());
    // Notes being typed stay as they are (the index keeps them trimmed); another preset's replace
    // them.
    const QString notes = e ? e->marks.notes : QString();
    // The box counts as being typed in only while it holds the notes of the preset still chosen;
    // m_notesShownFor records whose notes it shows, so choosing another preset replaces them.
    const bool typing = edtNotes->hasFocus() && m_notesShownFor == m_chosen;
    if (!typing && !m_notesTimer->isActive() && edtNotes->toPlainText() != notes)
        edtNotes->setPlainText(notes);
    m_notesShownFor = m_chosen;
    // Favourite, tags and notes can be edited only with a preset chosen and no index problem.
    for (QWidget* w : std::initializer_list<QWidget*>{chkFavourite, edtTags, edtNotes})
        w->setEnabled(e != nullptr && m_library.indexProblem().isEmpty());
    showDifferences();
}

void PresetLibraryWindow::showDifferences()
{
    const PresetLibraryEntry* e = m_library.entry(m_chosen);
    // With no entry the differences are cleared; a file that is not a preset shows its reason
    // instead.
    if (!e || !e->values) {
        lblDifferences->setText(e ? e->refusal : QString());
        return;
    }
    TformFXsettings* settings = m_presets.settingsWindow();
    std::array<std::optional<std::uint32_t>, ParameterCount> pedal{};
    bool anyKnown = false;
    // Without a settings window every value stays unknown, and the message below asks for them.
    for (int n = 0; settings && n < ParameterCount; ++n) {
        pedal[n] = settings->knownPedalValues().value(n);
        anyKnown = anyKnown || pedal[n].has_value();
    }
    if (!anyKnown) {
        lblDifferences->setText(QStringLiteral("What the pedal holds is not known yet: Connect "
                                               "and Request."));
        return;
    }
    const QStringList lines =
        pedalDifferences(*e->values, pedal, settings && settings->allParametersEnabled);
    // An empty list of lines is told as the pedal holding this preset.
    lblDifferences->setText(lines.isEmpty()
                                ? QStringLiteral("The pedal holds this preset.")
                                : QStringLiteral("From the pedal's to the preset's:\n") +
                                      lines.join(QLatin1Char('\n')));
}

// Stores the chosen preset's trimmed notes when they differ from the index's; a refusal is told.
void PresetLibraryWindow::saveNotes()
{
    const PresetLibraryEntry* e = m_library.entry(m_chosen);
    const QString notes = edtNotes->toPlainText().trimmed();
    if (!e || e->marks.notes == notes)
        return;
    QString reason;
    if (!m_library.setNotes(m_chosen, notes, &reason))
        tell(reason);
    // The search may now find it, or no longer; the list follows once typing has paused.
    if (!edtSearch->text().isEmpty())
        refresh();
}

void PresetLibraryWindow::tell(const QString& news)
{
    // The tooltip repeats the news in full.
    lblNews->setText(news);
    lblNews->setToolTip(news);
}

// Every watch is removed first, so folders dropped from the library stop being followed; while the
// window is hidden nothing is watched, and folders that do not exist are skipped.
void PresetLibraryWindow::followFolders()
{
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    if (!isVisible())
        return;
    for (const QString& folder : m_library.folders()) {
        if (QFileInfo(folder).isDir())
            m_watcher->addPath(folder);
    }
}

// Rename and Delete need only a chosen file, and Duplicate needs a chosen preset; Add to Set List
// follows the selection, which may differ from the chosen row.
void PresetLibraryWindow::enableButtons()
{
    const PresetLibraryEntry* e = m_library.entry(m_chosen);
    btnRename->setEnabled(e != nullptr);
    btnDuplicate->setEnabled(e && e->values);
    btnDelete->setEnabled(e != nullptr);
    btnAddToSetList->setEnabled(!selectedPaths().isEmpty());
}

} // namespace gravoc
