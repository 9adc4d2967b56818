#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace gravoc {

// The lock files through which programs on Unix say that a serial port is theirs: a file
// LCK..NAME in the system's lock folder that holds the number of the process that has the port
// open, in one of two forms:
// - text: the number right-aligned in ten characters and a line end ("      1234\n"), as the
//   classic tools write it; Qt writes the number, the program's name and the host on three lines;
// - binary: the number as a 4-byte integer in the machine's byte order, as older tools write it.
// A lock whose process has ended holds the port for nobody.

// Where the system keeps these locks (one is often a link to the other).
QStringList defaultPortLockFolders();

// The process number a lock file's bytes hold, in either form; nothing when they hold none.
std::optional<qint64> portLockProcess(const QByteArray& bytes);

// The names a lock of the port at `location` may have: LCK.. and the port's file name
// (LCK..ttyUSB0), and LCK.. and its path below /dev with '/' as '_' (LCK..pts_3), as Qt names it;
// for the path given and for the device a link leads to.
QStringList portLockNames(const QString& location);

// True while process `pid` runs (one of another user's included).
bool isProcessRunning(qint64 pid);

// The program that holds a lock of a port: its process, its name (empty when the system does not
// say) and the lock file that says so.
struct PortLockHolder {
    qint64 pid = 0;
    QString program;
    QString lockFile;
};

// The running process other than this one that holds a lock of the port at `location` in one of
// those folders; nothing when none does. Only reads: the lock files stay as they are.
std::optional<PortLockHolder> portLockHolder(const QString& location, const QStringList& folders);

// The holder in plain words, for a message: "minicom (process 1234)".
QString portLockHolderText(const PortLockHolder& holder);

} // namespace gravoc
