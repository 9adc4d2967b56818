#include "PtyPedalServer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif
#if __has_include(<pty.h>)
#include <pty.h>
#else
#include <util.h>
#endif

namespace gravoc {

namespace {

// An algorithm image opens with its length in three bytes.
constexpr qsizetype ImageHeaderBytes = 3;
// The longest the answer timer is armed for at once; a later answer re-arms it.
constexpr int MaxTimerMs = 24 * 60 * 60 * 1000;
// Frames up to this length are shown whole.
constexpr qsizetype ShortFrameBytes = 8;

QString systemError(const char* call)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(call),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

bool addFlags(int fd, int getCommand, int setCommand, int flags)
{
    const int current = ::fcntl(fd, getCommand);
    return current >= 0 && ::fcntl(fd, setCommand, current | flags) == 0;
}

} // namespace

PtyPedalServer::PtyPedalServer(QObject* parent) : QObject(parent)
{
    m_answerTimer.setSingleShot(true);
    // Answers are due to the millisecond; a coarse timer would smear the delays under test.
    m_answerTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_answerTimer, &QTimer::timeout, this, &PtyPedalServer::sendDueAnswers);
}

PtyPedalServer::~PtyPedalServer()
{
    closePty();
}

void PtyPedalServer::closePty()
{
    m_readable.reset();
    m_writable.reset();
    m_watchNotifier.reset();
    for (int* fd : {&m_watch, &m_master, &m_slave}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_otherOpens = 0;
    m_slavePath.clear();
}

void PtyPedalServer::unplug()
{
    if (!isPluggedIn())
        return;
    readFromEditor();
    m_answerTimer.stop();
    m_unwritten.clear();
    closePty();
    // Off with the power: whatever it was sending is gone, and it starts afresh when plugged in.
    m_pedal.powerCycle();
}

bool PtyPedalServer::plugIn()
{
    if (isPluggedIn())
        return true;
    if (open())
        return true;
    closePty();
    return false;
}

bool PtyPedalServer::open()
{
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) {
        m_error = systemError("openpty");
        m_master = m_slave = -1;
        return false;
    }
    char name[256] = {};
    if (::ttyname_r(m_slave, name, sizeof name) != 0) {
        m_error = systemError("ttyname_r");
        return false;
    }

    // The line as the pedal's UART has it: raw bytes, 115200 baud, 8N1, no flow control. The
    // editor sets the same when it opens the port; raw mode from the start keeps CR and LF of
    // early answers unchanged.
    termios line{};
    if (::tcgetattr(m_slave, &line) != 0) {
        m_error = systemError("tcgetattr");
        return false;
    }
    ::cfmakeraw(&line);
    line.c_cflag &= ~(CSTOPB | PARENB);
#ifdef CRTSCTS
    line.c_cflag &= ~CRTSCTS;
#endif
    line.c_cflag |= CS8 | CLOCAL | CREAD;
    ::cfsetispeed(&line, B115200);
    ::cfsetospeed(&line, B115200);
    if (::tcsetattr(m_slave, TCSANOW, &line) != 0) {
        m_error = systemError("tcsetattr");
        return false;
    }

    // The master is served from the event loop and must never block it. Neither end is for the
    // programs this one might start.
    if (!addFlags(m_master, F_GETFL, F_SETFL, O_NONBLOCK) ||
        !addFlags(m_master, F_GETFD, F_SETFD, FD_CLOEXEC) ||
        !addFlags(m_slave, F_GETFD, F_SETFD, FD_CLOEXEC)) {
        m_error = systemError("fcntl");
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);

    m_readable = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &PtyPedalServer::readFromEditor);
    m_writable = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Write);
    m_writable->setEnabled(false);
    connect(m_writable.get(), &QSocketNotifier::activated, this, &PtyPedalServer::flushToEditor);
    return watchSlave();
}

bool PtyPedalServer::seesClose()
{
#ifdef __linux__
    return true;
#else
    return false;
#endif
}

bool PtyPedalServer::watchSlave()
{
#ifdef __linux__
    // Our own descriptor of the slave was opened before the watch, so every event is another
    // program's.
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch < 0) {
        m_error = systemError("inotify_init1");
        return false;
    }
    const QByteArray path = m_slavePath.toLocal8Bit();
    if (::inotify_add_watch(m_watch, path.constData(), IN_OPEN | IN_CLOSE) < 0) {
        m_error = systemError("inotify_add_watch");
        return false;
    }
    m_watchNotifier = std::make_unique<QSocketNotifier>(m_watch, QSocketNotifier::Read);
    connect(m_watchNotifier.get(), &QSocketNotifier::activated, this,
            &PtyPedalServer::readSlaveEvents);
#endif
    return true;
}

void PtyPedalServer::readSlaveEvents()
{
#ifdef __linux__
    alignas(inotify_event) char buffer[4096];
    bool released = false;
    for (;;) {
        const ssize_t n = ::read(m_watch, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN)
                ++m_otherOpens;
            if ((event->mask & IN_CLOSE) && m_otherOpens > 0 && --m_otherOpens == 0)
                released = true; // even if the port was opened again since
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (!released)
        return;
    // What the editor sent before it let go reached the pedal before the power went.
    readFromEditor();
    const bool wasInBootloader = m_pedal.state().bootloader;
    if (!m_keepsPower)
        m_pedal.powerCycle();
    // What the pedal was sending is gone with the power, and so is what lay unread in the line.
    m_unwritten.clear();
    if (m_writable)
        m_writable->setEnabled(false);
    ::tcflush(m_slave, TCIFLUSH);
    scheduleNextAnswer();
    if (!m_keepsPower)
        emit portReleased(wasInBootloader);
#endif
}

QByteArray PtyPedalServer::describe(const QByteArray& message)
{
    if (PedalSimulator::isAlgorithmImage(message)) {
        return "rx image " + QByteArray::number(message.size()) + " bytes " +
               message.left(ImageHeaderBytes).toHex().toUpper();
    }
    return "rx " + message.toHex().toUpper();
}

QByteArray PtyPedalServer::describeBootloaderFrame(const QByteArray& frame)
{
    if (frame.size() > ShortFrameBytes) {
        return "boot " + QByteArray::number(frame.size()) + " bytes " +
               frame.left(ImageHeaderBytes).toHex().toUpper();
    }
    return "boot " + frame.toHex().toUpper();
}

void PtyPedalServer::readFromEditor()
{
    char chunk[4096];
    // What this read finds may have been on its way since the last read.
    const double since = m_lastReadMs;
    m_lastReadMs = m_pedal.clockMs();
    for (;;) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0) {
            m_pedal.receive(reinterpret_cast<const std::uint8_t*>(chunk), n, since);
            // Reported chunk by chunk: a flood of messages outruns the pedal's bounded record.
            reportReceived();
            noteDroppedAnswers();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // With our own slave descriptor open the line never hangs up, so this is a real failure.
        fail(n == 0 ? QStringLiteral("the pseudo-terminal was closed") : systemError("read"));
        return;
    }

    scheduleNextAnswer();
}

void PtyPedalServer::reportReceived()
{
    // Only the messages and frames are of interest from here on; the pedal need not keep every
    // byte.
    const QList<QByteArray> messages = m_pedal.messages();
    const QList<QByteArray> frames = m_pedal.bootloader().frames();
    m_pedal.clearReceived();
    for (const QByteArray& message : messages)
        emit messageReceived(message);
    for (const QByteArray& frame : frames)
        emit bootloaderFrameReceived(frame);
}

void PtyPedalServer::sendDueAnswers()
{
    const QByteArray due = m_pedal.take(m_pedal.available());
    if (!due.isEmpty()) {
        flushToEditor(); // room first, for what is due now
        const qsizetype room = std::max<qsizetype>(0, MaxUnwrittenBytes - m_unwritten.size());
        if (due.size() > room)
            m_droppedAnswerBytes += due.size() - room;
        m_unwritten.append(due.left(room));
        flushToEditor();
    }
    noteDroppedAnswers();
    scheduleNextAnswer();
}

void PtyPedalServer::noteDroppedAnswers()
{
    if (m_toldDropped || droppedAnswerBytes() == 0)
        return;
    m_toldDropped = true;
    emit answersDropped();
}

void PtyPedalServer::flushToEditor()
{
    while (!m_unwritten.isEmpty()) {
        const ssize_t n =
            ::write(m_master, m_unwritten.constData(), static_cast<size_t>(m_unwritten.size()));
        if (n > 0) {
            m_unwritten.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break; // the editor has not read what came before; wait for room
        } else {
            fail(systemError("write"));
            return;
        }
    }
    if (m_writable)
        m_writable->setEnabled(!m_unwritten.isEmpty());
}

void PtyPedalServer::scheduleNextAnswer()
{
    const double ms = m_pedal.msUntilNextByte();
    if (ms < 0) {
        m_answerTimer.stop();
        return;
    }
    // Rounded down, so that an answer at wire speed is not held back by up to a millisecond: a
    // timeout that comes early finds nothing due and arms the timer again, for the last fraction
    // of a millisecond with a zero timeout.
    m_answerTimer.start(static_cast<int>(std::min(std::floor(ms), double(MaxTimerMs))));
}

void PtyPedalServer::fail(const QString& reason)
{
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
    m_answerTimer.stop();
    emit failed(reason);
}

} // namespace gravoc
