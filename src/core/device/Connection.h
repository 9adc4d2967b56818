#pragma once

#include "base/PedalMessages.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

namespace gravoc {

class DebugLog;
class DeviceLink;
class Pacer;
class Prompts;

// How a wait for the pedal's answer ended.
enum class WaitOutcome {
    Received,     // bytes arrived and were read
    QueueFailed,  // the driver could not say how much was waiting (already shown to the user)
    TimedOut,     // nothing arrived within the bound
    Cancelled,    // the editor is closing
    Disconnected, // the pedal went away (announced once by pedalDisconnected, not per wait)
};

// The connection to the pedal: which device to open, whether it is open, whether the editor is
// in firmware-upgrade mode, and the reading of the pedal's answers.
//
// Every wait lets the user interface process its events and otherwise sleeps until the driver
// has bytes (or, for a driver that cannot say, until its next look on a widening interval); it
// returns as soon as the bytes it needs are there. Every wait is bounded. While one exchange with
// the pedal is under way no second one may start (see Exchange), so the buffers are never shared by
// two.
//
// When the pedal goes away (cable pulled) every wait ends at once with Disconnected, and
// pedalDisconnected is emitted once: at once when the editor is idle, or when the exchange under
// way has ended, so that whatever shows it never does so from inside a wait.
class Connection : public QObject {
    Q_OBJECT
public:
    // How long the editor waits for the first byte of an answer.
    static constexpr int FirstByteTimeoutMs = 2000;
    // How long the editor goes on reading an answer that keeps coming.
    static constexpr int ReadTimeoutMs = 5000;
    // Pause after the device-information request, so the whole record is waiting when read.
    static constexpr int RequestPauseMs = 200;
    static constexpr int ReceivePauseMs = 10;
    static constexpr int ReplyTextPauseMs = 100;
    // The longest sleep of a wait between two looks at the receive queue, and the first and
    // longest interval of a driver that does not announce its bytes.
    static constexpr double MaxSleepMs = 50;
    static constexpr double MinPollMs = 1;
    static constexpr double MaxPollMs = 16;
    // An answer outside upgrade mode is over once the line has been quiet for the reader's pause
    // and this long more (about 23 characters at 115200 baud).
    static constexpr int AnswerGapMs = 2;
    // After an incomplete record, the line counts as quiet once nothing has come for QuietMs;
    // the wait for that ends after QuietBoundMs all the same.
    static constexpr int QuietMs = 300;
    static constexpr int QuietBoundMs = 2000;
    // How many dropped bytes the log shows.
    static constexpr int DroppedBytesShown = 32;
    // The pedal has its whole record on the line within 200 ms of the request (the pause after
    // the request waits for that). An answer still being read later than this may be the late
    // tail of an earlier answer with the start of this one behind it: it is taken only when a
    // second answer agrees.
    static constexpr int AnswerWithinMs = 300;
    // After two answers agree, the line must stay quiet for as long as the second answer took
    // and QuietMarginMs more, and at least QuietAfterRecordMs: were both answers the late tail of
    // a cut answer with the start of the next (each cut the same way, so they agree), the tail
    // of the second would come within that time.
    static constexpr int QuietMarginMs = 50;
    static constexpr int QuietAfterRecordMs = AnswerWithinMs + QuietMarginMs;
    // A request asks again, until two answers agree, for at most this long and this many times.
    static constexpr int ConfirmBoundMs = 5000;
    static constexpr int MaxRequestAttempts = 8;
    // Fields the pedal fills from a small set: the footswitch mode (0 to 3) and the four
    // assignment flags (0 or 1). Counted from 0.
    static constexpr int FootswitchModeField = 4;
    static constexpr int MaxFootswitchMode = 3;
    static constexpr int FirstAssignmentFlagField = 5;
    static constexpr int AssignmentFlagCount = 4;

    Connection(DeviceLink& link, DebugLog& log, Pacer& pacer, Prompts& prompts,
               QObject* parent = nullptr);

    // Serial number of the device that Connect opens: the last one listed.
    QString deviceSerialNumber;
    bool isConnected = false;
    bool firmwareUpgradeMode = false;
    // Who tells the user of a request that went unanswered or of a pedal in its bootloader: the
    // advice names the editor's menus or gravoc's commands.
    PedalMessages::FrontEnd frontEnd = PedalMessages::FrontEnd::Editor;

    // One byte per field of the last device-information record.
    const QByteArray& ReplyValues() const { return m_replyValues; }

    // 115200 baud, 8 data bits, one stop bit, no parity.
    void SetUartDefaults();

    struct ReplyText {
        QByteArray text;
        WaitOutcome outcome = WaitOutcome::Received;
    };
    // Waits for an answer and reads it until the pedal stops sending. In upgrade mode the text is
    // the first byte received as two upper-case hex digits ("79" for the bootloader's
    // acknowledge); otherwise the bytes received.
    ReplyText ReadReplyText();
    // What the decoding of a device-information answer found.
    struct RecordCheck {
        int fields = 0;  // fields ended by CR
        QString refusal; // why the answer is not one record; empty when it was taken
        // The answer was the bootloader's NACK and nothing else (one or more 0x1F bytes): the
        // pedal is in its bootloader, which answers every byte pair so.
        bool bootloader = false;
        bool taken() const { return refusal.isEmpty(); }
        // What the user is told of a refused answer.
        QString message() const;
    };
    // Waits for an answer, reads it and decodes it (ParseReplyValues). What the decoding found is
    // in lastRecordCheck().
    WaitOutcome ReceiveAndParseReply();
    // Decodes the first `length` bytes of the receive buffer as a device-information record. It
    // is taken into ReplyValues only when it is exactly one record: DeviceInformation::FieldCount
    // fields, each of 1 to 3 decimal digits for a number from 0 to 255 and ended by CR, with an LF
    // allowed between fields, and nothing else, and one the pedal can send (a footswitch mode
    // of 0 to 3, assignment flags of 0 or 1). Anything else leaves ReplyValues as it was, and
    // the result says why it was refused; an answer of the bootloader's NACK alone says that the
    // pedal answers as its bootloader.
    RecordCheck ParseReplyValues(std::uint32_t length);
    const RecordCheck& lastRecordCheck() const { return m_lastRecordCheck; }

    // Sends the device-information request and reads the record. Logs the firmware version, the
    // algorithm version and the effect number. Says how the wait for the record ended: Received
    // when an answer was read, with lastRecordCheck() saying whether it was taken; otherwise the
    // user has been told what went wrong and nothing else has changed. After an incomplete record
    // the rest of it may still be on its way: the next request first waits for the line to fall
    // quiet (waitForQuietLine), so that it cannot pass for the start of the next record.
    //
    // A record is taken only when it is the pedal's. After an answer that was refused or never
    // came (in this connection), and when a record's firmware version, algorithm version or
    // effect number differ from the last one taken, it is taken only once two answers in a row
    // agree: the request is sent again, at most MaxRequestAttempts times within ConfirmBoundMs,
    // and the log says what was dropped. When none agree, the last refusal is told as for an
    // incomplete record.
    WaitOutcome requestDeviceInformation();
    // Reads and drops whatever the pedal sends until nothing has come for QuietMs, at most
    // QuietBoundMs; the log says what was dropped (the bytes that `came`, in its words), and when
    // the line did not fall quiet.
    void waitForQuietLine(const QString& came = QStringLiteral("came after the incomplete answer"));
    // The port has just been opened in normal mode. Whatever the line still carries (the late
    // tail of an answer to another program, or to this one before it was closed) is dropped
    // once the line falls quiet, and the first record of the connection is taken only when
    // two answers agree: nothing is known yet of what came before.
    void beginConnection();

    // Guards one exchange with the pedal. While one is under way, a second is refused: it is
    // not started, and the refusal is written to the debug log.
    class Exchange {
    public:
        explicit Exchange(Connection& connection);
        ~Exchange();
        Exchange(const Exchange&) = delete;
        Exchange& operator=(const Exchange&) = delete;
        explicit operator bool() const { return m_started; }

    private:
        Connection& m_connection;
        bool m_started;
    };
    bool isBusy() const { return m_busy; }

    // The editor is closing: every wait under way ends at once.
    void cancelWaits();
    bool waitsCancelled() const { return m_cancelled; }

    // Empties the receive queue before a message whose answer will be read: what waits there came
    // before the message (the late answer of an earlier exchange, or bytes the pedal sent
    // unasked) and must not pass for its answer. Says in the log how much was dropped.
    void purgeStaleBytes();

    // The pedal went away and has not been opened again since.
    bool pedalLost() const;
    // The exchange under way has told the user that the pedal went away in its own words (the
    // firmware upgrade does), so pedalDisconnected need not say it again.
    void markLossTold() { m_lossTold = true; }

    // After the reads of an answer: true when the pedal went away during them. The log says that
    // the answer was lost with the pedal; the caller shows no answer, as an empty one would pass
    // for the pedal's.
    bool readFoundPedalGone();

    // Tells the user that a wait ended without an answer; for the device-information request,
    // also what to check.
    void reportWaitFailure(WaitOutcome outcome, const QString& what);

    // Waits until the first byte of an answer is waiting, at most timeoutMs.
    WaitOutcome waitForFirstByte(int timeoutMs = FirstByteTimeoutMs);
    // Waits until bytes are waiting in the receive queue, at most boundMs; returns as soon as they
    // are, and as soon as the pedal goes away or the editor closes.
    WaitOutcome waitForBytes(double boundMs);
    // Reads one answer until the receive buffer is full or the read bound passes, or, in upgrade
    // mode, until a read finds nothing waiting; outside it, until the line has been quiet for
    // pauseMs and AnswerGapMs more after the last read. Each read
    // lands in the receive buffer behind the ones before it, so the answer stands whole from
    // offset 0. onRead sees each non-empty read: the offset it landed at and its byte count.
    // Returns the number of bytes of the answer.
    std::uint32_t
    readUntilQuiet(int pauseMs,
                   const std::function<void(std::uint32_t offset, std::uint32_t n)>& onRead);

signals:
    // An exchange with the pedal started (true) or ended (false).
    void busyChanged(bool busy);
    // The pedal went away while open. Emitted once per loss, from the event loop and never during
    // an exchange; alreadyTold: the exchange it interrupted has told the user.
    void pedalDisconnected(const QString& reason, bool alreadyTold);

private:
    DeviceLink& m_link;
    DebugLog& m_log;
    Pacer& m_pacer;
    Prompts& m_prompts;
    QByteArray m_replyValues;
    // The last record decoded, taken or not.
    QByteArray m_candidate;
    RecordCheck m_lastRecordCheck;
    // The last device-information answer was refused (or never came): its rest may still come.
    bool m_recordIncomplete = false;
    // The next record is taken only when two answers agree (so is the first of a connection).
    bool m_confirmNext = true;
    // When the last read of the last answer took bytes, on the pacer's clock, and how long after
    // its request that was.
    double m_lastReadAtMs = 0;
    double m_lastAnswerMs = 0;

    // One request and its answer, decoded into m_candidate.
    WaitOutcome requestOnce();
    // Decodes the receive buffer's first `length` bytes; the values go to *taken when whole.
    RecordCheck decodeRecord(std::uint32_t length, QByteArray* taken);
    // Why a whole record cannot be the pedal's; empty when it can.
    static QString impossibleField(const QByteArray& values);
    bool differsInFixedFields(const QByteArray& record) const;
    // Refuses a record (a request's answer, or the agreeing pair) as a request does: the log and
    // the user are told (the log alone of a bootloader's answer: its front end says what to
    // do), and the next request first waits for a quiet line and takes its record only when two
    // answers agree.
    void refuseRecord(const QString& refusal);
    // After an agreeing pair: true when nothing comes for quietMs; otherwise what came is read,
    // dropped and logged.
    bool lineStaysQuietAfterRecord(double quietMs);
    bool m_busy = false;
    bool m_cancelled = false;
    // A loss waits here for the end of the exchange it interrupted.
    bool m_lossPending = false;
    bool m_lossTold = false;
    QString m_lossReason;

    void onLinkLost(const QString& reason);
    void announceLoss();
};

} // namespace gravoc
