#include "ManualPacer.h"
#include "RecordingPrompts.h"
#include "core/DebugLog.h"
#include "core/EditorError.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/SimulatedDriver.h"

#include <QTest>
#include <QTimer>

#include <cstring>
#include <utility>

using namespace gravoc;

namespace {

struct Fixture {
    test::ManualPacer pacer;
    SimulatedDriver driver{[this] { return pacer.nowMs(); }};
    test::RecordingPrompts prompts;
    DebugLog log;
    DeviceLink link{driver, prompts};
    Connection connection{link, log, pacer, prompts};
    PedalSimulator& pedal = driver.addDevice("SER1", "FT230X Basic UART");

    Fixture()
    {
        connection.SetUartDefaults();
        link.Open_USB_Device_By_Serial_Number(QStringLiteral("SER1"));
    }

    // Lays the reads of one answer into the receive buffer as the connection does: each behind
    // the one before.
    void readsInBuffer(const QList<QByteArray>& reads)
    {
        std::size_t offset = 0;
        for (const QByteArray& r : reads) {
            std::memcpy(link.RxBuffer() + offset, r.constData(), size_t(r.size()));
            offset += size_t(r.size());
        }
    }
};

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

} // namespace

class TestConnection : public QObject {
    Q_OBJECT

private slots:
    void parseReplyValues_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QByteArray>("expected"); // ReplyValues afterwards; it held 99 before
        QTest::addColumn<int>("fields");
        QTest::newRow("four fields")
            << QList<QByteArray>{"1\r\n2\r\n3\r\n4\r\n"} << bytes({1, 2, 3, 4}) << 4;
        QTest::newRow("300 is 44") << QList<QByteArray>{"300\r\n"} << bytes({44}) << 1;
        QTest::newRow("four digits repeat the previous value")
            << QList<QByteArray>{"7\r\n1234\r\n"} << bytes({7, 7}) << 2;
        QTest::newRow("an empty line repeats the previous value")
            << QList<QByteArray>{"7\r\n\r\n5\r\n"} << bytes({7, 7, 5}) << 3;
        QTest::newRow("a first field of four digits is 0")
            << QList<QByteArray>{"1234\r\n"} << bytes({0}) << 1;
        QTest::newRow("a minus sign ends a field") << QList<QByteArray>{"12-"} << bytes({12}) << 1;
        QTest::newRow("no CR leaves the values") << QList<QByteArray>{"123"} << bytes({99}) << 0;
        // The second read follows the first: the parse sees the record whole.
        QTest::newRow("split over two reads")
            << QList<QByteArray>{"1\r\n2\r", "\n3\r\n9\r\n"} << bytes({1, 2, 3, 9}) << 4;
    }
    void parseReplyValues()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QByteArray, expected);
        QFETCH(int, fields);
        Fixture f;
        f.readsInBuffer({"99\r"});
        QCOMPARE(f.connection.ParseReplyValues(), 1);
        std::memset(f.link.RxBuffer(), 0, DeviceLink::BufferSize);

        f.readsInBuffer(reads);
        QCOMPARE(f.connection.ParseReplyValues(), fields);
        QCOMPARE(f.connection.ReplyValues(), expected);
        QCOMPARE(f.log.lastLine(), QStringLiteral("num of bytes received: %1").arg(fields));
    }

    void nonDecimalFieldRaisesAndKeepsTheFieldsBefore()
    {
        Fixture f;
        f.readsInBuffer({"5\r\n;\r\n6\r\n"});
        try {
            f.connection.ParseReplyValues();
            QFAIL("no conversion error");
        } catch (const EditorError& e) {
            QCOMPARE(e.text(), QStringLiteral("'B' is not a valid integer value"));
        }
        QCOMPARE(f.connection.ReplyValues(), bytes({5}));
    }

    void requestDeviceInfoReadsTheRecord()
    {
        Fixture f;
        f.pedal.state().firmwareVersion = 0x18;
        f.pedal.state().algorithmVersion = 0x0203;
        f.pedal.state().effectNumber = 4;
        f.pedal.state().footswitchMode = 3;
        f.pedal.faults().wireSpeed = true;
        QVERIFY(f.connection.RequestDeviceInfo());
        QCOMPARE(f.pedal.messages(), QList<QByteArray>{bytes({0x02, 0x00})});
        QCOMPARE(f.pacer.pauses.first(), Connection::RequestPauseMs);
        const QStringList tail = f.log.lines().mid(f.log.lineCount() - 4);
        QCOMPARE(tail, QStringList({"num of bytes received: 77", "Firmware Version: 18",
                                    "Algorithm version: 0203", "Effect Number: 04"}));
        QCOMPARE(f.connection.ReplyValues().size(), 77);
        QCOMPARE(int(f.connection.ReplyValues()[4]), 3);
        QCOMPARE(f.connection.firmwareVersionText(), QStringLiteral("Firmware Version: 18"));
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void bytesLeftFromAnEarlierAnswerAreNotPartOfTheRecord()
    {
        // The tail of an earlier answer (CR LF, which would count as a field) is still waiting
        // when the request goes out.
        Fixture f;
        f.pedal.state().footswitchMode = 2;
        f.pedal.send("\r\n");
        QVERIFY(f.connection.RequestDeviceInfo());
        QCOMPARE(f.connection.ReplyValues().size(), 77);
        QCOMPARE(int(f.connection.ReplyValues()[4]), 2);
        QVERIFY(f.log.lines().contains(
            QStringLiteral("Dropped 2 bytes the pedal sent before this exchange")));
    }

    void requestDeviceInfoFailures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("short record") << 0 << "incomplete: 5 of 77 fields";
        QTest::newRow("no answer") << 1
                                   << "No answer from the pedal to the device-information "
                                      "request within 2 seconds.";
        QTest::newRow("split: the tail comes after the reads") << 2 << "of 77 fields";
        QTest::newRow("queue query fails") << 3 << "FT_GetQueueStatus - General IO error...";
    }
    void requestDeviceInfoFailures()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        Fixture f;
        // A first good record, which a failed request must leave as it was.
        QVERIFY(f.connection.RequestDeviceInfo());
        const QByteArray before = f.connection.ReplyValues();
        const int logLines = int(f.log.lineCount());
        f.pacer.clock = 0;
        switch (fault) {
        case 0:
            f.pedal.faults().recordFields = 5;
            break;
        case 1:
            f.pedal.faults().noAnswer = true;
            break;
        case 2:
            f.pedal.faults().splitAfter = 100;
            f.pedal.faults().splitGapMs = 400;
            f.pedal.faults().replyDelayMs = 195;
            break;
        case 3: // the queue query of the wait, after the request went out and found nothing yet
            f.pedal.faults().replyDelayMs = Connection::RequestPauseMs + 50;
            f.pacer.onIdle = [&f, armed = false]() mutable {
                if (!std::exchange(armed, true))
                    f.driver.failNext(SimulatedDriver::Call::QueueStatus, FT_IO_ERROR);
            };
            break;
        }
        QVERIFY(!f.connection.RequestDeviceInfo());
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY2(f.prompts.messages.first().contains(message),
                 qPrintable(f.prompts.messages.first()));
        QVERIFY(!f.log.lines().mid(logLines).contains(QStringLiteral("Firmware Version: 12")));
        if (fault == 1) // the wait ended at its bound, not before and not much after
            QVERIFY(f.pacer.clock >= 2200 && f.pacer.clock < 2300);
        if (fault != 0 && fault != 2)
            QCOMPARE(f.connection.ReplyValues(), before);
    }

    void aRecordWhoseTailComesAMomentLaterIsReadWhole_data()
    {
        QTest::addColumn<int>("splitAfter");
        QTest::addColumn<int>("gapMs");
        // The first part is waiting when the reads start; the tail comes between two reads.
        QTest::newRow("after the first field") << 3 << 10;
        QTest::newRow("in the middle") << 100 << 10;
        QTest::newRow("before the last CR") << -2 << 10;
        QTest::newRow("tail just before the second read") << 150 << 17;
    }
    void aRecordWhoseTailComesAMomentLaterIsReadWhole()
    {
        QFETCH(int, splitAfter);
        QFETCH(int, gapMs);
        Fixture f;
        // An earlier record with other values, whose bytes a patchwork would mix in.
        f.pedal.state().firmwareVersion = 0x08;
        f.pedal.state().valueByAddress[0x000B] = 0x12345678;
        QVERIFY(f.connection.RequestDeviceInfo());

        f.pedal.state().firmwareVersion = 0x18;
        f.pedal.state().valueByAddress[0x000B] = 511;
        const QByteArray record = f.pedal.deviceInformationRecord();
        f.pedal.faults().splitAfter = splitAfter < 0 ? int(record.size()) + splitAfter : splitAfter;
        f.pedal.faults().splitGapMs = gapMs;
        f.pedal.faults().replyDelayMs = Connection::RequestPauseMs - 5;
        QVERIFY(f.connection.RequestDeviceInfo());

        QByteArray expected;
        for (const QByteArray& field : record.split('\r')) {
            if (!field.trimmed().isEmpty())
                expected.append(char(field.trimmed().toInt()));
        }
        QCOMPARE(f.connection.ReplyValues(), expected);
        QCOMPARE(f.connection.firmwareVersionText(), QStringLiteral("Firmware Version: 18"));
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void readReplyTextInUpgradeModeGivesTheFirstByteInHex()
    {
        Fixture f;
        f.connection.firmwareUpgradeMode = true;
        f.pedal.send(bytes({0x79, 0x1F, 0x00}));
        const Connection::ReplyText reply = f.connection.ReadReplyText();
        QCOMPARE(reply.outcome, WaitOutcome::Received);
        QCOMPARE(reply.text, QByteArray("79"));
        QCOMPARE(f.log.lastLine(), QStringLiteral("num of bytes received: 3"));
        QVERIFY(f.pacer.pauses.isEmpty()); // no pauses between reads in upgrade mode

        f.connection.firmwareUpgradeMode = false;
        f.pedal.send("Hello");
        QCOMPARE(f.connection.ReadReplyText().text, QByteArray("Hello"));
    }

    void secondExchangeIsRefusedWhileOneWaits()
    {
        Fixture f;
        f.pedal.faults().noAnswer = true;
        bool refused = false;
        // A click that arrives while the request waits for its answer.
        QTimer::singleShot(0, [&] {
            Connection::Exchange second(f.connection);
            refused = !second;
        });
        Connection::Exchange first(f.connection);
        QVERIFY(first);
        QVERIFY(!f.connection.RequestDeviceInfo());
        QVERIFY(refused);
        QVERIFY(f.log.lines().contains(
            QStringLiteral("Busy: still waiting for the pedal, the click was ignored")));
    }

    void closingTheEditorEndsAWaitAtOnce()
    {
        Fixture f;
        f.pedal.faults().noAnswer = true;
        QTimer::singleShot(0, [&] { f.connection.cancelWaits(); });
        QCOMPARE(f.connection.ReadReplyText().outcome, WaitOutcome::Cancelled);
        QVERIFY(f.pacer.clock < 100);
        QVERIFY(f.prompts.messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
