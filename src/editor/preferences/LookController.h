#pragma once

#include <QObject>
#include <QString>

#include <array>

class QAction;
class QMenu;

namespace gravoc {

struct EditorContext;

// Settings > Look: seven items for looks 0 to 6; the choice is kept in KORVA/style.txt.
class LookController : public QObject {
    Q_OBJECT
public:
    LookController(EditorContext& context, QMenu* menuLook, QObject* parent = nullptr);

    void CreateLookMenuItems();
    void menuLookClickItem(QAction* sender);
    void ApplySavedLook();
    // Ticks the look in use in the Look menu.
    void tickLook(int look);
    // Sets the style sheet of that resource on every window; false (and nothing changes) when
    // there is no such resource.
    bool ApplyLook(const QString& resourceName);

    std::array<QAction*, 8> lookMenuItems{};

private:
    EditorContext& m_context;
    QMenu* m_menuLook;
};

} // namespace gravoc
