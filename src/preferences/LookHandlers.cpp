// The main window's Look menu and the look remembered in style.txt.

#include "app/ErrorHandler.h"
#include "app/MainWindow.h"
#include "core/DebugLog.h"
#include "core/EditorError.h"
#include "preferences/Looks.h"
#include "presets/PresetFiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>

namespace gravoc {

namespace {

// The look file sits in the maker folder that EditorFolders derives from the documents folder.
QString lookFilePath(const QString& documentsFolder)
{
    return QDir(EditorFolders(documentsFolder).maker()).filePath(QLatin1String(LookFileName));
}

} // namespace

// Each action's position in lookMenuItems is its look number, which menuLookClickItem recovers by
// searching the array, so the two must stay in step.
void TformMain::CreateLookMenuItems()
{
    for (int i = 0; i < LookMenuItemCount; ++i) {
        auto* item = new QAction(QString::number(i), this);
        item->setObjectName(QStringLiteral("menuLook%1").arg(i));
        connectGuarded(item, &QAction::triggered, this, m_context.prompts,
                       [this, item] { menuLookClickItem(item); });
        lookMenuItems[i] = item;
        menuLook->addAction(item);
    }
}

// With no style sheet for the name, the current look stays and false is returned; otherwise the
// sheet styles the whole application.
bool TformMain::ApplyLook(const QString& resourceName)
{
    const std::optional<QString> sheet = lookStyleSheet(resourceName);
    if (!sheet)
        return false;
    qApp->setStyleSheet(*sheet);
    return true;
}

// An action not in lookMenuItems changes nothing; if one appeared twice, the later index would win
// because the loop does not stop early.
void TformMain::menuLookClickItem(QAction* sender)
{
    int look = -1;
    for (int n = 0; n < int(lookMenuItems.size()); ++n) {
        if (lookMenuItems[n] == sender)
            look = n;
    }
    if (look < 0)
        return;
    // The look is applied before it is saved, so a failed write still changes the look for this
    // session and then throws.
    ApplyLook(lookResourceName(look));
    QString reason;
    if (!writeWholeFile(lookFilePath(m_context.documentsFolder), lookFileContent(look), &reason))
        throw EditorError(QStringLiteral("The look could not be remembered in %1: %2")
                              .arg(QLatin1String(LookFileName), reason));
}

// A missing file means look 0 with no message, a file that cannot be opened throws, and a file
// holding no number is logged and falls back to look 0.
void TformMain::ApplySavedLook()
{
    QFile file(lookFilePath(m_context.documentsFolder));
    if (!file.exists()) {
        ApplyLook(lookResourceName(0));
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw EditorError(QStringLiteral("The look file %1 cannot be read: %2")
                              .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    // A look number is a few digits; a long file is no look file.
    constexpr qint64 MaxLookFileSize = 64;
    // Reading one byte past the limit tells a file of exactly 64 bytes from a longer one.
    const QByteArray content = file.read(MaxLookFileSize + 1);
    const std::optional<int> look =
        content.size() > MaxLookFileSize ? std::nullopt : parseLookNumber(content);
    if (!look) {
        // A damaged look file costs the user their look, not the rest of the start-up.
        m_context.log.PrintToConsole(
            QStringLiteral("The look file %1 holds no look number; look 0 is used.")
                .arg(QDir::toNativeSeparators(file.fileName())));
        ApplyLook(lookResourceName(0));
        return;
    }
    // A number without a style sheet changes nothing.
    ApplyLook(lookResourceName(*look));
}

} // namespace gravoc
