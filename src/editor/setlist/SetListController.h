#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QAction;
class QMenu;
class QWidget;

namespace gravoc {

struct EditorContext;
class LiveViewWindow;
class PresetController;
class SetListPlayer;
class SetListWindow;
class StatusLine;
class TformFXsettings;

// The main window's set lists: File > "Set List…" (Ctrl+Shift+L, the list being made) and
// "Live View" (F5),
// the player that steps through the list on the pedal, and the way in for the preset library's
// "Add to Set List".
class SetListController : public QObject {
    Q_OBJECT
public:
    SetListController(EditorContext& context, PresetController& presets, StatusLine& status,
                      QWidget* mainWindow);
    ~SetListController() override;

    void setSettingsWindow(TformFXsettings* settings);
    // Adds "Set List…" and "Live View" to the menu, in a group of their own before `before`'s
    // group (at the end when it is null).
    void addMenuItems(QMenu* menu, QAction* before);
    QAction* menuSetList = nullptr;
    QAction* menuLiveView = nullptr;

    // The windows, made when first asked for; the player.
    SetListWindow& setListWindow();
    LiveViewWindow& liveView();
    SetListPlayer& player() { return *m_player; }

    // True while a set-list step sends or reads the pedal, or waits to.
    bool stepRunning() const;

public slots:
    // The preset library's "Add to Set List": the presets of those files join the list, at its
    // end, and the set list window shows it.
    void addToSetList(const QStringList& presetPaths);
    void showSetListWindow();
    void showLiveView();

signals:
    void stepRunningChanged(bool running);

private:
    EditorContext& m_context;
    QWidget* m_mainWindow;
    SetListPlayer* m_player = nullptr;
    QPointer<SetListWindow> m_setListWindow;
    QPointer<LiveViewWindow> m_liveView;
};

} // namespace gravoc
