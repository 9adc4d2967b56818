// The simulated pedal on its own: how it frames what it receives, how a power cycle brings it
// back from its bootloader, and how much of what it received it keeps.

#include "pedal/PedalSimulator.h"

#include <QTest>

using namespace gravoc;

namespace {

const QByteArray InfoRequest("\x02\x00", 2);

// An algorithm image of `size` bytes: its length in three bytes, most significant first, then a
// filler that holds no row of whole commands.
QByteArray image(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 3; i < size; ++i)
        bytes[i] = char(0xA0 + i % 7);
    bytes[0] = char(size >> 16);
    bytes[1] = char(size >> 8);
    bytes[2] = char(size);
    return bytes;
}

QByteArray liveMessage(std::uint16_t address, std::uint32_t value)
{
    QByteArray m(1, '\x01');
    m.append(char(address >> 8)).append(char(address));
    for (int shift = 24; shift >= 0; shift -= 8)
        m.append(char(value >> shift));
    return m;
}

} // namespace

class TestPedalSimulator : public QObject {
    Q_OBJECT

private slots:
    void takesAnImageWholeWhateverItsSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("chunk"); // bytes per run as they arrive; 0: the image in one run
        QTest::newRow("the shipped size") << 5024 << 0;
        QTest::newRow("64 KiB less one") << 65'535 << 0;
        QTest::newRow("64 KiB") << 65'536 << 0;
        QTest::newRow("70000 bytes") << 70'000 << 0;
        QTest::newRow("over 128 KiB") << 140'000 << 0;
        // As through a pseudo-terminal: the image in pieces.
        QTest::newRow("64 KiB in runs of 4096") << 65'536 << 4096;
        QTest::newRow("70000 bytes in runs of 1000") << 70'000 << 1000;
    }
    void takesAnImageWholeWhateverItsSize()
    {
        QFETCH(int, size);
        QFETCH(int, chunk);
        double clock = 0;
        PedalSimulator pedal([&clock] { return clock; });
        pedal.faults().uploadAnswer = "OK\r\n";
        const QByteArray sent = image(size);
        for (qsizetype at = 0; at<sent.size(); at += chunk> 0 ? chunk : sent.size())
            pedal.receive(sent.mid(at, chunk > 0 ? chunk : -1));
        pedal.receive(InfoRequest);

        QCOMPARE(pedal.messages().size(), 2);
        QCOMPARE(pedal.messages().first().size(), size);
        QVERIFY(pedal.messages().first() == sent);
        QVERIFY(PedalSimulator::isAlgorithmImage(pedal.messages().first()));
        QCOMPARE(pedal.state().algorithmImage.size(), size);
        QCOMPARE(pedal.messages().last(), InfoRequest);
        // The image is answered, and the request after it too.
        clock += 1000;
        QVERIFY(pedal.take(4) == "OK\r\n");
        QVERIFY(pedal.take(pedal.available()).endsWith('\r'));
    }

    void commandsThatArriveTogetherStayCommands()
    {
        // Live messages that reach the pedal in one run, as two quick writes can over a serial
        // line: their first bytes would read as the length of an image of 64 KiB or more.
        double clock = 0;
        PedalSimulator pedal([&clock] { return clock; });
        const QByteArray run = liveMessage(0x0106, 7) + liveMessage(0x000B, 9) + InfoRequest;
        pedal.receive(run.left(10));
        pedal.receive(run.mid(10));
        QCOMPARE(pedal.messages(),
                 QList<QByteArray>({liveMessage(0x0106, 7), liveMessage(0x000B, 9), InfoRequest}));
        QCOMPARE(pedal.state().valueByAddress.at(0x0106), 7u);
        QCOMPARE(pedal.state().valueByAddress.at(0x000B), 9u);
        QVERIFY(!PedalSimulator::isAlgorithmImage(liveMessage(0x0106, 7)));
    }

    void aPowerCycleLeavesTheBootloader()
    {
        double clock = 0;
        PedalSimulator pedal([&clock] { return clock; });
        pedal.state().firmwareVersion = 0x18;
        pedal.receive(QByteArray(1, '\x7F'));
        QVERIFY(pedal.state().bootloader);
        pedal.receive(InfoRequest);
        clock += 1000;
        // The bootloader takes the request for a command of its own, and refuses it.
        QCOMPARE(pedal.take(100), QByteArray("\x79\x1F"));

        pedal.receive(QByteArray("\x04\x00", 2)); // half a message, cut off by the power cut
        pedal.powerCycle();
        QVERIFY(!pedal.state().bootloader);
        pedal.receive(InfoRequest);
        clock += 1000;
        QVERIFY(pedal.take(pedal.available()).startsWith("24\r"));
        QCOMPARE(pedal.state().firmwareVersion, std::uint8_t(0x18)); // what it stores survives
    }

    // Answers pile up when the pedal is asked faster than its line carries them, or when
    // nobody reads them: it keeps a bounded queue, and the oldest answers are the ones kept.
    void answersNobodyReadsAreBounded_data()
    {
        QTest::addColumn<bool>("wireSpeed");
        QTest::newRow("nobody reads") << false;
        QTest::newRow("asked faster than the line carries") << true;
    }
    void answersNobodyReadsAreBounded()
    {
        QFETCH(bool, wireSpeed);
        double clock = 0;
        PedalSimulator pedal([&] { return clock; });
        pedal.faults().wireSpeed = wireSpeed;
        const QByteArray record = pedal.deviceInformationRecord();
        for (int i = 0; i < 2000; ++i) // some 400 KB of answers
            pedal.receive(InfoRequest);
        clock += 1e9;
        const QByteArray kept = pedal.take(pedal.available());
        QCOMPARE(kept.size(), PedalSimulator::MaxQueuedAnswerBytes);
        QVERIFY(kept.startsWith(record + record));
        QCOMPARE(pedal.msUntilNextByte(), -1.0);
        // Read again, the pedal answers whole.
        pedal.receive(InfoRequest);
        clock += 1e9;
        QCOMPARE(pedal.take(pedal.available()), record);
    }

    void theRecordKeepsOnlyTheNewest_data()
    {
        QTest::addColumn<qsizetype>("maxBytes");
        QTest::addColumn<qsizetype>("maxMessages");
        QTest::addColumn<int>("messages"); // live messages of 7 bytes sent
        QTest::addColumn<int>("keptMessages");
        QTest::newRow("the default bounds, reached by message count")
            << PedalSimulator::DefaultRecordBytes << PedalSimulator::DefaultRecordMessages
            << 200'000 << int(PedalSimulator::DefaultRecordMessages);
        QTest::newRow("bounded by bytes") << qsizetype(70) << qsizetype(1000) << 50 << 10;
        QTest::newRow("bounded by count") << qsizetype(1000) << qsizetype(3) << 50 << 3;
        QTest::newRow("unbounded, as a test may ask")
            << PedalSimulator::Unbounded << PedalSimulator::Unbounded << 200'000 << 200'000;
    }
    void theRecordKeepsOnlyTheNewest()
    {
        QFETCH(qsizetype, maxBytes);
        QFETCH(qsizetype, maxMessages);
        QFETCH(int, messages);
        QFETCH(int, keptMessages);
        PedalSimulator pedal([] { return 0.0; });
        pedal.setRecordLimits(maxBytes, maxMessages);
        QByteArray all;
        for (int i = 0; i < messages; ++i) {
            const QByteArray m = liveMessage(0x0003, std::uint32_t(i));
            all.append(m);
            pedal.receive(m);
        }
        const qsizetype keptBytes = maxBytes < 0 ? all.size() : std::min(all.size(), maxBytes);
        QCOMPARE(pedal.received().size(), keptBytes);
        QVERIFY(pedal.received() == all.right(keptBytes));
        QCOMPARE(pedal.messages().size(), keptMessages);
        QCOMPARE(pedal.messages().last(), liveMessage(0x0003, std::uint32_t(messages - 1)));
        QCOMPARE(pedal.state().valueByAddress.at(0x0003), std::uint32_t(messages - 1));
    }
};

QTEST_GUILESS_MAIN(TestPedalSimulator)
#include "tst_pedalsimulator.moc"
