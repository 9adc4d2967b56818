#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QActionGroup;
class QLabel;
class QWidget;

namespace gravoc {

// While the editor waits for the pedal, every command that would start another exchange or send
// a message is disabled, the wait cursor shows and the status line says what is going on.
//
// The commands are disabled from above, not one by one: the buttons sit on a panel of their own
// and the menu items in a group, and the wait disables the panel and the group. So a handler may
// enable or disable a command during the wait (Connect enables "Request", Disconnect disables
// it), and when the wait ends each command shows the state it was last given.
class BusyCommands : public QObject {
    Q_OBJECT
public:
    static constexpr const char* WaitingText = "Status: waiting for the pedal...";

    // The panel covers the window's client area beneath all its other controls.
    BusyCommands(QWidget* window, QLabel* statusLine);
    ~BusyCommands() override;

    // Moves a button of the window onto the panel, where it keeps its place.
    void addCommand(QWidget* control);
    void addCommand(QAction* command);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    QPointer<QWidget> m_panel;
    QActionGroup* m_group;
    QPointer<QLabel> m_statusLine;
    QString m_statusBefore;
    bool m_busy = false;
};

} // namespace gravoc
