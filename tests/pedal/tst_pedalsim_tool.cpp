// gravoc-pedal-sim end to end: the tool serves its pedal on a pseudo-terminal, and the test
// reaches the pedal through the serial backend, as the editor does when given --port.

#include "device/SerialPortDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <functional>
#include <optional>

#include <signal.h>

using namespace gravoc;

namespace {

constexpr int StartTimeoutMs = 5000;
constexpr int AnswerTimeoutMs = 3000;
// Long enough for any answer the pedal is not told to hold back (20 ms by default).
constexpr int SilenceMs = 500;
// A record is taken as whole when nothing more has come for this long.
constexpr int RecordQuietMs = 100;
// Firmware version, algorithm version (2), effect, footswitch mode, 4 assign flags, 4 assign
// addresses (2 each), 15 parameter values (4 each).
constexpr qsizetype FullRecordFields = 77;
constexpr int FootswitchField = 4;

const QByteArray InfoRequest("\x02\x00", 2);

// The tool, running for one test; killed on the way out whatever happened.
class PedalSimTool {
public:
    PedalSimTool() { m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel); }
    ~PedalSimTool()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(StartTimeoutMs);
        }
    }
    PedalSimTool(const PedalSimTool&) = delete;
    PedalSimTool& operator=(const PedalSimTool&) = delete;

    // Starts the tool and takes the port it announces on its first line. False when it did not.
    bool start(const QStringList& args)
    {
        m_process.start(QStringLiteral(GRAVOC_PEDAL_SIM_PATH), args);
        if (!m_process.waitForStarted(StartTimeoutMs) || waitForLines(1, StartTimeoutMs).isEmpty())
            return false;
        m_port = m_lines.takeFirst();
        return m_port.startsWith(QLatin1String("/dev/"));
    }
    QString port() const { return m_port; }
    QProcess& process() { return m_process; }

    // The lines after the port, once there are `count` of them or `timeoutMs` has passed.
    QStringList waitForLines(qsizetype count, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            m_partial.append(m_process.readAllStandardOutput());
            qsizetype end = 0;
            while ((end = m_partial.indexOf('\n')) >= 0) {
                m_lines.append(QString::fromLocal8Bit(m_partial.left(end)));
                m_partial.remove(0, end + 1);
            }
            const qint64 left = timeoutMs - timer.elapsed();
            if (m_lines.size() >= count || left <= 0 ||
                !m_process.waitForReadyRead(static_cast<int>(left)))
                return m_lines;
        }
    }

private:
    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
    QString m_port;
};

// What came back from the pedal, with each byte's arrival in milliseconds after the last send.
struct Answer {
    QByteArray bytes;
    QList<double> atMs;
};

// The pedal's port as the editor reaches it: listed among the FT230X ports, opened by serial
// number, 115200 baud 8N1, polled with a short sleep and the event loop turning in between.
class PedalPort {
public:
    explicit PedalPort(const QString& path) : m_path(path), m_driver(QStringList{path}) {}
    ~PedalPort() { close(); }
    PedalPort(const PedalPort&) = delete;
    PedalPort& operator=(const PedalPort&) = delete;

    // Empty on success, else what went wrong.
    QString open()
    {
        std::uint32_t count = 0;
        if (m_driver.listDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK || count < 1)
            return QStringLiteral("the pedal's port is not listed");
        const QByteArray serial = m_path.toUtf8();
        if (FtStatus s = m_driver.openEx(serial.constData(), FT_OPEN_BY_SERIAL_NUMBER, &m_handle))
            return QStringLiteral("openEx failed with %1").arg(s);
        if (FtStatus s = m_driver.setBaudRate(m_handle, 115200))
            return QStringLiteral("setBaudRate failed with %1").arg(s);
        if (FtStatus s = m_driver.setDataCharacteristics(m_handle, 8, 0, 0))
            return QStringLiteral("setDataCharacteristics failed with %1").arg(s);
        return {};
    }
    void close()
    {
        if (m_handle != 0)
            m_driver.close(m_handle);
        m_handle = 0;
    }

    bool send(const QByteArray& bytes)
    {
        m_sent.start();
        std::uint32_t written = 0;
        return m_driver.write(m_handle, bytes.constData(), static_cast<std::uint32_t>(bytes.size()),
                              &written) == FT_OK &&
               written == static_cast<std::uint32_t>(bytes.size());
    }

    // Reads until `count` bytes have come or `timeoutMs` has passed.
    Answer receive(qsizetype count, int timeoutMs)
    {
        return poll(timeoutMs,
                    [count](const Answer& a, double) { return a.bytes.size() >= count; });
    }
    // Reads until bytes have come and then nothing more for RecordQuietMs.
    QByteArray receiveRecord()
    {
        return poll(AnswerTimeoutMs,
                    [](const Answer& a, double nowMs) {
                        return !a.bytes.isEmpty() && nowMs - a.atMs.last() >= RecordQuietMs;
                    })
            .bytes;
    }

private:
    Answer poll(int timeoutMs, const std::function<bool(const Answer&, double)>& done)
    {
        Answer answer;
        QElapsedTimer timer;
        timer.start();
        auto nowMs = [this] { return static_cast<double>(m_sent.nsecsElapsed()) / 1e6; };
        while (!done(answer, nowMs()) && timer.elapsed() < timeoutMs) {
            std::uint32_t queued = 0;
            if (m_driver.getQueueStatus(m_handle, &queued) != FT_OK)
                break;
            if (queued == 0) {
                QCoreApplication::processEvents();
                QThread::msleep(1);
                continue;
            }
            QByteArray chunk(static_cast<qsizetype>(queued), '\0');
            std::uint32_t got = 0;
            if (m_driver.read(m_handle, chunk.data(), queued, &got) != FT_OK)
                break;
            const double at = nowMs();
            answer.bytes.append(chunk.left(got));
            for (std::uint32_t i = 0; i < got; ++i)
                answer.atMs.append(at);
        }
        return answer;
    }

    QString m_path;
    SerialPortDriver m_driver;
    FtHandle m_handle = 0;
    QElapsedTimer m_sent;
};

// The fields of a device-information record (decimal bytes, each ended by CR, LF between them),
// or an empty list when the bytes are not such a record.
QList<int> recordFields(const QByteArray& record)
{
    QList<int> fields;
    for (const QByteArray& field : record.split('\n')) {
        bool ok = false;
        const int value = field.endsWith('\r') ? field.chopped(1).toInt(&ok) : -1;
        if (!ok || value < 0 || value > 255 || field.startsWith('+'))
            return {};
        fields.append(value);
    }
    return fields;
}

QByteArray algorithmImage(qsizetype size)
{
    QByteArray image(size, '\x11');
    image[0] = char(size >> 16);
    image[1] = char(size >> 8);
    image[2] = char(size);
    return image;
}

// Starts the tool with `args` and opens the port it announces. Empty on success, else what went
// wrong.
QString startAndOpen(PedalSimTool& tool, std::optional<PedalPort>& port, const QStringList& args)
{
    if (!tool.start(args))
        return QStringLiteral("the tool did not announce its port");
    port.emplace(tool.port());
    return port->open();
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
