#pragma once

#include "device/Pacer.h"

#include <QCoreApplication>
#include <QList>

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
    }
    double nowMs() const override { return clock; }

    double clock = 0;
    QList<int> pauses;
    int idles = 0;
};

} // namespace gravoc::test
