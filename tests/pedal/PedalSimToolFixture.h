#pragma once

// gravoc-pedal-sim, reached through the serial backend the way the editor reaches it when given
// --port: the tool run for one test, the port it announces, and what comes back.

#include "device/SerialPortDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <functional>
#include <optional>

namespace gravoc::test {

constexpr int StartTimeoutMs = 5000;
constexpr int AnswerTimeoutMs = 3000;
// A record is taken as whole when nothing more has come for this long.
constexpr int RecordQuietMs = 100;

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
inline QList<int> recordFields(const QByteArray& record)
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

// Starts the tool with `args` and opens the port it announces. Empty on success, else what went
// wrong.
inline QString startAndOpen(PedalSimTool& tool, std::optional<PedalPort>& port,
                            const QStringList& args)
{
    if (!tool.start(args))
        return QStringLiteral("the tool did not announce its port");
    port.emplace(tool.port());
    return port->open();
}

} // namespace gravoc::test
