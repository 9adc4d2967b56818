#pragma once

#include <QObject>
#include <QString>

namespace gravoc {

class StatusLine;

// While the editor waits for the pedal the wait cursor shows and the status line says what is
// going on. (The commands that would start another exchange are disabled by the window's
// command state, which knows the wait too.)
class BusyCommands : public QObject {
    Q_OBJECT
public:
    static constexpr const char* WaitingText = "Status: waiting for the pedal...";

    BusyCommands(QObject* parent, StatusLine& statusLine);
    ~BusyCommands() override;

    void setBusy(bool busy);
    // While the wait lasts the status line says what it waits for ("Status: " and the detail),
    // or the waiting text again when the detail is empty (unless the line has been given other
    // news since). Outside a wait nothing changes. When the wait ends the line goes back to what
    // it said before, as after the waiting text.
    void showWaiting(const QString& detail);
    bool isBusy() const { return m_busy; }

private:
    StatusLine& m_statusLine;
    QString m_statusBefore;
    // What this wait put on the status line.
    QString m_statusShown;
    bool m_busy = false;
};

} // namespace gravoc
