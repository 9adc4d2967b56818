// The serial port backend, end to end over a pseudo-terminal: the test plays the pedal on the
// master end, the driver opens the slave end as if it were the pedal's FT230X port.

#include "PseudoTerminal.h"
#include "QueueWait.h"
#include "device/SerialPortDriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>

#include <termios.h>
#include <unistd.h>

using namespace gravoc;

namespace {

constexpr const char* MissingPort = "/dev/gravoc-test-no-such-port";

using test::waitForQueue;

QByteArray readAll(FtdiDriver& driver, FtHandle handle, std::uint32_t count, FtStatus* status)
{
    QByteArray bytes(static_cast<qsizetype>(count) + 16, '\xAA');
    std::uint32_t got = 0xFFFF;
    *status = driver.read(handle, bytes.data(), count, &got);
    bytes.truncate(got);
    return bytes;
}

termios lineSettings(const PseudoTerminal& pty)
{
    termios settings{};
    ::tcgetattr(pty.slaveFd(), &settings);
    return settings;
}

// How many of this process's descriptors are open on the device at `path` (Linux). After the
// master end closes, the kernel marks the link "(deleted)".
int descriptorsOn(const QString& path)
{
    const QByteArray wanted = path.toLocal8Bit();
    int found = 0;
    const QStringList fds =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& fd : fds) {
        char target[512];
        const QByteArray link = "/proc/self/fd/" + fd.toLatin1();
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        const QByteArray text(target, n > 0 ? n : 0);
        if (text == wanted || text == wanted + " (deleted)")
            ++found;
    }
    return found;
}

// Every call that takes a handle, with harmless arguments, for sweeping a handle's state.
QList<std::pair<const char*, std::function<FtStatus(FtdiDriver&, FtHandle)>>> handleCalls()
{
    return {
        {"setBaudRate", [](FtdiDriver& d, FtHandle h) { return d.setBaudRate(h, 115200); }},
        {"setDataCharacteristics",
         [](FtdiDriver& d, FtHandle h) { return d.setDataCharacteristics(h, 8, 0, 0); }},
        {"purge", [](FtdiDriver& d, FtHandle h) { return d.purge(h, FT_PURGE_RX); }},
        {"write",
         [](FtdiDriver& d, FtHandle h) {
             std::uint32_t written = 0;
             return d.write(h, "x", 1, &written);
         }},
        {"getQueueStatus",
         [](FtdiDriver& d, FtHandle h) {
             std::uint32_t queued = 0;
             return d.getQueueStatus(h, &queued);
         }},
        {"read",
         [](FtdiDriver& d, FtHandle h) {
             char byte = 0;
             std::uint32_t got = 0;
             return d.read(h, &byte, 1, &got);
         }},
    };
}

} // namespace

class TestSerialPortDriver : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsExtraPortsLast();
    void openEx_data();
    void openEx();
    void opensAt115200EightNOne();
    void setBaudRate_data();
    void setBaudRate();
    void setDataCharacteristics_data();
    void setDataCharacteristics();
    void purgeMasks_data();
    void purgeMasks();
    void writeReachesThePedal();
    void transmitPurgeKeepsWhatWasWritten_data();
    void transmitPurgeKeepsWhatWasWritten();
    void receivedBytesQueueAndReadWithoutEventLoop();
    void deadHandles_data();
    void deadHandles();
    void lossIsReportedOnce_data();
    void lossIsReportedOnce();

private:
    FtHandle openPty();

    std::unique_ptr<PseudoTerminal> m_pty;
    std::unique_ptr<SerialPortDriver> m_driver;
};

void TestSerialPortDriver::init()
{
    m_pty = std::make_unique<PseudoTerminal>();
    QVERIFY2(m_pty->isOpen(), qPrintable(m_pty->errorString()));
    m_driver = std::make_unique<SerialPortDriver>(
        QStringList{m_pty->slavePath(), QString::fromLatin1(MissingPort)});
}

void TestSerialPortDriver::cleanup()
{
    m_driver.reset();
    m_pty.reset();
}

FtHandle TestSerialPortDriver::openPty()
{
    FtHandle handle = 0;
    const FtStatus status = m_driver->openEx(m_pty->slavePath().toUtf8().constData(),
                                             FT_OPEN_BY_SERIAL_NUMBER, &handle);
    if (status != FT_OK)
        qWarning("opening %s failed with %u", qPrintable(m_pty->slavePath()), status);
    return status == FT_OK ? handle : 0;
}

void TestSerialPortDriver::listsExtraPortsLast()
{
    std::uint32_t count = 0;
    QCOMPARE(m_driver->listDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    QVERIFY(count >= 1);

    auto text = [&](std::uint32_t index, std::uint32_t by) {
        char area[FT_LIST_AREA_SIZE];
        std::memset(area, 'x', sizeof area);
        const FtStatus status = m_driver->listDevices(
            reinterpret_cast<void*>(std::uintptr_t{index}), area, FT_LIST_BY_INDEX | by);
        return status == FT_OK ? QByteArray(area, qstrnlen(area, sizeof area)) : QByteArray("?");
    };
    // The --port entries come after any FTDI port the machine has, in the order given; one whose
    // path leads nowhere is left out.
    QCOMPARE(text(count - 1, FT_OPEN_BY_SERIAL_NUMBER), m_pty->slavePath().toUtf8());
    QCOMPARE(text(count - 1, FT_OPEN_BY_DESCRIPTION), QByteArray("FT230X Basic UART"));
    for (std::uint32_t i = 0; i < count; ++i)
        QVERIFY(text(i, FT_OPEN_BY_SERIAL_NUMBER) != QByteArray(MissingPort));
    for (std::uint32_t i = 0; i + 1 < count; ++i)
        QVERIFY(text(i, FT_OPEN_BY_DESCRIPTION) != "?");

    // The pseudo-terminal goes away: so does its entry.
    m_pty.reset();
    std::uint32_t without = 0;
    QCOMPARE(m_driver->listDevices(&without, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    QCOMPARE(without, count - 1);
}

void TestSerialPortDriver::openEx_data()
{
    QTest::addColumn<QByteArray>("arg");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<bool>("alreadyOpen");
    QTest::addColumn<quint32>("expected");

    const QByteArray unknown = "GRV-NOT-A-PEDAL";
    // The slave path is filled in by the test; an empty arg stands for it.
    QTest::newRow("by serial number")
        << QByteArray() << quint32(FT_OPEN_BY_SERIAL_NUMBER) << false << quint32(FT_OK);
    QTest::newRow("unknown serial number")
        << unknown << quint32(FT_OPEN_BY_SERIAL_NUMBER) << false << quint32(FT_DEVICE_NOT_FOUND);
    QTest::newRow("serial number is not a description")
        << QByteArray() << quint32(FT_OPEN_BY_DESCRIPTION) << false << quint32(FT_DEVICE_NOT_FOUND);
    QTest::newRow("listed port that does not exist")
        << QByteArray(MissingPort) << quint32(FT_OPEN_BY_SERIAL_NUMBER) << false
        << quint32(FT_DEVICE_NOT_FOUND);
    QTest::newRow("already open") << QByteArray() << quint32(FT_OPEN_BY_SERIAL_NUMBER) << true
                                  << quint32(FT_DEVICE_NOT_OPENED);
    QTest::newRow("no open flag") << QByteArray() << quint32(0) << false
                                  << quint32(FT_INVALID_PARAMETER);
    QTest::newRow("by location flag")
        << QByteArray() << quint32(4) << false << quint32(FT_INVALID_PARAMETER);
}

void TestSerialPortDriver::openEx()
{
    QFETCH(QByteArray, arg);
    QFETCH(quint32, flags);
    QFETCH(bool, alreadyOpen);
    QFETCH(quint32, expected);
    if (arg.isEmpty())
        arg = m_pty->slavePath().toUtf8();

    FtHandle first = 0;
    if (alreadyOpen) {
        first = openPty();
        QVERIFY(first != 0);
    }
    FtHandle handle = 0xBAD;
    QCOMPARE(m_driver->openEx(arg.constData(), flags, &handle), FtStatus(expected));
    if (expected == FT_OK)
        QVERIFY(handle != 0);
    else
        QCOMPARE(handle, FtHandle(0));

    // A handle is never given out twice, not even after the first one was closed.
    if (expected == FT_OK) {
        QCOMPARE(m_driver->close(handle), FT_OK);
        const FtHandle again = openPty();
        QVERIFY(again != 0);
        QVERIFY(again != handle);
    }
}

void TestSerialPortDriver::opensAt115200EightNOne()
{
    // Leave the line in a state the driver has to undo.
    termios odd = lineSettings(*m_pty);
    ::cfsetispeed(&odd, B9600);
    ::cfsetospeed(&odd, B9600);
    odd.c_cflag |= CSTOPB | CRTSCTS;
    QCOMPARE(::tcsetattr(m_pty->slaveFd(), TCSANOW, &odd), 0);

    QVERIFY(openPty() != 0);
    const termios line = lineSettings(*m_pty);
    QCOMPARE(::cfgetospeed(&line), speed_t(B115200));
    QCOMPARE(::cfgetispeed(&line), speed_t(B115200));
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
}

void TestSerialPortDriver::setBaudRate_data()
{
    QTest::addColumn<quint32>("baud");
    QTest::addColumn<quint32>("expected");
    QTest::addColumn<quint32>("lineSpeed");

    QTest::newRow("9600") << 9600u << quint32(FT_OK) << quint32(B9600);
    QTest::newRow("57600") << 57600u << quint32(FT_OK) << quint32(B57600);
    QTest::newRow("zero is refused") << 0u << quint32(FT_INVALID_BAUD_RATE) << quint32(B115200);
}

void TestSerialPortDriver::setBaudRate()
{
    QFETCH(quint32, baud);
    QFETCH(quint32, expected);
    QFETCH(quint32, lineSpeed);

    const FtHandle handle = openPty();
    QVERIFY(handle != 0);
    QCOMPARE(m_driver->setBaudRate(handle, baud), FtStatus(expected));
    const termios line = lineSettings(*m_pty);
    QCOMPARE(quint32(::cfgetospeed(&line)), lineSpeed);
}

void TestSerialPortDriver::setDataCharacteristics_data()
{
    QTest::addColumn<int>("wordLength");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<quint32>("expected");
    // What the line shows afterwards. A pseudo-terminal forces CS8 and clears PARENB, but keeps
    // CSTOPB, PARODD and CMSPAR, which is enough to tell the modes apart.
    QTest::addColumn<bool>("twoStopBits");
    QTest::addColumn<quint32>("parityFlags");

    const auto ok = quint32(FT_OK);
    const auto bad = quint32(FT_INVALID_PARAMETER);
    QTest::newRow("8N1") << 8 << 0 << 0 << ok << false << 0u;
    QTest::newRow("8N2") << 8 << 2 << 0 << ok << true << 0u;
    QTest::newRow("8O1") << 8 << 0 << 1 << ok << false << quint32(PARODD);
#ifdef CMSPAR
    QTest::newRow("8M1") << 8 << 0 << 3 << ok << false << quint32(PARODD | CMSPAR);
    QTest::newRow("8S2") << 8 << 2 << 4 << ok << true << quint32(CMSPAR);
#endif
    // A pseudo-terminal refuses 7 data bits (the FT230X takes them): the port reports the setting
    // unsupported, which is an invalid parameter to the editor.
    QTest::newRow("7 data bits on a pty") << 7 << 0 << 0 << bad << false << 0u;
    // Refused settings leave the line as it was: one stop bit, no parity.
    QTest::newRow("6 data bits") << 6 << 2 << 1 << bad << false << 0u;
    QTest::newRow("1.5 stop bits code") << 8 << 1 << 1 << bad << false << 0u;
    QTest::newRow("parity code 5") << 8 << 2 << 5 << bad << false << 0u;
}

void TestSerialPortDriver::setDataCharacteristics()
{
    QFETCH(int, wordLength);
    QFETCH(int, stopBits);
    QFETCH(int, parity);
    QFETCH(quint32, expected);
    QFETCH(bool, twoStopBits);
    QFETCH(quint32, parityFlags);

    const FtHandle handle = openPty();
    QVERIFY(handle != 0);
    QCOMPARE(m_driver->setDataCharacteristics(handle, std::uint8_t(wordLength),
                                              std::uint8_t(stopBits), std::uint8_t(parity)),
             FtStatus(expected));
    const termios line = lineSettings(*m_pty);
    QCOMPARE((line.c_cflag & CSTOPB) != 0, twoStopBits);
    tcflag_t parityMask = PARODD;
#ifdef CMSPAR
    parityMask |= CMSPAR;
#endif
    QCOMPARE(quint32(line.c_cflag & parityMask), parityFlags);
}

void TestSerialPortDriver::purgeMasks_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<quint32>("expected");

    QTest::newRow("rx") << FT_PURGE_RX << quint32(FT_OK);
    QTest::newRow("tx") << FT_PURGE_TX << quint32(FT_OK);
    QTest::newRow("both") << (FT_PURGE_RX | FT_PURGE_TX) << quint32(FT_OK);
    QTest::newRow("none") << 0u << quint32(FT_INVALID_PARAMETER);
    QTest::newRow("unknown bit") << (FT_PURGE_RX | 4u) << quint32(FT_INVALID_PARAMETER);
}

void TestSerialPortDriver::purgeMasks()
{
    QFETCH(quint32, mask);
    QFETCH(quint32, expected);

    const FtHandle handle = openPty();
    QVERIFY(handle != 0);
    QCOMPARE(m_driver->purge(handle, mask), FtStatus(expected));
}

// A restore writes its live messages (14 of 7 bytes) one by one and asks for the device
// information at once; the request purges the transmit side first. The purge drops stale bytes,
// never these: every live message reaches the pedal, then the request. Repeated, because the loss
// this guards against depends on how soon the far end of the line takes the bytes.
void TestSerialPortDriver::transmitPurgeKeepsWhatWasWritten_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::newRow("transmit") << FT_PURGE_TX;
    QTest::newRow("both, as before a request") << (FT_PURGE_RX | FT_PURGE_TX);
}

void TestSerialPortDriver::transmitPurgeKeepsWhatWasWritten()
{
    QFETCH(quint32, mask);
    const FtHandle handle = openPty();
    QVERIFY(handle != 0);
    for (int round = 0; round < 20; ++round) {
        QByteArray expected;
        for (int n = 0; n < 14; ++n) {
            const QByteArray message =
                QByteArray("\xB0\x07") + char(n) + char(round) + QByteArray("\x00\x12\x34", 3);
            std::uint32_t written = 0;
            QCOMPARE(m_driver->write(handle, message.constData(), 7, &written), FT_OK);
            QCOMPARE(written, 7u);
            expected += message;
        }
        QCOMPARE(m_driver->purge(handle, mask), FT_OK);
        const QByteArray request("\xB0\x01\x00", 3);
        std::uint32_t written = 0;
        QCOMPARE(m_driver->write(handle, request.constData(), 3, &written), FT_OK);
        expected += request;
        const QByteArray arrived = m_pty->readMaster(expected.size(), 2000);
        QVERIFY2(arrived == expected, qPrintable(QStringLiteral("round %1: %2 of %3 bytes arrived")
                                                     .arg(round)
                                                     .arg(arrived.size())
                                                     .arg(expected.size())));
    }
}

void TestSerialPortDriver::writeReachesThePedal()
{
    const FtHandle handle = openPty();
    QVERIFY(handle != 0);

    // Bytes a cooked terminal would eat or change (NUL, LF, CR, XON, XOFF, ^C, DEL, 0xFF), then a
    // block larger than one chunk of the port.
    QByteArray frame("\x00\x0A\x0D\x11\x13\x03\x7F\xFF\xF0\x0F", 10);
    for (int i = 0; i < 1000; ++i)
        frame.append(char(i * 7));
    std::uint32_t written = 0;
    QCOMPARE(m_driver->write(handle, frame.constData(), std::uint32_t(frame.size()), &written),
             FT_OK);
    QCOMPARE(written, std::uint32_t(frame.size()));
    // Everything is out when write returns; reading gets exactly the frame and nothing more.
    QCOMPARE(m_pty->readMaster(frame.size() + 1, 300), frame);
}

void TestSerialPortDriver::receivedBytesQueueAndReadWithoutEventLoop()
{
    const FtHandle handle = openPty();
    QVERIFY(handle != 0);
    FtStatus status = FT_OTHER_ERROR;

    std::uint32_t queued = 99;
    QCOMPARE(m_driver->getQueueStatus(handle, &queued), FT_OK);
    QCOMPARE(queued, 0u);
    QCOMPARE(readAll(*m_driver, handle, 8, &status), QByteArray());
    QCOMPARE(status, FT_OK);

    const QByteArray answer("\xF0\x01\x02\x00\x0D\x0A\x13\xF7", 8);
    QVERIFY(m_pty->writeMaster(answer));
    QCOMPARE(waitForQueue(*m_driver, handle, 8), 8u);

    // A read asking for fewer bytes takes only those; the rest stays queued.
    QCOMPARE(readAll(*m_driver, handle, 3, &status), answer.left(3));
    QCOMPARE(status, FT_OK);
    QCOMPARE(m_driver->getQueueStatus(handle, &queued), FT_OK);
    QCOMPARE(queued, 5u);
    QCOMPARE(readAll(*m_driver, handle, 100, &status), answer.mid(3));
    QCOMPARE(status, FT_OK);
    QCOMPARE(m_driver->getQueueStatus(handle, &queued), FT_OK);
    QCOMPARE(queued, 0u);

    // Purging the receive side drops what is waiting; only what comes after it is read.
    QVERIFY(m_pty->writeMaster("stale bytes"));
    QCOMPARE(waitForQueue(*m_driver, handle, 11), 11u);
    QCOMPARE(m_driver->purge(handle, FT_PURGE_RX), FT_OK);
    QCOMPARE(m_driver->getQueueStatus(handle, &queued), FT_OK);
    QCOMPARE(queued, 0u);
    QVERIFY(m_pty->writeMaster("fresh"));
    QCOMPARE(waitForQueue(*m_driver, handle, 5), 5u);
    QCOMPARE(readAll(*m_driver, handle, 64, &status), QByteArray("fresh"));
}

void TestSerialPortDriver::deadHandles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("zero") << QStringLiteral("zero");
    QTest::newRow("never opened") << QStringLiteral("never opened");
    QTest::newRow("closed") << QStringLiteral("closed");
}

void TestSerialPortDriver::deadHandles()
{
    QFETCH(QString, kind);

    // An open handle next to the dead one must not answer for it.
    const FtHandle live = openPty();
    QVERIFY(live != 0);
    FtHandle dead = 0;
    if (kind == QLatin1String("never opened"))
        dead = live + 1000;
    if (kind == QLatin1String("closed")) {
        const int withPort = descriptorsOn(m_pty->slavePath());
        QCOMPARE(m_driver->close(live), FT_OK);
        QCOMPARE(descriptorsOn(m_pty->slavePath()), withPort - 1);
        dead = live;
    }

    for (const auto& [name, call] : handleCalls())
        QVERIFY2(call(*m_driver, dead) == FT_INVALID_HANDLE, name);
    QCOMPARE(m_driver->close(dead), FT_INVALID_HANDLE);
}

void TestSerialPortDriver::lossIsReportedOnce_data()
{
    // How the driver first notices that the pedal is gone.
    QTest::addColumn<QString>("noticedBy");
    QTest::newRow("event loop") << QStringLiteral("event loop");
    QTest::newRow("getQueueStatus") << QStringLiteral("getQueueStatus");
    QTest::newRow("read") << QStringLiteral("read");
    QTest::newRow("write") << QStringLiteral("write");
}

void TestSerialPortDriver::lossIsReportedOnce()
{
    QFETCH(QString, noticedBy);

    const int ownDescriptors = descriptorsOn(m_pty->slavePath());
    const FtHandle handle = openPty();
    QVERIFY(handle != 0);
    QCOMPARE(descriptorsOn(m_pty->slavePath()), ownDescriptors + 1);
    QSignalSpy lost(m_driver.get(), &FtdiDriver::deviceLost);
    m_pty->closeMaster();

    if (noticedBy == QLatin1String("event loop")) {
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 2000);
    } else {
        // No event loop: the call itself finds out, fails, and has announced the loss on return.
        const auto calls = handleCalls();
        const auto it = std::find_if(calls.cbegin(), calls.cend(), [&](const auto& c) {
            return noticedBy == QLatin1String(c.first);
        });
        QVERIFY(it != calls.cend());
        QCOMPARE(it->second(*m_driver, handle), FT_IO_ERROR);
        QCOMPARE(lost.count(), 1);
    }
    QCOMPARE(lost.first().at(0).value<FtHandle>(), handle);
    QVERIFY(!lost.first().at(1).toString().isEmpty());

    // The port is released (a pedal plugged back in can be opened again), the event loop stays
    // idle instead of spinning on the hung-up line, and the loss is not announced again.
    QCOMPARE(descriptorsOn(m_pty->slavePath()), ownDescriptors);
    const std::clock_t cpuBefore = std::clock();
    QTest::qWait(300);
    const double cpuMs = 1000.0 * double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    QCOMPARE(lost.count(), 1);
    QVERIFY2(cpuMs < 150.0, qPrintable(QStringLiteral("%1 ms of CPU while idle").arg(cpuMs)));

    for (const auto& [name, call] : handleCalls())
        QVERIFY2(call(*m_driver, handle) == FT_IO_ERROR, name);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(m_driver->close(handle), FT_OK);
    QCOMPARE(m_driver->close(handle), FT_INVALID_HANDLE);
}

QTEST_GUILESS_MAIN(TestSerialPortDriver)
#include "tst_serialportdriver.moc"
