// Bringing the bootloader back in step after an attempt that ended in the middle of a frame.
// Part of BootloaderProtocol.

#include "firmware/BootloaderProtocol.h"

#include "base/DebugLog.h"
#include "device/Pacer.h"

#include <algorithm>
#include <cmath>

namespace gravoc {

bool BootloaderProtocol::endsResync(AckOutcome outcome)
{
    return outcome == AckOutcome::Cancelled || outcome == AckOutcome::Disconnected ||
           outcome == AckOutcome::QueueFailed || outcome == AckOutcome::WriteFailed;
}

double BootloaderProtocol::msLeft(double deadline) const
{
    return std::max(0.0, deadline - m_pacer.nowMs());
}

int BootloaderProtocol::boundWithin(int ms, double deadline) const
{
    // In whole milliseconds, rounded up: a bound of 0 would not move the clock.
    return int(std::ceil(std::min<double>(ms, msLeft(deadline))));
}

bool BootloaderProtocol::sendWithin(const QByteArray& bytes, const QString& frame, double deadline)
{
    if (fast) {
        if (!sendWhole(bytes, frame))
            return false;
    } else {
        for (const char b : bytes) {
            if (!sendByte(std::uint8_t(b), frame))
                return false;
            m_pacer.pause(boundWithin(BytePauseMs, deadline));
        }
    }
    frameWhole();
    return true;
}

AckOutcome BootloaderProtocol::settleAfterResync(double deadline)
{
    // Answers still on their way to the pairs sent so far are read first: the byte that follows
    // must find the line quiet, or its answer could not be told from an old one.
    bool quiet = false;
    while (!quiet && msLeft(deadline) > 0) {
        const AckOutcome outcome = ReadAck(boundWithin(ResyncQuietMs, deadline)).outcome;
        if (endsResync(outcome))
            return outcome;
        // Quiet only when the whole quiet time passed with nothing: a wait cut short by the
        // deadline says nothing.
        quiet = outcome == AckOutcome::TimedOut && msLeft(deadline) > 0;
    }
    if (!quiet)
        return AckOutcome::OtherByte; // it never stops sending: not a bootloader in step

    // The bootloader now waits for a command with none of the editor's bytes in hand, or with
    // the 0x00 of the last pair. With none, a lone 0x00 is held and a second one completes a
    // pair it refuses; with one, the first completes that pair. Either way the NACK leaves
    // nothing of ours behind. (A lone 0xFF would complete 00 FF, which is the Get command.)
    AckOutcome outcome = AckOutcome::TimedOut;
    for (int n = 0; n < 2 && msLeft(deadline) > 0; ++n) {
        if (!sendWithin(QByteArray(1, char(ResyncCommand[1])),
                        QStringLiteral("the resynchronisation"), deadline))
            return AckOutcome::WriteFailed;
        m_pacer.pause(boundWithin(FramePauseMs, deadline));
        outcome = ReadAck(boundWithin(ResyncQuietMs, deadline)).outcome;
        if (outcome != AckOutcome::TimedOut)
            return outcome;
    }
    return outcome;
}

bool BootloaderProtocol::Resynchronise()
{
    setStep(BootloaderStep::Resync);
    m_log.PrintToConsole(QString());
    m_log.PrintToConsole(QStringLiteral("RESYNCHRONISE BOOTLOADER"));
    const QString frame = QStringLiteral("the resynchronisation");
    const QByteArray pair(reinterpret_cast<const char*>(ResyncCommand), 2);
    // One deadline over the whole resynchronisation: every pause and every wait ends by it, so
    // a bootloader that keeps sending cannot stretch it.
    const double deadline = m_pacer.nowMs() + ResyncBoundMs;
    for (int tries = 1; msLeft(deadline) > 0; ++tries) {
        // Until it answers, the bootloader takes the pairs as the rest of the frame it was
        // receiving when the last attempt stopped.
        if (!sendWithin(pair, frame, deadline))
            return false;
        m_pacer.pause(boundWithin(FramePauseMs, deadline));
        const AckReply reply = ReadAck(boundWithin(ResyncAnswerMs, deadline));
        if (endsResync(reply.outcome)) {
            fail(frame, reply.outcome, reply.text);
            return false;
        }
        if (reply.outcome == AckOutcome::TimedOut)
            continue;
        // Any answer (the NACK that ends a frame, or the late ACK of one carried out, such as
        // a global erase) means the frame is over; whether the bootloader is in step is told by
        // the NACK of the lone bytes that follow. Pairs sent on regardless could each complete
        // 00 FF, the Get command, with the 0x00 of the pair before, and never be refused.

        const AckOutcome settled = settleAfterResync(deadline);
        if (settled == AckOutcome::Nack) {
            m_log.PrintToConsole(QStringLiteral("Bootloader in step after %1 tries").arg(tries));
            return true;
        }
        if (settled == AckOutcome::WriteFailed)
            return false; // sendByte has recorded it
        if (endsResync(settled)) {
            fail(frame, settled);
            return false;
        }
        // Something else came: go on with pairs.
    }
    fail(frame, AckOutcome::TimedOut, {}, ResyncBoundMs);
    return false;
}

} // namespace gravoc
