// gravoc-pedal-sim end to end: the tool serves its pedal on a pseudo-terminal, and the test
// reaches the pedal through the serial backend, as the editor does when given --port.

#include "PedalSimToolFixture.h"

#include <QTest>

#include <signal.h>

using namespace gravoc;
using namespace gravoc::test;

namespace {

// Long enough for any answer the pedal is not told to hold back (20 ms by default).
constexpr int SilenceMs = 500;
// Firmware version, algorithm version (2), effect, footswitch mode, 4 assign flags, 4 assign
// addresses (2 each), 15 parameter values (4 each).
constexpr qsizetype FullRecordFields = 77;
constexpr int FootswitchField = 4;

const QByteArray InfoRequest("\x02\x00", 2);

QByteArray algorithmImage(qsizetype size)
{
    QByteArray image(size, '\x11');
    image[0] = char(size >> 16);
    image[1] = char(size >> 8);
    image[2] = char(size);
    return image;
}

} // namespace

class TestPedalSimTool : public QObject {
    Q_OBJECT

private slots:
    void answersDeviceInformation_data();
    void answersDeviceInformation();
    void reportsWhatReachedThePedal_data();
    void reportsWhatReachedThePedal();
    void faults_data();
    void faults();
    void keepsServingAcrossReopenAndClosedStdin();
    void endsCleanly_data();
    void endsCleanly();
    void rejectsBadOptions_data();
    void rejectsBadOptions();
};

void TestPedalSimTool::answersDeviceInformation_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("firmware");

    QTest::newRow("as built") << QStringList{} << 18;
    QTest::newRow("firmware 7") << QStringList{"--firmware-version", "7"} << 7;
    QTest::newRow("firmware 255") << QStringList{"--firmware-version", "255"} << 255;
    QTest::newRow("at wire speed") << QStringList{"--wire-speed", "--firmware-version", "42"} << 42;
}

void TestPedalSimTool::answersDeviceInformation()
{
    QFETCH(QStringList, args);
    QFETCH(int, firmware);
    PedalSimTool tool;
    std::optional<PedalPort> port;
    const QString error = startAndOpen(tool, port, args);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QVERIFY(port->send(InfoRequest));
    const QByteArray record = port->receiveRecord();
    const QList<int> fields = recordFields(record);
    QVERIFY2(fields.size() >= FullRecordFields, record.toHex(' ').constData());
    QCOMPARE(fields.first(), firmware);
    QCOMPARE(tool.waitForLines(1, AnswerTimeoutMs), QStringList{"rx 0200"});
}

void TestPedalSimTool::reportsWhatReachedThePedal_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("answer"); // what comes ahead of the record
    QTest::addColumn<int>("footswitchMode");

    QTest::newRow("midi channel") << QByteArray("\x07\x0A") << QStringList{"rx 070A"}
                                  << QByteArray() << 0;
    QTest::newRow("footswitch") << QByteArray("\x08\x01\x01") << QStringList{"rx 080101"}
                                << QByteArray() << 3;
    QTest::newRow("both in one write") << QByteArray("\x07\x0A\x08\x01\x01")
                                       << QStringList{"rx 070A", "rx 080101"} << QByteArray() << 3;
    QTest::newRow("algorithm image")
        << algorithmImage(40) << QStringList{"rx image 40 bytes 000028"}
        << QByteArray("Upload successful\r\n") << 0;
    // Its first byte is that of a live message; it reaches the pedal in many pieces.
    QTest::newRow("algorithm image over 64 KiB")
        << algorithmImage(70'000) << QStringList{"rx image 70000 bytes 011170"}
        << QByteArray("Upload successful\r\n") << 0;
}

void TestPedalSimTool::reportsWhatReachedThePedal()
{
    QFETCH(QByteArray, message);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, answer);
    QFETCH(int, footswitchMode);
    PedalSimTool tool;
    std::optional<PedalPort> port;
    const QString error = startAndOpen(tool, port, {});
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QVERIFY(port->send(message));
    QCOMPARE(tool.waitForLines(lines.size(), AnswerTimeoutMs), lines);
    // A later request finds the pedal as the message left it.
    QVERIFY(port->send(InfoRequest));
    const QByteArray got = port->receiveRecord();
    QVERIFY2(got.startsWith(answer), got.constData());
    const QList<int> fields = recordFields(got.mid(answer.size()));
    QVERIFY2(fields.size() >= FullRecordFields, got.toHex(' ').constData());
    QCOMPARE(fields.at(FootswitchField), footswitchMode);
    QCOMPARE(tool.waitForLines(lines.size() + 1, AnswerTimeoutMs), lines + QStringList{"rx 0200"});
}

void TestPedalSimTool::faults_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("answer");
    // Byte `lateByte` of the answer comes no sooner than `lateMs` after the request, while its
    // first byte came before then. -1: no timing to check.
    QTest::addColumn<int>("lateByte");
    QTest::addColumn<int>("lateMs");

    const QByteArray eight = QByteArray::fromHex("0102030405060708");
    const QByteArray wireLoad(1152, '\x55'); // 100 ms at 115200 baud
    QTest::newRow("no answer") << QStringList{"--no-answer"} << QByteArray() << -1 << 0;
    QTest::newRow("garbage") << QStringList{"--garbage", "4a554e4B0D"} << QByteArray("JUNK\r") << -1
                             << 0;
    QTest::newRow("short record") << QStringList{"--record-fields", "5", "--firmware-version", "9"}
                                  << QByteArray("9\r\n0\r\n4\r\n4\r\n0\r") << -1 << 0;
    QTest::newRow("delayed") << QStringList{"--delay", "250", "--garbage", "5A"} << QByteArray("Z")
                             << 0 << 250;
    QTest::newRow("split") << QStringList{"--delay",     "0",
                                          "--split",     "3",
                                          "--split-gap", "300",
                                          "--garbage",   QString::fromLatin1(eight.toHex())}
                           << eight << 3 << 300;
    QTest::newRow("wire speed") << QStringList{"--delay", "0", "--wire-speed", "--garbage",
                                               QString::fromLatin1(wireLoad.toHex())}
                                << wireLoad << 1151 << 99;
}

void TestPedalSimTool::faults()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, answer);
    QFETCH(int, lateByte);
    QFETCH(int, lateMs);
    PedalSimTool tool;
    std::optional<PedalPort> port;
    const QString error = startAndOpen(tool, port, args);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QVERIFY(port->send(InfoRequest));
    const Answer got = answer.isEmpty() ? port->receive(1, SilenceMs)
                                        : port->receive(answer.size(), AnswerTimeoutMs);
    QCOMPARE(got.bytes, answer);
    if (lateByte >= 0) {
        QVERIFY2(got.atMs.at(lateByte) >= lateMs,
                 qPrintable(QStringLiteral("byte %1 came after %2 ms")
                                .arg(lateByte)
                                .arg(got.atMs.at(lateByte))));
        if (lateByte > 0)
            QVERIFY2(
                got.atMs.first() < lateMs,
                qPrintable(QStringLiteral("first byte came after %1 ms").arg(got.atMs.first())));
    }
    QCOMPARE(tool.waitForLines(1, AnswerTimeoutMs), QStringList{"rx 0200"});
}

void TestPedalSimTool::keepsServingAcrossReopenAndClosedStdin()
{
    PedalSimTool tool;
    std::optional<PedalPort> port;
    const QString error = startAndOpen(tool, port, {});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Without --exit-on-stdin-eof the end of stdin means nothing.
    tool.process().closeWriteChannel();
    // The editor lets go of the port and takes it again: the line must not have hung up.
    port->close();
    QTest::qWait(50);
    const QString reopenError = port->open();
    QVERIFY2(reopenError.isEmpty(), qPrintable(reopenError));

    QVERIFY(port->send(InfoRequest));
    QVERIFY(recordFields(port->receiveRecord()).size() >= FullRecordFields);
    QCOMPARE(tool.process().state(), QProcess::Running);
}

void TestPedalSimTool::endsCleanly_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("signal"); // 0: close the tool's stdin instead

    QTest::newRow("SIGTERM") << QStringList{} << int(SIGTERM);
    QTest::newRow("SIGINT") << QStringList{} << int(SIGINT);
    QTest::newRow("stdin ends") << QStringList{"--exit-on-stdin-eof"} << 0;
}

void TestPedalSimTool::endsCleanly()
{
    QFETCH(QStringList, args);
    QFETCH(int, signal);
    PedalSimTool tool;
    std::optional<PedalPort> port;
    const QString error = startAndOpen(tool, port, args);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    if (signal != 0)
        QCOMPARE(::kill(static_cast<pid_t>(tool.process().processId()), signal), 0);
    else
        tool.process().closeWriteChannel();
    QVERIFY(tool.process().waitForFinished(StartTimeoutMs));
    QCOMPARE(tool.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.process().exitCode(), 0);
}

void TestPedalSimTool::rejectsBadOptions_data()
{
    QTest::addColumn<QStringList>("args");

    QTest::newRow("firmware version over 255") << QStringList{"--firmware-version", "256"};
    QTest::newRow("negative delay") << QStringList{"--delay", "-5"};
    QTest::newRow("garbage not hex") << QStringList{"--garbage", "0G"};
    QTest::newRow("garbage odd digits") << QStringList{"--garbage", "ABC"};
    QTest::newRow("unknown option") << QStringList{"--baud", "9600"};
}

void TestPedalSimTool::rejectsBadOptions()
{
    QFETCH(QStringList, args);
    QProcess process;
    process.start(QStringLiteral(GRAVOC_PEDAL_SIM_PATH), args);
    QVERIFY(process.waitForFinished(StartTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    // No port announced: nothing is served.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QVERIFY(!process.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(TestPedalSimTool)
#include "tst_pedalsim_tool.moc"
