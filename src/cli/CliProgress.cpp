/*
 * Turns a firmware upgrade's signals into progress text on standard error. The constructor ties
 * each signal to a lambda through m_receiver, so the connections end when this object does. The
 * maximums of both the writing and the checking phase land in m_maximum. A Chunk or Verify step
 * restarts the clock and the tenth counter, and each position then becomes either the rewritten
 * line or one line per tenth. Any plain line, and the end of a step, first closes a line left open
 * in place.
 */
#include "cli/CliProgress.h"

#include "device/Pacer.h"
#include "firmware/FirmwareUpgrade.h"

#include <algorithm>
#include <cmath>

namespace gravoc::cli {

namespace {

QString timeLeftText(double ms)
{
    // Rounded up to whole seconds: 61500 ms gives 62, shown as "1 min 2 s left"; 400 ms gives "1 s
    // left".
    const auto seconds = static_cast<long long>(std::ceil(ms / 1000));
    if (seconds < 60)
        return QStringLiteral("%1 s left").arg(seconds);
    return QStringLiteral("%1 min %2 s left").arg(seconds / 60).arg(seconds % 60);
}

} // namespace

UpgradeProgress::UpgradeProgress(FirmwareUpgrade& upgrade, Pacer& pacer, Streams s)
    : m_pacer(pacer), m_s(s)
{
    QObject::connect(&upgrade, &FirmwareUpgrade::stepStarted, &m_receiver,
                     [this](BootloaderStep step) { stepStarted(step); });
    QObject::connect(&upgrade, &FirmwareUpgrade::progressMaximumChanged, &m_receiver,
                     [this](int maximum) { m_maximum = maximum; });
    QObject::connect(&upgrade, &FirmwareUpgrade::progressChanged, &m_receiver,
                     [this](int position) { chunkWritten(position); });
    QObject::connect(&upgrade, &FirmwareUpgrade::checkProgressMaximumChanged, &m_receiver,
                     [this](int maximum) { m_maximum = maximum; });
    QObject::connect(&upgrade, &FirmwareUpgrade::checkProgressChanged, &m_receiver,
                     [this](int position) { chunkWritten(position); });
    QObject::connect(&upgrade, &FirmwareUpgrade::stepFinished, &m_receiver,
                     [this](BootloaderStep, bool) { stepFinished(); });
}

QString UpgradeProgress::chunkText(int position, int maximum, double msLeft, bool checking)
{
    // Computed in qint64 so that position*100 cannot overflow. 97 of 206 gives 9700/206 = 47. A
    // maximum of 0 shows 0%.
    const int percent = maximum > 0 ? int(qint64(position) * 100 / maximum) : 0;
    QString text = (checking ? QStringLiteral("Checking the flash: %1% (%2 of %3 blocks)")
                             : QStringLiteral("Writing the firmware: %1% (%2 of %3 chunks)"))
                       .arg(percent, 3)
                       .arg(position)
                       .arg(maximum);
    // A negative msLeft means the time is not known yet.
    if (msLeft >= 0)
        text += QStringLiteral(", ") + timeLeftText(msLeft);
    return text;
}

void UpgradeProgress::stepStarted(BootloaderStep step)
{
    switch (step) {
    case BootloaderStep::Resync:
        writeLine(QStringLiteral("Bringing the bootloader back in step"));
        break;
    case BootloaderStep::Erase:
        writeLine(QStringLiteral("Erasing the flash"));
        break;
    case BootloaderStep::Chunk:
    case BootloaderStep::Verify:
        // The second phase, the read-back, counts its blocks as the first counts its chunks.
        m_checking = step == BootloaderStep::Verify;
        // Each phase times itself from its own start.
        m_startMs = m_pacer.nowMs();
        m_shownTenth = -1;
        break;
    case BootloaderStep::VersionMarker:
        writeLine(QStringLiteral("Writing the version marker"));
        break;
    case BootloaderStep::Go:
        writeLine(QStringLiteral("Starting the new firmware"));
        break;
    case BootloaderStep::None:
        break;
    }
}

void UpgradeProgress::chunkWritten(int position)
{
    const double elapsed = m_pacer.nowMs() - m_startMs;
    // 50 chunks in 10000 ms with 200 in all gives 10000*150/50 = 30000 ms, shown as "30 s left".
    // At position 0 it is -1, and no time is shown.
    const double msLeft = position > 0 ? elapsed * (m_maximum - position) / position : -1;
    const QString text = chunkText(position, m_maximum, msLeft, m_checking);
    if (m_s.errIsTerminal) {
        // Spaces cover what is left of a longer text before it.
        const qsizetype cover = std::max<qsizetype>(0, m_inPlace.size() - text.size());
        m_s.err << '\r' << text << QString(cover, QLatin1Char(' '));
        m_s.err.flush();
        m_inPlace = text;
        return;
    }
    // 97 of 206 gives 970/206 = 4. A line is written only when this tenth changes.
    const int tenth = m_maximum > 0 ? int(qint64(position) * 10 / m_maximum) : 0;
    if (tenth != m_shownTenth) {
        m_shownTenth = tenth;
        writeLine(text);
    }
}

void UpgradeProgress::stepFinished()
{
    // A message about the step (a failure) starts on a line of its own.
    endLine();
}

void UpgradeProgress::endLine()
{
    // With no line open, no empty line is added.
    if (m_inPlace.isEmpty())
        return;
    m_s.err << Qt::endl;
    m_inPlace.clear();
}

void UpgradeProgress::writeLine(const QString& text)
{
    endLine();
    m_s.err << text << Qt::endl;
}

} // namespace gravoc::cli
