/*
 * Implements the pseudo-terminal pair. The constructor opens both ends, puts the slave in raw mode
 * and makes the master non-blocking. writeMaster and readMaster then loop under a deadline, using
 * poll() to wait instead of blocking. closeMaster sets the master to -1, which makes every later
 * master call return at once.
 */
#include "PseudoTerminal.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace gravoc {

PseudoTerminal::PseudoTerminal()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_error = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        // If openpty fails, both descriptors are set to -1, so isOpen() is false and the
        // destructor closes nothing.
        m_master = m_slave = -1;
        return;
    }
    termios raw{};
    if (::tcgetattr(m_slave, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(m_slave, TCSANOW, &raw);
    }
    // The master is read with poll() and a deadline; it must never block the test.
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal()
{
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PseudoTerminal::writeMaster(const QByteArray& bytes)
{
    qsizetype done = 0;
    QDeadlineTimer deadline(2000);
    while (m_master >= 0 && done < bytes.size() && !deadline.hasExpired()) {
        const ssize_t n =
            ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        } else {
            // When nothing was written, or the write hit EAGAIN or EINTR, this waits up to 10 ms
            // for room and retries until the 2 s deadline.
            pollfd pfd{m_master, POLLOUT, 0};
            ::poll(&pfd, 1, 10);
        }
    }
    // The result is false after a timeout, a hard write error or a closed master, even if some
    // bytes went out.
    return done == bytes.size();
}

QByteArray PseudoTerminal::readMaster(qsizetype count, int timeoutMs)
{
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    while (m_master >= 0 && got.size() < count) {
        pollfd pfd{m_master, POLLIN, 0};
        // Each poll() waits only for the time that is left, so the whole read keeps to timeoutMs
        // and returns what arrived, perhaps fewer than count bytes.
        const int left = static_cast<int>(deadline.remainingTime());
        if (left <= 0 || ::poll(&pfd, 1, left) <= 0)
            break;
        char chunk[512];
        // Reads up to 512 bytes at a time, so the result can hold more than count bytes.
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0)
            got.append(chunk, n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
    }
    return got;
}

void PseudoTerminal::closeMaster()
{
    if (m_master >= 0) {
        ::close(m_master);
        // Setting -1 stops the destructor from closing the descriptor a second time.
        m_master = -1;
    }
}

} // namespace gravoc
