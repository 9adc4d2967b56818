#include "device/Pacer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <thread>

namespace gravoc {

namespace {

long long steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void Pacer::pauseUntil(double dueMs)
{
    const double left = dueMs - nowMs();
    if (left > 0)
        pause(int(std::ceil(left)));
}

RealPacer::RealPacer() : m_start(steadyNs()) {}

void RealPacer::pause(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void RealPacer::waitForWake(double maxMs)
{
    // Events already posted (a wake among them) are handled first; a wake that came before the
    // wait began ends it at once.
    m_woken = false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (m_woken || maxMs <= 0)
        return;

    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(int(std::ceil(maxMs)));
    QEventLoop* const outer = m_loop;
    m_loop = &loop;
    loop.exec();
    m_loop = outer;
    m_woken = false;
}

void RealPacer::wake()
{
    m_woken = true;
    if (m_loop != nullptr)
        m_loop->quit();
}

double RealPacer::nowMs() const
{
    return double(steadyNs() - m_start) / 1e6;
}

void RealPacer::pauseUntil(double dueMs)
{
    // Where the system sleeps only in whole milliseconds, a late wake-up leaves the next bytes
    // already due: they go at once, and the schedule holds on average.
    using namespace std::chrono;
    const nanoseconds sinceEpoch(m_start + std::llround(dueMs * 1e6));
    const steady_clock::time_point due(duration_cast<steady_clock::duration>(sinceEpoch));
    if (due > steady_clock::now())
        std::this_thread::sleep_until(due);
}

} // namespace gravoc
