#pragma once

#include "presets/PresetLibrary.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace gravoc {

struct EditorContext;
class PresetController;
class StatusLine;

// File > "Preset Library…": every preset of the preset folder and of the folders the player
// added, with its name, effect and date, searched by name, notes and tags as the player types.
// Choosing a preset (a click, the arrow keys, Return) auditions it at once: it is applied as a
// loaded preset is (PresetController::applyPresetValues, the one rule for what a message may set),
// with no box to close; the window says what the pedal did not take, and beside the preset how it
// differs from what the pedal holds. Favourites, tags and notes are kept in the library's index.
class PresetLibraryWindow : public QWidget {
    Q_OBJECT
public:
    enum Column { FavouriteColumn, NameColumn, EffectColumn, DateColumn, TagsColumn };
    // The data role of a row that holds the preset's path (group rows of duplicates hold none).
    static constexpr int PathRole = Qt::UserRole + 1;

    PresetLibraryWindow(EditorContext& context, PresetController& presets, StatusLine& status,
                        QWidget* parent = nullptr);
    ~PresetLibraryWindow() override;

    PresetLibrary& library() { return m_library; }

    // Reads the folders and the index again and lists what the search lets through, keeping the
    // chosen preset chosen (without auditioning it again).
    void refresh();
    // Chooses the preset and auditions it; empty: none chosen.
    void choose(const QString& path);
    QString chosenPath() const { return m_chosen; }
    // The presets of the selected rows, in list order.
    QStringList selectedPaths() const;
    // The rows listed now, by path.
    QStringList listedPaths() const;

    // What the window's buttons do, for the chosen preset.
    bool renameChosen(const QString& newName);
    void duplicateChosen();
    void deleteChosen();
    void importFolder(const QString& folder);
    // Find Duplicates on (only the presets holding the same values as another, in groups) or off.
    void showDuplicates(bool on);
    // How the chosen preset differs from what the pedal holds, shown beside it; called again
    // when the pedal is heard from.
    void showDifferences();

    // Asks for a folder to import; tests replace it.
    std::function<QString(QWidget* parent)> chooseFolder;

    QLineEdit* edtSearch = nullptr;
    QTreeWidget* lstPresets = nullptr;
    QLabel* lblChosen = nullptr;
    QLabel* lblDifferences = nullptr;
    QCheckBox* chkFavourite = nullptr;
    QLineEdit* edtTags = nullptr;
    QPlainTextEdit* edtNotes = nullptr;
    QLabel* lblNews = nullptr;
    QPushButton* btnRename = nullptr;
    QPushButton* btnDuplicate = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnImportFolder = nullptr;
    QPushButton* btnFindDuplicates = nullptr;
    QPushButton* btnAddToSetList = nullptr;
    QPushButton* btnClose = nullptr;

signals:
    // "Add to Set List" with the selected presets, in list order.
    void addToSetListRequested(const QStringList& presetPaths);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createControls();
    void connectHandlers();
    // The row of a preset with its columns.
    QTreeWidgetItem* rowFor(const PresetLibraryEntry& entry) const;
    QTreeWidgetItem* itemOf(const QString& path) const;
    void selectWithoutAudition(const QString& path);
    // Applies the chosen preset's values as a loaded preset's, and says what came of it.
    void audition(const PresetLibraryEntry& entry);
    // The chosen preset's name, favourite, tags and notes in the panel beside the list.
    void showChosen();
    void saveNotes();
    void tell(const QString& news);
    void followFolders();
    void enableButtons();

    EditorContext& m_context;
    PresetController& m_presets;
    StatusLine& m_status;
    PresetLibrary m_library;
    QString m_chosen;
    // The preset whose notes the notes box shows.
    QString m_notesShownFor;
    bool m_filling = false;
    bool m_duplicatesOnly = false;
    QTimer* m_notesTimer = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
};

} // namespace gravoc
