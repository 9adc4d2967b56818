/*
 * Drives FirmwareUpgrade end to end against the simulated bootloader in UpgradeFixture: choosing
 * and loading an image, running the upgrade, and checking the flash, the log, the progress
 * positions, the steps and the messages it leaves. Each slot builds its own fixture, so no state
 * is shared between tests. Most runs follow the same order: FirmwareSelect then LoadFirmwareImage,
 * or setImage with a version set directly, then run(). Faults are placed in the bootloader's
 * frames to reach each failure path, and the pacer's onIdle hook lets a test act in the middle of
 * a run.
 */
#include "UpgradeFixture.h"
#include "base/EditorError.h"
#include "base/StandInImage.h"

#include <QFile>
#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

class TestFirmwareUpgrade : public QObject {
    Q_OBJECT

private slots:
    // Selecting "Firmware_2" takes the digit after the underscore as the version. Loading logs the
    // version, the name and the byte count, and the protocol's hex text holds two characters per
    // image byte.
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
            // Assembles a little-endian 32-bit word from four image bytes, casting each through
            // uint8_t first so a byte of 0x80 or above is not sign-extended into the upper bits.
            return quint32(std::uint8_t(image[at])) | quint32(std::uint8_t(image[at + 1])) << 8 |
                   quint32(std::uint8_t(image[at + 2])) << 16 |
                   quint32(std::uint8_t(image[at + 3])) << 24;
        };
        QCOMPARE(word(0) & 0xFFFF0000u, 0x20000000u);
        QCOMPARE(word(4) & 0xFFFF0000u, 0x08000000u);
        QCOMPARE(word(4) & 1u, 1u);
        // Besides looking like a real vector table, the held image must carry the mark that
        // isStandInImage looks for.
        QVERIFY(isStandInImage(image));
    }

    void standInMark_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<bool>("standIn");
        // The mark counts only at exactly StandInSignatureOffset with all 32 bytes present: one
        // byte later, or the image ending one byte short of the mark's end, must both fail, as
        // must an empty image.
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
        // The hex-text check must agree with the byte check whether the hex digits are lower or
        // upper case.
        QCOMPARE(isStandInHexText(QString::fromLatin1(image.toHex())), standIn);
        QCOMPARE(isStandInHexText(QString::fromLatin1(image.toHex().toUpper())), standIn);
    }

    void algorithmStandInIsMarked()
    {
        // The fixture is built only so that the ":/data" resources are available to QFile.
        UpgradeFixture f; // registers the resources
        QFile file(QStringLiteral(":/data/GRAVOC_MK3_0004"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(isStandInHexText(QString::fromLatin1(text)));
        QCOMPARE(text.left(6), QByteArray("0013A0")); // its header is unchanged
        // The marked resource keeps its leading header text and its overall length of 10048
        // characters.
        QCOMPARE(text.size(), 10048);
    }

    void selectRejectsANonDigit()
    {
        UpgradeFixture f;
        f.upgrade.FirmwareSelect(QStringLiteral("Firmware_2"));
        // A name whose suffix is not a digit throws, yet the name is still stored while the
        // version keeps its earlier value of 2. Loading afterwards throws as well, because it uses
        // that stored name.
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

        QVERIFY2(outcome.result == FirmwareUpgrade::Result::Completed, qPrintable(outcome.message));
        // One write per chunk plus one for the version marker. The last chunk starts 0xCD00 =
        // 52480 bytes into flash and holds 16 bytes, and 52480 + 16 = 52496, the byte count logged
        // when the image was loaded.
        QCOMPARE(f.bootloader.writes().size(), HeldChunks + 1);
        QCOMPARE(f.bootloader.writes().at(HeldChunks - 1).address, quint32(0x0800CD00));
        QCOMPARE(f.bootloader.writes().at(HeldChunks - 1).length, 16);
        // The marker goes to 0x0801FC00, which is 0x1FC00 = 130048 bytes past the flash start, the
        // same limit that MaxImageSize enforces.
        QCOMPARE(f.bootloader.writes().last().address, quint32(0x0801FC00));
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 2));
        QCOMPARE(f.bootloader.firmwareVersion(), std::uint8_t(2));
        QCOMPARE(f.bootloader.eraseCount(), 1);
        QVERIFY(f.bootloader.running());
        // Go went first and was acknowledged (the firmware runs); then the completion message,
        // with the bar full.
        QCOMPARE(f.watching.messages, QStringList{FirmwareUpgrade::CompletionMessage});
        QCOMPARE(f.watching.goCountAtMessage, QList<int>{1});
        QCOMPARE(f.watching.runningAtMessage, QList<bool>{true});
        // The completion message is recorded after Go's acknowledgement, so at that moment one Go
        // has gone out, the firmware is running and the bar is already at its maximum.
        QCOMPARE(f.watching.positionAtMessage, QList<int>{HeldChunks});
        QCOMPARE(f.bootloader.goCount(), 1);
        // The 2 s pause before Go.
        QVERIFY(f.pacer.pauses.contains(FirmwareUpgrade::RestartPauseMs));

        QCOMPARE(f.maximum, HeldChunks);
        // One position per chunk as it is written, then the full bar.
        QCOMPARE(f.positions.size(), HeldChunks + 1);
        QCOMPARE(f.positions.first(), 0);
        QCOMPARE(f.positions.at(HeldChunks - 1), HeldChunks - 1);
        QCOMPARE(f.positions.last(), HeldChunks);
        QCOMPARE(f.steps, (QList<QPair<BootloaderStep, bool>>{{BootloaderStep::Erase, true},
                                                              {BootloaderStep::Chunk, true},
                                                              {BootloaderStep::VersionMarker, true},
                                                              {BootloaderStep::Verify, true},
                                                              {BootloaderStep::Go, true}}));
        QVERIFY(outcome.checked);
        QVERIFY(!f.upgrade.isRunning());
        QVERIFY(!f.connection.isBusy());
        // Every byte of the designed steps alone; only the check, the editor's own step, sends
        // its frames whole: for each of its blocks (the chunks' and the marker's) the read
        // command, the address and the count.
        const QList<int>& sizes = f.driver.writeSizes;
        const int blocks = HeldChunks + 1;
        // During the check each block sends a 2-byte read command, a 5-byte address (four bytes
        // plus checksum) and a 2-byte count. Every other write is a single byte, so the 1-byte
        // writes plus 3 writes per block make up the whole list.
        QCOMPARE(sizes.count(2), 2 * blocks);
        QCOMPARE(sizes.count(5), blocks);
        QCOMPARE(sizes.count(1) + 3 * blocks, sizes.size());
    }

    void everyLineOfAOneByteUpgrade()
    {
        UpgradeFixture f;
        // "L " for a line that brings the end of the log into view, "C " for one appended directly.
        QStringList lines;
        // The scroll flag separates lines that bring the end of the log into view from lines
        // appended without scrolling.
        QObject::connect(&f.log, &DebugLog::lineAppended, [&](const QString& text, bool scroll) {
            lines.append((scroll ? "L " : "C ") + text);
        });
        f.upgrade.setImage(QByteArray(1, char(0xA5)));
        f.upgrade.firmwareVersionNumber = 2;
        // With the check off, only the lines for erasing, writing the chunk and the marker, and Go
        // remain to be compared.
        f.upgrade.verify = false; // the lines of the writing and Go alone
        QCOMPARE(f.upgrade.run().result, FirmwareUpgrade::Result::Completed);

        // Every acknowledged frame logs the same three lines: the count of bytes received, the
        // received byte in hex, and ACK.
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
        // A one-byte image gives 0 full chunks and a last chunk of 1 byte. N_byte is the count
        // minus one (00), and the data checksum 00 XOR A5 = A5. The address checksum matches an
        // XOR of the address bytes: 08^00^00^00 = 08.
        expected << "C Start Write Command"
                 << "C "
                 << "L SEND WRITE COMMAND" << ack << "L SEND ADDRESS + CHECKSUM"
                 << "L Address: 08000000"
                 << "L address checksum: 08" << ack << "L SEND N BYTE + DATA + CHECKSUM"
                 << "L N_byte: 00"
                 << "L chunk size: 1"
                 << "L data checksum: A5" << ack << "L ";
        // The marker write: 08^01^FC^00 = F5. Its data frame is acknowledged without logging any
        // lines of its own, so two acks follow directly.
        expected << "L SEND WRITE COMMAND" << ack << "L SEND ADDRESS + CHECKSUM"
                 << "L Address: 0801FC00"
                 << "L address checksum: F5" << ack << ack;
        expected << "L "
                 << "L SEND GO COMMAND" << ack << "L SEND ADDRESS + CHECKSUM"
                 << "L Address: 08000000"
                 << "L address checksum: 08" << ack;
        QCOMPARE(lines, expected);
        // The written byte is followed by 0xFF, since the erase leaves the rest of the flash at
        // 0xFF.
        QCOMPARE(f.bootloader.flashAt(0x08000000, 2), QByteArray("\xA5\xFF", 2));
    }

    void slowEraseWithinItsBound()
    {
        UpgradeFixture f;
        // A 30-second erase must still complete, so the wait for the erase's answer must allow at
        // least that long.
        f.bootloader.faults().eraseMs = 30'000;
        f.upgrade.setImage(testImage(600));
        f.upgrade.firmwareVersionNumber = 1;
        QCOMPARE(f.upgrade.run().result, FirmwareUpgrade::Result::Completed);
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 1));
    }

    // Go is sent before the completion message, which comes only once Go is acknowledged. A Go
    // that is refused, unanswered or answered otherwise gets one message instead: the firmware
    // is written, whether the pedal started it (not known when the Go address was answered with
    // another byte: the bootloader may have carried it out), and what to do.
    void aGoThatIsNotAcknowledged_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("atAddress");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("known"); // that the pedal did not start the firmware
        QTest::addColumn<bool>("running");
        QTest::newRow("Go command refused")
            << "nack" << false << "the pedal refused the Go command (NOT ACK)" << true << false;
        QTest::newRow("Go address refused")
            << "nack" << true << "the pedal refused the Go address (NOT ACK)" << true << false;
        QTest::newRow("no answer to the Go command")
            << "silence" << false << "no answer to the Go command within 1 second" << true << false;
        QTest::newRow("no answer to the Go address")
            << "silence" << true << "no answer to the Go address within 1 second" << true << false;
        QTest::newRow("another byte for the Go command")
            << "garbage" << false
            << "the pedal answered the Go command with 55 instead of an acknowledgement" << true
            << false;
        QTest::newRow("another byte for the Go address")
            << "garbage" << true
            << "the pedal answered the Go address with 55 instead of an acknowledgement" << false
            << true;
    }
    void aGoThatIsNotAcknowledged()
    {
        QFETCH(QString, fault);
        QFETCH(bool, atAddress);
        QFETCH(QString, outcome);
        QFETCH(bool, known);
        QFETCH(bool, running);
        UpgradeFixture f;
        f.upgrade.setImage(testImage(512));
        f.upgrade.firmwareVersionNumber = 2;
        // Picks which of the Go frames gets the fault. The version number passed in is the one the
        // run uses.
        const int frame = atAddress ? goAddressFrame(2) : goCommandFrame(2);
        BootloaderFaults& faults = f.bootloader.faults();
        if (fault == "nack")
            faults.nackAtFrame = frame;
        else if (fault == "silence")
            faults.silentFromFrame = frame;
        else
            faults.garbageAtFrame = frame;

        const FirmwareUpgrade::Outcome result = f.upgrade.run();
        // A Go failure leaves the firmware written but not started, which is reported as
        // NotStarted rather than Failed.
        QCOMPARE(result.result, FirmwareUpgrade::Result::NotStarted);
        QCOMPARE(result.failure.step, BootloaderStep::Go);
        const QString message =
            (known ? QStringLiteral("The new firmware is written, but the pedal did not start it: "
                                    "the Go command: %1.")
                   : QStringLiteral("The new firmware is written, but it is not known whether the "
                                    "pedal started it: the Go command: %1."))
                .arg(outcome) +
            QStringLiteral("\n\nSwitch the pedal off and on to start the new firmware; then turn "
                           "Upgrade Mode off, Disconnect and Connect again.");
        QCOMPARE(result.message, message);
        QCOMPARE(f.watching.messages, QStringList{message}); // one message, and no "Complete"
        QCOMPARE(f.log.lastLine(), message);
        // Unlike the Upgrade Mode off tooltip, this message must not say the pedal stays in its
        // bootloader.
        QVERIFY(!message.contains(QStringLiteral("stays in its bootloader")));
        // Only when the Go address draws another byte does the simulated bootloader carry out Go
        // anyway, which is why that row expects running and says the outcome is not known.
        QCOMPARE(f.bootloader.running(), running);
        // What the message says is written, is.
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 2));
        QVERIFY(!f.upgrade.isRunning());
        QVERIFY(!f.connection.isBusy());
    }

    // The image ends below the version marker, which is written after it: a longer one is
    // refused before anything is sent, the largest that fits goes through.
    void imagesThatDoNotFitAreRefused_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("message");
        const QString tooLong =
            QStringLiteral("The firmware image holds %1 bytes, more than the 130048 bytes below "
                           "the pedal's version marker. Nothing was sent to the pedal.");
        QTest::newRow("empty") << 0
                               << "The firmware image is empty. Nothing was sent to the pedal.";
        // 130048 bytes fit, so even one byte more is refused. So are images that reach the
        // marker's own bytes or go beyond the flash, and an empty image has its own message.
        QTest::newRow("one byte into the marker's page") << 130049 << tooLong.arg(130049);
        QTest::newRow("up to the marker itself") << 130056 << tooLong.arg(130056);
        QTest::newRow("the whole flash") << 131072 << tooLong.arg(131072);
        QTest::newRow("more than the flash") << 131073 << tooLong.arg(131073);
    }
    void imagesThatDoNotFitAreRefused()
    {
        QFETCH(int, size);
        QFETCH(QString, message);
        UpgradeFixture f;
        f.upgrade.setImage(testImage(size));
        QCOMPARE(f.upgrade.run().result, FirmwareUpgrade::Result::Refused);
        QCOMPARE(f.watching.messages, QStringList{message});
        // Refusal happens before any traffic: no steps are traced, no erase takes place, and the
        // bootloader has received nothing beyond one 0x7F byte.
        QVERIFY(f.trace.isEmpty());
        QCOMPARE(f.bootloader.received(), QByteArray(1, char(0x7F)));
        QCOMPARE(f.bootloader.eraseCount(), 0);
    }

    void theLargestImageFits()
    {
        // 0x1FC00 = 130048, and at 256 bytes per chunk that is 508 chunks, hence 508 writes plus
        // the marker.
        QCOMPARE(FirmwareUpgrade::MaxImageSize, 0x1FC00);
        UpgradeFixture f;
        f.upgrade.setImage(testImage(FirmwareUpgrade::MaxImageSize)); // up to the marker
        QCOMPARE(f.upgrade.run().result, FirmwareUpgrade::Result::Completed);
        QCOMPARE(f.bootloader.flash(), f.expectedFlash(f.upgrade.image(), 0));
        QCOMPARE(f.bootloader.writes().size(), 508 + 1);
    }

    void aSecondStartWhileRunningIsRefused()
    {
        UpgradeFixture f;
        f.upgrade.setImage(testImage(2048));
        FirmwareUpgrade::Result inner = FirmwareUpgrade::Result::Completed;
        bool tried = false;
        // onIdle runs while the first run waits, so the nested run() happens during the upgrade.
        // It must return Refused and log the busy line, while the outer run still completes with a
        // single erase.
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
        // The bootloader goes silent from the first write command, so the run sits waiting until
        // cancelWaits is called once the pacer's clock passes 100 ms.
        f.bootloader.faults().silentFromFrame = BootloaderFixture::writeCommandFrame(1);
        f.pacer.onIdle = [&] {
            if (f.pacer.nowMs() > 100)
                f.connection.cancelWaits();
        };
        const FirmwareUpgrade::Outcome outcome = f.upgrade.run();
        // A cancelled run shows no message and sends no Go frame.
        QCOMPARE(outcome.result, FirmwareUpgrade::Result::Cancelled);
        QVERIFY(f.watching.messages.isEmpty());
        QCOMPARE(f.goFrames(), 0);
    }
};

// Runs the test class with a QCoreApplication, since these tests need no widgets.
QTEST_GUILESS_MAIN(TestFirmwareUpgrade)
#include "tst_firmwareupgrade.moc"
