/*
 * Checks the editor's bootloader protocol against the simulated bootloader. It tests the framing
 * helpers first: address frames, XOR checksums, the version marker record and the split of an
 * image into 256-byte chunks. It then checks, byte by byte, what each exchange puts on the wire,
 * along with the pauses and acknowledgement reads that the tracing pacer and driver note in the
 * fixture's trace. Each test builds a fresh ProtocolFixture, whose bootloader is already
 * synchronised and whose trace starts empty. Failure tests inject faults into the simulator or the
 * driver, then check what the protocol reports and that it sends nothing more.
 */
#include "BootloaderFixture.h"
#include "BootloaderFrames.h"
#include "firmware/BootloaderProtocol.h"

#include <QTest>

using namespace gravoc;
using gravoc::test::BootloaderFixture;
using gravoc::test::testImage;

namespace {

// Builds a byte array from int literals, each cut to its low byte, so frames can be written as hex
// lists.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// The trace of n bytes each written alone and followed by a pause of ms.
QStringList pacedBytes(const QByteArray& b, int ms)
{
    // Matches how the protocol sends command and address bytes. For 0x31 0xCE with ms 1, the trace
    // is W31, P1, WCE, P1.
    QStringList t;
    for (char c : b)
        t << QStringLiteral("W") + QString::fromLatin1(QByteArray(1, c).toHex().toUpper())
          << QStringLiteral("P%1").arg(ms);
    return t;
}

// Adds the protocol under test. It shares the fixture's link, connection, log and pacer, so all it
// sends reaches the simulator and the trace.
struct ProtocolFixture : BootloaderFixture {
    BootloaderProtocol protocol{link, connection, log, pacer};
};

} // namespace

class TestBootloaderProtocol : public QObject {
    Q_OBJECT

private slots:
    void framing_data()
    {
        QTest::addColumn<quint32>("address");
        QTest::addColumn<QByteArray>("frame");
        // An address frame is the four address bytes, most significant first, then their XOR.
        // 0x08^0x01^0xFC^0x00 gives 0xF5 for the marker, and 0x08^0x00^0xCD^0x00 gives 0xC5.
        QTest::newRow("flash start")
            << quint32(0x08000000) << bytes({0x08, 0x00, 0x00, 0x00, 0x08});
        QTest::newRow("version marker")
            << quint32(0x0801FC00) << bytes({0x08, 0x01, 0xFC, 0x00, 0xF5});
        QTest::newRow("end of the held image")
            << quint32(0x0800CD00) << bytes({0x08, 0x00, 0xCD, 0x00, 0xC5});
    }
    void framing()
    {
        QFETCH(quint32, address);
        QFETCH(QByteArray, frame);
        QCOMPARE(BootloaderProtocol::addressFrame(address), frame);
        // The checksum is the frame's fifth byte, so one table checks both helpers.
        QCOMPARE(BootloaderProtocol::AddressChecksum(address), std::uint8_t(frame.at(4)));
    }

    void versionMarker_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("record");
        // A marker record is a count byte of 7 (eight data bytes follow), seven zeros, the
        // version, and the XOR of all nine. For version 1 that checksum is 7 ^ 1 = 6.
        QTest::newRow("0") << 0 << bytes({7, 0, 0, 0, 0, 0, 0, 0, 0, 7});
        QTest::newRow("1") << 1 << bytes({7, 0, 0, 0, 0, 0, 0, 0, 1, 6});
        QTest::newRow("2") << 2 << bytes({7, 0, 0, 0, 0, 0, 0, 0, 2, 5});
    }
    void versionMarker()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, record);
        QCOMPARE(BootloaderProtocol::versionMarkerRecord(version), record);

        // On the wire: write command, marker address, the record, each byte alone.
        ProtocolFixture f;
        QVERIFY(f.protocol.WriteVersionMarker(version));
        // mid(1) skips the sync byte the fixture sent; the rest is the write command, the marker's
        // address frame and the record.
        QCOMPARE(f.bootloader.received().mid(1),
                 bytes({0x31, 0xCE, 0x08, 0x01, 0xFC, 0x00, 0xF5}) + record);
        // The flash keeps only the record's eight data bytes, without its count and checksum.
        QCOMPARE(f.bootloader.flashAt(0x0801FC00, 8), record.mid(1, 8));
        QCOMPARE(f.bootloader.firmwareVersion(), std::uint8_t(version));
        QVERIFY(std::all_of(f.driver.writeSizes.cbegin(), f.driver.writeSizes.cend(),
                            [](int n) { return n == 1; }));
        QVERIFY(f.log.lines().contains("Address: 0801FC00"));
        QVERIFY(f.log.lines().contains("address checksum: F5"));
    }

    void split_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("fullChunks"); // as logged
        QTest::addColumn<int>("lastBytes");
        QTest::addColumn<int>("chunks");
        QTest::addColumn<int>("lastChunkSize");
        QTest::addColumn<quint32>("lastAddress");
        QTest::addColumn<quint32>("endAddress");
        // 52,496 bytes is 205 full chunks of 256 plus 16, so there are 206 chunks. The last starts
        // at 0x08000000 + 205 * 256 = 0x0800CD00, and the image ends at 0x0800CD10. 512 bytes
        // divide exactly, so the last chunk is full. One byte makes a single one-byte chunk.
        QTest::newRow("52,496 bytes")
            << 52496 << 205 << 16 << 206 << 16 << quint32(0x0800CD00) << quint32(0x0800CD10);
        QTest::newRow("512 bytes")
            << 512 << 2 << 0 << 2 << 256 << quint32(0x08000100) << quint32(0x08000200);
        QTest::newRow("1 byte") << 1 << 0 << 1 << 1 << 1 << quint32(0x08000000)
                                << quint32(0x08000001);
    }
    void split()
    {
        QFETCH(int, size);
        QFETCH(int, fullChunks);
        QFETCH(int, lastBytes);
        QFETCH(int, chunks);
        QFETCH(int, lastChunkSize);
        QFETCH(quint32, lastAddress);
        QFETCH(quint32, endAddress);

        ProtocolFixture f;
        const QByteArray image = testImage(size);
        f.protocol.setImage(image);
        f.protocol.SplitFirmwareImage();
        QCOMPARE(int(f.protocol.chunkCount), chunks);
        QCOMPARE(int(f.protocol.lastChunkBytes), lastBytes);
        QCOMPARE(f.protocol.chunkByteCount(chunks - 1), lastChunkSize);
        // The log counts only full chunks, so fullChunks falls one short of chunks whenever
        // lastBytes is not zero.
        QCOMPARE(f.log.lines().at(0), QStringLiteral("num of chunks: %1").arg(fullChunks));
        QCOMPARE(f.log.lines().at(1), QStringLiteral("num of bytes last chunk: %1").arg(lastBytes));
        // Finds the last chunk's header line; its size line comes two lines later.
        const qsizetype lastHeader =
            f.log.lines().indexOf(QStringLiteral("chunk from string %1: ").arg(chunks - 1));
        QVERIFY(lastHeader > 0);
        QCOMPARE(f.log.lines().at(lastHeader + 2),
                 QStringLiteral("chunk %1 size: %2").arg(chunks - 1).arg(lastChunkSize));
        // A partial last chunk logs its byte count once more, just before its lines.
        QCOMPARE(f.log.lines().at(lastHeader - 1) ==
                     QStringLiteral("num of bytes last chunk: %1").arg(lastBytes),
                 lastBytes > 0);

        // On the wire: per chunk the write command, the address frame, N, the data and the
        // checksum, each byte alone.
        f.bootloader.faults().eraseMs = 0; // its ACK is dropped at once, none comes later
        // Sends the global erase straight to the simulator so the chunks land on erased flash,
        // since the simulator writes only where flash is erased.
        f.bootloader.receive(bytes({0x43, 0xBC, 0xFF, 0x00}));
        f.bootloader.discardOutput();
        // Only bytes received from here on are compared, which leaves out the sync and the erase.
        const qsizetype before = f.bootloader.received().size();
        QVERIFY(f.protocol.WriteAllChunks());
        QByteArray expected;
        for (int i = 0; i < chunks; ++i) {
            const QByteArray data = image.mid(qsizetype(i) * 256, 256);
            const quint32 address = 0x08000000 + 256 * quint32(i);
            // The count byte is the chunk size minus one (0xFF for 256 bytes). The checksum is
            // that byte XORed with every data byte.
            const auto n = std::uint8_t(data.size() - 1);
            std::uint8_t checksum = n;
            for (char b : data)
                checksum ^= std::uint8_t(b);
            expected += bytes({0x31, 0xCE}) + BootloaderProtocol::addressFrame(address) +
                        QByteArray(1, char(n)) + data + QByteArray(1, char(checksum));
            QCOMPARE(f.protocol.DataChecksum(i, n), checksum);
        }
        QCOMPARE(f.bootloader.received().mid(before), expected);
        QCOMPARE(f.bootloader.writes().size(), chunks);
        QCOMPARE(f.bootloader.writes().last().address, lastAddress);
        // After the last chunk, bootAddress stands one past the image's last byte.
        QCOMPARE(f.protocol.bootAddress, endAddress);
        QCOMPARE(f.bootloader.flashAt(0x08000000, size), image);
        QVERIFY(std::all_of(f.driver.writeSizes.cbegin(), f.driver.writeSizes.cend(),
                            [](int n) { return n == 1; }));
    }

    void oneByteChunkChecksumIsTheByte()
    {
        ProtocolFixture f;
        f.protocol.setImage(bytes({0xA5}));
        f.protocol.SplitFirmwareImage();
        // With a count byte of 0, the checksum 0 ^ 0xA5 is the data byte itself.
        QCOMPARE(f.protocol.DataChecksum(0, 0), std::uint8_t(0xA5));
    }

    void readAck_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<bool>>("scrolls");
        QTest::addColumn<int>("outcome");
        // Three replies are tested: the acknowledgement byte, the refusal byte and any other byte.
        // Only the third logs no verdict line.
        QTest::newRow("ACK") << 0x79
                             << QStringList{"num of bytes received: 1", "received: 79", "ACK"}
                             << QList<bool>{true, false, false} << int(AckOutcome::Ack);
        QTest::newRow("NACK") << 0x1F
                              << QStringList{"num of bytes received: 1", "received: 1F", "NOT ACK"}
                              << QList<bool>{true, false, false} << int(AckOutcome::Nack);
        QTest::newRow("other byte")
            << 0x55 << QStringList{"num of bytes received: 1", "received: 55"}
            << QList<bool>{true, false} << int(AckOutcome::OtherByte);
    }
    void readAck()
    {
        QFETCH(int, reply);
        QFETCH(QStringList, lines);
        QFETCH(QList<bool>, scrolls);
        QFETCH(int, outcome);
        ProtocolFixture f;
        QList<bool> seen;
        QObject::connect(&f.log, &DebugLog::lineAppended,
                         [&](const QString&, bool scroll) { seen.append(scroll); });
        // The garbage fault makes the simulator answer the write command (frame 1) with the chosen
        // byte, so one test drives every reply. For the refusal, the NACK fault is also set on
        // that frame.
        f.bootloader.faults().garbageAtFrame = 1;
        f.bootloader.faults().garbageByte = std::uint8_t(reply);
        f.bootloader.faults().nackAtFrame = reply == 0x1F ? 1 : -1;
        f.bootloader.receive(bytes({0x31, 0xCE})); // a write command: frame 1
        const BootloaderProtocol::AckReply r = f.protocol.ReadAck();
        QCOMPARE(int(r.outcome), outcome);
        // The reply text is the byte in upper-case hex.
        QCOMPARE(r.text, QString::fromLatin1(QByteArray(1, char(reply)).toHex().toUpper()));
        QCOMPARE(f.log.lines(), lines);
        // Only the first log line of a reply asks the log to scroll.
        QCOMPARE(seen, scrolls);
        // ReadAck takes the one answer byte and leaves nothing pending.
        QCOMPARE(f.bootloader.available(), 0);
    }

    void readAckIsBounded_data()
    {
        QTest::addColumn<int>("boundMs");
        QTest::newRow("every answer") << int(BootloaderProtocol::AckTimeoutMs);
        QTest::newRow("global erase") << int(BootloaderProtocol::EraseAckTimeoutMs);
    }
    void readAckIsBounded()
    {
        QFETCH(int, boundMs);
        ProtocolFixture f;
        // Nothing was sent, so no answer comes and the read waits out its bound on the manual
        // clock.
        const BootloaderProtocol::AckReply r = f.protocol.ReadAck(boundMs);
        QCOMPARE(r.outcome, AckOutcome::TimedOut);
        QVERIFY(f.pacer.nowMs() >= boundMs);
        // The wait may overrun its bound by less than 10 ms.
        QVERIFY(f.pacer.nowMs() < boundMs + 10);
        QVERIFY(f.pacer.idles > 0); // the wait let the user interface run
        QVERIFY(f.log.lines().isEmpty());
    }

    void boundsAreNamed()
    {
        // The erase's acknowledgement may take up to 35 s, every other answer 1 s. The data-byte
        // floor below, 10 / 115200 * 1000, is about 0.087 ms.
        QCOMPARE(BootloaderProtocol::EraseAckTimeoutMs, 35'000);
        QCOMPARE(BootloaderProtocol::AckTimeoutMs, 1'000);
        // Never ahead of the line: one character is 10 bits at 115200 baud.
        QVERIFY(BootloaderProtocol::DataBytePauseMs >= 10.0 / 115200.0 * 1000.0);
    }

    void pacingOfOneChunk()
    {
        ProtocolFixture f;
        const QByteArray image = testImage(256);
        f.protocol.setImage(image);
        f.protocol.SplitFirmwareImage();
        f.bootloader.faults().eraseMs = 0; // its ACK is dropped at once, none comes later
        f.bootloader.receive(bytes({0x43, 0xBC, 0xFF, 0x00}));
        f.bootloader.discardOutput();
        QVERIFY(f.protocol.WriteAllChunks());

        // Command and address bytes each get 1 ms after them, then 20 ms before the
        // acknowledgement is read. The count byte 0xFF is paced the same way, but its answer comes
        // only after the data.
        QStringList expected = pacedBytes(bytes({0x31, 0xCE}), 1);
        expected << "P20"
                 << "ack";
        expected += pacedBytes(BootloaderProtocol::addressFrame(0x08000000), 1);
        expected << "P20"
                 << "ack";
        expected += pacedBytes(bytes({0xFF}), 1);
        // Data bytes get no pause of their own. After each 16th byte the pacer sleeps until the
        // schedule's due time, so 256 bytes give 16 U entries.
        for (int k = 0; k < image.size(); ++k) {
            expected << QStringLiteral("W") +
                            QString::fromLatin1(image.mid(k, 1).toHex().toUpper());
            if ((k + 1) % 16 == 0)
                expected << "U"; // a burst of 16 bytes, then a look at the schedule
        }
        expected += pacedBytes(QByteArray(1, char(f.protocol.DataChecksum(0, 0xFF))), 1);
        expected << "ack"; // no pause before the data's acknowledgement
        QCOMPARE(f.trace, expected);
    }

    void dataBytesKeepTheirSchedule_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<double>("overshootMs");
        QTest::addColumn<QList<int>>("burstEnds"); // bytes sent when the editor sleeps
        const QList<int> full{16,  32,  48,  64,  80,  96,  112, 128,
                              144, 160, 176, 192, 208, 224, 240, 256};
        // burstEnds counts the data bytes sent when each sleep began. It rises by 16 each time,
        // plus a final short burst when the size is not a multiple of 16, as 16 and 20 for 20
        // bytes.
        QTest::newRow("full chunk, exact sleeps") << 256 << 0.0 << full;
        QTest::newRow("full chunk, every sleep late") << 256 << 0.04 << full;
        QTest::newRow("short last burst") << 20 << 0.04 << QList<int>{16, 20};
        QTest::newRow("one byte") << 1 << 0.0 << QList<int>{1};
    }
    void dataBytesKeepTheirSchedule()
    {
        QFETCH(int, size);
        QFETCH(double, overshootMs);
        QFETCH(QList<int>, burstEnds);
        ProtocolFixture f;
        // Every sleep until a due time ends overshootMs late; this must not push later due times
        // back.
        f.pacer.overshootMs = overshootMs;
        f.protocol.setImage(testImage(size));
        f.protocol.SplitFirmwareImage();
        f.bootloader.faults().eraseMs = 0; // its ACK is dropped at once, none comes later
        f.bootloader.receive(bytes({0x43, 0xBC, 0xFF, 0x00}));
        f.bootloader.discardOutput();
        QVERIFY(f.protocol.WriteAllChunks());

        // After each burst the editor sleeps until its last byte is due, one pause per byte
        // after the first was sent, however late the sleeps end; the chunk's last byte is due
        // `size` pauses after the first went, so the editor never runs ahead of the line.
        const QList<double>& due = f.pacer.dueTimes;
        QCOMPARE(due.size(), burstEnds.size());
        // Works back from the first due time to the moment the first data byte went. With a first
        // burst of 16, first = due[0] minus 16 pauses, and each later due time must lie
        // burstEnds[k] pauses after that moment.
        const double first = due.first() - burstEnds.first() * BootloaderProtocol::DataBytePauseMs;
        for (int k = 0; k < due.size(); ++k)
            QVERIFY(qAbs(due[k] - (first + burstEnds[k] * BootloaderProtocol::DataBytePauseMs)) <
                    1e-6);
    }

    void pacingOfEraseMarkerAndGo()
    {
        ProtocolFixture f;
        QVERIFY(f.protocol.EraseFlash());
        // The erase pauses 1 ms before each byte rather than after it, then 20 ms before each
        // acknowledgement.
        QStringList erase{"P1", "W43", "P1", "WBC", "P20", "ack",
                          "P1", "WFF", "P1", "W00", "P20", "ack"};
        QCOMPARE(f.trace, erase);
        QCOMPARE(f.log.lines(),
                 QStringList({"Start Erase Command", "num of bytes received: 1", "received: 79",
                              "ACK", "num of bytes received: 1", "received: 79", "ACK"}));

        f.trace.clear();
        QVERIFY(f.protocol.WriteVersionMarker(2));
        QStringList marker = pacedBytes(bytes({0x31, 0xCE}), 1);
        marker << "P20"
               << "ack";
        marker += pacedBytes(bytes({0x08, 0x01, 0xFC, 0x00, 0xF5}), 1);
        marker << "P20"
               << "ack";
        marker += pacedBytes(BootloaderProtocol::versionMarkerRecord(2), 1);
        marker << "P20"
               << "ack";
        QCOMPARE(f.trace, marker);

        f.trace.clear();
        f.log.clear();
        QVERIFY(f.protocol.SendGoCommand());
        QStringList go = pacedBytes(bytes({0x21, 0xDE}), 1);
        // Go waits 100 ms before each acknowledgement instead of 20.
        go << "P100"
           << "ack";
        go += pacedBytes(bytes({0x08, 0x00, 0x00, 0x00, 0x08}), 1);
        go << "P100"
           << "ack";
        QCOMPARE(f.trace, go);
        // The Go log opens with an empty line.
        QCOMPARE(f.log.lines(), QStringList({"", "SEND GO COMMAND", "num of bytes received: 1",
                                             "received: 79", "ACK", "SEND ADDRESS + CHECKSUM",
                                             "Address: 08000000", "address checksum: 08",
                                             "num of bytes received: 1", "received: 79", "ACK"}));
        QVERIFY(f.bootloader.running());
        QCOMPARE(f.bootloader.goAddress(), quint32(0x08000000));
    }

    void writeCommandLogLines()
    {
        ProtocolFixture f;
        // The address frame is built from bootAddress, so it is set before the write command is
        // sent.
        f.protocol.bootAddress = 0x08000000;
        QVERIFY(f.protocol.SendWriteCommand());
        QCOMPARE(f.log.lines(), QStringList({"SEND WRITE COMMAND", "num of bytes received: 1",
                                             "received: 79", "ACK", "SEND ADDRESS + CHECKSUM",
                                             "Address: 08000000", "address checksum: 08",
                                             "num of bytes received: 1", "received: 79", "ACK"}));
    }

    void aRefusedFrameStopsAtOnce()
    {
        ProtocolFixture f;
        // 1024 bytes make four chunks. Chunk 0 passes through frames 3 to 5, and chunk 1's write
        // command (frame 6) is acknowledged. Its address frame, frame 7, is then refused.
        f.protocol.setImage(testImage(1024));
        f.protocol.SplitFirmwareImage();
        f.bootloader.faults().eraseMs = 0; // its ACK is dropped at once, none comes later
        f.bootloader.receive(bytes({0x43, 0xBC, 0xFF, 0x00}));
        f.bootloader.discardOutput();
        f.bootloader.faults().nackAtFrame = BootloaderFixture::addressFrame(1);
        QVERIFY(!f.protocol.WriteAllChunks());
        const BootloaderFailure& failure = f.protocol.lastFailure();
        QCOMPARE(failure.step, BootloaderStep::Chunk);
        QCOMPARE(failure.chunk, 1);
        QCOMPARE(failure.address, quint32(0x08000100));
        QCOMPARE(failure.outcome, AckOutcome::Nack);
        QCOMPARE(failure.description(),
                 QStringLiteral("chunk 1 at address 0x08000100: the pedal refused the address "
                                "(NOT ACK)"));
        // Nothing was sent after the refused address frame.
        QCOMPARE(f.trace.last(), QStringLiteral("ack"));
        // Only chunk 0 reached the flash.
        QCOMPARE(f.bootloader.writes().size(), 1);
    }

    // Wherever an earlier attempt left the bootloader (in step, or any number of bytes into a
    // frame of an upgrade), the resynchronisation brings it back in step, sending nothing but its
    // two bytes, each alone and paced as every byte for the bootloader; the erase that follows is
    // acknowledged and leaves the flash erased (the resynchronisation wrote nothing that stays).
    void resynchronisationFromAnywhereInAFrame_data()
    {
        QTest::addColumn<QByteArray>("left"); // what the bootloader received after the sync
        // The frames of an upgrade of a 300-byte image: two chunks, 256 bytes and a short 44,
        // thirteen frames from the erase command to the Go address.
        const QList<QByteArray> frames = test::boot::upgradeFrames(testImage(300), 2);
        const QStringList names{"erase command",    "global erase", "write command",
                                "address",          "block",        "second write command",
                                "second address",   "short block",  "marker's write command",
                                "marker's address", "marker",       "Go command",
                                "Go address"};
        QCOMPARE(frames.size(), names.size());
        QByteArray before;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const QByteArray& frame = frames[i];
            // Each frame is cut at its start, after one byte and one byte short of its end. Frames
            // longer than 8 bytes are also cut after two bytes and at the middle. Each row holds
            // all earlier frames whole plus the cut.
            QList<qsizetype> cuts{0, 1, frame.size() - 1};
            if (frame.size() > 8)
                cuts << 2 << frame.size() / 2;
            for (qsizetype k : cuts)
                QTest::addRow("%s + %d bytes", qPrintable(names[i]), int(k))
                    << before + frame.left(k);
            before += frame;
        }
    }
    void resynchronisationFromAnywhereInAFrame()
    {
        QFETCH(QByteArray, left);
        ProtocolFixture f;
        f.bootloader.receive(left);
        f.bootloader.discardOutput();
        f.trace.clear();
        QVERIFY(f.protocol.Resynchronise());

        // Skips the fixture's sync byte and what the row left, keeping only what Resynchronise
        // sent.
        const QByteArray sent = f.bootloader.received().mid(1 + left.size());
        // Pairs that fill the longest frame (a block: count, 256 bytes, checksum), a pair more
        // after a frame they completed, and two lone bytes at most.
        QVERIFY2(sent.size() <= 258 + 2 + 2 + 2, qPrintable(QString::number(sent.size())));
        QVERIFY(std::all_of(sent.cbegin(), sent.cend(), [](char b) {
            return std::uint8_t(b) == BootloaderProtocol::ResyncCommand[0] ||
                   std::uint8_t(b) == BootloaderProtocol::ResyncCommand[1];
        }));
        QVERIFY(std::all_of(f.driver.writeSizes.cbegin(), f.driver.writeSizes.cend(),
                            [](int n) { return n == 1; }));
        // Every byte is followed by 1 ms, and every answer read after 20 ms with no byte since.
        for (qsizetype i = 0; i < f.trace.size(); ++i) {
            if (f.trace[i].startsWith(QLatin1Char('W')))
                QCOMPARE(f.trace.value(i + 1), QStringLiteral("P1"));
            if (f.trace[i] == QLatin1String("ack")) {
                qsizetype j = i - 1;
                while (j >= 0 && !f.trace[j].startsWith(QLatin1Char('W')))
                    --j;
                QVERIFY(f.trace.mid(j + 1, i - j - 1).contains(QStringLiteral("P20")));
            }
        }

        f.trace.clear();
        // An erase right after shows the bootloader is back in step: it is acknowledged, the flash
        // is all 0xFF, and no stray answer is waiting.
        QVERIFY(f.protocol.EraseFlash());
        QCOMPARE(f.bootloader.flash(), QByteArray(BootloaderSimulator::FlashSize, char(0xFF)));
        QCOMPARE(f.bootloader.available(), 0);
    }

    void aFailedWriteStopsAtOnce()
    {
        ProtocolFixture f;
        // The fourth write fails before the driver notes it in the trace, so the erase stops with
        // WriteFailed and W00 never appears.
        f.driver.failWritesAfter = 3; // 43, BC, FF go; 00 does not
        QVERIFY(!f.protocol.EraseFlash());
        QCOMPARE(f.protocol.lastFailure().outcome, AckOutcome::WriteFailed);
        QCOMPARE(f.protocol.lastFailure().description(),
                 QStringLiteral("the erase: the global erase could not be sent"));
        // The write failure reaches the user as a prompt message.
        QCOMPARE(f.prompts.messages, QStringList{"FT_Write - General IO error..."});
        QVERIFY(!f.trace.contains("W00"));
    }
};

QTEST_GUILESS_MAIN(TestBootloaderProtocol)
#include "tst_bootloaderprotocol.moc"
