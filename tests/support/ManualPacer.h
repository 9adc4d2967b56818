#pragma once

#include "device/Pacer.h"

#include <QCoreApplication>
#include <QList>

#include <algorithm>
#include <functional>

namespace gravoc::test {

// A pacer whose clock only moves when the editor pauses or idles: waits and pauses take no real
// time, and the pauses asked for are recorded.
class ManualPacer : public Pacer {
public:
    void pause(int ms) override
    {
        pauses.append(ms);
        clock += ms;
    }
    // A wait's sleep: the user interface runs, and the clock moves by the sleep asked for, at
    // most a millisecond, so that a test can act in the middle of a wait.
    void waitForWake(double maxMs) override
    {
        QCoreApplication::processEvents();
        ++idles;
        clock += std::clamp(maxMs, 0.001, 1.0);
        if (onIdle)
            onIdle();
    }
    void wake() override { ++wakes; }
    double nowMs() const override { return clock; }
    // A pause until a point of the clock: recorded, and the clock moves there (never back).
    void pauseUntil(double dueMs) override
    {
        dueTimes.append(dueMs);
        clock = std::max(clock, dueMs);
    }

    double clock = 0;
    QList<int> pauses;
    QList<double> dueTimes;
    int idles = 0;
    int wakes = 0;
    // Runs after each idle, once the clock has moved: lets a test act in the middle of a wait.
    std::function<void()> onIdle;
};

} // namespace gravoc::test
