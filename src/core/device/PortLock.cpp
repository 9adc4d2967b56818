/*
 * Finds a running process other than this one that holds a Unix lock file for a serial port:
 * portLockHolder tries each name from portLockNames in each folder and reads at most 1 KiB.
 * portLockProcess takes the process number, trying text first and then the 4-byte form. The first
 * live holder found is returned, with its name taken from /proc or from the lock's second line.
 */
#include "device/PortLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>

#include <signal.h>
#include <unistd.h>
#endif

namespace gravoc {

namespace {

// A lock file is a few bytes; more than this is no lock a program wrote.
constexpr qint64 MaxLockBytes = 1024;
constexpr int BinaryLockBytes = 4;

std::optional<qint64> textLockProcess(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    const QByteArray first = (end < 0 ? bytes : bytes.left(end)).trimmed();
    // More than ten characters cannot be the classic right-aligned field, and the limit keeps
    // toLongLong in range: "      1234\n" trims to "1234".
    if (first.isEmpty() || first.size() > 10)
        return std::nullopt;
    for (char c : first) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    const qint64 pid = first.toLongLong();
    return pid > 0 ? std::optional<qint64>(pid) : std::nullopt;
}

QString programOf(qint64 pid, const QByteArray& lock)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (comm.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromLocal8Bit(comm.read(256).trimmed());
        if (!name.isEmpty())
            return name;
    }
    // Qt's lock names its program on the second line.
    return QString::fromLocal8Bit(lock.split('\n').value(1).trimmed());
}

} // namespace

QStringList defaultPortLockFolders()
{
    return {QStringLiteral("/var/lock"), QStringLiteral("/run/lock")};
}

std::optional<qint64> portLockProcess(const QByteArray& bytes)
{
    if (const std::optional<qint64> pid = textLockProcess(bytes))
        return pid;
    // Bytes that are not valid text are read in binary form only when there are exactly four of
    // them, in the machine's byte order.
    if (bytes.size() != BinaryLockBytes)
        return std::nullopt;
    std::int32_t pid = 0;
    std::memcpy(&pid, bytes.constData(), BinaryLockBytes);
    return pid > 0 ? std::optional<qint64>(pid) : std::nullopt;
}

QStringList portLockNames(const QString& location)
{
    QStringList names;
    const auto add = [&names](const QString& path) {
        if (path.isEmpty())
            return;
        QString belowDev = path;
        if (belowDev.startsWith(QLatin1String("/dev/")))
            belowDev.remove(0, 5);
        // For "/dev/pts/3" this gives LCK..3 from the file name and LCK..pts_3 from the path below
        // /dev; for "/dev/ttyUSB0" both give LCK..ttyUSB0, which is kept once.
        for (const QString& name :
             {QFileInfo(path).fileName(), belowDev.replace(QLatin1Char('/'), QLatin1Char('_'))}) {
            const QString lock = QStringLiteral("LCK..") + name;
            if (!name.isEmpty() && !names.contains(lock))
                names.append(lock);
        }
    };
    add(location);
    // The canonical path follows links, so a link also yields the names of the device it leads to;
    // it is empty for a path that does not exist, and add skips it.
    add(QFileInfo(location).canonicalFilePath());
    return names;
}

bool isProcessRunning(qint64 pid)
{
#ifdef Q_OS_UNIX
    // A number that does not fit pid_t would be cut down to another process's number, so it counts
    // as not running.
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    // Signal 0 only asks: EPERM is a process of another user, which runs all the same.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#else
    Q_UNUSED(pid);
    return false;
#endif
}

std::optional<PortLockHolder> portLockHolder(const QString& location, const QStringList& folders)
{
    const qint64 self = QCoreApplication::applicationPid();
    for (const QString& folder : folders) {
        for (const QString& name : portLockNames(location)) {
            const QString path = QDir(folder).filePath(name);
            QFile lock(path);
            if (!QFileInfo(path).isFile() || !lock.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = lock.read(MaxLockBytes);
            const std::optional<qint64> pid = portLockProcess(bytes);
            if (!pid || *pid == self || !isProcessRunning(*pid))
                continue;
            return PortLockHolder{*pid, programOf(*pid, bytes), path};
        }
    }
    return std::nullopt;
}

QString portLockHolderText(const PortLockHolder& holder)
{
    return holder.program.isEmpty()
               ? QStringLiteral("process %1").arg(holder.pid)
               : QStringLiteral("%1 (process %2)").arg(holder.program).arg(holder.pid);
}

} // namespace gravoc
