#pragma once

#include "procedures/ProcedureOutcome.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace gravoc {
class FtdiDriver;
class Pacer;
} // namespace gravoc

namespace gravoc::cli {

// The program's exit codes, which scripts branch on.
enum ExitCode : int {
    ExitDone = 0,
    ExitUsage = 1,       // the command line is wrong; nothing was sent
    ExitNoPedal = 2,     // no pedal, or it cannot be opened
    ExitPedalFailed = 3, // the pedal refused, did not answer within its bound, or went away
    ExitFileProblem = 4, // a file could not be read or written, or was refused
    ExitNotStarted = 5,  // the firmware is written, but the pedal did not take Go to start it
    // A command interrupted by a signal ends with 128 + the signal's number (130 for Ctrl+C, 143
    // for SIGTERM).
};

// The exit code of a procedure that ended so: Done 0; NoPedal 2; a file, an image or a backup
// that cannot go to the pedal 4 (BadInput); every other end with the pedal 3.
int exitCodeOf(ProcedureOutcome::Kind kind);

// Where a command writes: what it produces (plain or --json) on `out`, what it tells the user on
// `err`. When `err` is a terminal, progress is shown on one line rewritten in place.
// With --json, standard output is one JSON document whatever happens: a command hands its
// document to writeJson, which keeps it in `document`, and runCommand writes it once the command
// has ended well, or the error object in its place.
struct Streams {
    QTextStream& out;
    QTextStream& err;
    bool errIsTerminal = false;
    QJsonValue* document = nullptr;
    // The lines the player types on standard input, for a command that waits for them (setlist
    // play): true with the line (without its end), false at the end of the input or once the
    // program is interrupted. Null: no input, as at its end.
    std::function<bool(QString*)> readLine = {};
};

// Runs one command line (without the program name, e.g. {"set", "Dry", "512"}) and returns its
// exit code. `driver` is the device driver to use; when it is null the command picks one from
// its options (--simulate, --port, --d2xx-library) as the editor does. `pacer` times the pauses
// and waits; when it is null they take real time.
int runCommand(const QStringList& arguments, Streams streams, FtdiDriver* driver = nullptr,
               Pacer* pacer = nullptr);

} // namespace gravoc::cli
