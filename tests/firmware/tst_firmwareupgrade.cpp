#include "BootloaderFixture.h"
#include "core/EditorError.h"
#include "core/StandInImage.h"
#include "firmware/FirmwareUpgrade.h"

#include <QFile>
#include <QTest>

using namespace gravoc;
using gravoc::test::BootloaderFixture;
using gravoc::test::testImage;

namespace {

constexpr int HeldImageSize = 52496;
constexpr int HeldChunks = 206;

// Prompts that note, for each message, how many Go commands the bootloader had seen by then.
class GoWatchingPrompts : public test::RecordingPrompts {
public:
    explicit GoWatchingPrompts(BootloaderSimulator& bootloader) : m_bootloader(bootloader) {}
    void showMessage(const QString& text) override
    {
        RecordingPrompts::showMessage(text);
        goCountAtMessage.append(m_bootloader.goCount());
    }
    QList<int> goCountAtMessage;

private:
    BootloaderSimulator& m_bootloader;
};

struct UpgradeFixture : BootloaderFixture {
    GoWatchingPrompts watching{bootloader};
    FirmwareUpgrade upgrade{link, connection, log, pacer, watching};
    QList<int> positions;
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

} // namespace

class TestFirmwareUpgrade : public QObject {
    Q_OBJECT

private slots:
    void heldImageIsTheStandIn()
    {
        UpgradeFixture f;
        f.upgrade.FirmwareSelect(QStringLiteral("Firmware_2"));
        QCOMPARE(f.upgrade.firmwareVersionNumber, 2);
        f.upgrade.LoadFirmwareImage();
        QCOMPARE(f.log.lines(), QStringList({"Firmware Version: 2", "Firmware_2",
                                             "Firmware num of bytes: 52496"}));
        const QByteArray image = f.upgrade.image();
        QCOMPARE(image.size(), HeldImageSize);
        QCOMPARE(f.upgrade.protocol().firmwareHex.size(), 2 * HeldImageSize);
        // A Cortex-M vector table: stack pointer in RAM, reset vector in flash, Thumb bit set.
        const auto word = [&](int at) {
            return quint32(std::uint8_t(image[at])) | quint32(std::uint8_t(image[at + 1])) << 8 |
                   quint32(std::uint8_t(image[at + 2])) << 16 |
                   quint32(std::uint8_t(image[at + 3])) << 24;
        };
        QCOMPARE(word(0) & 0xFFFF0000u, 0x20000000u);
        QCOMPARE(word(4) & 0xFFFF0000u, 0x08000000u);
        QCOMPARE(word(4) & 1u, 1u);
        QVERIFY(isStandInImage(image));
    }

    void standInMark_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<bool>("standIn");
        QByteArray marked = testImage(1024);
        marked.replace(StandInSignatureOffset, 32, QByteArray(StandInSignature, 32));
        QByteArray shifted = testImage(1024);
        shifted.replace(StandInSignatureOffset + 1, 32, QByteArray(StandInSignature, 32));
        QByteArray cut = marked.left(StandInSignatureOffset + 31);
        QTest::newRow("marked") << marked << true;
        QTest::newRow("unmarked") << testImage(1024) << false;
        QTest::newRow("mark at another offset") << shifted << false;
        QTest::newRow("mark cut short") << cut << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void standInMark()
    {
        QFETCH(QByteArray, image);
        QFETCH(bool, standIn);
        QCOMPARE(isStandInImage(image), standIn);
        QCOMPARE(isStandInHexText(QString::fromLatin1(image.toHex())), standIn);
        QCOMPARE(isStandInHexText(QString::fromLatin1(image.toHex().toUpper())), standIn);
    }

    void algorithmStandInIsMarked()
    {
        UpgradeFixture f; // registers the resources
        QFile file(QStringLiteral(":/data/GRAVOC_MK3_0004"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(isStandInHexText(QString::fromLatin1(text)));
        QCOMPARE(text.left(6), QByteArray("0013A0")); // its header is unchanged
        QCOMPARE(text.size(), 10048);
    }

    void selectRejectsANonDigit()
    {
        UpgradeFixture f;
        f.upgrade.FirmwareSelect(QStringLiteral("Firmware_2"));
        QVERIFY_THROWS_EXCEPTION(EditorError, f.upgrade.FirmwareSelect(QStringLiteral("Beta")));
        QCOMPARE(f.upgrade.firmwareResourceName, QStringLiteral("Beta"));
        QCOMPARE(f.upgrade.firmwareVersionNumber, 2);
        QVERIFY_THROWS_EXCEPTION(EditorError, f.upgrade.LoadFirmwareImage());
    }

    void fullUpgrade()
    {
        UpgradeFixture f;
        f.upgrade.FirmwareSelect(QStringLiteral("Firmware_2"));
        f.upgrade.LoadFirmwareImage();
        const FirmwareUpgrade::Outcome outcome = f.upgrade.run();

        QCOMPARE(outcome.result, FirmwareUpgrade::Result::Completed);
        QCOMPARE(f.bootloader.writes().size(), HeldChunks + 1);
        QCOMPARE(f.bootloader.writes().at(HeldChunks - 1).address, quint32(0x0800CD00));
        QCOMPARE(f.bootloader.writes().at(HeldChunks - 1).length, 16);
        QCOMPARE(f.bootloader.writes().last().address, quint32(0x0801FC00));
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 2));
        QCOMPARE(f.bootloader.firmwareVersion(), std::uint8_t(2));
        QCOMPARE(f.bootloader.eraseCount(), 1);
        QVERIFY(f.bootloader.running());
        // The completion message came before Go, and Go after it.
        QCOMPARE(f.watching.messages, QStringList{FirmwareUpgrade::CompletionMessage});
        QCOMPARE(f.watching.goCountAtMessage, QList<int>{0});
        QCOMPARE(f.bootloader.goCount(), 1);
        // The 2 s pause before the message.
        QVERIFY(f.pacer.pauses.contains(FirmwareUpgrade::RestartPauseMs));

        QCOMPARE(f.maximum, HeldChunks);
        QCOMPARE(f.positions.size(), HeldChunks);
        QCOMPARE(f.positions.first(), 0);
        QCOMPARE(f.positions.last(), HeldChunks - 1);
        QCOMPARE(f.steps, (QList<QPair<BootloaderStep, bool>>{{BootloaderStep::Erase, true},
                                                              {BootloaderStep::Chunk, true},
                                                              {BootloaderStep::VersionMarker, true},
                                                              {BootloaderStep::Go, true}}));
        QVERIFY(!f.upgrade.isRunning());
        QVERIFY(!f.connection.isBusy());
        QVERIFY(std::all_of(f.driver.writeSizes.cbegin(), f.driver.writeSizes.cend(),
                            [](int n) { return n == 1; }));
    }

    void everyLineOfAOneByteUpgrade()
    {
        UpgradeFixture f;
        // "L " for a line that brings the end of the log into view, "C " for one appended directly.
        QStringList lines;
        QObject::connect(&f.log, &DebugLog::lineAppended, [&](const QString& text, bool scroll) {
            lines.append((scroll ? "L " : "C ") + text);
        });
        f.upgrade.setImage(QByteArray(1, char(0xA5)));
        f.upgrade.firmwareVersionNumber = 2;
        QCOMPARE(f.upgrade.run().result, FirmwareUpgrade::Result::Completed);

        const QStringList ack{"L num of bytes received: 1", "C received: 79", "C ACK"};
        QStringList expected{"L num of chunks: 0",
                             "L num of bytes last chunk: 1",
                             "L num of bytes last chunk: 1",
                             "C chunk from string 0: ",
                             "C A5",
                             "L chunk 0 size: 1",
                             "C ",
                             "C ",
                             "C Start Erase Command"};
        expected << ack << ack;
        expected << "C Start Write Command"
                 << "C "
                 << "L SEND WRITE COMMAND" << ack << "L SEND ADDRESS + CHECKSUM"
                 << "L Address: 08000000"
                 << "L address checksum: 08" << ack << "L SEND N BYTE + DATA + CHECKSUM"
                 << "L N_byte: 00"
                 << "L chunk size: 1"
                 << "L data checksum: A5" << ack << "L ";
        expected << "L SEND WRITE COMMAND" << ack << "L SEND ADDRESS + CHECKSUM"
                 << "L Address: 0801FC00"
                 << "L address checksum: F5" << ack << ack;
        expected << "L "
                 << "L SEND GO COMMAND" << ack << "L SEND ADDRESS + CHECKSUM"
                 << "L Address: 08000000"
                 << "L address checksum: 08" << ack;
        QCOMPARE(lines, expected);
        QCOMPARE(f.bootloader.flashAt(0x08000000, 2), QByteArray("\xA5\xFF", 2));
    }

    void slowEraseWithinItsBound()
    {
        UpgradeFixture f;
        f.bootloader.faults().eraseMs = 30'000;
        f.upgrade.setImage(testImage(600));
        f.upgrade.firmwareVersionNumber = 1;
        QCOMPARE(f.upgrade.run().result, FirmwareUpgrade::Result::Completed);
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 1));
    }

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
        f.watching.messages.clear();
        f.watching.goCountAtMessage.clear();
        const int erasesBefore = f.bootloader.eraseCount();
        const FirmwareUpgrade::Outcome retried = f.upgrade.run();
        QCOMPARE(retried.result, FirmwareUpgrade::Result::Completed);
        QCOMPARE(f.bootloader.eraseCount(), erasesBefore + 1);
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 2));
        QCOMPARE(f.watching.messages, QStringList{FirmwareUpgrade::CompletionMessage});
        QCOMPARE(f.watching.goCountAtMessage, QList<int>{0});
        QCOMPARE(f.goFrames(), 1);
        QCOMPARE(f.positions.last(), HeldChunks - 1);
    }

    void aLateAnswerIsNotTakenForTheNextOne()
    {
        UpgradeFixture f;
        f.upgrade.setImage(testImage(512));
        f.bootloader.faults().eraseMs = 40'000;
        QCOMPARE(f.upgrade.run().failure.step, BootloaderStep::Erase);
        f.pacer.clock += 10'000; // the erase's acknowledgement has come, too late

        // The retry's erase command is refused: that refusal, not the old acknowledgement, is
        // its answer.
        f.bootloader.faults() = BootloaderFaults();
        f.bootloader.faults().nackAtFrame = BootloaderFixture::eraseArgumentFrame() + 1;
        const FirmwareUpgrade::Outcome outcome = f.upgrade.run();
        QCOMPARE(outcome.result, FirmwareUpgrade::Result::Failed);
        QCOMPARE(outcome.failure.description(),
                 QStringLiteral("the erase: the pedal refused the erase command (NOT ACK)"));
    }

    void imagesThatDoNotFitAreRefused_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << 0
                               << "The firmware image is empty. Nothing was sent to the pedal.";
        QTest::newRow("one byte too many")
            << 131073
            << "The firmware image holds 131073 bytes, more than the 131072 bytes of the pedal's "
               "flash. Nothing was sent to the pedal.";
    }
    void imagesThatDoNotFitAreRefused()
    {
        QFETCH(int, size);
        QFETCH(QString, message);
        UpgradeFixture f;
        f.upgrade.setImage(testImage(size));
        QCOMPARE(f.upgrade.run().result, FirmwareUpgrade::Result::Refused);
        QCOMPARE(f.watching.messages, QStringList{message});
        QVERIFY(f.trace.isEmpty());
        QCOMPARE(f.bootloader.received(), QByteArray(1, char(0x7F)));
    }

    void theLargestImagesFit()
    {
        UpgradeFixture f;
        f.upgrade.setImage(testImage(FirmwareUpgrade::MaxImageSize - 1024)); // below the marker
        QCOMPARE(f.upgrade.run().result, FirmwareUpgrade::Result::Completed);
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 0));

        // The whole flash fits the chunk store; its last page then holds image bytes where the
        // marker goes, and the pedal refuses to write the marker over them.
        UpgradeFixture g;
        g.upgrade.setImage(testImage(FirmwareUpgrade::MaxImageSize));
        const FirmwareUpgrade::Outcome outcome = g.upgrade.run();
        QCOMPARE(outcome.result, FirmwareUpgrade::Result::Failed);
        QCOMPARE(outcome.failure.step, BootloaderStep::VersionMarker);
        QCOMPARE(g.bootloader.writes().size(), 512);
        QCOMPARE(g.bootloader.flash(), g.upgrade.image());
    }

    void aSecondStartWhileRunningIsRefused()
    {
        UpgradeFixture f;
        f.upgrade.setImage(testImage(2048));
        FirmwareUpgrade::Result inner = FirmwareUpgrade::Result::Completed;
        bool tried = false;
        f.pacer.onIdle = [&] {
            if (!tried && f.upgrade.isRunning()) {
                tried = true;
                inner = f.upgrade.run().result;
            }
        };
        QCOMPARE(f.upgrade.run().result, FirmwareUpgrade::Result::Completed);
        QVERIFY(tried);
        QCOMPARE(inner, FirmwareUpgrade::Result::Refused);
        QCOMPARE(f.bootloader.eraseCount(), 1);
        QVERIFY(f.log.lines().contains("Busy: a firmware upgrade is running, the click was "
                                       "ignored"));
    }

    void closingTheEditorEndsTheWait()
    {
        UpgradeFixture f;
        f.upgrade.setImage(testImage(512));
        f.bootloader.faults().silentFromFrame = BootloaderFixture::writeCommandFrame(1);
        f.pacer.onIdle = [&] {
            if (f.pacer.nowMs() > 100)
                f.connection.cancelWaits();
        };
        const FirmwareUpgrade::Outcome outcome = f.upgrade.run();
        QCOMPARE(outcome.result, FirmwareUpgrade::Result::Cancelled);
        QVERIFY(f.watching.messages.isEmpty());
        QCOMPARE(f.goFrames(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFirmwareUpgrade)
#include "tst_firmwareupgrade.moc"
