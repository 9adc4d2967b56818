#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace gravoc {

class FirmwareUpgrade;
class Pacer;

// The phases of an upgrade as the player sees them.
enum class UpgradePhase {
    Idle,     // no upgrade under way
    Erasing,  // the bootloader brought back in step, the flash erased
    Writing,  // the chunks and the version marker written
    Checking, // the flash read back and compared
    Starting, // the pause before Go, and Go
};

// One progress over a whole upgrade: the writing takes the first part of the bar and the check
// the rest, so the bar only ever moves forward, and its text names the phase. The time left is
// what the phase took so far scaled to what remains, plus the check still to come (a block read
// back takes a part of a chunk written) and the pause before Go.
class UpgradeProgress : public QObject {
    Q_OBJECT
public:
    // The bar's range: fine enough that every chunk moves it.
    static constexpr int Range = 1000;
    // How many blocks read back take the time of one chunk written: paced, a chunk waits after
    // each of its bytes; fast, both are frames on the wire of about the same length. (The read-back
    // goes at the answers' pace in both modes.)
    static constexpr int PacedChecksPerChunk = 3;
    static constexpr int FastChecksPerChunk = 1;
    // Besides its data a block read back takes about a dozen bytes on the wire: the read command,
    // the address, the count and their answers.
    static constexpr int CheckFrameBytes = 12;

    UpgradeProgress(FirmwareUpgrade& upgrade, const Pacer& pacer, QObject* parent = nullptr);

    UpgradePhase phase() const { return m_phase; }
    // Where the bar is, 0 to Range, never back within one upgrade.
    int value() const { return m_value; }
    int percent() const { return m_value * 100 / Range; }
    // Unknown until a step of the phase is done.
    std::optional<qint64> msLeft() const;

    // The bar's format: "Writing %p%", "Checking %p%".
    QString barFormat() const;
    // The window's line under the bar: the phase in words, then the time left.
    QString windowText() const;
    // The status line: "Upgrading: 45 %, 12 s left".
    QString statusText() const;

signals:
    void changed();

private:
    void started();
    void phaseStarted(UpgradePhase phase);
    void moved(int done);
    void update(int value);
    // The share of the bar the writing takes, with `checks` blocks to read back after it.
    double writingShare() const;
    // The check's blocks from `from` to the end, counted in full blocks by their time on the wire:
    // the last chunk's block and the marker's are short.
    double checkBlocks(int from, int to) const;

    FirmwareUpgrade& m_upgrade;
    const Pacer& m_pacer;
    UpgradePhase m_phase = UpgradePhase::Idle;
    int m_value = 0;
    int m_chunks = 0;
    int m_checks = 0;
    int m_done = 0;
    double m_phaseStartMs = 0;
    // When the last step of the phase (a chunk, a block) was done: the pace is measured up to
    // there, so a step under way does not count as a slow one.
    double m_lastStepMs = 0;
    // The time one chunk took, once measured: the check still to come is told from it.
    std::optional<double> m_msPerChunk;
};

// The time left in words, short: "12 s left", "3 min left" (rounded up).
QString timeLeftText(qint64 ms);
// The status line's words for a progress: "Upgrading: 45 %, 12 s left", or without the time
// while it is not known.
QString upgradeStatusText(int percent, std::optional<qint64> msLeft);

} // namespace gravoc
