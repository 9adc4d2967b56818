#pragma once

#include <QTest>

#include <ctime>

namespace gravoc::test {

// The processor time this process has used, in milliseconds.
inline double processCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The processor time used while the event loop runs for ms milliseconds.
inline double cpuMsWhileIdle(int ms)
{
    const double before = processCpuMs();
    QTest::qWait(ms);
    return processCpuMs() - before;
}

} // namespace gravoc::test
