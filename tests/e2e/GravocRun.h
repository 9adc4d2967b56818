#pragma once

// Runs of the gravoc program on the simulated pedal served on a pseudo-terminal, for the
// whole-program tests.

#include "PedalSimProcess.h"
#include "PseudoTerminal.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>

namespace gravoc::test {

inline constexpr int RunTimeoutMs = 30'000;
inline constexpr int UpgradeTimeoutMs = 100'000;

struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Runs gravoc on the pedal's port to its end. With `terminal`, its standard error is that
// pseudo-terminal's slave, whose master is read as it goes so that gravoc never waits on it.
// `input` is what the player types on its standard input, which then ends.
inline Run runGravoc(const QString& port, const QStringList& arguments,
                     int timeoutMs = RunTimeoutMs, PseudoTerminal* terminal = nullptr,
                     const QByteArray& input = {})
{
    QProcess process;
    if (terminal)
        process.setStandardErrorFile(terminal->slavePath());
    process.start(QStringLiteral(GRAVOC_CLI_PATH),
                  QStringList{QStringLiteral("--port"), port} + arguments);
    process.write(input);
    process.closeWriteChannel();
    Run r;
    QByteArray err;
    const QDeadlineTimer deadline(timeoutMs);
    while (!process.waitForFinished(20) && !deadline.hasExpired()) {
        if (terminal)
            err += terminal->readMaster(1 << 16, 10);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        return r;
    }
    if (terminal)
        err += terminal->readMaster(1 << 16, 200);
    else
        err = process.readAllStandardError();
    r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(err);
    return r;
}

// Waits until the pedal has reported a line that starts so (it reads the port as it goes, and
// gravoc may have ended first); returns its lines then.
inline QStringList linesUpTo(const test::PedalSimProcess& pedal, const QString& start)
{
    const QDeadlineTimer deadline(5000);
    QStringList lines = pedal.lines();
    while (!deadline.hasExpired() &&
           std::none_of(lines.begin(), lines.end(),
                        [&](const QString& l) { return l.startsWith(start); })) {
        QThread::msleep(20);
        lines = pedal.lines();
    }
    return lines;
}

} // namespace gravoc::test
