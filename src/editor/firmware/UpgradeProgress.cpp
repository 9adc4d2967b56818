/*
 * Follows a FirmwareUpgrade through its signals and turns it into one bar position from 0 to
 * Range, a phase name and an estimate of the time left. The constructor's handlers map bootloader
 * steps to phases and pass on the write and read-back counts. started() clears everything when a
 * run begins, and phaseStarted() restarts the per-phase count and clock. moved() places a count on
 * the bar through writingShare(), and update() keeps the bar from stepping back. msLeft() and the
 * text functions read the same counts and the Pacer's clock.
 */
#include "firmware/UpgradeProgress.h"

#include "device/Pacer.h"
#include "firmware/FirmwareUpgrade.h"

#include <algorithm>
#include <cmath>

namespace gravoc {

UpgradeProgress::UpgradeProgress(FirmwareUpgrade& upgrade, const Pacer& pacer, QObject* parent)
    : QObject(parent), m_upgrade(upgrade), m_pacer(pacer)
{
    // Only the start of a run resets the progress; when the run ends, the phase and the bar stay
    // where they were.
    connect(&upgrade, &FirmwareUpgrade::runningChanged, this, [this](bool running) {
        if (running)
            started();
    });
    // Resync and Erase both show as Erasing; Go, VersionMarker and None leave the current phase
    // unchanged.
    connect(&upgrade, &FirmwareUpgrade::stepStarted, this, [this](BootloaderStep step) {
        switch (step) {
        case BootloaderStep::Resync:
        case BootloaderStep::Erase:
            phaseStarted(UpgradePhase::Erasing);
            break;
        case BootloaderStep::Chunk:
            phaseStarted(UpgradePhase::Writing);
            break;
        case BootloaderStep::Verify:
            phaseStarted(UpgradePhase::Checking);
            break;
        case BootloaderStep::Go:
        case BootloaderStep::VersionMarker:
        case BootloaderStep::None:
            break;
        }
    });
    // Written (and checked): the pause before Go and Go start the new firmware.
    connect(&upgrade, &FirmwareUpgrade::stepFinished, this, [this](BootloaderStep step, bool ok) {
        // The last step is Verify when the upgrade verifies, else VersionMarker; only its success
        // switches to Starting, and a failed step leaves the phase as it was.
        const BootloaderStep last =
            m_upgrade.verify ? BootloaderStep::Verify : BootloaderStep::VersionMarker;
        if (ok && step == last)
            phaseStarted(UpgradePhase::Starting);
    });
    // An estimate until checkProgressMaximumChanged gives the real count: with verify on, 40
    // chunks give 41 blocks to read back; with it off there is no check and writingShare() becomes
    // 1.
    connect(&upgrade, &FirmwareUpgrade::progressMaximumChanged, this, [this](int chunks) {
        m_chunks = chunks;
        // The check reads back every chunk's block and the marker's.
        m_checks = m_upgrade.verify ? chunks + 1 : 0;
    });
    connect(&upgrade, &FirmwareUpgrade::checkProgressMaximumChanged, this,
            [this](int blocks) { m_checks = blocks; });
    // Counts that arrive outside their own phase are ignored, so they cannot move the bar.
    connect(&upgrade, &FirmwareUpgrade::progressChanged, this, [this](int done) {
        if (m_phase == UpgradePhase::Writing)
            moved(done);
    });
    connect(&upgrade, &FirmwareUpgrade::checkProgressChanged, this, [this](int done) {
        if (m_phase == UpgradePhase::Checking)
            moved(done);
    });
}

void UpgradeProgress::started()
{
    m_phase = UpgradePhase::Erasing;
    m_value = 0;
    m_chunks = 0;
    m_checks = 0;
    m_done = 0;
    m_msPerChunk.reset();
    m_phaseStartMs = m_pacer.nowMs();
    emit changed();
}

// Clearing m_done makes the time left unknown again until the phase's first step; Starting puts
// the bar at full range, and the other phases keep its position.
void UpgradeProgress::phaseStarted(UpgradePhase phase)
{
    m_phase = phase;
    m_done = 0;
    m_phaseStartMs = m_pacer.nowMs();
    if (phase == UpgradePhase::Starting)
        update(Range);
    else
        emit changed();
}

// A chunk weighs as many blocks as it takes time to write. Paced, 40 chunks and 41 blocks: 120 /
// (120 + 41) ≈ 0.745 of the bar is writing; fast, 40 / 81 ≈ 0.494. With no chunks known yet, or no
// blocks to check, the whole bar is writing.
double UpgradeProgress::writingShare() const
{
    if (m_chunks <= 0)
        return 1;
    const int perChunk = m_upgrade.fast ? FastChecksPerChunk : PacedChecksPerChunk;
    const double writing = double(m_chunks) * perChunk;
    return writing / (writing + m_checks);
}

void UpgradeProgress::moved(int done)
{
    m_done = done;
    m_lastStepMs = m_pacer.nowMs();
    const double share = writingShare();
    double at = 0;
    // Writing fills 0 to share, and checking fills share to 1. With a share of 0.745 and 20 of 40
    // chunks done, at = 0.3725 and the bar goes to 372; with zero chunks or blocks, at stays 0 and
    // update() keeps the bar where it was.
    if (m_phase == UpgradePhase::Writing) {
        if (m_chunks > 0)
            at = share * std::clamp(done, 0, m_chunks) / m_chunks;
        if (done > 0)
            m_msPerChunk = (m_pacer.nowMs() - m_phaseStartMs) / done;
    } else if (m_checks > 0) {
        at = share + (1 - share) * std::clamp(done, 0, m_checks) / m_checks;
    }
    update(int(at * Range));
}

void UpgradeProgress::update(int value)
{
    // The bar never steps back within one upgrade.
    m_value = std::max(m_value, std::clamp(value, 0, int(Range)));
    emit changed();
}

// Block i holds what the image still has from i chunks on, clamped to 0..ChunkSize, except the
// last index, which is the version marker. Each block weighs its bytes plus CheckFrameBytes over a
// full block's: for an image of two and a half chunks and 4 blocks, blocks 0 and 1 weigh 1, block
// 2 a little over a half, and block 3 the marker's share.
double UpgradeProgress::checkBlocks(int from, int to) const
{
    constexpr double Full = BootloaderProtocol::ChunkSize + CheckFrameBytes;
    const qsizetype imageSize = m_upgrade.image().size();
    double blocks = 0;
    for (int i = std::max(from, 0); i < to; ++i) {
        const qsizetype data =
            i == m_checks - 1
                ? BootloaderProtocol::VersionMarkerBytes
                : std::clamp<qsizetype>(imageSize - qsizetype(i) * BootloaderProtocol::ChunkSize, 0,
                                        BootloaderProtocol::ChunkSize);
        blocks += (double(data) + CheckFrameBytes) / Full;
    }
    return blocks;
}

// The pace is the time from the phase's start to the last finished step, over the steps done.
// Writing paced at 300 ms per chunk, with 10 of 40 done and 41 blocks: blockMs = 100 and left =
// 300 × 30 + 100 × 41 = 13 100 ms before Go. While checking, the pace becomes the time of a full
// block by the weight of the blocks done, times the weight of those left.
std::optional<qint64> UpgradeProgress::msLeft() const
{
    if (m_done <= 0 || (m_phase != UpgradePhase::Writing && m_phase != UpgradePhase::Checking))
        return std::nullopt;
    // The pace of the steps done so far; the step under way has had part of its time already.
    const double perStep = std::max(0.0, m_lastStepMs - m_phaseStartMs) / m_done;
    const double underWay = std::max(0.0, m_pacer.nowMs() - m_lastStepMs);
    double left = 0;
    // The time of a full block read back.
    double blockMs = 0;
    if (m_phase == UpgradePhase::Writing) {
        blockMs = perStep / (m_upgrade.fast ? FastChecksPerChunk : PacedChecksPerChunk);
        left = perStep * std::max(0, m_chunks - m_done) + blockMs * m_checks;
    } else {
        const double done = checkBlocks(0, m_done);
        blockMs = done > 0 ? perStep * m_done / done : 0;
        left = blockMs * checkBlocks(m_done, m_checks);
    }
    // Then Go. Paced: the pause before it, and its two frames with their pauses. Fast: no pause,
    // and its two frames on the wire (the command, the address and their answers).
    if (m_upgrade.fast) {
        constexpr double GoBytes = 2 + 5 + 2;
        left += blockMs * GoBytes / (BootloaderProtocol::ChunkSize + CheckFrameBytes);
    } else {
        left += FirmwareUpgrade::RestartPauseMs + 2 * BootloaderProtocol::GoPauseMs +
                7 * BootloaderProtocol::BytePauseMs;
    }
    // The time already spent on the step under way is taken off; the result is rounded up and
    // never below 0.
    return qint64(std::ceil(std::max(0.0, left - underWay)));
}

QString UpgradeProgress::barFormat() const
{
    switch (m_phase) {
    case UpgradePhase::Idle:
        return QStringLiteral("%p%");
    case UpgradePhase::Erasing:
        return QStringLiteral("Erasing %p%");
    case UpgradePhase::Writing:
        return QStringLiteral("Writing %p%");
    case UpgradePhase::Checking:
        return QStringLiteral("Checking %p%");
    case UpgradePhase::Starting:
        return QStringLiteral("Starting %p%");
    }
    return QStringLiteral("%p%");
}

QString UpgradeProgress::windowText() const
{
    QString what;
    switch (m_phase) {
    case UpgradePhase::Idle:
        return {};
    case UpgradePhase::Erasing:
        what = QStringLiteral("Erasing the pedal's flash.");
        break;
    case UpgradePhase::Writing:
        what = QStringLiteral("Writing the firmware, %1 blocks.").arg(m_chunks);
        break;
    case UpgradePhase::Checking:
        what = QStringLiteral("Checking what was written.");
        break;
    case UpgradePhase::Starting:
        return QStringLiteral("Written and checked.\nStarting the new firmware.");
    }
    const std::optional<qint64> left = msLeft();
    return what + QLatin1Char('\n') +
           (left ? QStringLiteral("About %1").arg(timeLeftText(*left))
                 : QStringLiteral("Time left: soon known"));
}

QString UpgradeProgress::statusText() const
{
    // percent() truncates: a bar at 372 of 1000 shows 37 %.
    return upgradeStatusText(percent(), msLeft());
}

QString timeLeftText(qint64 ms)
{
    // Milliseconds round up to seconds and seconds up to minutes: 1 ms gives 1 s, 59 001 ms gives
    // 60 s and so 1 min, and 61 000 ms gives 2 min; a negative time shows as 0 s.
    const qint64 seconds = (std::max<qint64>(ms, 0) + 999) / 1000;
    if (seconds < 60)
        return QStringLiteral("%1 s left").arg(seconds);
    return QStringLiteral("%1 min left").arg((seconds + 59) / 60);
}

QString upgradeStatusText(int percent, std::optional<qint64> msLeft)
{
    QString text = QStringLiteral("Upgrading: %1 %").arg(std::clamp(percent, 0, 100));
    if (msLeft)
        text += QStringLiteral(", ") + timeLeftText(*msLeft);
    return text;
}

} // namespace gravoc
