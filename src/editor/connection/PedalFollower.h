#pragma once

#include "device/DeviceInformation.h"
#include "parameters/PedalChanges.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

class QAction;

namespace gravoc {

struct EditorContext;
class ConnectionController;
class StatusLine;
class TformFXsettings;

// Settings > "Follow the Pedal": while a pedal is connected in normal mode and the editor is
// idle, the pedal is read once a second, and the values that changed on it (its own knobs, its
// controls, another program) move the dials. Nothing is sent back, no question is asked, and the
// status line names what moved ("Pedal: Input Level 852 → 256"); a read that finds nothing new
// leaves no trace, not even in the log.
//
// Idle means: no exchange with the pedal under way, no dial, key or menu used for IdleMs, no
// mouse button held (a dial being turned), no menu or dialog open, and none of the busy checks
// saying otherwise (a compare; a set-list step; anything another part of the editor registers).
// It never reads in upgrade mode or over a bootloader connection, nor before the pedal's record
// was read once on this connection (by a Request, or Read on Connect).
//
// A read that does not end well (the pedal did not answer, or answered as something else) is told
// as a Request's is, once: following then waits for the next Request.
class PedalFollower : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 1000;
    static constexpr double IdleMs = 1000;
    static constexpr const char* MenuText = "&Follow the Pedal";
    // The file under the maker folder that remembers the choice.
    static constexpr const char* FileName = "followthepedal.txt";

    PedalFollower(EditorContext& context, ConnectionController& connection, StatusLine& status,
                  QObject* parent = nullptr);
    ~PedalFollower() override;

    void setSettingsWindow(TformFXsettings* settings) { m_settings = settings; }
    // The checkable Settings item: it takes the choice remembered (on unless turned off), and
    // each change is remembered for the next start.
    void setMenuItem(QAction* item);
    void menuFollowClick();
    bool following() const { return m_enabled; }
    static QString filePath(const QString& documentsFolder);
    static bool savedChoice(const QString& documentsFolder);

    // Something else that must not be interrupted by a read: while any check says true, none
    // starts.
    void addBusyCheck(std::function<bool()> busy);
    // The player used a dial, a key or a menu now.
    void noteInput();
    // Whether a read may start now.
    bool mayRead() const;
    // A read now, when one may start: true when the pedal was read.
    bool tick();
    // A read is under way: the wait it makes is not the player's (no wait cursor, no "waiting"
    // on the status line, the commands stay as they are).
    bool reading() const { return m_reading; }
    // Starts the reads once a second (the running editor; tests call tick() themselves).
    void start() { m_timer.start(IntervalMs); }
    QTimer& timer() { return m_timer; }
    int readCount() const { return m_reads; }

signals:
    // A read took the pedal's record; `changes` are the values that moved (none: nothing new).
    void followed(const DeviceInformation& information, const QList<PedalChange>& changes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pedal's values as the editor knows them: each live message it took since the last
    // record, the record for the rest.
    PedalValues knownValues(const DeviceInformation& information) const;
    // The dials show the changed values, as the pedal's own; nothing is sent.
    void showChanges(const QList<PedalChange>& changes);

    EditorContext& m_context;
    ConnectionController& m_connection;
    StatusLine& m_status;
    TformFXsettings* m_settings = nullptr;
    QAction* m_menuItem = nullptr;
    QTimer m_timer;
    QList<std::function<bool()>> m_busyChecks;
    bool m_enabled = true;
    bool m_reading = false;
    // A read of this connection failed: none until the next Request.
    bool m_paused = false;
    // A live message went out, or the player did something, during the read under way.
    bool m_disturbed = false;
    bool m_buttonHeld = false;
    double m_lastInputMs = -1e12;
    int m_reads = 0;
};

} // namespace gravoc
