// The preset library's buttons that change files and folders: Rename, Duplicate, Delete (to the
// desktop's trash), Import Folder, and Find Duplicates.

#include "library/PresetLibraryWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalBlocker>

namespace gravoc {

// Returns false when nothing is chosen or the library refuses the name. m_chosen takes the new
// path before refresh(), so the rebuilt list finds the renamed row and keeps it current.
bool PresetLibraryWindow::renameChosen(const QString& newName)
{
    const PresetLibraryEntry* e = m_library.entry(m_chosen);
    if (!e)
        return false;
    const QString oldName = e->name;
    QString newPath;
    QString reason;
    if (!m_library.rename(m_chosen, newName, &newPath, &reason)) {
        tell(QStringLiteral("%1 not renamed: %2").arg(oldName, reason));
        return false;
    }
    m_chosen = newPath;
    refresh();
    tell(QStringLiteral("%1 renamed to %2").arg(oldName, QFileInfo(newPath).completeBaseName()));
    return true;
}

// When the library fails but still names a new path, the failure is told and that copy is still
// listed and selected; with no path, nothing more happens.
void PresetLibraryWindow::duplicateChosen()
{
    const PresetLibraryEntry* e = m_library.entry(m_chosen);
    if (!e)
        return;
    const QString name = e->name;
    QString newPath;
    QString reason;
    if (!m_library.duplicate(m_chosen, &newPath, &reason)) {
        tell(QStringLiteral("%1 not duplicated: %2").arg(name, reason));
        if (newPath.isEmpty())
            return;
    } else {
        tell(
            QStringLiteral("%1 duplicated as %2").arg(name, QFileInfo(newPath).completeBaseName()));
    }
    // The copy holds the values just auditioned: it is chosen without being sent again.
    refresh();
    selectWithoutAudition(newPath);
}

void PresetLibraryWindow::deleteChosen()
{
    const PresetLibraryEntry* e = m_library.entry(m_chosen);
    if (!e)
        return;
    const QString name = e->name;
    // The row below takes its place, as in a file manager, without being auditioned.
    const QStringList listed = listedPaths();
    const qsizetype at = listed.indexOf(m_chosen);
    // Taken before the move, since refresh() rebuilds the list: the row after, else the row
    // before. A chosen path that is not listed gives index -1 and so the first row; when it is the
    // only row listed, value(-1) is an empty path and nothing is chosen afterwards.
    const QString next = at + 1 < listed.size() ? listed.value(at + 1) : listed.value(at - 1);
    QString reason;
    if (!m_library.moveToTrash(m_chosen, &reason)) {
        tell(QStringLiteral("%1 not deleted: %2").arg(name, reason));
        return;
    }
    refresh();
    selectWithoutAudition(next);
    tell(QStringLiteral("%1 moved to the trash").arg(name));
}

void PresetLibraryWindow::importFolder(const QString& folder)
{
    // The count told is the growth of the entry list: 120 entries before and 135 after gives 15
    // presets.
    const qsizetype before = m_library.entries().size();
    QString reason;
    if (!m_library.addFolder(folder, &reason)) {
        tell(QStringLiteral("Folder not imported: %1").arg(reason));
        return;
    }
    refresh();
    tell(QStringLiteral("%1 presets from %2")
             .arg(m_library.entries().size() - before)
             .arg(QDir::toNativeSeparators(QDir::cleanPath(folder))));
}

void PresetLibraryWindow::showDuplicates(bool on)
{
    m_duplicatesOnly = on;
    {
        // Blocked so that setChecked does not emit toggled and call this method again.
        const QSignalBlocker blocker(btnFindDuplicates);
        btnFindDuplicates->setChecked(on);
        btnFindDuplicates->setText(on ? QStringLiteral("Show &All")
                                      : QStringLiteral("Find Du&plicates"));
    }
    refresh();
    // Leaving the duplicates view clears the news line.
    if (!on) {
        tell(QString());
        return;
    }
    // Groups of 2 and 3 presets give 5 presets in 2 groups.
    const QList<QStringList> groups = m_library.duplicates();
    qsizetype presets = 0;
    for (const QStringList& group : groups)
        presets += group.size();
    tell(groups.isEmpty() ? QStringLiteral("No two presets hold the same values.")
                          : QStringLiteral("%1 presets hold the same values as another, in %2 "
                                           "groups.")
                                .arg(presets)
                                .arg(groups.size()));
}

} // namespace gravoc
