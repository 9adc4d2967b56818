#pragma once

#include "BootloaderFixture.h"
#include "firmware/FirmwareUpgrade.h"

#include <QPair>
#include <QTest>

namespace gravoc::test {

// The four ways an upgrade runs, as the rows of a data table: "fast" and "verify".
inline void upgradeModeRows()
{
    QTest::addColumn<bool>("fast");
    QTest::addColumn<bool>("verify");
    QTest::newRow("paced, checked") << false << true;
    QTest::newRow("paced, unchecked") << false << false;
    QTest::newRow("fast, checked") << true << true;
    QTest::newRow("fast, unchecked") << true << false;
}

constexpr int HeldImageSize = 52496;
constexpr int HeldChunks = 206;

// Prompts that note, for each message, how many Go commands the bootloader had seen by then,
// whether the firmware was running, and where the progress stood.
class GoWatchingPrompts : public RecordingPrompts {
public:
    GoWatchingPrompts(BootloaderSimulator& bootloader, const QList<int>& positions)
        : m_bootloader(bootloader), m_positions(positions)
    {
    }
    void showMessage(const QString& text) override
    {
        RecordingPrompts::showMessage(text);
        goCountAtMessage.append(m_bootloader.goCount());
        runningAtMessage.append(m_bootloader.running());
        positionAtMessage.append(m_positions.isEmpty() ? -1 : m_positions.last());
    }
    void clear()
    {
        messages.clear();
        goCountAtMessage.clear();
        runningAtMessage.clear();
        positionAtMessage.clear();
    }
    QList<int> goCountAtMessage;
    QList<bool> runningAtMessage;
    QList<int> positionAtMessage;

private:
    BootloaderSimulator& m_bootloader;
    const QList<int>& m_positions;
};

// The upgrade procedure on a simulated bootloader, with what it reports.
struct UpgradeFixture : BootloaderFixture {
    QList<int> positions;
    GoWatchingPrompts watching{bootloader, positions};
    FirmwareUpgrade upgrade{link, connection, log, pacer, watching};
    int maximum = -1;
    QList<QPair<BootloaderStep, bool>> steps;

    UpgradeFixture()
    {
        QObject::connect(&upgrade, &FirmwareUpgrade::progressChanged,
                         [this](int p) { positions.append(p); });
        QObject::connect(&upgrade, &FirmwareUpgrade::progressMaximumChanged,
                         [this](int m) { maximum = m; });
        QObject::connect(&upgrade, &FirmwareUpgrade::stepFinished,
                         [this](BootloaderStep s, bool ok) {
                             steps.append({s, ok});
                         });
    }

    // The flash as a completed upgrade leaves it: the image, erased flash, the marker.
    QByteArray expectedFlash(const QByteArray& image, int version) const
    {
        QByteArray flash(BootloaderSimulator::FlashSize, char(0xFF));
        flash.replace(0, image.size(), image);
        flash.replace(0x1FC00, 8, QByteArray(7, char(0)) + char(version));
        return flash;
    }

    int goFrames() const { return int(bootloader.frames().count(QByteArray("\x21\xDE", 2))); }
};

// The frames the simulator counts for the check and Go of an upgrade of chunkCount chunks: the
// check reads each chunk's block and then the marker's, three frames a block (the command, the
// address, the count).
inline int readCommandFrame(int chunkCount, int block)
{
    return BootloaderFixture::markerRecordFrame(chunkCount) + 1 + 3 * block;
}
inline int goCommandFrame(int chunkCount, bool checked = true)
{
    return BootloaderFixture::markerRecordFrame(chunkCount) + 1 +
           (checked ? 3 * (chunkCount + 1) : 0);
}
inline int goAddressFrame(int chunkCount)
{
    return goCommandFrame(chunkCount) + 1;
}

} // namespace gravoc::test
