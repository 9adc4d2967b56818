// A wait for the pedal over the operating system's serial driver, on a pseudo-terminal: it sleeps
// until the pedal's bytes come and returns with them, and a silent pedal costs next to no looks
// at the port until the bound.

#include "PseudoTerminal.h"
#include "RecordingPrompts.h"
#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/Pacer.h"
#include "device/SerialPortDriver.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace gravoc;

namespace {

// The serial driver, counting how often a wait looks at the receive queue.
class CountingSerialDriver : public SerialPortDriver {
public:
    using SerialPortDriver::SerialPortDriver;
    FtStatus getQueueStatus(FtHandle handle, std::uint32_t* rxCount) override
    {
        ++looks;
        return SerialPortDriver::getQueueStatus(handle, rxCount);
    }
    int looks = 0;
};

struct Fixture {
    PseudoTerminal pty;
    CountingSerialDriver driver{QStringList{pty.slavePath()}};
    test::RecordingPrompts prompts;
    DebugLog log;
    RealPacer pacer;
    DeviceLink link{driver, prompts};
    Connection connection{link, log, pacer, prompts};

    bool open()
    {
        return pty.isOpen() && link.Open_USB_Device_By_Serial_Number(pty.slavePath()) == FT_OK;
    }
};

// Looks at the queue a wait of this length may take: one every MaxSleepMs, and a few more.
// A wait that polled every millisecond would take about one a millisecond.
int lookBudget(int waitMs)
{
    return waitMs / int(Connection::MaxSleepMs) + 6;
}

} // namespace

class TestSerialWait : public QObject {
    Q_OBJECT

private slots:
    void aWaitReturnsWhenThePedalAnswers_data()
    {
        QTest::addColumn<int>("answerAfterMs");
        QTest::newRow("soon") << 30;
        QTest::newRow("after a while") << 400;
    }
    void aWaitReturnsWhenThePedalAnswers()
    {
        QFETCH(int, answerAfterMs);
        Fixture f;
        QVERIFY2(f.open(), qPrintable(f.pty.errorString()));
        QTimer::singleShot(answerAfterMs, [&f] { f.pty.writeMaster(QByteArray("\x79", 1)); });

        QElapsedTimer clock;
        clock.start();
        const WaitOutcome outcome = f.connection.waitForFirstByte(2000);
        const qint64 took = clock.elapsed();

        QCOMPARE(outcome, WaitOutcome::Received);
        QVERIFY2(took >= answerAfterMs - 1, qPrintable(QString::number(took)));
        // Within a few milliseconds of the answer; the margin is for a loaded machine.
        QVERIFY2(took < answerAfterMs + 100, qPrintable(QString::number(took)));
        QVERIFY2(f.driver.looks <= lookBudget(answerAfterMs),
                 qPrintable(QString::number(f.driver.looks)));
        QCOMPARE(f.link.rxQueueCount(), 1u);
    }

    void aSilentPedalIsWaitedForUntilTheBoundWithFewLooks()
    {
        Fixture f;
        QVERIFY2(f.open(), qPrintable(f.pty.errorString()));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(f.connection.waitForFirstByte(600), WaitOutcome::TimedOut);
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= 600 && took < 900, qPrintable(QString::number(took)));
        QVERIFY2(f.driver.looks <= lookBudget(600), qPrintable(QString::number(f.driver.looks)));
    }

    void anAnswerInPartsIsReadWholeOnceTheLineIsQuiet()
    {
        Fixture f;
        QVERIFY2(f.open(), qPrintable(f.pty.errorString()));
        f.pty.writeMaster("Upload ");
        // The rest follows a moment later, well inside the reader's quiet time of 100 ms.
        QTimer::singleShot(30, [&f] { f.pty.writeMaster("successful\r\n"); });
        QCOMPARE(f.connection.waitForFirstByte(1000), WaitOutcome::Received);
        const Connection::ReplyText reply = f.connection.ReadReplyText();
        QCOMPARE(reply.text, QByteArray("Upload successful\r\n"));
    }

    void closingTheEditorEndsASleepingWaitAtOnce()
    {
        Fixture f;
        QVERIFY2(f.open(), qPrintable(f.pty.errorString()));
        QTimer::singleShot(100, [&f] { f.connection.cancelWaits(); });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(f.connection.waitForFirstByte(2000), WaitOutcome::Cancelled);
        QVERIFY2(clock.elapsed() < 400, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestSerialWait)
#include "tst_serialwait.moc"
