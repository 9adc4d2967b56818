#pragma once

#include "pedal/PedalSimulator.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <memory>

namespace gravoc {

// Serves a simulated pedal on a pseudo-terminal. The slave end stands in for the pedal's FT230X
// port: the editor opens slavePath() as it would /dev/ttyUSB0. The server plays the pedal on the
// master end: bytes the editor sends go to the pedal as they arrive, and the pedal's answers are
// written back when the pedal's clock says they are due. A single-shot timer is armed for the next
// answer byte only, so an idle pedal costs nothing.
//
// The server keeps a descriptor of the slave end open for its whole life. Without it the line
// would hang up each time the editor closes the port, and the master end would read as an error
// until the editor opened it again. So the master never sees the editor let go; on Linux the
// server watches the slave's device node instead (inotify reports every open and close of it),
// and when the last descriptor another program held is closed, the pedal is switched off and on,
// as closing the port does to the real pedal's power in the editor's simulated driver. Elsewhere
// the pedal is never power-cycled by a close.
//
// POSIX only.
class PtyPedalServer : public QObject {
    Q_OBJECT
public:
    explicit PtyPedalServer(QObject* parent = nullptr);
    ~PtyPedalServer() override;
    PtyPedalServer(const PtyPedalServer&) = delete;
    PtyPedalServer& operator=(const PtyPedalServer&) = delete;

    // Makes the pseudo-terminal (raw, 115200 8N1) and starts serving. False when it could not be
    // made; errorString() tells why.
    bool open();
    QString errorString() const { return m_error; }
    // Where the editor finds the pedal, such as /dev/pts/3. Empty until open() succeeds, and
    // while unplugged.
    QString slavePath() const { return m_slavePath; }

    // Pulls the cable: the pseudo-terminal is closed, so the editor's side of it hangs up and its
    // node goes away, and the pedal loses its power. What the editor sent before reached it.
    void unplug();
    // Plugs the cable back in: a new pseudo-terminal (its path may differ), and the pedal starts
    // afresh with what it had stored. False when it could not be made; errorString() tells why.
    bool plugIn();
    bool isPluggedIn() const { return m_master >= 0; }

    // A pedal with a power supply of its own: when the last program lets go of the port it keeps
    // running, its bootloader still inside whatever frame it was reading. Otherwise (the default)
    // it is switched off and on.
    void setKeepsPower(bool keeps) { m_keepsPower = keeps; }

    // The pedal being served; set its state and faults before the editor starts talking.
    PedalSimulator& pedal() { return m_pedal; }

    // A one-line description of a message the pedal received: "rx 0200", or for an algorithm
    // image, which runs to kilobytes, "rx image 4096 bytes 001000" (its size and first 3 bytes).
    static QByteArray describe(const QByteArray& message);
    // A one-line description of a frame the pedal's bootloader received: "boot 31CE", or for a
    // frame of more than 8 bytes (a data block), "boot 258 bytes FF0102" (its size and first 3
    // bytes).
    static QByteArray describeBootloaderFrame(const QByteArray& frame);
    // Whether the server learns when the other programs let go of the port.
    static bool seesClose();

    // Answers that are due but find the pseudo-terminal full (nobody reads the port) wait here
    // up to this many bytes, as in the bridge's buffers; beyond it the newest are lost, as a
    // line without flow control loses them. (The pedal's own queue of answers is bounded too.)
    static constexpr qsizetype MaxUnwrittenBytes = 64 * 1024;
    // Answer bytes lost so far, here or in the pedal's queue, because nobody read them or they
    // were asked for faster than the line carries them.
    qint64 droppedAnswerBytes() const
    {
        return m_droppedAnswerBytes + m_pedal.droppedAnswerBytes();
    }

signals:
    // A whole message reached the pedal.
    void messageReceived(const QByteArray& message);
    // A whole frame reached the pedal's bootloader.
    void bootloaderFrameReceived(const QByteArray& frame);
    // The last other program that had the port open closed it, and the pedal was power-cycled;
    // wasInBootloader: it was in its bootloader until then.
    void portReleased(bool wasInBootloader);
    // The master end failed; nothing more can be served.
    void failed(const QString& reason);
    // Answers began to be lost (emitted the first time only).
    void answersDropped();

private:
    void readFromEditor();
    // Emits answersDropped() the first time answers are lost.
    void noteDroppedAnswers();
    // Emits the messages and frames the pedal received since the last call, and forgets them.
    void reportReceived();
    void sendDueAnswers();
    void flushToEditor();
    // Arms the answer timer for the next byte on its way, or stops it when none is.
    void scheduleNextAnswer();
    void fail(const QString& reason);
    // Closes both ends of the pseudo-terminal and stops watching it.
    void closePty();
    // Starts watching the slave's device node for opens and closes. False when it cannot.
    bool watchSlave();
    void readSlaveEvents();

    PedalSimulator m_pedal;
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_error;
    std::unique_ptr<QSocketNotifier> m_readable;
    // Enabled only while answer bytes wait for room in the pseudo-terminal.
    std::unique_ptr<QSocketNotifier> m_writable;
    QTimer m_answerTimer;
    // Answer bytes that are due but did not fit into the pseudo-terminal yet, at most
    // MaxUnwrittenBytes.
    QByteArray m_unwritten;
    qint64 m_droppedAnswerBytes = 0;
    bool m_toldDropped = false;
    // The watch on the slave's device node, and how many descriptors of it other programs hold.
    int m_watch = -1;
    std::unique_ptr<QSocketNotifier> m_watchNotifier;
    int m_otherOpens = 0;
    // When the master was last read, on the pedal's clock.
    double m_lastReadMs = 0;
    bool m_keepsPower = false;
};

} // namespace gravoc
