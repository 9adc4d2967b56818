// Runs after a failed one: the bootloader is brought back in step before the retry erases again,
// and a retry that cannot do so says what the user has to do.

#include "BootloaderFrames.h"
#include "UpgradeFixture.h"

#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

namespace {

const QByteArray ResyncPair("\xFF\x00", 2);

// The most a resynchronisation sends: pairs that fill the longest frame the bootloader may be
// waiting for (a block: its count, 256 data bytes and the checksum), a pair it refuses, one more
// after a frame it carried out, and the two lone bytes that leave nothing of ours behind.
constexpr qsizetype MostResyncBytes = 258 + 2 + 2 + 2;

// The bytes of the erase frames, as a run that starts with them sends them first.
const QByteArray EraseStart("\x43\xBC\xFF\x00", 4);

} // namespace

class TestFirmwareRetry : public QObject {
    Q_OBJECT

private slots:
    void faultStopsAndRetrySucceeds_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("where");
        const int chunks = HeldChunks;
        QTest::newRow("NACK at the first write")
            << "nack" << BootloaderFixture::writeCommandFrame(0) << int(BootloaderStep::Chunk)
            << "chunk 0 at address 0x08000000: the pedal refused the write command (NOT ACK)";
        QTest::newRow("NACK at a middle chunk")
            << "nack" << BootloaderFixture::dataFrame(103) << int(BootloaderStep::Chunk)
            << "chunk 103 at address 0x08006700: the pedal refused the data (NOT ACK)";
        QTest::newRow("NACK at the marker")
            << "nack" << BootloaderFixture::markerRecordFrame(chunks)
            << int(BootloaderStep::VersionMarker)
            << "the version marker at address 0x0801FC00: the pedal refused the version-marker "
               "record (NOT ACK)";
        QTest::newRow("NACK at the erase")
            << "nack" << BootloaderFixture::eraseArgumentFrame() << int(BootloaderStep::Erase)
            << "the erase: the pedal refused the global erase (NOT ACK)";
        QTest::newRow("silence after the erase")
            << "silence" << BootloaderFixture::writeCommandFrame(0) << int(BootloaderStep::Chunk)
            << "chunk 0 at address 0x08000000: no answer to the write command within 1 second";
        QTest::newRow("silence at the erase")
            << "silence" << BootloaderFixture::eraseArgumentFrame() << int(BootloaderStep::Erase)
            << "the erase: no answer to the global erase within 35 seconds";
        QTest::newRow("erase slower than its bound")
            << "slow erase" << 0 << int(BootloaderStep::Erase)
            << "the erase: no answer to the global erase within 35 seconds";
        QTest::newRow("garbage for a chunk's data")
            << "garbage" << BootloaderFixture::dataFrame(0) << int(BootloaderStep::Chunk)
            << "chunk 0 at address 0x08000000: the pedal answered the data with 55 instead of an "
               "acknowledgement";
        QTest::newRow("garbage for the erase")
            << "garbage" << BootloaderFixture::eraseArgumentFrame() << int(BootloaderStep::Erase)
            << "the erase: the pedal answered the global erase with 55 instead of an "
               "acknowledgement";
    }
    void faultStopsAndRetrySucceeds()
    {
        QFETCH(QString, fault);
        QFETCH(int, frame);
        QFETCH(int, step);
        QFETCH(QString, where);

        UpgradeFixture f;
        f.upgrade.FirmwareSelect(QStringLiteral("Firmware_2"));
        f.upgrade.LoadFirmwareImage();
        BootloaderFaults& faults = f.bootloader.faults();
        if (fault == "nack")
            faults.nackAtFrame = frame;
        else if (fault == "silence")
            faults.silentFromFrame = frame;
        else if (fault == "garbage")
            faults.garbageAtFrame = frame;
        else
            faults.eraseMs = 40'000;

        const FirmwareUpgrade::Outcome failed = f.upgrade.run();
        QCOMPARE(failed.result, FirmwareUpgrade::Result::Failed);
        QCOMPARE(int(failed.failure.step), step);
        const QString message =
            QStringLiteral("The firmware upgrade stopped at %1.\n\nThe pedal was not restarted: it "
                           "stays in its bootloader, and the upgrade can be run again.")
                .arg(where);
        QCOMPARE(failed.message, message);
        QCOMPARE(f.watching.messages, QStringList{message});
        QCOMPARE(f.log.lastLine(), message);
        QCOMPARE(f.goFrames(), 0);
        QCOMPARE(f.bootloader.goCount(), 0);
        QVERIFY(!f.bootloader.running());
        QVERIFY(!f.pacer.pauses.contains(FirmwareUpgrade::RestartPauseMs));
        QCOMPARE(f.steps.last(), (QPair<BootloaderStep, bool>{BootloaderStep(step), false}));
        QVERIFY(!f.upgrade.isRunning());
        QVERIFY(!f.connection.isBusy());
        // Stopped at once: nothing was sent after the frame that failed.
        QCOMPARE(f.bootloader.frameCount(),
                 fault == "slow erase" ? BootloaderFixture::eraseArgumentFrame() + 1 : frame + 1);
        QCOMPARE(f.trace.last(), fault == "nack" || fault == "garbage" ? QStringLiteral("ack")
                                                                       : QStringLiteral("P20"));

        // The pedal recovers (or the user waits for it); the same run can try again, from the
        // erase on.
        faults = BootloaderFaults();
        f.pacer.clock += 10'000;
        f.watching.clear();
        const int erasesBefore = f.bootloader.eraseCount();
        const FirmwareUpgrade::Outcome retried = f.upgrade.run();
        QCOMPARE(retried.result, FirmwareUpgrade::Result::Completed);
        QCOMPARE(f.bootloader.eraseCount(), erasesBefore + 1);
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 2));
        QCOMPARE(f.watching.messages, QStringList{FirmwareUpgrade::CompletionMessage});
        QCOMPARE(f.watching.goCountAtMessage, QList<int>{1});
        QCOMPARE(f.goFrames(), 1);
        QCOMPARE(f.positions.last(), HeldChunks);
    }

    void aLateAnswerIsNotTakenForTheNextOne()
    {
        UpgradeFixture f;
        f.upgrade.setImage(testImage(512));
        f.bootloader.faults().eraseMs = 40'000;
        QCOMPARE(f.upgrade.run().failure.step, BootloaderStep::Erase);
        f.pacer.clock += 10'000; // the erase's acknowledgement has come, too late

        // The retry's erase command (the first frame after the resynchronisation) is refused:
        // that refusal, not the old acknowledgement, is its answer.
        f.bootloader.faults() = BootloaderFaults();
        QObject::connect(&f.upgrade, &FirmwareUpgrade::stepFinished,
                         [&](BootloaderStep step, bool ok) {
                             if (step == BootloaderStep::Resync && ok)
                                 f.bootloader.faults().nackAtFrame = f.bootloader.frameCount();
                         });
        const FirmwareUpgrade::Outcome outcome = f.upgrade.run();
        QCOMPARE(outcome.result, FirmwareUpgrade::Result::Failed);
        QCOMPARE(outcome.failure.description(),
                 QStringLiteral("the erase: the pedal refused the erase command (NOT ACK)"));
    }

    // The bootloader answered a frame with another byte but carried it out, so it waits for the
    // rest of a frame the editor no longer sends. The retry brings it back in step first (and
    // only the retry: a first run goes straight to the erase), then runs to its end.
    void aRetryAfterAnotherByteResynchronisesFirst_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("result");
        const int failed = int(FirmwareUpgrade::Result::Failed);
        const int chunk = int(BootloaderStep::Chunk);
        const int marker = int(BootloaderStep::VersionMarker);
        QTest::newRow("the erase command") << 1 << int(BootloaderStep::Erase) << failed;
        QTest::newRow("the first write command")
            << BootloaderFixture::writeCommandFrame(0) << chunk << failed;
        QTest::newRow("the first address") << BootloaderFixture::addressFrame(0) << chunk << failed;
        QTest::newRow("the last chunk's write command")
            << BootloaderFixture::writeCommandFrame(1) << chunk << failed;
        QTest::newRow("the last chunk's address")
            << BootloaderFixture::addressFrame(1) << chunk << failed;
        QTest::newRow("the marker's write command")
            << BootloaderFixture::writeCommandFrame(2) << marker << failed;
        QTest::newRow("the marker's address")
            << BootloaderFixture::addressFrame(2) << marker << failed;
        QTest::newRow("the Go command") << goCommandFrame(2) << int(BootloaderStep::Go)
                                        << int(FirmwareUpgrade::Result::NotStarted);
    }
    void aRetryAfterAnotherByteResynchronisesFirst()
    {
        QFETCH(int, frame);
        QFETCH(int, step);
        QFETCH(int, result);
        UpgradeFixture f;
        f.upgrade.setImage(testImage(300));
        f.upgrade.firmwareVersionNumber = 2;
        f.bootloader.faults().garbageAtFrame = frame;
        const FirmwareUpgrade::Outcome first = f.upgrade.run();
        QCOMPARE(int(first.result), result);
        QCOMPARE(int(first.failure.step), step);
        QCOMPARE(first.failure.outcome, AckOutcome::OtherByte);
        QVERIFY(first.message.contains(QStringLiteral("with 55 instead of an acknowledgement")));
        // The first run began with the erase command, right after the synchronisation.
        QVERIFY(f.bootloader.received().mid(1).startsWith(EraseStart.left(2)));
        QVERIFY(f.upgrade.resynchronisesFirst());

        f.bootloader.faults() = BootloaderFaults();
        f.watching.clear();
        f.steps.clear();
        const qsizetype before = f.bootloader.received().size();
        const FirmwareUpgrade::Outcome retried = f.upgrade.run();
        QCOMPARE(retried.result, FirmwareUpgrade::Result::Completed);
        QCOMPARE(f.watching.messages, QStringList{FirmwareUpgrade::CompletionMessage});
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 2));
        QVERIFY(f.bootloader.running());
        QCOMPARE(f.steps.first(), (QPair<BootloaderStep, bool>{BootloaderStep::Resync, true}));
        QVERIFY(!f.upgrade.resynchronisesFirst());
        // The retry sent the resynchronisation bytes, a bounded number of them, and then the
        // erase.
        const QByteArray retry = f.bootloader.received().mid(before);
        const qsizetype erase = retry.indexOf(EraseStart);
        QVERIFY(retry.startsWith(ResyncPair));
        QVERIFY(erase > 0 && erase <= MostResyncBytes);
        QVERIFY(std::all_of(retry.cbegin(), retry.cbegin() + erase,
                            [](char b) { return ResyncPair.contains(b); }));
    }

    // A run killed inside a frame (or a connect that sent the synchronisation byte again to a
    // bootloader synchronised before) leaves the bootloader waiting for the rest of that frame,
    // or for the complement of that 0x7F. The resynchronisation a connect makes when its sync
    // byte gets no ACK brings it back in step, and a whole upgrade then runs.
    void theResynchronisationAfterAnInterruptedRun_data()
    {
        QTest::addColumn<int>("frames"); // whole frames of the interrupted run
        QTest::addColumn<int>("cut");    // bytes of the next frame
        QTest::addColumn<bool>("secondSync");
        QTest::newRow("a second sync byte") << 0 << 0 << true;
        QTest::newRow("inside the erase command") << 0 << 1 << false;
        QTest::newRow("inside the first address") << 3 << 2 << false;
        QTest::newRow("inside the first data block") << 4 << 130 << false;
        QTest::newRow("one byte short of the block") << 4 << 257 << false;
        QTest::newRow("inside the second data block, then a sync") << 7 << 10 << true;
    }
    void theResynchronisationAfterAnInterruptedRun()
    {
        QFETCH(int, frames);
        QFETCH(int, cut);
        QFETCH(bool, secondSync);
        UpgradeFixture f;
        f.upgrade.setImage(testImage(600));
        f.upgrade.firmwareVersionNumber = 3;
        const QList<QByteArray> all = test::boot::upgradeFrames(f.upgrade.image(), 3);
        QByteArray interrupted = all.mid(0, frames).join() + all.at(frames).left(cut);
        if (secondSync)
            interrupted += char(BootloaderProtocol::Sync);
        f.bootloader.receive(interrupted);
        f.pacer.clock += 100'000; // the erase is over, every answer has come
        f.bootloader.discardOutput();
        // What a connect sees: its sync byte gets no ACK (nothing, or the NACK of a command
        // pair it completed).
        f.bootloader.receive(QByteArray(1, char(BootloaderProtocol::Sync)));
        f.pacer.clock += 2'000;
        const QByteArray answer = f.bootloader.take(16);
        QVERIFY(answer.isEmpty() || answer == QByteArray(1, char(BootloaderProtocol::Nack)));

        BootloaderFailure failure;
        QVERIFY(FirmwareUpgrade::resynchroniseBootloader(f.link, f.connection, f.log, f.pacer,
                                                         &failure));
        QVERIFY(f.log.lines().contains(QStringLiteral("RESYNCHRONISE BOOTLOADER")));
        const FirmwareUpgrade::Outcome outcome = f.upgrade.run();
        QCOMPARE(outcome.result, FirmwareUpgrade::Result::Completed);
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 3));
        QVERIFY(f.bootloader.running());
    }

    // A pedal that is not in its bootloader answers nothing, and a bootloader gone wrong may
    // trickle a byte every 60 ms, from the start or from just before the bound: either way the
    // resynchronisation gives up at its bound, over the whole of it, and says so.
    void theResynchronisationIsBounded_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::addColumn<double>("trickleFromMs"); // after the start; -1: silent
        QTest::addColumn<int>("trickleByte");
        for (const bool fast : {false, true}) {
            const QString mode = fast ? "fast, " : "paced, ";
            QTest::newRow(qPrintable(mode + "silent")) << fast << -1.0 << 0;
            QTest::newRow(qPrintable(mode + "NACK every 60 ms")) << fast << 0.0 << 0x1F;
            QTest::newRow(qPrintable(mode + "other bytes every 60 ms")) << fast << 0.0 << 0x55;
            QTest::newRow(qPrintable(mode + "ACK every 60 ms")) << fast << 0.0 << 0x79;
            QTest::newRow(qPrintable(mode + "NACK every 60 ms from 9.9 s"))
                << fast << 9'900.0 << 0x1F;
            QTest::newRow(qPrintable(mode + "NACK every 60 ms from 9.99 s"))
                << fast << 9'990.0 << 0x1F;
        }
    }
    void theResynchronisationIsBounded()
    {
        QFETCH(bool, fast);
        QFETCH(double, trickleFromMs);
        QFETCH(int, trickleByte);
        UpgradeFixture f;
        f.bootloader.faults().silentFromFrame = 0;
        const double start = f.pacer.nowMs();
        if (trickleFromMs >= 0) {
            f.bootloader.faults().trickleEveryMs = 60;
            f.bootloader.faults().trickleFromMs = start + trickleFromMs;
            f.bootloader.faults().trickleByte = std::uint8_t(trickleByte);
        }
        BootloaderProtocol protocol(f.link, f.connection, f.log, f.pacer);
        protocol.fast = fast;
        QVERIFY(!protocol.Resynchronise());
        const BootloaderFailure& failure = protocol.lastFailure();
        QCOMPARE(failure.step, BootloaderStep::Resync);
        QCOMPARE(failure.outcome, AckOutcome::TimedOut);
        QCOMPARE(failure.description(),
                 QStringLiteral("the resynchronisation: the bootloader refused none of the "
                                "invalid commands sent to it for 10 seconds"));
        // The bound holds to the millisecond that its last wait is rounded up to.
        const double tookMs = f.pacer.nowMs() - start;
        QVERIFY2(tookMs >= BootloaderProtocol::ResyncBoundMs &&
                     tookMs <= BootloaderProtocol::ResyncBoundMs + 1,
                 qPrintable(QString::number(tookMs)));
    }

    // Another byte for the Go address, and the bootloader had carried Go out: the firmware runs,
    // and nothing answers the resynchronisation. The retry stops after its bound with nothing
    // erased, and tells the user to start the pedal in its bootloader again; once that is done,
    // the upgrade runs.
    void aRetryThatFindsNoBootloaderSaysSo()
    {
        UpgradeFixture f;
        f.upgrade.setImage(testImage(300));
        f.upgrade.firmwareVersionNumber = 2;
        f.bootloader.faults().garbageAtFrame = goAddressFrame(2);
        QCOMPARE(f.upgrade.run().result, FirmwareUpgrade::Result::NotStarted);
        QVERIFY(f.bootloader.running());

        f.watching.clear();
        const qsizetype before = f.bootloader.received().size();
        const double startMs = f.pacer.nowMs();
        const FirmwareUpgrade::Outcome retried = f.upgrade.run();
        QCOMPARE(retried.result, FirmwareUpgrade::Result::Failed);
        QCOMPARE(retried.failure.step, BootloaderStep::Resync);
        const QString message = QStringLiteral(
            "The firmware upgrade could not start again, because the bootloader could not be "
            "brought back in step (the resynchronisation: the bootloader refused none of the "
            "invalid commands sent to it for 10 seconds).\n\nSwitch the pedal off and on in its "
            "bootloader, connect to it with Upgrade Mode on, and run the upgrade again.");
        QCOMPARE(retried.message, message);
        QCOMPARE(f.watching.messages, QStringList{message});
        QCOMPARE(f.bootloader.eraseCount(), 1); // the first run's only
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 2));
        const QByteArray retry = f.bootloader.received().mid(before);
        // Nothing but whole pairs, for the bound and no more: each pair is two bytes with their
        // pauses, the pause before the answer and its wait.
        QVERIFY(retry.size() > 2);
        QCOMPARE(retry, ResyncPair.repeated(retry.size() / 2));
        const double perPairMs = 2 * BootloaderProtocol::BytePauseMs +
                                 BootloaderProtocol::FramePauseMs +
                                 BootloaderProtocol::ResyncAnswerMs + 5;
        const double tookMs = f.pacer.nowMs() - startMs;
        QVERIFY2(tookMs >= BootloaderProtocol::ResyncBoundMs &&
                     tookMs <= BootloaderProtocol::ResyncBoundMs + perPairMs,
                 qPrintable(QString::number(tookMs)));

        // The user starts the pedal in its bootloader and connects again.
        f.bootloader.restart();
        f.bootloader.receive(QByteArray(1, char(0x7F)));
        f.bootloader.discardOutput();
        f.watching.clear();
        QCOMPARE(f.upgrade.run().result, FirmwareUpgrade::Result::Completed);
        QCOMPARE(f.watching.messages, QStringList{FirmwareUpgrade::CompletionMessage});
    }
};

QTEST_GUILESS_MAIN(TestFirmwareRetry)
#include "tst_firmwareretry.moc"
