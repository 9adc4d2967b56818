#pragma once

#include "device/Pacer.h"

#include <QtGlobal>

#include <array>
#include <functional>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

namespace gravoc::cli {

// Ctrl+C (SIGINT), SIGTERM and SIGHUP while a command runs. The signal is only noted: the
// command looks at it between two messages (and the upgrade between two frames, or two blocks of
// its check), never inside one, says where it left the pedal and ends with 128 + the signal's
// number. The same signal again within SameRequestMs is a copy of the same request and changes
// nothing (timeout sends its signal to the program and then to the program's process group, so
// the program gets it twice at once). A second signal beyond that, or another one, during the
// wind-down ends the program at once, with a line that says so, but never inside a frame to the
// pedal's bootloader: a frame under way goes out whole first (the longest, a block, takes about
// 23 ms at 115200 baud), so the bootloader is not left waiting for the rest of it. A SIGHUP the
// program was started without (nohup) stays ignored.
class Interruptions {
public:
    Interruptions();
    ~Interruptions();
    Interruptions(const Interruptions&) = delete;
    Interruptions& operator=(const Interruptions&) = delete;

    // The signal that came, 0 while none has.
    static int received();
    // 128 + the signal's number (130 for Ctrl+C, 143 for SIGTERM).
    static int exitCode();
    // A command that runs until it is interrupted (watch) ends on Ctrl+C, SIGTERM or SIGHUP as
    // it was asked to: done (exit 0), with no word of an interruption.
    static void setEndsByInterruption(bool ends);
    static bool endsByInterruption();
    // "Ctrl+C", "SIGTERM", "SIGHUP".
    static const char* name(int signal);

    // A copy of the signal that comes within this time of the first is the same request.
    static constexpr int SameRequestMs = 1000;
    // A frame to the pedal's bootloader is going out (see Pacer::frameUnderWay). When it is whole
    // and a second signal has asked for the end meanwhile, the program ends there.
    static void setFrameUnderWay(bool underWay);

private:
#ifdef Q_OS_UNIX
    static constexpr std::array<int, 3> Signals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> m_before{};
    std::array<bool, 3> m_taken{};
#endif
};

// The pacer the session's exchanges go through. Once a signal has come it calls onInterruption
// (which ends every wait under way), and from then on its waits and pauses return at once; a
// wait's sleep is cut into short slices so that a signal is seen within one of them. While held
// (an upgrade, whose frames must go out whole and on their schedule), it only passes everything
// on.
class InterruptiblePacer : public Pacer {
public:
    // The longest sleep of a wait between two looks at the signal.
    static constexpr double SliceMs = 20;

    explicit InterruptiblePacer(Pacer& inner) : m_inner(inner) {}

    std::function<void()> onInterruption;
    void setHeld(bool held) { m_held = held; }

    void pause(int ms) override;
    void waitForWake(double maxMs) override;
    void wake() override { m_inner.wake(); }
    double nowMs() const override { return m_inner.nowMs(); }
    void pauseUntil(double dueMs) override { m_inner.pauseUntil(dueMs); }
    void frameUnderWay(bool underWay) override;

private:
    // True (after calling onInterruption once) when a signal has come and the pacer is not held.
    bool interrupted();

    Pacer& m_inner;
    bool m_held = false;
    bool m_told = false;
};

} // namespace gravoc::cli
