#include "cli/CliInterruptions.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace gravoc::cli {

namespace {

// The signal that interrupted the command, 0 while none has; the one that asked for the end at
// once, 0 while none has; and whether a frame to the bootloader is going out. A signal handler
// can only set flags of this type.
volatile std::sig_atomic_t interruptedBy = 0;
volatile std::sig_atomic_t endAskedBy = 0;
volatile std::sig_atomic_t frameUnderWay = 0;
// The command under way ends by an interruption (watch); not touched by the handler.
bool endsByInterruptionSet = false;
// When the first signal came, in milliseconds of the monotonic clock; lock-free, so the handler
// may use it.
std::atomic<long long> firstAtMs{0};
static_assert(std::atomic<long long>::is_always_lock_free);

long long monotonicMs()
{
#ifdef Q_OS_UNIX
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now); // safe in a signal handler
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
#else
    return 0;
#endif
}

// Says why and ends the program. Only calls that are safe in a signal handler.
[[noreturn]] void endNow(int signal)
{
#ifdef Q_OS_UNIX
    const char* text = "gravoc: Interrupted again: ended at once.\n";
    switch (signal) {
    case SIGINT:
        text = "gravoc: Interrupted again (Ctrl+C): ended at once.\n";
        break;
    case SIGTERM:
        text = "gravoc: Interrupted again (SIGTERM): ended at once.\n";
        break;
    case SIGHUP:
        text = "gravoc: Interrupted again (SIGHUP): ended at once.\n";
        break;
    default:
        break;
    }
    const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
    ::_exit(128 + signal);
#else
    std::_Exit(128 + signal);
#endif
}

extern "C" void onInterruption(int signal)
{
    if (interruptedBy == 0) {
        firstAtMs = monotonicMs();
        interruptedBy = signal;
        return;
    }
    if (signal == interruptedBy && monotonicMs() - firstAtMs < Interruptions::SameRequestMs)
        return; // a copy of the first: the same request
    // A second interruption during the wind-down ends the program at once, but not inside a
    // frame: then at its end.
    endAskedBy = signal;
    if (frameUnderWay == 0)
        endNow(signal);
}

} // namespace

void Interruptions::setFrameUnderWay(bool underWay)
{
    frameUnderWay = underWay ? 1 : 0;
    // A second signal that came inside the frame ends the program now that it is whole (one that
    // comes from here on ends it itself).
    if (!underWay && endAskedBy != 0)
        endNow(endAskedBy);
}

Interruptions::Interruptions()
{
    interruptedBy = 0;
    endAskedBy = 0;
    frameUnderWay = 0;
    endsByInterruptionSet = false;
#ifdef Q_OS_UNIX
    struct sigaction action {};
    action.sa_handler = onInterruption;
    // One handler at a time: a signal of the three waits while another one's handler runs.
    sigemptyset(&action.sa_mask);
    for (const int signal : Signals)
        sigaddset(&action.sa_mask, signal);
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

void Interruptions::setEndsByInterruption(bool ends)
{
    endsByInterruptionSet = ends;
}

bool Interruptions::endsByInterruption()
{
    return endsByInterruptionSet;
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

void InterruptiblePacer::frameUnderWay(bool underWay)
{
    m_inner.frameUnderWay(underWay);
    Interruptions::setFrameUnderWay(underWay);
}

} // namespace gravoc::cli
