#include "device/Connection.h"

#include "base/DebugLog.h"
#include "base/PedalMessages.h"
#include "base/Prompts.h"
#include "device/DeviceInformation.h"
#include "device/DeviceLink.h"
#include "device/HexText.h"
#include "device/Pacer.h"
#include "device/PedalProtocol.h"

#include <algorithm>
#include <utility>

namespace gravoc {

Connection::Connection(DeviceLink& link, DebugLog& log, Pacer& pacer, Prompts& prompts,
                       QObject* parent)
    : QObject(parent), m_link(link), m_log(log), m_pacer(pacer), m_prompts(prompts)
{
    connect(&m_link, &DeviceLink::deviceLost, this, &Connection::onLinkLost);
    // A wait sleeps until bytes come: the driver's news of them ends the sleep.
    connect(&m_link.driver(), &FtdiDriver::bytesArrived, this, [this] { m_pacer.wake(); });
}

void Connection::cancelWaits()
{
    m_cancelled = true;
    m_pacer.wake();
}

bool Connection::pedalLost() const
{
    return m_link.isLost();
}

void Connection::onLinkLost(const QString& reason)
{
    m_log.PrintToConsole(QStringLiteral("Connection lost: ") + reason);
    m_lossReason = reason;
    m_lossPending = true;
    m_pacer.wake();
    if (!m_busy)
        announceLoss();
    // Otherwise the wait under way ends at its next look, and the exchange's end announces it.
}

void Connection::announceLoss()
{
    // Queued: the loss may have been noticed deep inside a driver call, and whoever listens shows
    // a box and closes the device.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_lossPending || m_busy)
                return;
            m_lossPending = false;
            const bool told = m_lossTold;
            m_lossTold = false;
            emit pedalDisconnected(m_lossReason, told);
        },
        Qt::QueuedConnection);
}

void Connection::SetUartDefaults()
{
    m_link.uart() = {115200, 8, 0, 0};
}

Connection::Exchange::Exchange(Connection& connection)
    : m_connection(connection), m_started(!connection.m_busy)
{
    if (m_started) {
        m_connection.m_busy = true;
        emit m_connection.busyChanged(true);
    } else
        m_connection.m_log.PrintToConsole(PedalMessages::busyClickIgnored());
}

Connection::Exchange::~Exchange()
{
    if (m_started) {
        m_connection.m_busy = false;
        emit m_connection.busyChanged(false);
        if (m_connection.m_lossPending)
            m_connection.announceLoss();
    }
}

WaitOutcome Connection::waitForFirstByte(int timeoutMs)
{
    return waitForBytes(timeoutMs);
}

WaitOutcome Connection::waitForBytes(double boundMs)
{
    const double deadline = m_pacer.nowMs() + boundMs;
    FtdiDriver& driver = m_link.driver();
    // A driver that does not announce its bytes is looked at again after 1 ms, then 2, 4, 8 and
    // 16 ms while nothing comes: quick to see an answer, and next to no processor in a long wait.
    double pollMs = MinPollMs;
    for (;;) {
        if (m_cancelled)
            return WaitOutcome::Cancelled;
        if (m_link.isLost())
            return WaitOutcome::Disconnected;
        if (m_link.GetRxQueueCount() != 0)
            return m_link.isLost() ? WaitOutcome::Disconnected : WaitOutcome::QueueFailed;
        if (m_link.rxQueueCount() > 0)
            return WaitOutcome::Received;
        const double left = deadline - m_pacer.nowMs();
        if (left <= 0)
            return WaitOutcome::TimedOut;

        double sleepMs = std::min(left, MaxSleepMs);
        if (!driver.announcesArrivals()) {
            sleepMs = std::min(sleepMs, pollMs);
            pollMs = std::min(pollMs * 2, MaxPollMs);
        }
        const double due = driver.msUntilNextByte(m_link.ftHandle());
        if (due >= 0)
            sleepMs = std::min(sleepMs, due);
        m_pacer.waitForWake(sleepMs);
    }
}

void Connection::purgeStaleBytes()
{
    std::uint32_t dropped = 0;
    m_link.PurgeRx(&dropped);
    if (dropped > 0)
        m_log.PrintToConsole(
            QStringLiteral("Dropped %1 bytes the pedal sent before this exchange").arg(dropped));
}

void Connection::reportWaitFailure(WaitOutcome outcome, const QString& what)
{
    if (outcome == WaitOutcome::TimedOut) {
        // An unanswered request gets advice: what to check.
        const QString text =
            what == PedalMessages::deviceInformationRequest()
                ? PedalMessages::deviceInformationNoAnswer(FirstByteTimeoutMs / 1000, frontEnd)
                : PedalMessages::noAnswer(what, FirstByteTimeoutMs / 1000);
        m_log.PrintToConsole(QString(text).replace(QStringLiteral("\n\n"), QStringLiteral(" ")));
        m_prompts.showMessage(text);
    }
    // A failed queue query has been shown by the device link, a lost pedal is announced once by
    // pedalDisconnected, and a cancelled wait needs no word.
}

std::uint32_t
Connection::readUntilQuiet(int pauseMs,
                           const std::function<void(std::uint32_t offset, std::uint32_t n)>& onRead)
{
    const double deadline = m_pacer.nowMs() + ReadTimeoutMs;
    // In upgrade mode only the first byte of an answer counts, and the bootloader's next frame
    // waits for it: what is waiting is read at once. Otherwise the answer is over once the line
    // has been quiet for the pause and AnswerGapMs more.
    const double quietMs = firmwareUpgradeMode ? 0 : double(pauseMs) + AnswerGapMs;
    std::uint32_t total = 0;
    for (;;) {
        const std::uint32_t n = m_link.ReadFromDevice(DeviceLink::BufferSize, total);
        if (n > 0) {
            onRead(total, n);
            total += n;
        }
        if (n == 0 || total >= std::uint32_t(DeviceLink::BufferSize) || m_cancelled ||
            m_pacer.nowMs() >= deadline)
            break;
        if (quietMs > 0 &&
            waitForBytes(std::min(quietMs, deadline - m_pacer.nowMs())) != WaitOutcome::Received)
            break;
    }
    return total;
}

bool Connection::readFoundPedalGone()
{
    if (!m_link.isLost())
        return false;
    m_log.PrintToConsole(
        QStringLiteral("No answer was read: the pedal was disconnected during the read"));
    return true;
}

Connection::ReplyText Connection::ReadReplyText()
{
    ReplyText reply;
    reply.outcome = waitForFirstByte();
    if (reply.outcome != WaitOutcome::Received)
        return reply;

    const std::uint32_t total =
        readUntilQuiet(ReplyTextPauseMs, [](std::uint32_t, std::uint32_t) {});
    if (readFoundPedalGone()) {
        reply.outcome = WaitOutcome::Disconnected;
        return reply;
    }
    if (firmwareUpgradeMode) // only the first byte counts
        reply.text = bytesToHexText(m_link.RxBuffer(), 1).toLatin1();
    else
        reply.text = QByteArray(reinterpret_cast<const char*>(m_link.RxBuffer()), total);

    m_log.PrintToConsole(QStringLiteral("num of bytes received: %1").arg(total));
    m_link.PurgeRx();
    return reply;
}

WaitOutcome Connection::ReceiveAndParseReply()
{
    m_lastRecordCheck = {};
    const WaitOutcome outcome = waitForFirstByte();
    if (outcome != WaitOutcome::Received)
        return outcome;

    m_link.PurgeTx();
    // The reads of the answer follow one another in the buffer, so a record whose tail comes a
    // moment later is read whole.
    m_lastReadAtMs = m_pacer.nowMs();
    const std::uint32_t total = readUntilQuiet(
        ReceivePauseMs, [this](std::uint32_t, std::uint32_t) { m_lastReadAtMs = m_pacer.nowMs(); });
    if (readFoundPedalGone())
        return WaitOutcome::Disconnected;

    m_lastRecordCheck = decodeRecord(total, &m_candidate);
    m_link.PurgeRx();
    return WaitOutcome::Received;
}

QString Connection::RecordCheck::message() const
{
    return bootloader ? refusal : PedalMessages::incompleteDeviceInformation(refusal);
}

Connection::RecordCheck Connection::ParseReplyValues(std::uint32_t length)
{
    QByteArray values;
    const RecordCheck check = decodeRecord(length, &values);
    if (check.taken())
        m_replyValues = values;
    return check;
}

QString Connection::impossibleField(const QByteArray& values)
{
    // Fields the pedal fills from a small set: a value outside it is not the pedal's (a stray
    // byte or a patchwork of two answers), and storing it back would send it to the pedal.
    const int mode = std::uint8_t(values[FootswitchModeField]);
    if (mode > MaxFootswitchMode)
        return QStringLiteral("field %1 (the footswitch mode) is %2, where the pedal reports 0 "
                              "to %3")
            .arg(FootswitchModeField + 1)
            .arg(mode)
            .arg(MaxFootswitchMode);
    for (int i = 0; i < AssignmentFlagCount; ++i) {
        const int flag = std::uint8_t(values[FirstAssignmentFlagField + i]);
        if (flag > 1)
            return QStringLiteral("field %1 (an assignment flag) is %2, where the pedal reports 0 "
                                  "or 1")
                .arg(FirstAssignmentFlagField + i + 1)
                .arg(flag);
    }
    return {};
}

Connection::RecordCheck Connection::decodeRecord(std::uint32_t length, QByteArray* taken)
{
    // The record is decimal text: each field 1 to 3 digits (0x30-0x39) ended by CR (0x0D), an LF
    // (0x0A) between fields. Only an answer that is one record and nothing else is taken: the
    // tail of an earlier answer in front of it, a record cut short or run on, a field out of
    // range, all would put wrong values into the settings, which Save Parameters and Assign
    // would then send to the pedal.
    const std::uint8_t* bytes = m_link.RxBuffer();
    length = std::min<std::uint32_t>(length, DeviceLink::BufferSize);
    RecordCheck check;
    // A pedal in its bootloader (after an upgrade that did not end, or one started with its boot
    // pin held) takes the request for a command it does not know and answers NACK.
    check.bootloader = length > 0 && std::all_of(bytes, bytes + length, [](std::uint8_t b) {
                           return b == PedalProtocol::BootloaderRefusal;
                       });
    if (check.bootloader) {
        check.refusal = PedalMessages::answersAsBootloader(frontEnd);
        length = 0;
    }
    QByteArray values;
    QByteArray digits; // of the field under way
    for (std::uint32_t i = 0; i < length && check.refusal.isEmpty(); ++i) {
        const char c = char(bytes[i]);
        if (c >= '0' && c <= '9') {
            digits.append(c);
        } else if (c == '\r') {
            ++check.fields;
            if (digits.isEmpty())
                check.refusal = QStringLiteral("field %1 is empty").arg(check.fields);
            else if (digits.size() > 3 || digits.toInt() > 255)
                check.refusal = QStringLiteral("field %1 is %2, not a number from 0 to 255")
                                    .arg(check.fields)
                                    .arg(digits.size() > 8 ? QString::fromLatin1(digits.left(8)) +
                                                                 QStringLiteral("...")
                                                           : QString::fromLatin1(digits));
            else
                values.append(char(digits.toInt()));
            digits.clear();
        } else if (c == '\n' && digits.isEmpty() && check.fields == 0) {
            // A record starts with its first field. An LF in front of it is the rest of an
            // answer cut between a CR and its LF.
            check.refusal = QStringLiteral("the answer starts with an LF, where a record starts "
                                           "with its first field");
        } else if (c == '\n' && digits.isEmpty()) {
            // between two fields
        } else {
            check.refusal =
                QStringLiteral("byte %1 of the answer (%2) is neither a digit, CR nor LF")
                    .arg(i + 1)
                    .arg(hexNumber(bytes[i], 2));
        }
    }
    if (check.refusal.isEmpty() && check.fields < DeviceInformation::FieldCount)
        check.refusal = QStringLiteral("%1 of %2 fields arrived")
                            .arg(check.fields)
                            .arg(DeviceInformation::FieldCount);
    else if (check.refusal.isEmpty() && check.fields > DeviceInformation::FieldCount)
        check.refusal = QStringLiteral("%1 fields arrived, where one record has %2")
                            .arg(check.fields)
                            .arg(DeviceInformation::FieldCount);
    else if (check.refusal.isEmpty() && !digits.isEmpty())
        check.refusal = QStringLiteral("%1 fields and the start of another arrived, where one "
                                       "record has %1")
                            .arg(DeviceInformation::FieldCount);

    if (check.refusal.isEmpty())
        check.refusal = impossibleField(values);

    m_log.PrintToConsole(QStringLiteral("num of bytes received: %1").arg(check.fields));
    if (check.taken())
        *taken = values;
    return check;
}

void Connection::beginConnection()
{
    m_confirmNext = true;
    m_recordIncomplete = false;
    waitForQuietLine(QStringLiteral("were on the line when it was opened"));
}

void Connection::waitForQuietLine(const QString& came)
{
    // Each byte that comes is read and dropped; the line is quiet once a wait for the next one
    // runs out.
    const double deadline = m_pacer.nowMs() + QuietBoundMs;
    QByteArray dropped;
    std::uint32_t droppedCount = 0;
    bool quiet = false;
    while (m_pacer.nowMs() < deadline) {
        const WaitOutcome outcome = waitForFirstByte(QuietMs);
        if (outcome == WaitOutcome::TimedOut) {
            quiet = true;
            break;
        }
        if (outcome != WaitOutcome::Received)
            return; // the pedal is gone, the queue cannot be read, or the editor is closing
        const std::uint32_t n = m_link.ReadFromDevice(DeviceLink::BufferSize);
        if (dropped.size() < DroppedBytesShown)
            dropped.append(reinterpret_cast<const char*>(m_link.RxBuffer()),
                           std::min<qsizetype>(n, DroppedBytesShown - dropped.size()));
        droppedCount += n;
    }
    if (droppedCount > 0)
        m_log.PrintToConsole(QStringLiteral("Dropped %1 bytes that %2: %3%4")
                                 .arg(droppedCount)
                                 .arg(came)
                                 .arg(bytesToHexText(dropped))
                                 .arg(droppedCount > std::uint32_t(dropped.size())
                                          ? QStringLiteral("...")
                                          : QString()));
    if (!quiet)
        m_log.PrintToConsole(QStringLiteral("The pedal was still sending after %1 seconds; the "
                                            "request goes out all the same")
                                 .arg(QuietBoundMs / 1000));
}

bool Connection::differsInFixedFields(const QByteArray& record) const
{
    // Fields that nothing the editor sends changes: a change here without a reason is more
    // likely a bad answer than a new state of the pedal.
    if (m_replyValues.size() != record.size())
        return false;          // nothing taken yet to compare with
    for (int i : {0, 1, 2, 3}) // firmware version, algorithm version (two), effect number
        if (m_replyValues[i] != record[i])
            return true;
    return false;
}

WaitOutcome Connection::requestOnce()
{
    // The rest of an incomplete record (or the late record of a timed-out request) may still be
    // on its way. Arriving after the purge below, it would be read in front of the new record.
    if (std::exchange(m_recordIncomplete, false))
        waitForQuietLine();

    m_link.putHexText(PedalProtocol::twoByteRequestHex(PedalProtocol::DeviceInformationRequest),
                      PedalProtocol::DeviceInformationRequestBytes);
    m_link.PurgeTx();
    // Whatever is still waiting belongs to an earlier answer (the late tail of an upload's, say);
    // read as part of the record it would shift every field.
    purgeStaleBytes();
    const double sentAt = m_pacer.nowMs();
    m_link.WriteToDevice(PedalProtocol::DeviceInformationRequestBytes);
    m_pacer.pause(RequestPauseMs);
    const WaitOutcome outcome = ReceiveAndParseReply();
    m_lastAnswerMs = m_lastReadAtMs - sentAt;
    return outcome;
}

void Connection::refuseRecord(const QString& refusal)
{
    m_lastRecordCheck.refusal = refusal;
    m_recordIncomplete = true;
    m_confirmNext = true;
    const QString text = m_lastRecordCheck.message();
    m_log.PrintToConsole(text);
    // A pedal in its bootloader is no faulty answer: what to do about it is the front end's to
    // say (the editor offers to finish the upgrade; gravoc names the command that does).
    if (!m_lastRecordCheck.bootloader)
        m_prompts.showMessage(text);
}

bool Connection::lineStaysQuietAfterRecord(double quietMs)
{
    if (waitForBytes(quietMs) != WaitOutcome::Received)
        return true; // quiet (or the pedal is gone, which the next exchange finds)
    // A pedal sends nothing unasked: what comes now is the rest of an answer that was cut short,
    // and the records before it were made of pieces. The quiet wait of the next request reads
    // and drops whatever else is on its way.
    std::uint32_t dropped = 0;
    m_link.PurgeRx(&dropped);
    m_log.PrintToConsole(
        QStringLiteral("Dropped %1 bytes that came after the record").arg(dropped));
    return false;
}

WaitOutcome Connection::requestDeviceInformation()
{
    // After an answer that was refused (or never came) a record is taken only when two answers
    // in a row agree, and so is one whose versions or effect differ from the last one taken: a
    // late tail in front of a new answer, or a stray byte, can make a record that looks whole.
    bool confirm = m_confirmNext;
    QByteArray unconfirmed;
    const double deadline = m_pacer.nowMs() + ConfirmBoundMs;
    WaitOutcome outcome = WaitOutcome::Received;
    for (int attempt = 1;; ++attempt) {
        outcome = requestOnce();
        if (outcome != WaitOutcome::Received) {
            // A late record may still come: it is read as a refused answer, not as the next one.
            m_confirmNext = true;
            m_recordIncomplete = outcome == WaitOutcome::TimedOut;
            reportWaitFailure(outcome, PedalMessages::deviceInformationRequest());
            return outcome;
        }
        const bool last = attempt >= MaxRequestAttempts || m_pacer.nowMs() >= deadline ||
                          m_cancelled || m_link.isLost();
        if (!m_lastRecordCheck.taken()) {
            // Asked again at once, the rest of this answer would come in front of the next one:
            // the next request first waits for the line to fall quiet, and takes its record only
            // when two answers agree.
            refuseRecord(m_lastRecordCheck.refusal);
            return outcome;
        }
        // An answer still coming long after the pedal's record would have been whole may have
        // begun as the late tail of an earlier answer.
        confirm = confirm || differsInFixedFields(m_candidate) || m_lastAnswerMs > AnswerWithinMs;
        if (!confirm || (!unconfirmed.isEmpty() && unconfirmed == m_candidate))
            break;
        if (!unconfirmed.isEmpty())
            m_log.PrintToConsole(QStringLiteral("Dropped a record that the next answer did not "
                                                "repeat (firmware %1, algorithm %2%3, effect %4)")
                                     .arg(hexNumber(std::uint8_t(unconfirmed[0]), 2))
                                     .arg(hexNumber(std::uint8_t(unconfirmed[1]), 2))
                                     .arg(hexNumber(std::uint8_t(unconfirmed[2]), 2))
                                     .arg(hexNumber(std::uint8_t(unconfirmed[3]), 2)));
        unconfirmed = m_candidate;
        if (last) {
            refuseRecord(QStringLiteral("no two answers in a row agreed"));
            return outcome;
        }
    }
    // Two answers agreed. Were both made of the late tail of a cut answer and the start of the
    // next (each cut the same way, so they agree), the tail of the second is still to come, as
    // long after it as it came after its own request: the second request went out as soon as
    // the first answer was over. The line must stay quiet that long.
    if (confirm && !lineStaysQuietAfterRecord(
                       std::max<double>(QuietAfterRecordMs, m_lastAnswerMs + QuietMarginMs))) {
        refuseRecord(QStringLiteral("more came after the record"));
        return outcome;
    }
    m_confirmNext = false;
    m_replyValues = m_candidate;

    const DeviceInformation information = *DeviceInformation::fromRecord(m_replyValues);
    m_log.PrintToConsole(information.firmwareVersionText());
    m_log.PrintToConsole(QStringLiteral("Algorithm version: ") + information.algorithmVersionHex());
    m_log.PrintToConsole(QStringLiteral("Effect Number: ") +
                         hexNumber(information.fields.effectNumber, 2));
    return outcome;
}

} // namespace gravoc
