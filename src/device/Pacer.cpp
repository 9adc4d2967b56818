/*
 * RealPacer measures time on the steady clock from its own construction, blocks the thread for
 * fixed pauses, and between polls lets Qt handle pending events before sleeping one millisecond.
 */
#include "device/Pacer.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

namespace gravoc {

namespace {

long long steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

RealPacer::RealPacer() : m_start(steadyNs()) {}

void RealPacer::pause(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void RealPacer::idle()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(1);
}

double RealPacer::nowMs() const
{
    // Nanoseconds since construction, divided by a million for fractional milliseconds.
    return double(steadyNs() - m_start) / 1e6;
}

} // namespace gravoc
