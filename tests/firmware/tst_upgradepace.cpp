// Every write, pause and answer of a whole upgrade, paced and fast, with and without the check:
// paced, the designed bytes and pauses, the 2 s pause before Go among them; fast, whole frames and
// no pause at all; the check, in both modes, whole frames at the acknowledgements' pace.

#include "UpgradeFixture.h"

#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

namespace {

constexpr int ImageSize = 300; // a full chunk and one of 44 bytes
constexpr int Version = 3;

QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// The trace of a frame and its answer. Paced: each byte alone, `pause` after it (before it,
// for the erase), then `groupPause` before the answer (none when 0). Fast: one write.
struct Expected {
    bool fast = false;
    QStringList trace;

    void frame(const QByteArray& b, int groupPause, bool pauseBefore = false)
    {
        if (fast) {
            trace << QStringLiteral("W") + hex(b);
        } else {
            for (char c : b) {
                if (pauseBefore)
                    trace << QStringLiteral("P%1").arg(BootloaderProtocol::BytePauseMs);
                trace << QStringLiteral("W") + hex(QByteArray(1, c));
                if (!pauseBefore)
                    trace << QStringLiteral("P%1").arg(BootloaderProtocol::BytePauseMs);
            }
            if (groupPause > 0)
                trace << QStringLiteral("P%1").arg(groupPause);
        }
        trace << QStringLiteral("ack");
    }
    // The write command and an address, as every write and Go starts.
    void commandAndAddress(const QByteArray& command, std::uint32_t address, int groupPause)
    {
        frame(command, groupPause);
        frame(BootloaderProtocol::addressFrame(address), groupPause);
    }
    void chunk(const QByteArray& data, std::uint32_t address)
    {
        commandAndAddress(bytes({0x31, 0xCE}), address, BootloaderProtocol::FramePauseMs);
        const auto n = char(data.size() - 1);
        char checksum = n;
        for (char c : data)
            checksum ^= c;
        if (fast) {
            frame(QByteArray(1, n) + data + checksum, 0);
            return;
        }
        trace << QStringLiteral("W") + hex(QByteArray(1, n)) << QStringLiteral("P1");
        for (int k = 0; k < data.size(); ++k) {
            trace << QStringLiteral("W") + hex(data.mid(k, 1));
            // The data bytes go in bursts of 16 on their schedule.
            if ((k + 1) % BootloaderProtocol::DataBurst == 0 || k + 1 == data.size())
                trace << QStringLiteral("U");
        }
        trace << QStringLiteral("W") + hex(QByteArray(1, checksum)) << QStringLiteral("P1")
              << QStringLiteral("ack");
    }
    // One block of the check: whole frames, no pause, whichever the mode.
    void readBlock(std::uint32_t address, int count)
    {
        trace << QStringLiteral("W11EE") << QStringLiteral("ack");
        trace << QStringLiteral("W") + hex(BootloaderProtocol::addressFrame(address))
              << QStringLiteral("ack");
        trace << QStringLiteral("W") + hex(bytes({count - 1, 0xFF ^ (count - 1)}))
              << QStringLiteral("ack");
    }
};

} // namespace

class TestUpgradePace : public QObject {
    Q_OBJECT

private slots:
    void everyByteAndPause_data() { upgradeModeRows(); }
    void everyByteAndPause()
    {
        QFETCH(bool, fast);
        QFETCH(bool, verify);
        UpgradeFixture f;
        const QByteArray image = testImage(ImageSize);
        f.upgrade.setImage(image);
        f.upgrade.firmwareVersionNumber = Version;
        f.upgrade.fast = fast;
        f.upgrade.verify = verify;
        f.bootloader.faults().eraseMs = 0;
        const FirmwareUpgrade::Outcome outcome = f.upgrade.run();
        QVERIFY2(outcome.result == FirmwareUpgrade::Result::Completed, qPrintable(outcome.message));

        Expected e;
        e.fast = fast;
        e.frame(bytes({0x43, 0xBC}), BootloaderProtocol::FramePauseMs, true);
        e.frame(bytes({0xFF, 0x00}), BootloaderProtocol::FramePauseMs, true);
        e.chunk(image.left(256), BootloaderProtocol::FlashStart);
        e.chunk(image.mid(256), BootloaderProtocol::FlashStart + 256);
        e.commandAndAddress(bytes({0x31, 0xCE}), BootloaderProtocol::VersionMarkerAddress,
                            BootloaderProtocol::FramePauseMs);
        e.frame(BootloaderProtocol::versionMarkerRecord(Version), BootloaderProtocol::FramePauseMs);
        if (verify) {
            e.readBlock(BootloaderProtocol::FlashStart, 256);
            e.readBlock(BootloaderProtocol::FlashStart + 256, ImageSize - 256);
            e.readBlock(BootloaderProtocol::VersionMarkerAddress,
                        BootloaderProtocol::VersionMarkerBytes);
        }
        // Paced, the designed pause before Go; fast, Go follows at once.
        if (!fast)
            e.trace << QStringLiteral("P%1").arg(FirmwareUpgrade::RestartPauseMs);
        e.commandAndAddress(bytes({0x21, 0xDE}), BootloaderProtocol::FlashStart,
                            BootloaderProtocol::GoPauseMs);
        QCOMPARE(f.trace, e.trace);

        // No pause of any kind in the fast mode.
        if (fast) {
            QVERIFY(f.pacer.pauses.isEmpty());
            QVERIFY(f.pacer.dueTimes.isEmpty());
        }
    }
};

QTEST_MAIN(TestUpgradePace)
#include "tst_upgradepace.moc"
