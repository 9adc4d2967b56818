// The serial port backend over a pseudo-terminal, as the editor uses it: a port named by any path
// opens, and what the pedal sends while nobody reads stays bounded.

#include "PseudoTerminal.h"
#include "QueueWait.h"
#include "RecordingPrompts.h"
#include "device/DeviceLink.h"
#include "device/SerialPortDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

using namespace gravoc;

namespace {

using test::waitForQueue;

} // namespace

class TestSerialPortUse : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void anyPortPathOpens_data();
    void anyPortPathOpens();
    void bytesSentUnaskedStayBounded();
    void aPseudoTerminalRefusesLowLatencyAndGoesOn();

private:
    std::unique_ptr<PseudoTerminal> m_pty;
    std::unique_ptr<SerialPortDriver> m_driver;
};

void TestSerialPortUse::init()
{
    m_pty = std::make_unique<PseudoTerminal>();
    QVERIFY2(m_pty->isOpen(), qPrintable(m_pty->errorString()));
    m_driver = std::make_unique<SerialPortDriver>(QStringList{m_pty->slavePath()});
}

void TestSerialPortUse::cleanup()
{
    m_driver.reset();
    m_pty.reset();
}

void TestSerialPortUse::anyPortPathOpens_data()
{
    QTest::addColumn<int>("length"); // of the path named with --port; 0: the pty's own path
    QTest::newRow("the pty's own path") << 0;
    QTest::newRow("49 characters") << 49;
    QTest::newRow("50 characters") << 50;
    QTest::newRow("64 characters, as under /dev/serial/by-id") << 64;
    QTest::newRow("65 characters, longer than a listed serial number") << 65;
    QTest::newRow("200 characters") << 200;
}

void TestSerialPortUse::anyPortPathOpens()
{
    QFETCH(int, length);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = m_pty->slavePath();
    // A second port, on a pseudo-terminal of its own, whose path differs from the pedal's only
    // at its end (only ports that are there are listed).
    PseudoTerminal otherPty;
    QVERIFY2(otherPty.isOpen(), qPrintable(otherPty.errorString()));
    QString other = otherPty.slavePath();
    if (length > 0) {
        // Links named like /dev/serial/by-id/usb-FTDI_FT230X_Basic_UART_DK0AB1CD-if00-port0.
        const QString start = dir.path() + QStringLiteral("/usb-FTDI_");
        const QString end = QStringLiteral("-port0");
        if (start.size() + end.size() > length)
            QSKIP("The temporary folder's path is too long for this length.");
        path = start + QString(length - start.size() - end.size(), QLatin1Char('x')) + end;
        other = path.chopped(1) + QLatin1Char('1');
        QVERIFY(QFile::link(m_pty->slavePath(), path));
        QVERIFY(QFile::link(otherPty.slavePath(), other));
        QCOMPARE(path.size(), length);
    }
    SerialPortDriver driver({other, path});
    test::RecordingPrompts prompts;
    DeviceLink link(driver, prompts);

    // As Connect does: the last device listed, opened by the serial number listed for it.
    QCOMPARE(link.GetFTDeviceCount(), FT_OK);
    QVERIFY(link.ftDeviceCount() >= 2);
    QCOMPARE(link.GetFTDeviceSerialNo(link.ftDeviceCount() - 2), FT_OK);
    const QByteArray otherSerial = link.FT_Device_String();
    QCOMPARE(link.GetFTDeviceSerialNo(link.ftDeviceCount() - 1), FT_OK);
    const QString serial = QString::fromLocal8Bit(link.FT_Device_String());
    QCOMPARE(link.Open_USB_Device_By_Serial_Number(serial), FT_OK);
    QVERIFY(prompts.messages.isEmpty());

    // It is the pedal's port that opened.
    link.putHexText(u"0200", 2);
    QCOMPARE(link.WriteToDevice(2), 2u);
    QCOMPARE(m_pty->readMaster(3, 300), QByteArray("\x02\x00", 2));
    QCOMPARE(link.CloseDevice(), FT_OK);
    QVERIFY(serial.toLocal8Bit() != otherSerial);
    if (path.size() <= FT_OPEN_SERIAL_NUMBER_MAX) // a path that fits is its own serial number
        QCOMPARE(serial, path);

    // The full path opens it as well.
    FtHandle handle = 0;
    QCOMPARE(driver.openEx(path.toUtf8().constData(), FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
    QCOMPARE(driver.close(handle), FT_OK);
}

void TestSerialPortUse::bytesSentUnaskedStayBounded()
{
    FtHandle handle = 0;
    QCOMPARE(m_driver->openEx(m_pty->slavePath().toUtf8().constData(), FT_OPEN_BY_SERIAL_NUMBER,
                              &handle),
             FT_OK);

    // The pedal sends on and on while the editor is idle: its event loop runs, nothing is read.
    constexpr qint64 Chatter = 2 << 20;
    const QByteArray chunk(4096, 'u');
    qint64 sent = 0;
    QElapsedTimer total;
    total.start();
    QElapsedTimer stalled;
    while (sent < Chatter && total.elapsed() < 5000) {
        const ssize_t n = ::write(m_pty->masterFd(), chunk.constData(), size_t(chunk.size()));
        if (n > 0) {
            sent += n;
            stalled.invalidate();
        } else if (!stalled.isValid()) {
            stalled.start();
        } else if (stalled.elapsed() > 300) {
            break; // nothing more is taken off the line
        } else {
            QThread::msleep(1);
        }
        QCoreApplication::processEvents();
    }
    std::uint32_t queued = 0;
    QCOMPARE(m_driver->getQueueStatus(handle, &queued), FT_OK);
    QVERIFY2(queued <= SerialPortDriver::ReadBufferBytes,
             qPrintable(QStringLiteral("%1 bytes held").arg(queued)));
    QVERIFY2(sent < Chatter, qPrintable(QStringLiteral("%1 bytes taken").arg(sent)));

    // An answer that is waited for, after the purge that comes before a request, arrives whole.
    QCOMPARE(m_driver->purge(handle, FT_PURGE_RX), FT_OK);
    QByteArray answer;
    for (int i = 0; i < 300; ++i)
        answer.append(char('0' + i % 10));
    QVERIFY(m_pty->writeMaster(answer));
    QCOMPARE(waitForQueue(*m_driver, handle, std::uint32_t(answer.size())),
             std::uint32_t(answer.size()));
    QByteArray got(answer.size() + 16, '\0');
    std::uint32_t n = 0;
    QCOMPARE(m_driver->read(handle, got.data(), std::uint32_t(got.size()), &n), FT_OK);
    got.truncate(n);
    QCOMPARE(got, answer);
}

// A pseudo-terminal has no latency timer: low latency is refused, the port stays as it was, and
// it goes on carrying bytes both ways; putting back what was never set is no failure.
void TestSerialPortUse::aPseudoTerminalRefusesLowLatencyAndGoesOn()
{
    FtHandle handle = 0;
    QCOMPARE(m_driver->openEx(m_pty->slavePath().toUtf8().constData(), FT_OPEN_BY_SERIAL_NUMBER,
                              &handle),
             FT_OK);
    QCOMPARE(m_driver->setLowLatency(handle, true), FT_OTHER_ERROR);
    QCOMPARE(m_driver->setLowLatency(handle + 1000, true), FT_INVALID_HANDLE);

    const QByteArray frame("\x31\xCE", 2);
    std::uint32_t written = 0;
    QCOMPARE(m_driver->write(handle, frame.constData(), 2, &written), FT_OK);
    QCOMPARE(m_pty->readMaster(2, 300), frame);
    QVERIFY(m_pty->writeMaster(QByteArray(1, char(0x79))));
    QCOMPARE(waitForQueue(*m_driver, handle, 1), 1u);

    QCOMPARE(m_driver->setLowLatency(handle, false), FT_OK);
    QCOMPARE(m_driver->close(handle), FT_OK);
}

QTEST_GUILESS_MAIN(TestSerialPortUse)
#include "tst_serialportuse.moc"
