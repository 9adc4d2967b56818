// Reaching the bootloader on a line just opened: a quiet line, the synchronisation byte, and Get
// to confirm it; and where a frame begins and ends, for a program that must end between two.
// Part of BootloaderProtocol.

#include "firmware/BootloaderProtocol.h"

#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/HexText.h"
#include "device/Pacer.h"

#include <algorithm>

namespace gravoc {

namespace {

// The first synchronisation byte is given the time of any first answer, as the messages say.
static_assert(BootloaderProtocol::SyncAnswerMs == Connection::FirstByteTimeoutMs);

// How many of the dropped bytes the log shows.
constexpr qint64 ShownBytes = 16;

} // namespace

AckOutcome ackOutcomeOfWait(WaitOutcome waited)
{
    switch (waited) {
    case WaitOutcome::Received:
        return AckOutcome::Ack;
    case WaitOutcome::TimedOut:
        return AckOutcome::TimedOut;
    case WaitOutcome::Cancelled:
        return AckOutcome::Cancelled;
    case WaitOutcome::Disconnected:
        return AckOutcome::Disconnected;
    default:
        return AckOutcome::QueueFailed;
    }
}

void BootloaderProtocol::frameBegins()
{
    if (m_inFrame)
        return;
    m_inFrame = true;
    m_pacer.frameUnderWay(true);
}

void BootloaderProtocol::frameWhole()
{
    if (!m_inFrame)
        return;
    m_inFrame = false;
    m_pacer.frameUnderWay(false);
}

bool BootloaderProtocol::dropUntilQuiet()
{
    const QString frame = QString::fromLatin1(SyncFrame);
    const double deadline = m_pacer.nowMs() + SyncDrainBoundMs;
    qint64 dropped = 0;
    QByteArray shown;
    bool quiet = false;
    while (!quiet && msLeft(deadline) > 0) {
        const WaitOutcome waited =
            m_connection.waitForBytes(std::min<double>(SyncQuietMs, msLeft(deadline)));
        if (waited == WaitOutcome::TimedOut) {
            // Quiet only when the whole quiet time passed: a wait cut short by the bound says
            // nothing.
            quiet = msLeft(deadline) > 0;
            continue;
        }
        if (waited != WaitOutcome::Received) {
            fail(frame, ackOutcomeOfWait(waited));
            return false;
        }
        const std::uint32_t n = m_link.ReadFromDevice(m_link.rxQueueCount());
        if (m_connection.readFoundPedalGone()) {
            fail(frame, AckOutcome::Disconnected);
            return false;
        }
        if (n == 0) {
            fail(frame, AckOutcome::QueueFailed);
            return false;
        }
        const qint64 room = std::max<qint64>(0, ShownBytes - shown.size());
        shown.append(reinterpret_cast<const char*>(m_link.RxBuffer()), std::min<qint64>(n, room));
        dropped += n;
    }
    if (dropped > 0) {
        const QString more = dropped > shown.size() ? QStringLiteral(" ...") : QString();
        m_log.PrintToConsole(
            QStringLiteral("Dropped %1 that came before the synchronisation byte (an answer to "
                           "a frame sent before): %2")
                .arg(dropped == 1 ? QStringLiteral("1 byte")
                                  : QStringLiteral("%1 bytes").arg(dropped))
                .arg(spacedHex(reinterpret_cast<const std::uint8_t*>(shown.constData()),
                               shown.size()) +
                     more));
    }
    if (!quiet)
        m_log.PrintToConsole(
            QStringLiteral("The line did not fall quiet within %1 seconds; synchronising all the "
                           "same")
                .arg(SyncDrainBoundMs / 1000));
    return true;
}

AckOutcome BootloaderProtocol::syncByte(int boundMs, bool first)
{
    const QString frame = QString::fromLatin1(SyncFrame);
    m_log.PrintToConsole(QStringLiteral("SEND SYNCHRONISATION BYTE"));
    if (!sendByte(Sync, frame))
        return AckOutcome::WriteFailed;
    frameWhole();
    AckReply reply = ReadAck(boundMs);
    if (first)
        m_syncAnswer = reply.outcome;
    if (!reply.text.isEmpty())
        m_log.AppendDirect(QStringLiteral("received Byte: ") + reply.text);
    if (reply.outcome == AckOutcome::Ack || reply.outcome == AckOutcome::Nack) {
        // An acknowledgement starts the bootloader's protocol. A refusal comes from a bootloader
        // synchronised before, to a command that the byte completed: it waits for the next one.
        if (reply.outcome == AckOutcome::Nack)
            m_log.PrintToConsole(QStringLiteral("The bootloader was synchronised before"));
        return AckOutcome::Ack;
    }
    if (reply.outcome != AckOutcome::TimedOut)
        return reply.outcome;

    // Silence: a bootloader synchronised before holds the byte as the first of a command, and
    // refuses the pair that a second one completes.
    m_log.PrintToConsole(QStringLiteral("No answer to the synchronisation byte; sending another"));
    if (!sendByte(Sync, frame))
        return AckOutcome::WriteFailed;
    frameWhole();
    reply = ReadAck(AckTimeoutMs);
    if (!reply.text.isEmpty())
        m_log.AppendDirect(QStringLiteral("received Byte: ") + reply.text);
    if (reply.outcome == AckOutcome::Nack) {
        m_log.PrintToConsole(QStringLiteral("The bootloader was synchronised before"));
        return AckOutcome::Ack;
    }
    // An acknowledgement of the pair is no answer a bootloader in step gives: the byte completed
    // a frame that was left unfinished.
    return reply.outcome == AckOutcome::Ack ? AckOutcome::OtherByte : reply.outcome;
}

AckOutcome BootloaderProtocol::confirmWithGet()
{
    const QString frame = QString::fromLatin1(GetFrame);
    m_log.PrintToConsole(QStringLiteral("SEND GET COMMAND"));
    if (!sendPaced(QByteArray(reinterpret_cast<const char*>(GetCommand), 2), frame))
        return AckOutcome::WriteFailed;
    pauseBeforeAck(FramePauseMs);

    // ACK, N, the version, N command codes, ACK: N + 4 bytes, all within the bound of a frame.
    const double deadline = m_pacer.nowMs() + AckTimeoutMs;
    std::uint32_t have = 0;
    std::uint32_t wanted = 2;
    const std::uint8_t* rx = m_link.RxBuffer();
    while (have < wanted) {
        const WaitOutcome waited = m_connection.waitForBytes(msLeft(deadline));
        if (waited != WaitOutcome::Received) {
            if (have > 0)
                m_log.AppendDirect(QStringLiteral("received: ") + spacedHex(rx, have));
            return ackOutcomeOfWait(waited);
        }
        const std::uint32_t n = m_link.ReadFromDevice(
            std::min<std::uint32_t>(m_link.rxQueueCount(), DeviceLink::BufferSize - have), have);
        if (m_connection.readFoundPedalGone())
            return AckOutcome::Disconnected;
        if (n == 0)
            return AckOutcome::QueueFailed;
        have += n;
        if (rx[0] != Ack) {
            m_log.AppendDirect(QStringLiteral("received: ") + spacedHex(rx, have));
            return rx[0] == Nack ? AckOutcome::Nack : AckOutcome::OtherByte;
        }
        if (have >= 2) {
            const int count = rx[1];
            if (count == 0 || count > MaxGetCommands) {
                m_log.AppendDirect(QStringLiteral("received: ") + spacedHex(rx, have));
                return AckOutcome::OtherByte;
            }
            wanted = std::uint32_t(count) + 4;
        }
    }
    m_log.AppendDirect(QStringLiteral("received: ") + spacedHex(rx, have));
    // The list ends with an ACK and holds Get itself; more bytes than the answer has are some
    // other frame's.
    const std::uint8_t* commands = rx + 3;
    const int count = rx[1];
    const bool listsGet = std::find(commands, commands + count, GetCode) != commands + count;
    if (rx[wanted - 1] != Ack || have > wanted || !listsGet)
        return AckOutcome::OtherByte;
    m_log.PrintToConsole(QStringLiteral("Bootloader version %1.%2, commands %3")
                             .arg(rx[2] >> 4)
                             .arg(rx[2] & 0x0F)
                             .arg(spacedHex(commands, count)));
    return AckOutcome::Ack;
}

bool BootloaderProtocol::Synchronise()
{
    setStep(BootloaderStep::None);
    m_syncAnswer = AckOutcome::TimedOut;
    m_log.PrintToConsole(QString());
    m_log.PrintToConsole(QStringLiteral("SYNCHRONISE BOOTLOADER"));
    for (int attempt = 1; attempt <= SyncAttempts; ++attempt) {
        if (!dropUntilQuiet())
            return false;
        const bool first = attempt == 1;
        const AckOutcome synced = syncByte(first ? SyncAnswerMs : AckTimeoutMs, first);
        if (synced == AckOutcome::WriteFailed)
            return false; // sendByte has recorded it
        if (endsResync(synced)) {
            fail(QString::fromLatin1(SyncFrame), synced);
            return false;
        }
        if (synced == AckOutcome::Ack) {
            const AckOutcome confirmed = confirmWithGet();
            if (confirmed == AckOutcome::Ack) {
                m_log.PrintToConsole(QStringLiteral("Bootloader synchronised"));
                return true;
            }
            if (confirmed == AckOutcome::WriteFailed)
                return false;
            if (endsResync(confirmed)) {
                fail(QString::fromLatin1(GetFrame), confirmed);
                return false;
            }
            m_log.PrintToConsole(
                QStringLiteral("The answer to Get is not the bootloader's: bringing it back in "
                               "step"));
        }
        // Not in step: the invalid commands end whatever frame the bootloader is in, then the
        // synchronisation starts again from a quiet line.
        if (!Resynchronise())
            return false;
    }
    fail(QString::fromLatin1(GetFrame), AckOutcome::OtherByte,
         QStringLiteral("bytes not in the form of its answer"));
    return false;
}

} // namespace gravoc
