#pragma once

#include "base/DebugLog.h"
#include "base/Prompts.h"
#include "cli/CliCommand.h"
#include "cli/CliInterruptions.h"
#include "device/Connection.h"
#include "device/DeviceInformation.h"
#include "device/DeviceLink.h"
#include "device/Pacer.h"
#include "procedures/PedalProcedures.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace gravoc::cli {

// What the program tells the user goes to standard error, never into a box; it asks nothing.
class StreamPrompts : public Prompts {
public:
    // `quiet`: the messages that only say that something went well are left out.
    StreamPrompts(QTextStream& err, bool quiet) : m_err(err), m_quiet(quiet) {}
    void showMessage(const QString& text) override;
    bool askYesNo(const QString& text) override;
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }

private:
    QTextStream& m_err;
    bool m_quiet;
};

// One attached device as listed.
struct ListedPedal {
    QString serialNumber;
    QString description;
    QString port;
};

// The pedal for the length of one command: the core's objects, as the editor has them, and its
// procedures, whose users are told in gravoc's words on standard error. A command reaches the pedal
// only through procedures(); what a procedure ends with becomes the exit code (exitCodeOf).
class CliSession {
public:
    // `pacer` times the pauses and waits; when it is null they take real time.
    CliSession(FtdiDriver& driver, QTextStream& err, bool verbose, bool quiet,
               Pacer* pacer = nullptr);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // The devices the driver lists, in its order. `ports` are the --port paths, which name the
    // port of the devices listed under them.
    QList<ListedPedal> list(const QStringList& ports);
    // Connects to the pedal with that serial number, or to the last one listed when it is empty
    // (as the editor's Connect does): its effect, or its bootloader in upgrade mode. ExitDone, or
    // the exit code after the user has been told why not and what to check. `ports` are the
    // --port paths, which the advice names.
    int connect(const QString& serialNumber, const QStringList& ports, bool upgradeMode = false);
    // Asks the connected pedal for its device information: ExitDone with it in `information`, or
    // the exit code after the user has been told why not.
    int request(DeviceInformation* information);
    // The exit code of an outcome, after saying what the procedure has not told yet.
    int finish(const ProcedureOutcome& outcome);
    // The pedal is simulated in this process (--simulate), not a device on a port.
    bool isSimulated();

    // Why a --port path is no serial port ("/tmp/x is not a serial port", "...: no such serial
    // port"); empty when it names a terminal device, as a serial port is. Unless `mayOpen`, the
    // path is only looked at: a character device passes, and the driver that opens it says what
    // else may be wrong. Opened, it is asked whether it is a terminal (list, which opens nothing
    // after it).
    static QString portProblem(const QString& path, bool mayOpen = false);


    PedalProcedures& procedures() { return m_procedures; }
    DebugLog& log() { return m_log; }
    Pacer& pacer() { return m_interruptible; }
    Prompts& prompts() { return m_prompts; }

    // Ctrl+C, SIGTERM or SIGHUP has come (see Interruptions): the waits under way have ended,
    // nothing more goes to the pedal, and the command winds down without another word of its
    // own; runCommand says where it left the pedal.
    static bool interrupted() { return Interruptions::received() != 0; }
    // While held, a signal does not end the waits (an upgrade takes it between two frames).
    void holdInterruptions(bool held) { m_interruptible.setHeld(held); }
    // What went to the pedal that changes what it holds, for the words after an interruption:
    // "Dry", "the assignments", "the algorithm image of ...".
    void noteSent(const QString& what) { m_sent.append(what); }
    const QStringList& sent() const { return m_sent; }
    // The command has said itself where the interruption left the pedal.
    void markInterruptionTold() { m_interruptionTold = true; }
    bool interruptionTold() const { return m_interruptionTold; }

private:
    QTextStream& m_err;
    StreamPrompts m_prompts;
    DebugLog m_log;
    RealPacer m_realPacer;
    Pacer& m_pacer;
    InterruptiblePacer m_interruptible{m_pacer};
    DeviceLink m_link;
    Connection m_connection;
    PedalProcedures m_procedures;
    QStringList m_sent;
    bool m_interruptionTold = false;
};

} // namespace gravoc::cli
