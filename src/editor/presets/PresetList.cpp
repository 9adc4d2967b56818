// File > Presets, the preset folder's files, which follows the folder as files come and go, and
// File > Open Recent, the presets last loaded or saved.

#include "presets/PresetController.h"

#include "base/DebugLog.h"
#include "base/Prompts.h"
#include "context/EditorContext.h"
#include "context/ErrorHandler.h"
#include "presets/PresetFiles.h"
#include "widgets/StatusLine.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMenu>

namespace gravoc {

namespace {

constexpr int RecentCount = 8;
// The recent presets, one path a line, newest first, beside the look file.
constexpr const char* RecentFileName = "recent-presets.txt";

} // namespace

QString PresetController::recentPresetsFile() const
{
    return QDir(EditorFolders(m_context.documentsFolder).maker())
        .filePath(QLatin1String(RecentFileName));
}

void PresetController::watchPresetFolder(QMenu* menuPresets, QMenu* menuOpenRecent)
{
    m_menuPresets = menuPresets;
    m_menuOpenRecent = menuOpenRecent;
    presetWatcher = new QFileSystemWatcher(this);
    connect(presetWatcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { refreshPresetList(); });
    refreshPresetList();
    refreshRecentPresets();
    // A recent file deleted or moved since is left out as the menu opens.
    connect(menuOpenRecent, &QMenu::aboutToShow, this, [this] { refreshRecentPresets(); });
}

void PresetController::refreshPresetList()
{
    const EditorFolders folders(m_context.documentsFolder);
    // The preset folder is made by the first preset dialog; until then its parent is watched, so
    // that its coming is seen.
    for (const QString& path : {folders.product(), folders.preset()}) {
        if (QFileInfo(path).isDir() && !presetWatcher->directories().contains(path))
            presetWatcher->addPath(path);
    }

    m_menuPresets->clear();
    const QFileInfoList files =
        QDir(folders.preset())
            .entryInfoList({QStringLiteral("*.") + QLatin1String(PresetDefaultExtension)},
                           QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        QAction* item = m_menuPresets->addAction(file.completeBaseName());
        const QString path = file.absoluteFilePath();
        item->setData(path);
        item->setToolTip(QDir::toNativeSeparators(path));
        connectGuarded(item, &QAction::triggered, this, m_context.prompts,
                       [this, path] { loadPresetFile(path); });
    }
    if (files.isEmpty()) {
        QAction* none = m_menuPresets->addAction(QStringLiteral("(no presets saved yet)"));
        none->setEnabled(false);
    }
}

QStringList PresetController::recentPresets() const
{
    QFile file(recentPresetsFile());
    QStringList paths;
    if (file.size() > 64 * 1024 || !file.open(QIODevice::ReadOnly))
        return paths;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString path = line.trimmed();
        if (!path.isEmpty() && !paths.contains(path) && paths.size() < RecentCount)
            paths << path;
    }
    return paths;
}

void PresetController::rememberRecentPreset(const QString& fileName)
{
    QStringList paths = recentPresets();
    const QString path = QFileInfo(fileName).absoluteFilePath();
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > RecentCount)
        paths.removeLast();
    keepRecentPresets(paths);
}

void PresetController::keepRecentPresets(const QStringList& paths)
{
    QString reason;
    // A list that cannot be kept is no reason to bother the player with a box.
    if (!writeWholeFile(recentPresetsFile(), (paths.join(QLatin1Char('\n')) + '\n').toUtf8(),
                        &reason))
        m_context.log.PrintToConsole(QStringLiteral("The recent presets could not be kept: ") +
                                     reason);
    refreshRecentPresets();
}

void PresetController::refreshRecentPresets()
{
    m_menuOpenRecent->clear();
    int shown = 0;
    for (const QString& path : recentPresets()) {
        if (!QFileInfo(path).isFile())
            continue; // deleted or moved since
        ++shown;
        QAction* item = m_menuOpenRecent->addAction(
            QStringLiteral("&%1 %2").arg(shown).arg(QFileInfo(path).fileName()));
        item->setData(path);
        item->setToolTip(QDir::toNativeSeparators(path));
        connectGuarded(item, &QAction::triggered, this, m_context.prompts,
                       [this, path] { openRecentPreset(path); });
    }
    if (shown == 0) {
        QAction* none = m_menuOpenRecent->addAction(QStringLiteral("(none yet)"));
        none->setEnabled(false);
        return;
    }
    m_menuOpenRecent->addSeparator();
    QAction* clear = m_menuOpenRecent->addAction(QStringLiteral("&Clear Menu"));
    clear->setObjectName(QStringLiteral("menuClearRecent"));
    connect(clear, &QAction::triggered, this, [this] {
        QFile::remove(recentPresetsFile());
        refreshRecentPresets();
    });
}

void PresetController::openRecentPreset(const QString& fileName)
{
    // Gone since the menu opened: it leaves the list, and the player is told which file it was.
    if (!QFileInfo(fileName).isFile()) {
        forgetRecentPreset(fileName);
        const QString name = QFileInfo(fileName).fileName();
        showPresetNews(name, QStringLiteral("not loaded"));
        m_context.prompts.showMessage(
            QStringLiteral("Error loading file: %1 is no longer there (deleted, moved or renamed), "
                           "so it was taken off Open Recent.")
                .arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    loadPresetFile(fileName);
}

void PresetController::forgetRecentPreset(const QString& fileName)
{
    QStringList paths = recentPresets();
    paths.removeAll(fileName);
    keepRecentPresets(paths);
}

} // namespace gravoc
