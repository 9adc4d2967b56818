/*
 * Checks the simulated bootloader on its own, through its byte interface and a clock the test
 * moves by hand. It covers the sync, each command's answers, and refusals that leave the simulator
 * waiting for a command. It also covers erase timing, injected faults, the trickle of a broken
 * bootloader, the bounded record of what was received, and the answer sink. The Sim helper
 * synchronises first, then moves its clock 100 s ahead on each exchange, so every timed answer is
 * due before it is read. Tests that check timing drive the clock themselves instead.
 */
#include "pedal/BootloaderSimulator.h"

#include <QTest>

using namespace gravoc;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Appends the XOR of all the bytes, the checksum the simulator expects on address, erase and data
// frames. For 08 00 00 00 that is 08.
QByteArray withChecksum(QByteArray frame)
{
    std::uint8_t x = 0;
    for (char c : frame)
        x ^= std::uint8_t(c);
    return frame.append(char(x));
}

// A write block: N, the data, the checksum.
QByteArray block(const QByteArray& data)
{
    // The count byte is the data size minus one, so four bytes give 03.
    return withChecksum(QByteArray(1, char(data.size() - 1)) + data);
}

QByteArray address(quint32 a)
{
    // The four address bytes, most significant first, then their XOR.
    return withChecksum(
        bytes({int(a >> 24), int(a >> 16 & 0xFF), int(a >> 8 & 0xFF), int(a & 0xFF)}));
}

// The clock is a member read through the lambda, so tests can move it between calls.
struct Sim {
    double clock = 0;
    BootloaderSimulator bootloader{[this] { return clock; }};

    // Sends the sync byte and takes its acknowledgement, so each test starts synchronised with
    // nothing pending.
    Sim() { exchange(bytes({0x7F})); }

    // Sends the bytes and returns everything answered by the time the answers have come.
    QByteArray exchange(const QByteArray& in)
    {
        bootloader.receive(in);
        // Moves the clock far past any delayed answer, such as a slow erase, before reading.
        clock += 100'000;
        return bootloader.take(1 << 20);
    }
};

// 0x79, the acknowledgement byte.
constexpr char A = char(0x79);

} // namespace

class TestBootloaderSimulator : public QObject {
    Q_OBJECT

private slots:
    void startsErasedAndWaitsForTheSync()
    {
        double clock = 0;
        BootloaderSimulator b([&] { return clock; });
        QCOMPARE(b.flash(), QByteArray(128 * 1024, char(0xFF)));
        // Before the sync, bytes other than 0x7F get no answer and leave the simulator
        // unsynchronised.
        b.receive(bytes({0x00, 0x55})); // noise before the synchronisation is not answered
        QCOMPARE(b.available(), 0);
        QVERIFY(!b.synchronised());
        b.receive(bytes({0x7F}));
        QCOMPARE(b.take(10), QByteArray(1, A));
        QVERIFY(b.synchronised());
    }

    void commands_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        // Get answers with an acknowledgement, a count of 7 for the eight bytes that follow, those
        // bytes, and a closing acknowledgement.
        QTest::newRow("Get") << bytes({0x00, 0xFF})
                             << QByteArray(1, A) +
                                    bytes({7, 0x22, 0x00, 0x01, 0x02, 0x11, 0x21, 0x31, 0x43}) +
                                    QByteArray(1, A);
        QTest::newRow("Get Version")
            << bytes({0x01, 0xFE}) << QByteArray(1, A) + bytes({0x22, 0, 0}) + QByteArray(1, A);
        QTest::newRow("Get ID") << bytes({0x02, 0xFD})
                                << QByteArray(1, A) + bytes({1, 0x04, 0x10}) + QByteArray(1, A);
        // A command byte must come with its complement. 0x31 ^ 0xCF is 0xFE, not 0xFF, so the pair
        // is refused.
        QTest::newRow("bad complement") << bytes({0x31, 0xCF}) << bytes({0x1F});
        QTest::newRow("unknown command") << bytes({0x63, 0x9C}) << bytes({0x1F});
        // Once synchronised, 0x7F is a command byte like any other.
        QTest::newRow("a second sync byte and another") << bytes({0x7F, 0x7F}) << bytes({0x1F});
        QTest::newRow("0x7F with its complement") << bytes({0x7F, 0x80}) << bytes({0x1F});
        QTest::newRow("the invalid command of a resync") << bytes({0xFF, 0x00}) << bytes({0x1F});
        // In write rows the command is acknowledged and the refusal comes at the bad frame; here
        // the address lies outside the flash.
        QTest::newRow("write outside the flash")
            << bytes({0x31, 0xCE}) + address(0x20000000) << bytes({0x79, 0x1F});
        QTest::newRow("write with a bad address checksum")
            << bytes({0x31, 0xCE, 0x08, 0x00, 0x00, 0x00, 0x09}) << bytes({0x79, 0x1F});
        // 01 12 34 XOR to 0x27, so the checksum 00 fails and the data frame is refused.
        QTest::newRow("write with a bad data checksum")
            << bytes({0x31, 0xCE}) + address(0x08000000) + bytes({0x01, 0x12, 0x34, 0x00})
            << bytes({0x79, 0x79, 0x1F});
        // Eight bytes from 0x0801FFFC run four past the end of the 128 KiB flash, at 0x08020000.
        QTest::newRow("write past the end of the flash")
            << bytes({0x31, 0xCE}) + address(0x0801FFFC) + block(QByteArray(8, 0x11))
            << bytes({0x79, 0x79, 0x1F});
        QTest::newRow("Go outside the flash")
            << bytes({0x21, 0xDE}) + address(0x1FFFF000) << bytes({0x79, 0x1F});
        // A count byte of 0x1F asks for 32 bytes, 16 of them beyond the end of the flash.
        QTest::newRow("read past the end")
            << bytes({0x11, 0xEE}) + address(0x0801FFF0) + bytes({0x1F, 0xE0})
            << bytes({0x79, 0x79, 0x1F});
        // For a count of 03 the complement must be 0xFC, so 0xFF is refused.
        QTest::newRow("read with a bad count complement")
            << bytes({0x11, 0xEE}) + address(0x08000000) + bytes({0x03, 0xFF})
            << bytes({0x79, 0x79, 0x1F});
        // Erases one page, number 0x80, which lies past the 128 pages 0 to 127.
        QTest::newRow("erase a page beyond the flash")
            << bytes({0x43, 0xBC}) + withChecksum(bytes({0x00, 0x80})) << bytes({0x79, 0x1F});
    }
    void commands()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        Sim s;
        QCOMPARE(s.exchange(in), out);
        // A refused frame leaves the bootloader waiting for a command.
        QCOMPARE(s.exchange(bytes({0x01, 0xFE})), QByteArray(1, A) + bytes({0x22, 0, 0}) + A);
        // No refused frame touches the flash.
        QCOMPARE(s.bootloader.flash(), QByteArray(128 * 1024, char(0xFF)));
    }

    // A lone 0x7F after the synchronisation is the first byte of a command: it is not
    // acknowledged, and the byte after it completes the pair.
    void aSecondSyncByteWaitsForItsComplement()
    {
        Sim s;
        // 0x7F alone is held. With 0x01 the pair fails its complement and is refused.
        QCOMPARE(s.exchange(bytes({0x7F})), QByteArray());
        QCOMPARE(s.exchange(bytes({0x01})), bytes({0x1F}));
        QCOMPARE(s.exchange(bytes({0x01, 0xFE})), QByteArray(1, A) + bytes({0x22, 0, 0}) + A);
    }

    // A data block cut short (the host was killed inside it) waits for its rest, however long:
    // the next bytes, whatever they are, are taken as that rest.
    void aFrameCutShortWaitsForItsRest()
    {
        Sim s;
        // A 256-byte block is 258 bytes. After the first 100, the three bytes sent next count as
        // block data, and the 155 bytes of frame.mid(103) bring it to 258.
        const QByteArray frame = block(QByteArray(256, char(0x5A)));
        QCOMPARE(s.exchange(bytes({0x31, 0xCE}) + address(0x08000000) + frame.left(100)),
                 QByteArray(2, A));
        QCOMPARE(s.exchange(bytes({0x7F})), QByteArray());
        QCOMPARE(s.exchange(bytes({0x01, 0xFE})), QByteArray());
        QCOMPARE(s.bootloader.writes().size(), 0);
        // The rest of the block, with the three bytes above in it, ends the frame: its checksum
        // no longer holds.
        QCOMPARE(s.exchange(frame.mid(103)), bytes({0x1F}));
        QCOMPARE(s.exchange(bytes({0x01, 0xFE})), QByteArray(1, A) + bytes({0x22, 0, 0}) + A);
    }

    void writeReadAndGo()
    {
        Sim s;
        const QByteArray data = bytes({0x00, 0x50, 0x00, 0x20, 0x31, 0x01, 0x00, 0x08});
        QCOMPARE(s.exchange(bytes({0x31, 0xCE}) + address(0x08000100) + block(data)),
                 QByteArray(3, A));
        QCOMPARE(s.bootloader.flashAt(0x08000100, 8), data);
        // Reading 12 bytes (count 0x0B, complement 0xF4) from 0x080000FE returns two erased bytes,
        // the eight written and two more erased.
        QCOMPARE(s.exchange(bytes({0x11, 0xEE}) + address(0x080000FE) + bytes({0x0B, 0xF4})),
                 QByteArray(3, A) + bytes({0xFF, 0xFF}) + data + bytes({0xFF, 0xFF}));
        // Flash is written only where it is erased.
        QCOMPARE(s.exchange(bytes({0x31, 0xCE}) + address(0x08000104) + block(QByteArray(4, 0))),
                 bytes({0x79, 0x79, 0x1F}));
        // The refused write is not recorded; only the first write stays.
        QCOMPARE(s.bootloader.writes().size(), 1);

        // Go to 0x08000000 is acknowledged for the command and the address. The simulator then
        // counts one Go and runs.
        QCOMPARE(s.exchange(bytes({0x21, 0xDE}) + address(0x08000000)), QByteArray(2, A));
        QVERIFY(s.bootloader.running());
        QCOMPARE(s.bootloader.goCount(), 1);
        QCOMPARE(s.exchange(bytes({0x7F})), QByteArray()); // the firmware runs
    }

    void erase_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QList<int>>("erasedPages");
        QList<int> all;
        for (int page = 0; page < 128; ++page)
            all.append(page);
        // A page erase sends N, then N+1 page numbers, then the XOR, so 01 01 03 erases pages 1
        // and 3. The extended erase uses two-byte fields: FF FF 00 erases all pages, and 00 01 00
        // 02 00 7F erases pages 2 and 127.
        QTest::newRow("global erase") << bytes({0x43, 0xBC, 0xFF, 0x00}) << all;
        QTest::newRow("pages 1 and 3")
            << bytes({0x43, 0xBC}) + withChecksum(bytes({0x01, 0x01, 0x03})) << QList<int>{1, 3};
        QTest::newRow("extended global erase") << bytes({0x44, 0xBB, 0xFF, 0xFF, 0x00}) << all;
        QTest::newRow("extended pages 2 and 127")
            << bytes({0x44, 0xBB}) + withChecksum(bytes({0x00, 0x01, 0x00, 0x02, 0x00, 0x7F}))
            << QList<int>{2, 127};
    }
    void erase()
    {
        QFETCH(QByteArray, in);
        QFETCH(QList<int>, erasedPages);
        Sim s;
        // Fills each 1 KiB page with its own number, so erased pages show 0xFF and the rest keep
        // their value.
        for (int page = 0; page < 128; ++page)
            s.bootloader.program(0x08000000 + 1024 * page, QByteArray(1024, char(page)));
        QCOMPARE(s.exchange(in), QByteArray(2, A));
        QCOMPARE(s.bootloader.eraseCount(), 1);
        for (int page = 0; page < 128; ++page) {
            const char expected = erasedPages.contains(page) ? char(0xFF) : char(page);
            QCOMPARE(s.bootloader.flashAt(0x08000000 + 1024 * page, 1024),
                     QByteArray(1024, expected));
        }
    }

    void eraseTakesItsTime()
    {
        Sim s;
        s.bootloader.faults().eraseMs = 20'000;
        s.bootloader.receive(bytes({0x43, 0xBC}));
        // The erase command is acknowledged at once. Only the acknowledgement of the erase
        // argument waits eraseMs.
        QCOMPARE(s.bootloader.take(1), QByteArray(1, A));
        s.bootloader.receive(bytes({0xFF, 0x00}));
        s.clock += 19'999;
        QCOMPARE(s.bootloader.available(), 0);
        // One millisecond short of the 20,000 ms erase, nothing is available and the next byte is
        // 1 ms away.
        QVERIFY(qAbs(s.bootloader.msUntilNextByte() - 1) < 1e-9);
        s.clock += 1;
        QCOMPARE(s.bootloader.take(1), QByteArray(1, A));
    }

    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<bool>("written");
        QTest::newRow("NACK at the data") << "nack" << bytes({0x79, 0x79, 0x1F}) << false;
        QTest::newRow("silence from the data") << "silence" << bytes({0x79, 0x79}) << false;
        QTest::newRow("garbage for the data") << "garbage" << bytes({0x79, 0x79, 0x55}) << true;
    }
    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, out);
        QFETCH(bool, written);
        Sim s;
        const int dataFrame = 3; // sync 0, command 1, address 2
        // NACK and silence keep the block out of the flash. Garbage answers 0x55 in place of the
        // acknowledgement, yet still stores the block.
        if (fault == "nack")
            s.bootloader.faults().nackAtFrame = dataFrame;
        else if (fault == "silence")
            s.bootloader.faults().silentFromFrame = dataFrame;
        else
            s.bootloader.faults().garbageAtFrame = dataFrame;
        QCOMPARE(s.exchange(bytes({0x31, 0xCE}) + address(0x08000000) + block(bytes({1, 2, 3, 4}))),
                 out);
        QCOMPARE(s.bootloader.flashAt(0x08000000, 4) == bytes({1, 2, 3, 4}), written);
        // Counting stops at the data frame, four frames in all. The faults are then reset so
        // normal answers return.
        QCOMPARE(s.bootloader.frameCount(), dataFrame + 1);
        // Afterwards the bootloader waits for a command (and hears it once the fault is gone).
        s.bootloader.faults() = BootloaderFaults();
        QCOMPARE(s.exchange(bytes({0x01, 0xFE})), QByteArray(1, A) + bytes({0x22, 0, 0}) + A);
    }

    // A block acknowledged but stored with a bit flipped, then the first read refused: the NACK
    // leaves the bootloader waiting for a command, so the address that follows is taken as
    // command bytes and refused, as the chip does; the read asked again shows the flipped bit.
    void aBitThatDidNotTakeAndARefusedRead()
    {
        Sim s;
        // The write at 0x08000000 is stored with a bit flipped, so its first byte 00 reads back as
        // 01. The first read is refused.
        s.bootloader.faults().flipWriteAddress = 0x08000000;
        s.bootloader.faults().refusedReads = 1;
        const QByteArray table = bytes({0x00, 0x50, 0x00, 0x20});
        QCOMPARE(s.exchange(bytes({0x31, 0xCE}) + address(0x08000000) + block(table)),
                 QByteArray(3, A));
        QCOMPARE(s.bootloader.flashAt(0x08000000, 4), bytes({0x01, 0x50, 0x00, 0x20}));
        // 08 00 00 00 08 as commands: two pairs refused, the fifth byte held.
        QCOMPARE(s.exchange(bytes({0x11, 0xEE}) + address(0x08000000)), bytes({0x1F, 0x1F, 0x1F}));
        QCOMPARE(s.exchange(bytes({0xF7})), bytes({0x1F})); // 08 F7 completes a pair: refused
        // The read, now answered, returns four bytes (count 03) that show the flipped bit.
        QCOMPARE(s.exchange(bytes({0x11, 0xEE}) + address(0x08000000) + bytes({0x03, 0xFC})),
                 QByteArray(3, A) + bytes({0x01, 0x50, 0x00, 0x20}));
    }

    void everyReadRefused()
    {
        Sim s;
        // EveryRead refuses every read command, while other commands are still answered.
        s.bootloader.faults().refusedReads = BootloaderFaults::EveryRead;
        for (int n = 0; n < 5; ++n)
            QCOMPARE(s.exchange(bytes({0x11, 0xEE})), bytes({0x1F}));
        QCOMPARE(s.exchange(bytes({0x01, 0xFE})), QByteArray(1, A) + bytes({0x22, 0, 0}) + A);
    }

    // A bootloader gone wrong sends a byte every 60 ms from the time given, whatever it hears.
    void aTrickle()
    {
        Sim s;
        BootloaderFaults& faults = s.bootloader.faults();
        faults.trickleEveryMs = 60;
        // The first trickle byte is due 100 ms from now, then one every 60 ms.
        faults.trickleFromMs = s.clock + 100;
        faults.trickleByte = 0x55;
        QCOMPARE(s.bootloader.available(), 0);
        QVERIFY(qAbs(s.bootloader.msUntilNextByte() - 100) < 1e-9);
        s.clock += 100;
        QCOMPARE(s.bootloader.take(10), bytes({0x55}));
        s.clock += 59;
        QCOMPARE(s.bootloader.available(), 0);
        // At 280 ms, bytes were due at 160, 220 and 280, three in all.
        s.clock += 1 + 120;
        QCOMPARE(s.bootloader.take(10), bytes({0x55, 0x55, 0x55}));
        // Its answers go in line with the trickle.
        s.bootloader.receive(bytes({0x01, 0xFE}));
        s.clock += 60;
        // At 340 ms the Get Version answer comes first, then the trickle byte due at that time.
        QCOMPARE(s.bootloader.take(10), QByteArray(1, A) + bytes({0x22, 0, 0}) + A + char(0x55));
    }

    void extendedEraseIsListedOnRequest()
    {
        Sim s;
        s.bootloader.faults().extendedErase = true;
        // In the Get answer, index 9 is the last command listed, which becomes 0x44 when the
        // extended erase is on.
        QCOMPARE(s.exchange(bytes({0x00, 0xFF})).at(9), char(0x44));
    }

    // A bootloader left running keeps only the newest of what it received: bytes, frames and
    // data blocks written, up to its record limits; its frame count and flash go on regardless.
    void theRecordKeepsOnlyTheNewest_data()
    {
        QTest::addColumn<qsizetype>("maxBytes");
        QTest::addColumn<qsizetype>("maxFrames");
        QTest::addColumn<int>("blocks"); // one-byte blocks written: 10 bytes in three frames each
        QTest::addColumn<int>("keptFrames");
        QTest::addColumn<int>("keptWrites");
        const auto D = BootloaderSimulator::DefaultRecordFrames;
        QTest::newRow("the default bounds")
            << BootloaderSimulator::DefaultRecordBytes << D << 120'000 << int(D) << int(D);
        // Each block is ten bytes in three frames. A 100-byte bound keeps the last ten blocks, 30
        // frames, while writes are bounded only by the frame limit, so all 50 stay. A frame limit
        // of 4 keeps four frames and four writes.
        QTest::newRow("bounded by bytes") << qsizetype(100) << qsizetype(1000) << 50 << 30 << 50;
        QTest::newRow("bounded by count") << qsizetype(1000) << qsizetype(4) << 50 << 4 << 4;
        QTest::newRow("unbounded, as a test may ask")
            << BootloaderSimulator::Unbounded << BootloaderSimulator::Unbounded << 120'000
            << 3 * 120'000 + 1 << 120'000;
    }
    void theRecordKeepsOnlyTheNewest()
    {
        QFETCH(qsizetype, maxBytes);
        QFETCH(qsizetype, maxFrames);
        QFETCH(int, blocks);
        QFETCH(int, keptFrames);
        QFETCH(int, keptWrites);
        BootloaderSimulator b([] { return 0.0; });
        // Limits are set only when they differ from the defaults, so the first row checks the
        // bounds the simulator starts with.
        if (maxBytes != BootloaderSimulator::DefaultRecordBytes ||
            maxFrames != BootloaderSimulator::DefaultRecordFrames)
            b.setRecordLimits(maxBytes, maxFrames);
        QByteArray all = bytes({0x7F});
        b.receive(all);
        QByteArray last;
        for (int i = 0; i < blocks; ++i) {
            last = block(QByteArray(1, char(i)));
            const QByteArray frames = bytes({0x31, 0xCE}) + address(0x08000000 + quint32(i)) + last;
            all.append(frames);
            b.receive(frames);
            b.discardOutput();
        }
        // A maxBytes below zero keeps every byte received.
        const qsizetype keptBytes = maxBytes < 0 ? all.size() : std::min(all.size(), maxBytes);
        QCOMPARE(b.received().size(), keptBytes);
        QVERIFY(b.received() == all.right(keptBytes));
        QCOMPARE(b.frames().size(), keptFrames);
        QCOMPARE(b.frames().last(), last);
        // The frame count includes the sync as frame 0 and is not cut by the limits.
        QCOMPARE(b.frameCount(), 3 * blocks + 1);
        QCOMPARE(b.writes().size(), keptWrites);
        QCOMPARE(b.writes().last().address, 0x08000000 + quint32(blocks - 1));
        QCOMPARE(b.flashAt(0x08000000 + quint32(blocks - 1), 1), QByteArray(1, char(blocks - 1)));
    }

    void answersCanGoToASink()
    {
        Sim s;
        QList<QPair<QByteArray, double>> sent;
        // With a sink set, each answer is handed over with its delay instead of being queued for
        // take.
        s.bootloader.setAnswerSink([&](const QByteArray& b, double delay) {
            sent.append({b, delay});
        });
        s.bootloader.faults().eraseMs = 25;
        s.bootloader.receive(bytes({0x43, 0xBC, 0xFF, 0x00}));
        // There are two answers: the command's acknowledgement, and the erase's, which is delayed
        // by eraseMs, 25 ms.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).first, QByteArray(1, A));
        QCOMPARE(sent.at(1).second, 25.0);
        QCOMPARE(s.bootloader.available(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBootloaderSimulator)
#include "tst_bootloadersimulator.moc"
