#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <signal.h>

namespace gravoc::test {

// gravoc-pedal-sim, run by a test or a benchmark. Its lines go to a file rather than a pipe: a
// pedal that reports every bootloader frame must never stall on a reader that is busy elsewhere.
// Killed on the way out if it is still running.
class PedalSimProcess {
public:
    PedalSimProcess(const QString& program, const QString& logPath)
        : m_program(program), m_logPath(logPath)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(logPath);
    }
    ~PedalSimProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    PedalSimProcess(const PedalSimProcess&) = delete;
    PedalSimProcess& operator=(const PedalSimProcess&) = delete;

    // Starts the tool and waits for the port it announces. False when it did not.
    bool start(const QStringList& args, int timeoutMs = 5000)
    {
        m_process.start(m_program, args);
        if (!m_process.waitForStarted(timeoutMs))
            return false;
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            const QStringList got = lines();
            if (!got.isEmpty()) {
                m_port = got.first();
                return m_port.startsWith(QLatin1String("/dev/"));
            }
            QThread::msleep(10);
        }
        return false;
    }
    QString port() const { return m_port; }
    QProcess& process() { return m_process; }

    // The whole lines written so far, the port first.
    QStringList lines() const
    {
        QFile log(m_logPath);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QByteArray text = log.readAll();
        text.truncate(text.lastIndexOf('\n') + 1);
        QStringList result = QString::fromLocal8Bit(text).split(QLatin1Char('\n'));
        result.removeLast();
        return result;
    }

    // Ends the tool as a user does (SIGTERM). True when it ended by itself with exit code 0.
    bool stop(int timeoutMs = 5000)
    {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        return m_process.waitForFinished(timeoutMs) &&
               m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    QString m_program;
    QString m_logPath;
    QProcess m_process;
    QString m_port;
};

} // namespace gravoc::test
