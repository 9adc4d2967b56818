// The Look menu and the look remembered in style.txt.

#include "preferences/LookController.h"

#include "base/DebugLog.h"
#include "base/EditorError.h"
#include "context/EditorContext.h"
#include "context/ErrorHandler.h"
#include "preferences/Looks.h"
#include "presets/PresetFiles.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace gravoc {

namespace {

// The look file sits in the maker folder under the given documents folder, so each documents
// folder keeps its own look.
QString lookFilePath(const QString& documentsFolder)
{
    return QDir(EditorFolders(documentsFolder).maker()).filePath(QLatin1String(LookFileName));
}

} // namespace

LookController::LookController(EditorContext& context, QMenu* menuLook, QObject* parent)
    : QObject(parent), m_context(context), m_menuLook(menuLook)
{
}

void LookController::CreateLookMenuItems()
{
    // In the exclusive group only one item can carry the tick; the group and the items are
    // children of this controller.
    auto* lookGroup = new QActionGroup(this);
    lookGroup->setExclusive(true);
    // LookMenuItemCount must not exceed the eight slots of lookMenuItems.
    for (int i = 0; i < LookMenuItemCount; ++i) {
        auto* item = new QAction(QString::number(i), this);
        item->setObjectName(QStringLiteral("menuLook%1").arg(i));
        // The look in use carries the tick.
        item->setCheckable(true);
        lookGroup->addAction(item);
        connectGuarded(item, &QAction::triggered, this, m_context.prompts,
                       [this, item] { menuLookClickItem(item); });
        lookMenuItems[i] = item;
        m_menuLook->addAction(item);
    }
}

bool LookController::ApplyLook(const QString& resourceName)
{
    const std::optional<QString> sheet = lookStyleSheet(resourceName);
    if (!sheet)
        return false;
    qApp->setStyleSheet(*sheet);
    return true;
}

void LookController::menuLookClickItem(QAction* sender)
{
    int look = -1;
    // The sender's position in lookMenuItems is its look number; an action not among them is
    // ignored.
    for (int n = 0; n < int(lookMenuItems.size()); ++n) {
        if (lookMenuItems[n] == sender)
            look = n;
    }
    if (look < 0)
        return;
    // A look with no style sheet keeps the old look and tick, yet its number is still written to
    // the file.
    if (ApplyLook(lookResourceName(look)))
        tickLook(look);
    QString reason;
    // A failed write throws after the look is already applied, so the chosen look still holds for
    // this session.
    if (!writeWholeFile(lookFilePath(m_context.documentsFolder), lookFileContent(look), &reason))
        throw EditorError(QStringLiteral("The look could not be remembered in %1: %2")
                              .arg(QLatin1String(LookFileName), reason));
}

void LookController::ApplySavedLook()
{
    const QString path = lookFilePath(m_context.documentsFolder);
    // With no file yet, look 0 is used and nothing is written.
    if (!QFileInfo::exists(path)) {
        if (ApplyLook(lookResourceName(0)))
            tickLook(0);
        return;
    }
    QString problem;
    const std::optional<int> look = readLookFile(path, &problem);
    if (!look) {
        // A damaged or unreadable look file costs the user their look, not the rest of the
        // start-up.
        m_context.log.PrintToConsole(QStringLiteral("The look file %1 %2; look 0 is used.")
                                         .arg(QDir::toNativeSeparators(path), problem));
        if (ApplyLook(lookResourceName(0)))
            tickLook(0);
        return;
    }
    // A number without a style sheet changes nothing.
    if (ApplyLook(lookResourceName(*look)))
        tickLook(*look);
}

void LookController::tickLook(int look)
{
    // A number out of range, or a slot beyond the created items, leaves every tick as it is.
    if (look >= 0 && look < int(lookMenuItems.size()) && lookMenuItems[look])
        lookMenuItems[look]->setChecked(true);
}

} // namespace gravoc
