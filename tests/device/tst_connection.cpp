#include "ManualPacer.h"
#include "RecordingPrompts.h"
#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceInformation.h"
#include "device/DeviceLink.h"
#include "device/HexText.h"
#include "pedal/SimulatedDriver.h"

#include <QTest>
#include <QTimer>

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
};

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// The 77 fields first, first + 1, and so on, but for those the pedal fills from a small set:
// the footswitch mode (field 5) is 3 and the four assignment flags (fields 6 to 9) are 1.
QList<int> fieldsFrom(int first)
{
    QList<int> fields;
    for (int i = 0; i < DeviceInformation::FieldCount; ++i)
        fields.append(i == 4 ? 3 : (i >= 5 && i <= 8) ? 1 : first + i);
    return fields;
}

// Fields as the pedal sends them: decimal, each ended by CR, an LF between them.
QByteArray recordOf(const QList<int>& fields)
{
    QByteArray text;
    for (int v : fields)
        text += QByteArray::number(v) + "\r\n";
    return text;
}

// A request for the device information, and whether a record was taken.
bool requestTaken(Connection& connection)
{
    return connection.requestDeviceInformation() == WaitOutcome::Received &&
           connection.lastRecordCheck().taken();
}

// The values of a record as the pedal sends it.
QByteArray valuesOf(const QByteArray& record)
{
    QByteArray values;
    for (const QByteArray& field : record.split('\r')) {
        if (!field.trimmed().isEmpty())
            values.append(char(field.trimmed().toInt()));
    }
    return values;
}

QByteArray bytesOf(const QList<int>& fields)
{
    QByteArray b;
    for (int v : fields)
        b.append(char(v));
    return b;
}

} // namespace

class TestConnection : public QObject {
    Q_OBJECT

private slots:
    // A record is taken only when the answer is exactly one record: 77 fields of 1 to 3 digits,
    // each a number from 0 to 255 ended by CR, LFs between them. Anything else is refused as
    // incomplete, with the reason; the last record stays as it was and nothing is logged as read.
    void aRecordIsTakenOnlyWhenTheAnswerIsExactlyOneRecord_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("refusal");              // empty: taken
        const QByteArray record = recordOf(fieldsFrom(1)); // 1, 2, ..., 77
        QTest::newRow("exactly 77 fields") << record << QString();
        QTest::newRow("77 fields, CR only") << QByteArray(record).replace("\n", "") << QString();
        QTest::newRow("78 fields") << record + "78\r\n"
                                   << QStringLiteral("78 fields arrived, where one record has 77");
        QTest::newRow("76 fields")
            << recordOf(fieldsFrom(1).mid(1)) << QStringLiteral("76 of 77 fields arrived");
        QTest::newRow("a field of 256")
            << QByteArray(record).replace("\n18\r", "\n256\r")
            << QStringLiteral("field 18 is 256, not a number from 0 to 255");
        QTest::newRow("a field of four digits")
            << QByteArray(record).replace("\n10\r", "\n0010\r")
            << QStringLiteral("field 10 is 0010, not a number from 0 to 255");
        QTest::newRow("a stale tail in front") << "76\r\n77\r\n" + record
                                               << QStringLiteral("79 fields arrived, where one "
                                                                 "record has 77");
        QTest::newRow("the tail's last LF in front")
            << "\n" + record
            << QStringLiteral("the answer starts with an LF, where a record starts with its first "
                              "field");
        QTest::newRow("the tail's last CR in front")
            << "\r\n" + record << QStringLiteral("field 1 is empty");
        QTest::newRow("an empty field")
            << QByteArray(record).replace("\n3\r", "\n\r") << QStringLiteral("field 3 is empty");
        QTest::newRow("a field that is not decimal")
            << QByteArray(record).replace("\n2\r", "\n;\r")
            << QStringLiteral("byte 4 of the answer (3B) is neither a digit, CR nor LF");
        QTest::newRow("a minus sign") << QByteArray(record).replace("\n2\r", "\n-2\r")
                                      << QStringLiteral("byte 4 of the answer (2D) is neither a "
                                                        "digit, CR nor LF");
        QTest::newRow("an LF inside a field")
            << QByteArray(record).replace("\n12\r", "\n1\n2\r")
            << QStringLiteral("byte 37 of the answer (0A) is neither a digit, CR nor LF");
        QTest::newRow("a footswitch mode of 4")
            << QByteArray(record).replace("\n3\r\n1\r", "\n4\r\n1\r")
            << QStringLiteral("field 5 (the footswitch mode) is 4, where the pedal reports 0 to 3");
        QTest::newRow("an assignment flag of 2")
            << QByteArray(record).replace("\n1\r\n10\r", "\n2\r\n10\r")
            << QStringLiteral("field 9 (an assignment flag) is 2, where the pedal reports 0 or 1");
        QTest::newRow("the start of a 78th field")
            << record + "7"
            << QStringLiteral("77 fields and the start of another arrived, where "
                              "one record has 77");
    }
    void aRecordIsTakenOnlyWhenTheAnswerIsExactlyOneRecord()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, refusal);
        Fixture f;
        // A first record with other values, which a refused answer leaves in place.
        f.pedal.state().firmwareVersion = 0x08;
        QVERIFY(requestTaken(f.connection));
        const QByteArray before = f.connection.ReplyValues();
        const qsizetype logBefore = f.log.lineCount();

        f.pedal.faults().garbage = answer;
        QCOMPARE(requestTaken(f.connection), refusal.isEmpty());
        const QStringList log = f.log.lines().mid(logBefore);
        if (refusal.isEmpty()) {
            QCOMPARE(f.connection.ReplyValues(), bytesOf(fieldsFrom(1)));
            QCOMPARE(
                DeviceInformation::fromRecord(f.connection.ReplyValues())->firmwareVersionText(),
                QStringLiteral("Firmware Version: 01"));
            QVERIFY(f.prompts.messages.isEmpty());
            return;
        }
        const QString message =
            QStringLiteral("The pedal's device information was incomplete: %1. Nothing was "
                           "changed.")
                .arg(refusal);
        QCOMPARE(f.prompts.messages, QStringList{message});
        QCOMPARE(log.last(), message);
        QCOMPARE(f.connection.ReplyValues(), before);
        QCOMPARE(DeviceInformation::fromRecord(f.connection.ReplyValues())->firmwareVersionText(),
                 QStringLiteral("Firmware Version: 08"));
        QVERIFY(log.filter(QStringLiteral("Firmware Version")).isEmpty());
    }

    void requestDeviceInfoReadsTheRecord()
    {
        Fixture f;
        f.pedal.state().firmwareVersion = 0x18;
        f.pedal.state().algorithmVersion = 0x0203;
        f.pedal.state().effectNumber = 4;
        f.pedal.state().footswitchMode = 3;
        f.pedal.faults().wireSpeed = true;
        QVERIFY(requestTaken(f.connection));
        // The first record of a connection: a second answer confirms it.
        QCOMPARE(f.pedal.messages(), (QList<QByteArray>{bytes({0x02, 0x00}), bytes({0x02, 0x00})}));
        QCOMPARE(f.pacer.pauses.first(), Connection::RequestPauseMs);
        const QStringList tail = f.log.lines().mid(f.log.lineCount() - 4);
        QCOMPARE(tail, QStringList({"num of bytes received: 77", "Firmware Version: 18",
                                    "Algorithm version: 0203", "Effect Number: 04"}));
        QCOMPARE(f.connection.ReplyValues().size(), 77);
        QCOMPARE(int(f.connection.ReplyValues()[4]), 3);
        QCOMPARE(DeviceInformation::fromRecord(f.connection.ReplyValues())->firmwareVersionText(),
                 QStringLiteral("Firmware Version: 18"));
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void bytesLeftFromAnEarlierAnswerAreNotPartOfTheRecord()
    {
        // The tail of an earlier answer (CR LF, which would count as a field) is still waiting
        // when the request goes out.
        Fixture f;
        f.pedal.state().footswitchMode = 2;
        f.pedal.send("\r\n");
        QVERIFY(requestTaken(f.connection));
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
        QVERIFY(requestTaken(f.connection));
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
        QVERIFY(!requestTaken(f.connection));
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY2(f.prompts.messages.first().contains(message),
                 qPrintable(f.prompts.messages.first()));
        QVERIFY(!f.log.lines().mid(logLines).contains(QStringLiteral("Firmware Version: 12")));
        if (fault == 1) // the wait ended at its bound, not before and not much after
            QVERIFY(f.pacer.clock >= 2200 && f.pacer.clock < 2300);
        QCOMPARE(f.connection.ReplyValues(), before);
    }

    // The first part of a record split by a gap is refused; its tail comes after the next
    // request's purge. The next request waits for the line to fall quiet first, drops the tail
    // and says so, and then reads the new record alone.
    void theTailOfAnIncompleteRecordIsDroppedBeforeTheNextRequest()
    {
        Fixture f;
        f.pedal.state().firmwareVersion = 0x08;
        const QByteArray first = f.pedal.deviceInformationRecord();
        f.pedal.faults().splitAfter = 100;
        f.pedal.faults().splitGapMs = 100; // the tail comes after the reads have ended
        f.pedal.faults().replyDelayMs = Connection::RequestPauseMs - 5;
        QVERIFY(!requestTaken(f.connection));
        QVERIFY(f.prompts.messages.value(0).contains(QStringLiteral("of 77 fields arrived")));

        f.pedal.faults() = {};
        f.pedal.state().firmwareVersion = 0x18;
        const qsizetype logBefore = f.log.lineCount();
        const double clockBefore = f.pacer.clock;
        QVERIFY(requestTaken(f.connection));
        QCOMPARE(DeviceInformation::fromRecord(f.connection.ReplyValues())->firmwareVersionText(),
                 QStringLiteral("Firmware Version: 18"));
        QCOMPARE(f.connection.ReplyValues().size(), 77);
        const QByteArray tail = first.mid(100);
        QCOMPARE(f.log.lines().mid(logBefore).first(),
                 QStringLiteral("Dropped %1 bytes that came after the incomplete answer: %2...")
                     .arg(tail.size())
                     .arg(bytesToHexText(tail.left(Connection::DroppedBytesShown))));
        // The quiet wait took a quiet spell after the tail, and no more.
        const double waited = f.pacer.clock - clockBefore;
        QVERIFY2(waited >= Connection::QuietMs && waited < Connection::QuietBoundMs,
                 qPrintable(QString::number(waited)));

        // A record taken: the request after it does not wait.
        const double before = f.pacer.clock;
        QVERIFY(requestTaken(f.connection));
        QVERIFY(f.pacer.clock - before < Connection::QuietMs);
    }

    // A pedal that keeps sending after an incomplete record does not hold the next request for
    // longer than the bound; the log says so.
    void theWaitForAQuietLineIsBounded()
    {
        Fixture f;
        f.pedal.faults().recordFields = 5;
        QVERIFY(!requestTaken(f.connection));
        f.pedal.faults() = {};

        const double start = f.pacer.clock;
        const qsizetype requestsBefore = f.pedal.messages().size();
        double sentAt = -1;
        f.pacer.onIdle = [&] {
            if (sentAt < 0 && f.pedal.messages().size() > requestsBefore) // the next one is out
                sentAt = f.pacer.clock;
            if (sentAt < 0 && int(f.pacer.clock) % 100 == 0)
                f.pedal.send("0\r\n");
        };
        QVERIFY(requestTaken(f.connection));
        QVERIFY(sentAt > 0);
        QVERIFY2(sentAt - start >= Connection::QuietBoundMs &&
                     sentAt - start < Connection::QuietBoundMs + Connection::QuietMs + 250,
                 qPrintable(QString::number(sentAt - start)));
        QVERIFY(f.log.lines().contains(QStringLiteral(
            "The pedal was still sending after 2 seconds; the request goes out all the same")));
        QVERIFY(
            !f.log.lines().filter(QStringLiteral("came after the incomplete answer")).isEmpty());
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
        QVERIFY(requestTaken(f.connection));

        f.pedal.state().firmwareVersion = 0x18;
        f.pedal.state().valueByAddress[0x000B] = 511;
        const QByteArray record = f.pedal.deviceInformationRecord();
        f.pedal.faults().splitAfter = splitAfter < 0 ? int(record.size()) + splitAfter : splitAfter;
        f.pedal.faults().splitGapMs = gapMs;
        f.pedal.faults().replyDelayMs = Connection::RequestPauseMs - 5;
        QVERIFY(requestTaken(f.connection));

        QByteArray expected;
        for (const QByteArray& field : record.split('\r')) {
            if (!field.trimmed().isEmpty())
                expected.append(char(field.trimmed().toInt()));
        }
        QCOMPARE(f.connection.ReplyValues(), expected);
        QCOMPARE(DeviceInformation::fromRecord(f.connection.ReplyValues())->firmwareVersionText(),
                 QStringLiteral("Firmware Version: 18"));
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // Answers cut, their tails late: each answer after a cut one is the tail of the one before
    // followed by the start of its own; cut the same way, two such answers agree. Whatever the
    // cut and the gap, no record but the pedal's is ever taken (none at all while every answer
    // is cut), and the pedal's once the cuts end.
    void aCutAnswerNeverMakesARecord_data()
    {
        QTest::addColumn<QByteArray>("cutAfter"); // the cut follows this text
        QTest::addColumn<int>("field");           // ...at the end of this field (counted from 1)
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("splitAnswers"); // how many answers are cut; -1: every one
        for (int gap : {600, 1000, 1900})
            QTest::addRow("between CR and LF of field 40, %d ms", gap)
                << QByteArray("\r") << 40 << gap << -1;
        for (int gap : {300, 320, 400, 500, 640, 700, 1500})
            QTest::addRow("after field 13's LF, %d ms", gap)
                << QByteArray("\r\n") << 13 << gap << -1;
        for (int gap : {400, 700})
            QTest::addRow("after field 44's LF, %d ms", gap)
                << QByteArray("\r\n") << 44 << gap << -1;
        QTest::newRow("after field 9's LF, 1500 ms, one answer cut")
            << QByteArray("\r\n") << 9 << 1500 << 1;
        QTest::newRow("after field 9's LF, 1500 ms") << QByteArray("\r\n") << 9 << 1500 << -1;
    }
    void aCutAnswerNeverMakesARecord()
    {
        QFETCH(QByteArray, cutAfter);
        QFETCH(int, field);
        QFETCH(int, gapMs);
        QFETCH(int, splitAnswers);
        Fixture f;
        f.pedal.state().firmwareVersion = 0x12;
        f.pedal.state().valueByAddress[0x000B] = 0x7FE000;
        f.pedal.state().valueByAddress[0x0106] = 0x100000;
        QVERIFY(requestTaken(f.connection));
        const QByteArray truth = f.connection.ReplyValues();
        const QByteArray record = f.pedal.deviceInformationRecord();
        int cut = 0;
        for (int n = 0; n < field; ++n)
            cut = int(record.indexOf(cutAfter, cut)) + int(cutAfter.size());
        f.pedal.faults().splitAfter = cut;
        f.pedal.faults().splitGapMs = gapMs;
        f.pedal.faults().splitAnswers = splitAnswers;
        for (int n = 0; n < 6; ++n) {
            const bool taken = requestTaken(f.connection);
            QVERIFY(!taken || splitAnswers >= 0);
            QCOMPARE(f.connection.ReplyValues(), truth);
        }
        for (const QString& line : f.log.lines().filter(QStringLiteral("Firmware Version")))
            QCOMPARE(line, QStringLiteral("Firmware Version: 12"));

        f.pedal.faults() = {};
        f.pacer.clock += 5000; // the last tail has come
        QVERIFY(requestTaken(f.connection));
        QCOMPARE(f.connection.ReplyValues(), truth);
    }

    // The first record of a connection is taken only when a second answer agrees and the line
    // then stays quiet; what was on the line when the port was opened (a stray digit, the tail
    // of another program's answer) is dropped first.
    void theFirstRecordOfAConnectionIsConfirmed_data()
    {
        QTest::addColumn<QByteArray>("onTheLine");
        QTest::newRow("a quiet line") << QByteArray();
        QTest::newRow("a stray digit") << QByteArray("1");
        QTest::newRow("a tail") << QByteArray("\n0\r\n0\r\n255\r\n255\r");
    }
    void theFirstRecordOfAConnectionIsConfirmed()
    {
        QFETCH(QByteArray, onTheLine);
        Fixture f;
        f.pedal.state().firmwareVersion = 18;
        f.pedal.send(onTheLine);
        f.connection.beginConnection();
        QCOMPARE(f.log.lines().filter(QStringLiteral("were on the line when it was opened")).size(),
                 onTheLine.isEmpty() ? 0 : 1);
        QVERIFY(f.pacer.clock >= Connection::QuietMs);
        const double before = f.pacer.clock;
        QVERIFY(requestTaken(f.connection));
        QCOMPARE(f.pedal.messages().size(), 2);
        QCOMPARE(f.connection.ReplyValues(), valuesOf(f.pedal.deviceInformationRecord()));
        QVERIFY(f.pacer.clock - before >=
                2 * Connection::RequestPauseMs + Connection::QuietAfterRecordMs);
        // The next request of the connection takes its record at once.
        QVERIFY(requestTaken(f.connection));
        QCOMPARE(f.pedal.messages().size(), 3);
    }

    // A stray digit in front of the first answer itself: the second answer differs, the third
    // agrees with it, and firmware 18 is never read as 118.
    void aStrayDigitInFrontOfTheFirstAnswerIsNotTaken()
    {
        Fixture f;
        f.pedal.state().firmwareVersion = 18;
        f.connection.beginConnection();
        f.pedal.faults().strayBefore = "1";
        QVERIFY(requestTaken(f.connection));
        QCOMPARE(int(f.connection.ReplyValues()[0]), 18);
        QCOMPARE(f.pedal.messages().size(), 3);
        QVERIFY(!f.log.lines().contains(QStringLiteral("Firmware Version: 76"))); // 118
    }

    // Answers that agree, but the line goes on after them: they were pieces, and are refused. An
    // answer still coming long after the request is taken only once a second one agrees and the
    // line then stays quiet for as long as the second took.
    void anAgreeingPairFollowedByMoreIsRefused()
    {
        Fixture f;
        QVERIFY(requestTaken(f.connection));
        const QByteArray before = f.connection.ReplyValues();
        f.pedal.state().firmwareVersion = 0x30; // a change: confirmed by a second answer
        // Once the second answer has been read and decoded, the line is watched: a byte then.
        const auto decoded = [&f] {
            return f.log.lines().filter(QStringLiteral("num of bytes received: 77")).size();
        };
        const qsizetype decodedBefore = decoded();
        f.pacer.onIdle = [&] {
            if (decoded() == decodedBefore + 2) {
                f.pedal.send("7\r");
                f.pacer.onIdle = nullptr;
            }
        };
        QVERIFY(!requestTaken(f.connection));
        QCOMPARE(f.prompts.messages.value(0),
                 QStringLiteral("The pedal's device information was incomplete: more came after "
                                "the record. Nothing was changed."));
        QCOMPARE(f.connection.ReplyValues(), before);

        f.prompts.messages.clear();
        f.pacer.clock += 1000;
        QVERIFY(requestTaken(f.connection)); // confirmed after the refusal
        f.pedal.faults().replyDelayMs = Connection::AnswerWithinMs + 100;
        const qsizetype requests = f.pedal.messages().size();
        const double start = f.pacer.clock;
        QVERIFY(requestTaken(f.connection));
        QCOMPARE(f.pedal.messages().size(), requests + 2);
        QVERIFY(f.pacer.clock - start >= 3 * (Connection::AnswerWithinMs + 100));
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // A stray digit in front of a record (firmware 18 read as 118): the record differs from the
    // last one in its firmware version, so it is taken only once a second answer agrees.
    void aStrayDigitBeforeARecordIsNotTaken()
    {
        Fixture f;
        f.pedal.state().firmwareVersion = 18;
        QVERIFY(requestTaken(f.connection));
        const int requests = int(f.pedal.messages().size());
        f.pedal.faults().strayBefore = "1";
        QVERIFY(requestTaken(f.connection));
        QCOMPARE(DeviceInformation::fromRecord(f.connection.ReplyValues())->firmwareVersionText(),
                 QStringLiteral("Firmware Version: 12"));
        QVERIFY(!f.log.lines().contains(QStringLiteral("Firmware Version: 76"))); // 118
        QVERIFY(!f.log.lines().filter(QStringLiteral("did not repeat (firmware 76")).isEmpty());
        QCOMPARE(int(f.pedal.messages().size()), requests + 3);
    }

    // After a refused answer, and after a request that timed out (its record may still come),
    // the next record is taken only when two answers in a row agree.
    void afterARefusalTwoAnswersMustAgree_data()
    {
        QTest::addColumn<bool>("timedOut");
        QTest::newRow("a refused answer") << false;
        QTest::newRow("a timed-out request") << true;
    }
    void afterARefusalTwoAnswersMustAgree()
    {
        QFETCH(bool, timedOut);
        Fixture f;
        QVERIFY(requestTaken(f.connection));
        if (timedOut)
            f.pedal.faults().replyDelayMs = 2500; // comes after the wait has given up
        else
            f.pedal.faults().garbage = "1\r\n2\r\n";
        QVERIFY(!requestTaken(f.connection));
        f.pedal.faults() = {};
        const qsizetype before = f.pedal.messages().size();
        QVERIFY(requestTaken(f.connection));
        QCOMPARE(f.pedal.messages().size(), before + 2);
        QCOMPARE(f.connection.ReplyValues(), valuesOf(f.pedal.deviceInformationRecord()));
        // Confirmed: the next request takes its record at once.
        QVERIFY(requestTaken(f.connection));
        QCOMPARE(f.pedal.messages().size(), before + 3);
    }

    // A restore writes 14 live messages (98 bytes) and asks for the device information at once:
    // the request's purges drop none of them, and they reach the pedal before the request.
    void liveMessagesJustBeforeARequestReachThePedal()
    {
        Fixture f;
        QList<QByteArray> expected;
        for (int n = 0; n < 14; ++n) {
            const QByteArray message = bytes({0x01, 0x00, 0x0B, 0x00, 0x00, 0x01, n});
            std::copy(message.cbegin(), message.cend(), f.link.TxBuffer());
            QCOMPARE(f.link.WriteToDevice(7), 7u);
            expected << message;
        }
        QVERIFY(requestTaken(f.connection));
        expected << bytes({0x02, 0x00}) << bytes({0x02, 0x00}); // the first record is confirmed
        QCOMPARE(f.pedal.messages(), expected);
        QCOMPARE(f.pedal.state().valueByAddress[0x000B], 0x0000010Du);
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
        QVERIFY(!requestTaken(f.connection));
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
