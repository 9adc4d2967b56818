#pragma once

#include <QString>

namespace gravoc {

enum class WaitOutcome;
enum class AckOutcome;

// How a procedure with the pedal ended, in the kinds a caller branches on.
struct ProcedureOutcome {
    enum class Kind {
        Done,         // the procedure did all it set out to do
        Refused,      // the pedal answered, but not as asked (a NACK, an incomplete record...)
        NoAnswer,     // the pedal kept silent past the procedure's bound
        Disconnected, // the pedal went away during the procedure
        Busy,         // another exchange with the pedal was under way: nothing was started
        BadInput,     // what the procedure was given cannot go to the pedal: nothing was sent
        NoPedal,      // no pedal to talk to: none connected, or the driver could not open it
        DriverFailed, // a driver call on the open pedal failed (the device link has shown which)
        Cancelled,    // called off: by the user's answer, or because the program is closing
    };

    Kind kind = Kind::Done;
    // What happened, in the user's words; empty where nothing needs saying beyond what the
    // device link has shown of a driver failure.
    QString message;
    // The message has been shown to the user already (through Prompts), while the procedure
    // still held the pedal.
    bool told = false;

    bool done() const { return kind == Kind::Done; }

    static ProcedureOutcome of(Kind kind, const QString& message = {}, bool told = false)
    {
        return {kind, message, told};
    }
    // The kind of a wait that ended without the bytes it waited for.
    static Kind ofWait(WaitOutcome outcome);
    // The kind of a bootloader acknowledgement that was not an ACK.
    static Kind ofAck(AckOutcome outcome);
};

// "done", "refused", "no answer", ... for logs and machine-readable output.
QString kindName(ProcedureOutcome::Kind kind);

} // namespace gravoc
