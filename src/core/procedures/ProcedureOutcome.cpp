/*
 * Turns the device link's wait results and bootloader acknowledgement results into the outcome
 * kinds a procedure returns, and names each kind for logs. Both mappers fall back to DriverFailed
 * for any value their switch does not list.
 */
#include "procedures/ProcedureOutcome.h"

#include "device/Connection.h"
#include "firmware/BootloaderProtocol.h"

namespace gravoc {

ProcedureOutcome::Kind ProcedureOutcome::ofWait(WaitOutcome outcome)
{
    // Each wait result maps to exactly one kind: a timeout becomes NoAnswer, a failure to queue
    // the read becomes DriverFailed.
    switch (outcome) {
    case WaitOutcome::Received:
        return Kind::Done;
    case WaitOutcome::QueueFailed:
        return Kind::DriverFailed;
    case WaitOutcome::TimedOut:
        return Kind::NoAnswer;
    case WaitOutcome::Cancelled:
        return Kind::Cancelled;
    case WaitOutcome::Disconnected:
        return Kind::Disconnected;
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return Kind::DriverFailed;
}

ProcedureOutcome::Kind ProcedureOutcome::ofAck(AckOutcome outcome)
{
    switch (outcome) {
    case AckOutcome::Ack:
        return Kind::Done;
    case AckOutcome::Nack:
    // Every answer that came back but was not an ACK counts as the pedal's refusal, including a
    // flash that reads back different.
    case AckOutcome::OtherByte:
    case AckOutcome::OutOfTurn:
    case AckOutcome::Differs:
        return Kind::Refused;
    case AckOutcome::TimedOut:
        return Kind::NoAnswer;
    case AckOutcome::QueueFailed:
    case AckOutcome::WriteFailed:
        return Kind::DriverFailed;
    case AckOutcome::Cancelled:
        return Kind::Cancelled;
    case AckOutcome::Disconnected:
        return Kind::Disconnected;
    }
    return Kind::DriverFailed;
}

QString kindName(ProcedureOutcome::Kind kind)
{
    using Kind = ProcedureOutcome::Kind;
    switch (kind) {
    case Kind::Done:
        return QStringLiteral("done");
    case Kind::Refused:
        return QStringLiteral("refused");
    case Kind::NoAnswer:
        return QStringLiteral("no answer");
    case Kind::Disconnected:
        return QStringLiteral("disconnected");
    case Kind::Busy:
        return QStringLiteral("busy");
    case Kind::BadInput:
        return QStringLiteral("bad input");
    case Kind::NoPedal:
        return QStringLiteral("no pedal");
    case Kind::DriverFailed:
        return QStringLiteral("driver failed");
    case Kind::Cancelled:
        return QStringLiteral("cancelled");
    }
    // An unlisted kind gives an empty name.
    return {};
}

} // namespace gravoc
