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
    void bothModesWriteTheImageAndTheMarker_data() { upgradeModeRows(); }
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
            // No pause at all, not even before Go; every frame in one write (the data blocks:
            // N, 256 bytes, the checksum).
            QVERIFY(f.pacer.pauses.isEmpty());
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
        QTest::addColumn<int>("result");      // FirmwareUpgrade::Result
        QTest::addColumn<int>("outcome");     // AckOutcome of the failure, for Failed
        QTest::addColumn<quint32>("address"); // of the failure, for Failed
        QTest::addColumn<QString>("message"); // in what the user is told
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
        faults.silentRead = fault == "silent";

        const double start = f.pacer.nowMs();
        const FirmwareUpgrade::Outcome got = f.upgrade.run();
        QCOMPARE(int(got.result), result);
        QVERIFY2(f.watching.messages.join('\n').contains(message),
                 qPrintable(f.watching.messages.join('\n')));
        // What was written is in the flash in every case.
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 7));
        QCOMPARE(got.failure.step, BootloaderStep::Verify);
        QCOMPARE(int(got.failure.outcome), outcome);
        QCOMPARE(got.failure.address, address);
        QCOMPARE(f.bootloader.goCount(), 0);
        QVERIFY(!f.bootloader.running());
        // A silent read costs its bound, not more.
        QVERIFY(f.pacer.nowMs() - start < 2 * BootloaderProtocol::AckTimeoutMs + 1000);
    }

    // A bootloader that refuses a read after writes it acknowledged is not read-protected (that
    // part refuses the erase and the writes): the check brings it back in step and reads again,
    // at most CheckRereads times in all. Go goes only after a check that found the flash as
    // written; a check that could not be made sends none, and says so and how to go on.
    void aRefusedReadIsReadAgain_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("refusedReads"); // read commands refused first (-1: every one)
        QTest::addColumn<int>("nackAtFrame");  // another frame refused once (-1: none)
        QTest::addColumn<int>("silentFrom");   // frames from this one unanswered (-1: none)
        QTest::addColumn<qint64>("flipWrite"); // an address stored with a bit flipped
        QTest::addColumn<bool>("commandLine"); // whose user is told
        QTest::addColumn<int>("reads");        // read commands sent
        QTest::addColumn<int>("resyncs");      // resynchronisations, one after each refusal
        QTest::addColumn<QString>("told");     // "": completed, checked, Go acknowledged
        const QString editorAdvice =
            "The pedal was not restarted: it stays in its bootloader. Run the upgrade again to "
            "write and check it once more. To start the firmware as it was written, unchecked, "
            "switch the pedal off and on; then turn Upgrade Mode off, Disconnect and Connect "
            "again.";
        const QString refusedFirst =
            "The new firmware is written but not checked: its flash could not be read back, "
            "neither at once nor after bringing the bootloader back in step (the check of the "
            "flash, reading at address 0x08000000: the pedal refused the read command (NOT "
            "ACK)).\n\n";
        const int firstRead = readCommandFrame(3, 0);
        for (const bool fast : {false, true}) {
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(
                           qPrintable(QString::fromLatin1(fast ? "fast, " : "paced, ") + name))
                       << fast;
            };
            // The case seen: a block acknowledged but stored with a bit flipped (00500020 at
            // 0x08000000 held as 01500020), then one NACK to the first read.
            row("one refusal, then a bit that did not take")
                << 1 << -1 << -1 << qint64(0x08000000) << true << 2 << 1
                << "the check of the flash: the flash at address 0x08000000 holds 01 where 00 "
                   "was written";
            row("one refusal, then the flash as written")
                << 1 << -1 << -1 << qint64(-1) << true << 5 << 1 << "";
            row("two refusals, then the flash as written")
                << 2 << -1 << -1 << qint64(-1) << false << 6 << 2 << "";
            row("a refusal of the third block's read address")
                << 0 << readCommandFrame(3, 2) + 1 << -1 << qint64(-1) << false << 5 << 1 << "";
            row("a refusal of the marker's read count")
                << 0 << readCommandFrame(3, 3) + 2 << -1 << qint64(-1) << false << 5 << 1 << "";
            row("three refusals: the check could not be made")
                << 3 << -1 << -1 << qint64(-1) << false << 3 << 2 << refusedFirst + editorAdvice;
            row("every read refused, told in the editor")
                << -1 << -1 << -1 << qint64(0x08000000) << false << 3 << 2
                << refusedFirst + editorAdvice;
            row("every read refused, told on the command line")
                << -1 << -1 << -1 << qint64(-1) << true << 3 << 2
                << refusedFirst + "The pedal was not restarted: it stays in its bootloader. Run "
                                  "gravoc firmware upgrade again to write and check it once "
                                  "more, or run it with --no-verify to write and start it "
                                  "without the check.";
            row("a refusal, then a bootloader that answers nothing")
                << 1 << -1 << firstRead + 1 << qint64(-1) << true << 1 << 1
                << "The new firmware is written but not checked: its flash could not be read "
                   "back, neither at once nor after bringing the bootloader back in step (the "
                   "resynchronisation: the bootloader refused none of the invalid commands sent "
                   "to it for 10 seconds).";
        }
    }
    void aRefusedReadIsReadAgain()
    {
        QFETCH(bool, fast);
        QFETCH(int, refusedReads);
        QFETCH(int, nackAtFrame);
        QFETCH(int, silentFrom);
        QFETCH(qint64, flipWrite);
        QFETCH(bool, commandLine);
        QFETCH(int, reads);
        QFETCH(int, resyncs);
        QFETCH(QString, told);
        UpgradeFixture f;
        QByteArray image = testImage(ImageSize);
        image.replace(0, 8, QByteArray::fromHex("0050002009000008"));
        f.upgrade.setImage(image);
        f.upgrade.firmwareVersionNumber = 7;
        f.upgrade.fast = fast;
        if (commandLine)
            f.upgrade.frontEnd = PedalMessages::FrontEnd::CommandLine;
        BootloaderFaults& faults = f.bootloader.faults();
        faults.refusedReads = refusedReads;
        faults.nackAtFrame = nackAtFrame;
        faults.silentFromFrame = silentFrom;
        faults.flipWriteAddress = flipWrite;

        const FirmwareUpgrade::Outcome got = f.upgrade.run();
        QCOMPARE(int(f.bootloader.frames().count(QByteArray("\x11\xEE", 2))), reads);
        QByteArray written = f.expectedFlash(image, 7);
        if (flipWrite >= 0)
            written[qsizetype(flipWrite - 0x08000000)] ^= 0x01;
        QCOMPARE(f.bootloader.flash(), written);
        QCOMPARE(int(f.log.lines().count(QStringLiteral("RESYNCHRONISE BOOTLOADER"))), resyncs);
        if (told.isEmpty()) {
            QVERIFY2(got.result == FirmwareUpgrade::Result::Completed, qPrintable(got.message));
            QVERIFY(got.checked);
            QCOMPARE(f.watching.messages, QStringList{FirmwareUpgrade::CompletionMessage});
            QCOMPARE(f.bootloader.goCount(), 1);
            QVERIFY(f.bootloader.running());
            return;
        }
        QCOMPARE(got.result, FirmwareUpgrade::Result::Failed);
        QVERIFY2(got.message.contains(told), qPrintable(got.message));
        QCOMPARE(f.watching.messages, QStringList{got.message});
        QCOMPARE(got.checkNotMade, !told.contains("holds"));
        QCOMPARE(f.bootloader.goCount(), 0);
        QVERIFY(!f.bootloader.running());
        QVERIFY(!got.message.contains(FirmwareUpgrade::CompletionMessage));
        // The run again brings the bootloader back in step first.
        QVERIFY(f.upgrade.resynchronisesFirst());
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
