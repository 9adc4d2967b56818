// gravoc watch, run as a user runs it, on the pedal served on a pseudo-terminal whose own knob is
// turned: a line per change, plain or JSON Lines, and Ctrl+C ends it with exit code 0.

#include "PedalSimProcess.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <signal.h>

using namespace gravoc::test;

namespace {

// Lines of the pedal's log that start so.
QStringList linesStarting(const QStringList& lines, const QString& start)
{
    QStringList found;
    for (const QString& l : lines) {
        if (l.startsWith(start))
            found.append(l);
    }
    return found;
}

} // namespace

class TestGravocWatch : public QObject {
    Q_OBJECT
private slots:
    void watchTellsEachTurnUntilCtrlC_data()
    {
        QTest::addColumn<bool>("json");
        QTest::addColumn<bool>("byStdin");
        QTest::newRow("text, knob turned every 700 ms") << false << false;
        QTest::newRow("JSON Lines, knob turned every 700 ms") << true << false;
        QTest::newRow("text, knob turned by a line on the pedal's stdin") << false << true;
    }
    void watchTellsEachTurnUntilCtrlC()
    {
        QFETCH(bool, json);
        QFETCH(bool, byStdin);
        QTemporaryDir dir;
        PedalSimProcess pedal(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                              dir.filePath(QStringLiteral("pedal.log")));
        QStringList pedalArgs{QStringLiteral("--hold"), QStringLiteral("Input Level=852")};
        if (!byStdin)
            pedalArgs << QStringLiteral("--turn") << QStringLiteral("Input Level=256")
                      << QStringLiteral("--turn") << QStringLiteral("Input Level=852")
                      << QStringLiteral("--turn-every") << QStringLiteral("700");
        QVERIFY(pedal.start(pedalArgs));

        QProcess watch;
        QStringList args{QStringLiteral("watch"), QStringLiteral("--port"), pedal.port()};
        if (json)
            args << QStringLiteral("--json");
        watch.start(QStringLiteral(GRAVOC_CLI_PATH), args);
        QVERIFY(watch.waitForStarted());
        if (byStdin) {
            // The knob is turned once watch reads on its own: the first record of a connection
            // is taken when two answers agree, and the read after them comes a second later.
            const QDeadlineTimer first(5000);
            while (linesStarting(pedal.lines(), QStringLiteral("rx 0200")).size() < 3 &&
                   !first.hasExpired())
                QThread::msleep(20);
            pedal.process().write("turn Input Level=256\n");
            pedal.process().waitForBytesWritten(1000);
        }
        // Two changes told (one by stdin), then Ctrl+C.
        const int wanted = byStdin ? 1 : 2;
        QByteArray out;
        const QDeadlineTimer deadline(15'000);
        while (out.count('\n') < wanted && !deadline.hasExpired()) {
            watch.waitForReadyRead(100);
            out += watch.readAllStandardOutput();
        }
        QVERIFY2(out.count('\n') >= wanted, qPrintable(pedal.lines().join(QLatin1Char('\n'))));
        ::kill(static_cast<pid_t>(watch.processId()), SIGINT);
        QVERIFY(watch.waitForFinished(5000));
        out += watch.readAllStandardOutput();
        QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(watch.exitCode(), 0);
        // No word of an interruption: Ctrl+C is how a watch ends.
        QCOMPARE(watch.readAllStandardError(), QByteArray());

        const QStringList lines =
            QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QString expectedFirst = QStringLiteral("852 256");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString beforeAfter;
            if (json) {
                const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8()).object();
                QCOMPARE(o.size(), 4);
                QCOMPARE(o[u"name"].toString(), QStringLiteral("Input Level"));
                QVERIFY(QDateTime::fromString(o[u"time"].toString(), Qt::ISODateWithMs).isValid());
                beforeAfter =
                    QStringLiteral("%1 %2").arg(o[u"before"].toInt()).arg(o[u"after"].toInt());
            } else {
                static const QRegularExpression text(
                    QStringLiteral("^\\d\\d:\\d\\d:\\d\\d Input Level (\\d+) \u2192 (\\d+)$"));
                const QRegularExpressionMatch m = text.match(lines[i]);
                QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
                beforeAfter = m.captured(1) + QLatin1Char(' ') + m.captured(2);
            }
            // Each change goes from the value before to the one the knob was turned to, and the
            // next turns it back. (A turn may fall between the two answers that agree on the
            // first record: the first change is then back to 852.)
            if (i == 0 && !byStdin && beforeAfter == QStringLiteral("256 852"))
                expectedFirst = beforeAfter;
            const QString back = expectedFirst.section(QLatin1Char(' '), 1) + QLatin1Char(' ') +
                                 expectedFirst.section(QLatin1Char(' '), 0, 0);
            QCOMPARE(beforeAfter, i % 2 == 0 ? expectedFirst : back);
        }
        // The pedal got reads and nothing else: watch never changes it.
        const QStringList received = linesStarting(pedal.lines(), QStringLiteral("rx "));
        QVERIFY(received.size() >= 2);
        QCOMPARE(received.filter(QStringLiteral("rx 0200")).size(), received.size());
        QVERIFY(pedal.stop());
    }
};

QTEST_GUILESS_MAIN(TestGravocWatch)
#include "tst_gravoc_watch_over_pty.moc"
