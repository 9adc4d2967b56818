#include "cli/CliInterruptions.h"

#include <algorithm>
#include <csignal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace gravoc::cli {

namespace {

// The signal that interrupted the command, 0 while none has. A signal handler can only set a
// flag of this type.
volatile std::sig_atomic_t interruptedBy = 0;

extern "C" void onInterruption(int signal)
{
#ifdef Q_OS_UNIX
    // A second interruption during the wind-down ends the program at once.
    if (interruptedBy != 0)
        ::_exit(128 + signal);
#endif
    interruptedBy = signal;
}

} // namespace

Interruptions::Interruptions()
{
    interruptedBy = 0;
#ifdef Q_OS_UNIX
    struct sigaction action {};
    action.sa_handler = onInterruption;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < Signals.size(); ++i) {
        if (::sigaction(Signals[i], nullptr, &m_before[i]) != 0)
            continue;
        // Started under nohup: a hang-up is not meant to stop it.
        if (Signals[i] == SIGHUP && m_before[i].sa_handler == SIG_IGN)
            continue;
        m_taken[i] = ::sigaction(Signals[i], &action, nullptr) == 0;
    }
#endif
}

Interruptions::~Interruptions()
{
#ifdef Q_OS_UNIX
    for (std::size_t i = 0; i < Signals.size(); ++i) {
        if (m_taken[i])
            ::sigaction(Signals[i], &m_before[i], nullptr);
    }
#endif
}

int Interruptions::received()
{
    return interruptedBy;
}

int Interruptions::exitCode()
{
    return 128 + interruptedBy;
}

const char* Interruptions::name(int signal)
{
#ifdef Q_OS_UNIX
    switch (signal) {
    case SIGINT:
        return "Ctrl+C";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        break;
    }
#endif
    return signal == SIGINT ? "Ctrl+C" : "a signal";
}

bool InterruptiblePacer::interrupted()
{
    if (m_held || Interruptions::received() == 0)
        return false;
    if (!m_told) {
        m_told = true;
        if (onInterruption)
            onInterruption();
    }
    return true;
}

void InterruptiblePacer::pause(int ms)
{
    if (interrupted())
        return;
    m_inner.pause(ms);
    interrupted();
}

void InterruptiblePacer::waitForWake(double maxMs)
{
    if (interrupted())
        return;
    // The caller looks again after each return: a shorter sleep only means one more look.
    m_inner.waitForWake(m_held ? maxMs : std::min(maxMs, SliceMs));
    interrupted();
}

} // namespace gravoc::cli
