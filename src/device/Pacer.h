#pragma once

namespace gravoc {

// Time as the exchanges with the pedal see it: fixed pauses, the short idle between two polls of
// a wait, and a clock to bound the waits. Tests hand in one whose clock they advance themselves,
// so that waits and pauses cost no real time and can be asserted.
class Pacer {
public:
    virtual ~Pacer() = default;

    // A fixed pause; the user interface is not serviced while it lasts.
    virtual void pause(int ms) = 0;
    // Between two polls of a wait: let the user interface process its pending events, then sleep
    // about a millisecond so the wait does not spin a core.
    virtual void idle() = 0;
    // Milliseconds on a steady clock.
    virtual double nowMs() const = 0;
    // A pause that ends when nowMs() reaches dueMs, to a fraction of a millisecond; returns at
    // once when that time has passed. Bytes sent on a schedule use it, so that the overshoot of
    // one sleep is taken back by the next instead of adding up. The user interface is not
    // serviced meanwhile. A pacer without a finer clock rounds the pause up to whole milliseconds.
    virtual void pauseUntil(double dueMs);
};

// The pacer of the running editor.
class RealPacer : public Pacer {
public:
    RealPacer();
    void pause(int ms) override;
    void idle() override;
    double nowMs() const override;
    void pauseUntil(double dueMs) override;

private:
    long long m_start;
};

} // namespace gravoc
