#pragma once

#include "device/Pacer.h"

#include <QCoreApplication>
#include <QList>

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
    void idle() override
    {
        QCoreApplication::processEvents();
        ++idles;
        clock += 1;
        if (onIdle)
            onIdle();
    }
    double nowMs() const override { return clock; }

    double clock = 0;
    QList<int> pauses;
    int idles = 0;
    // Runs after each idle, once the clock has moved: lets a test act in the middle of a wait.
    std::function<void()> onIdle;
};

} // namespace gravoc::test
