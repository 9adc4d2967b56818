// The check of the flash before Go, the guard against answers out of turn, and the fast mode,
// against the simulated bootloader.

#include "UpgradeFixture.h"
#include "base/PedalMessages.h"

#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

namespace {
constexpr int ImageSize = 600; // three blocks: 256, 256 and 88 bytes
}

class TestFirmwareCheck : public QObject {
    Q_OBJECT

private slots:
    void bothModesWriteTheImageAndTheMarker_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::addColumn<bool>("verify");
        QTest::newRow("paced, checked") << false << true;
        QTest::newRow("paced, unchecked") << false << false;
        QTest::newRow("fast, checked") << true << true;
        QTest::newRow("fast, unchecked") << true << false;
    }
    void bothModesWriteTheImageAndTheMarker()
    {
        QFETCH(bool, fast);
        QFETCH(bool, verify);
        UpgradeFixture f;
        QList<int> checked;
        int checkMaximum = -1;
        QObject::connect(&f.upgrade, &FirmwareUpgrade::checkProgressChanged,
                         [&](int p) { checked.append(p); });
        QObject::connect(&f.upgrade, &FirmwareUpgrade::checkProgressMaximumChanged,
                         [&](int m) { checkMaximum = m; });
        const QByteArray image = testImage(ImageSize);
        f.upgrade.setImage(image);
        f.upgrade.firmwareVersionNumber = 7;
        f.upgrade.fast = fast;
        f.upgrade.verify = verify;

        const FirmwareUpgrade::Outcome outcome = f.upgrade.run();
        QVERIFY2(outcome.result == FirmwareUpgrade::Result::Completed, qPrintable(outcome.message));
        QCOMPARE(outcome.checked, verify);
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(image, 7));
        QVERIFY(f.bootloader.running());
        QCOMPARE(f.watching.messages, QStringList{FirmwareUpgrade::CompletionMessage});
        // Three image blocks and the marker's, each read once, then the full bar.
        QCOMPARE(checked, verify ? QList<int>({0, 1, 2, 3, 4}) : QList<int>());
        QCOMPARE(checkMaximum, verify ? 4 : -1);
        const int reads = int(f.bootloader.frames().count(QByteArray("\x11\xEE", 2)));
        QCOMPARE(reads, verify ? 4 : 0);
        if (fast) {
            // Only the pause before Go; every frame in one write (the data blocks: N, 256
            // bytes, the checksum).
            QCOMPARE(f.pacer.pauses, QList<int>{FirmwareUpgrade::RestartPauseMs});
            QVERIFY(f.pacer.dueTimes.isEmpty());
            QVERIFY(f.driver.writeSizes.contains(258));
            QVERIFY(!f.driver.writeSizes.contains(1));
        } else {
            QVERIFY(f.pacer.pauses.contains(BootloaderProtocol::FramePauseMs));
            QVERIFY(!f.driver.writeSizes.contains(258));
        }
    }

    void theFlashIsCheckedBeforeGo_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("result");     // FirmwareUpgrade::Result
        QTest::addColumn<int>("outcome");    // AckOutcome of the failure, for Failed
        QTest::addColumn<quint32>("address");// of the failure, for Failed
        QTest::addColumn<QString>("message");// in what the user is told
        for (const bool fast : {false, true}) {
            const char* mode = fast ? "fast, " : "paced, ";
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QString::fromLatin1(mode) + name)) << fast;
            };
            row("a byte flipped in the second block")
                << "flip 0x08000123" << int(FirmwareUpgrade::Result::Failed)
                << int(AckOutcome::Differs) << quint32(0x08000123)
                << "the check of the flash: the flash at address 0x08000123 holds ";
            row("a byte flipped in the marker")
                << "flip 0x0801FC07" << int(FirmwareUpgrade::Result::Failed)
                << int(AckOutcome::Differs) << quint32(0x0801FC07) << "can be run again";
            row("the read refused") << "refuse" << int(FirmwareUpgrade::Result::Completed) << 0
                                    << quint32(0) << PedalMessages::firmwareNotChecked();
            row("the read unanswered")
                << "silent" << int(FirmwareUpgrade::Result::Failed) << int(AckOutcome::TimedOut)
                << quint32(0x08000000) << "no answer to the read command within 1 second";
        }
    }
    void theFlashIsCheckedBeforeGo()
    {
        QFETCH(bool, fast);
        QFETCH(QString, fault);
        QFETCH(int, result);
        QFETCH(int, outcome);
        QFETCH(quint32, address);
        QFETCH(QString, message);
        UpgradeFixture f;
        f.upgrade.setImage(testImage(ImageSize));
        f.upgrade.firmwareVersionNumber = 7;
        f.upgrade.fast = fast;
        BootloaderFaults& faults = f.bootloader.faults();
        if (fault.startsWith("flip"))
            faults.flipReadAddress = fault.mid(5).toLongLong(nullptr, 16);
        faults.refuseRead = fault == "refuse";
        faults.silentRead = fault == "silent";

        const double start = f.pacer.nowMs();
        const FirmwareUpgrade::Outcome got = f.upgrade.run();
        QCOMPARE(int(got.result), result);
        QVERIFY2(f.watching.messages.join('\n').contains(message),
                 qPrintable(f.watching.messages.join('\n')));
        // What was written is in the flash in every case.
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 7));
        if (result == int(FirmwareUpgrade::Result::Completed)) {
            // Told first, then Go, then complete.
            QVERIFY(!got.checked);
            QCOMPARE(f.watching.goCountAtMessage, QList<int>({0, 1}));
            QVERIFY(f.bootloader.running());
            return;
        }
        QCOMPARE(got.failure.step, BootloaderStep::Verify);
        QCOMPARE(int(got.failure.outcome), outcome);
        QCOMPARE(got.failure.address, address);
        QCOMPARE(f.bootloader.goCount(), 0);
        QVERIFY(!f.bootloader.running());
        // A silent read costs its bound, not more.
        QVERIFY(f.pacer.nowMs() - start < 2 * BootloaderProtocol::AckTimeoutMs + 1000);
    }

    // One extra ACK 30 ms after the first address's, then a refused first block: the stray
    // byte is in front of the refusal when the answer to the data is read.
    void aStrayAcknowledgementStopsTheUpgrade_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::addColumn<bool>("guard");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        for (const bool fast : {false, true}) {
            const QString mode = fast ? "fast, " : "paced, ";
            QTest::newRow(qPrintable(mode + "guarded"))
                << fast << true << int(BootloaderStep::Chunk) << int(AckOutcome::OutOfTurn)
                << "chunk 0 at address 0x08000000: the pedal answered out of turn (79 1F came "
                   "where one answer to the data was due)";
            // Without the first guard, the check finds the block that was never written.
            QTest::newRow(qPrintable(mode + "caught by the check"))
                << fast << false << int(BootloaderStep::Verify) << int(AckOutcome::Differs)
                << "the check of the flash: the flash at address 0x08000000 holds FF";
        }
    }
    void aStrayAcknowledgementStopsTheUpgrade()
    {
        QFETCH(bool, fast);
        QFETCH(bool, guard);
        QFETCH(int, step);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        UpgradeFixture f;
        f.upgrade.setImage(testImage(ImageSize));
        f.upgrade.firmwareVersionNumber = 7;
        f.upgrade.fast = fast;
        f.upgrade.protocol().outOfTurnGuard = guard;
        f.bootloader.faults().strayAckAfterFrame = BootloaderFixture::addressFrame(0);
        f.bootloader.faults().nackAtFrame = BootloaderFixture::dataFrame(0);

        const FirmwareUpgrade::Outcome got = f.upgrade.run();
        QCOMPARE(got.result, FirmwareUpgrade::Result::Failed);
        QCOMPARE(int(got.failure.step), step);
        QCOMPARE(int(got.failure.outcome), outcome);
        QVERIFY2(got.message.contains(message), qPrintable(got.message));
        QVERIFY(got.message.contains("can be run again"));
        QCOMPARE(f.bootloader.goCount(), 0);
        QVERIFY(!f.watching.messages.contains(FirmwareUpgrade::CompletionMessage));

        // The run again writes the image.
        f.bootloader.faults() = BootloaderFaults{};
        f.upgrade.protocol().outOfTurnGuard = true;
        const FirmwareUpgrade::Outcome again = f.upgrade.run();
        QVERIFY2(again.result == FirmwareUpgrade::Result::Completed, qPrintable(again.message));
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 7));
    }

    // A stray byte that comes while nothing is awaited (here during the pause before Go) stops
    // the run before the next frame goes.
    void aByteWhileNoAnswerIsDueStopsBeforeTheNextFrame()
    {
        UpgradeFixture f;
        f.upgrade.setImage(testImage(ImageSize));
        f.upgrade.firmwareVersionNumber = 7;
        const int lastRead = readCommandFrame(3, 3) + 2; // the marker block's count frame
        f.bootloader.faults().strayAckAfterFrame = lastRead;
        const FirmwareUpgrade::Outcome got = f.upgrade.run();
        QCOMPARE(got.result, FirmwareUpgrade::Result::Failed);
        QCOMPARE(got.failure.step, BootloaderStep::Go);
        QCOMPARE(got.failure.outcome, AckOutcome::OutOfTurn);
        QVERIFY2(got.message.contains("the pedal answered out of turn (79 came before the Go "
                                      "command was sent"),
                 qPrintable(got.message));
        QCOMPARE(f.bootloader.goCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFirmwareCheck)
#include "tst_firmwarecheck.moc"
