#pragma once

#include "presets/SetList.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QPushButton;

namespace gravoc {

struct EditorContext;

// File > "Set List…": the set list being made, its presets in the order they are played. Add
// Preset… takes preset files (so does the library's "Add to Set List"); Remove, Up and Down, and a
// drag of a row, edit the order; New, Open…, Save and Save As… keep it in a file of its own
// (SetList), under documents/KORVA/Gravoc MK3/Set Lists by default. Live View steps through it.
class SetListWindow : public QWidget {
    Q_OBJECT
public:
    explicit SetListWindow(EditorContext& context, QWidget* parent = nullptr);

    // Controls, by name.
    QListWidget* lstSetList = nullptr;
    QPushButton* btnAddPreset = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnSaveAs = nullptr;
    QPushButton* btnLiveView = nullptr;

    const SetList& list() const { return m_list; }
    // The file the list was opened from or saved to; empty for a new list.
    QString fileName() const { return m_fileName; }
    bool isModified() const { return m_modified; }
    // documents/KORVA/Gravoc MK3/Set Lists, where the dialogs open.
    QString setListFolder() const;

    // Adds the presets of those files at the end, each by its name with its values; a file that
    // is no preset is named in one message, and the others are added all the same.
    void addPresetFiles(const QStringList& paths);
    void btnAddPresetClick();
    void btnRemoveClick();
    // Moves the chosen preset up (-1) or down (+1).
    void moveChosen(int by);
    void btnNewClick();
    void btnOpenClick();
    // Opens that set list file; false (after saying why) when it is none.
    bool openFile(const QString& path);
    bool btnSaveClick();
    bool btnSaveAsClick();

signals:
    // The list's presets or order changed (edited), or another list took its place (replaced).
    void listEdited();
    void listReplaced();
    void liveViewRequested();

private:
    // Shows the list, the row `chosen` chosen.
    void showList(int chosen);
    // A drag has moved rows: the list takes the rows' order.
    void takeRowOrder();
    void edited(int chosen);
    void showTitle();
    // Unsaved changes may be left: true when there are none, or the player says so.
    bool mayLeaveChanges();
    bool saveTo(const QString& path);

    EditorContext& m_context;
    SetList m_list;
    QString m_fileName;
    bool m_modified = false;
};

} // namespace gravoc
