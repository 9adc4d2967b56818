#pragma once

#include "device/FtdiDriver.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdint>

namespace gravoc::test {

// Polls the driver the way the editor's timer does, without running an event loop, until the
// queue holds `expected` bytes or two seconds have passed. Bytes written on the master reach the
// slave a moment later (the kernel hands them over from a work queue).
inline std::uint32_t waitForQueue(FtdiDriver& driver, FtHandle handle, std::uint32_t expected)
{
    std::uint32_t queued = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000) {
        if (driver.getQueueStatus(handle, &queued) != FT_OK || queued >= expected)
            break;
        QThread::msleep(2);
    }
    return queued;
}

} // namespace gravoc::test
