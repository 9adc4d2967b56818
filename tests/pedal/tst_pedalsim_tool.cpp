// gravoc-pedal-sim end to end: the tool serves its pedal on a pseudo-terminal, and the test
// reaches the pedal through the serial backend, as the editor does when given --port.

#include "PedalSimToolFixture.h"

#include <QTest>

#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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

// The resident memory of a process, in KiB, or -1 where the system does not say.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Reads what the port has until nothing more has come for quietMs.
QByteArray drain(int fd, int quietMs)
{
    QByteArray got;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < quietMs) {
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            got.append(chunk, n);
            quiet.restart();
        } else {
            QThread::msleep(1);
        }
    }
    return got;
}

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
    void answersNobodyReadsAreBounded_data();
    void answersNobodyReadsAreBounded();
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

void TestPedalSimTool::answersNobodyReadsAreBounded_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("answered at once") << QStringList{"--delay", "0"};
    QTest::newRow("at wire speed") << QStringList{"--delay", "0", "--wire-speed"};
}

// The port is flooded with requests and never read: the answers the tool keeps for it stay
// bounded (without a bound, 10 MB and more would pile up here), and once the port is read again the
// pedal answers a request whole.
void TestPedalSimTool::answersNobodyReadsAreBounded()
{
    QFETCH(QStringList, args);
    PedalSimTool tool;
    QVERIFY(tool.start(args));
    const qint64 pid = tool.process().processId();
    const qint64 before = residentKiB(pid);
    if (before < 0)
        QSKIP("the system does not say how much memory a process holds");
    const int fd = ::open(tool.port().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);

    constexpr int Requests = 50'000;
    const QByteArray burst = InfoRequest.repeated(1000);
    // The tool's log lines are taken as they come, so that its stdout never fills up.
    const auto takeLines = [&tool] {
        tool.process().waitForReadyRead(0);
        tool.waitForLines(0, 0);
    };
    QElapsedTimer spent;
    spent.start();
    for (int i = 0; i < Requests / 1000 && spent.elapsed() < 60'000; ++i) {
        for (qsizetype at = 0; at < burst.size() && spent.elapsed() < 60'000;) {
            const ssize_t n = ::write(fd, burst.constData() + at, size_t(burst.size() - at));
            if (n > 0)
                at += n;
            else
                takeLines();
        }
        takeLines();
    }
    const qsizetype lines = tool.waitForLines(Requests, 30'000).size();
    const qint64 grownKiB = residentKiB(pid) - before;
    QVERIFY2(grownKiB < 4 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(grownKiB)));
    // Its log still has a line for every request.
    QCOMPARE(lines, Requests);

    drain(fd, 300);
    QCOMPARE(::write(fd, InfoRequest.constData(), 2), ssize_t(2));
    const QByteArray record = drain(fd, 300);
    QVERIFY2(recordFields(record).size() >= FullRecordFields, record.left(64).toHex(' ').data());
    ::close(fd);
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
