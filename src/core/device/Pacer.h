#pragma once

class QEventLoop;

namespace gravoc {

// Time as the exchanges with the pedal see it: fixed pauses, the sleep of a wait between two looks
// at the receive queue, and a clock to bound the waits. Tests hand in one whose clock they advance
// themselves, so that waits and pauses cost no real time and can be asserted.
class Pacer {
public:
    virtual ~Pacer() = default;

    // A fixed pause; the user interface is not serviced while it lasts.
    virtual void pause(int ms) = 0;
    // Between two looks of a wait: the user interface processes its events, and otherwise the
    // editor sleeps until wake() is called (the driver has bytes, the pedal went away, the editor
    // is closing) or maxMs have passed, whichever comes first. Costs no processor meanwhile.
    virtual void waitForWake(double maxMs) = 0;
    // Ends the waitForWake under way, if any, at once.
    virtual void wake() = 0;
    // Milliseconds on a steady clock.
    virtual double nowMs() const = 0;
    // A pause that ends when nowMs() reaches dueMs, to a fraction of a millisecond; returns at
    // once when that time has passed. Bytes sent on a schedule use it, so that the overshoot of
    // one sleep is taken back by the next instead of adding up. The user interface is not
    // serviced meanwhile. A pacer without a finer clock rounds the pause up to whole milliseconds.
    virtual void pauseUntil(double dueMs);
    // The bootloader's frames: one starts going out (true), and is whole, its last byte handed
    // to the driver (false). A program that must end ends only between two frames, never with
    // the bootloader left inside one. Nothing by default.
    virtual void frameUnderWay(bool underWay) { (void)underWay; }
};

// The pacer of the running editor.
class RealPacer : public Pacer {
public:
    RealPacer();
    void pause(int ms) override;
    void waitForWake(double maxMs) override;
    void wake() override;
    double nowMs() const override;
    void pauseUntil(double dueMs) override;

private:
    long long m_start;
    // The local event loop of the waitForWake under way (waits nest when a handler that runs
    // inside one starts another).
    QEventLoop* m_loop = nullptr;
    bool m_woken = false;
};

} // namespace gravoc
