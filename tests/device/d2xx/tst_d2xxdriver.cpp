// The D2XX backend against the fake D2XX library: loading, and each call reaching the library and
// its answer coming back.

#include "ManualPacer.h"
#include "RecordingPrompts.h"
#include "base/DebugLog.h"
#include "device/Connection.h"
#include "device/D2xxDriver.h"
#include "device/DeviceLink.h"
#include "device/PedalWatch.h"

#include <QElapsedTimer>
#include <QLibrary>
#include <QSignalSpy>
#include <QTest>

using namespace gravoc;

namespace {

// The fake library's control calls, resolved by the test itself.
struct FakeControl {
    // Each pointer stays null until initTestCase resolves it from the fake library. init calls
    // reset before every test, so devices, queued bytes and pending failures from one test do not
    // carry into the next.
    void (*reset)() = nullptr;
    // Appends a device to the fake's list. The order of these calls gives the indexes that
    // listsByIndex checks.
    void (*addDevice)(const char* serial, const char* description) = nullptr;
    // Puts bytes on the receive side of the open device, as if the pedal had sent them, so the
    // driver's getQueueStatus and read see them.
    void (*pushRx)(const void* bytes, unsigned n) = nullptr;
    // Copies up to cap bytes that reached the fake's transmit side into buf and returns the count.
    // Tests use the count to see that nothing extra was sent.
    unsigned (*takeTx)(void* buf, unsigned cap) = nullptr;
    // The baud rate of the last FT_SetBaudRate the fake received, so configures checks what
    // reached the library, not only the returned status.
    unsigned (*lastBaud)() = nullptr;
    // Writes the last word length, stop bits and parity the fake received through the three
    // pointers.
    void (*lastDataCharacteristics)(unsigned char* wordLength, unsigned char* stopBits,
                                    unsigned char* parity) = nullptr;
    // Makes the next call of the named library function fail with status. The tests call it just
    // before the one call they want to fail.
    void (*failNext)(const char* callName, unsigned status) = nullptr;
    // Handles the fake holds open. It must rise only on FT_OK, and it must be back to 0 once the
    // driver has let go of a lost or closed handle.
    unsigned (*openCount)() = nullptr;
    // Takes the rate at which the fake lets held transmit bytes out. The data rows use 7 for
    // steps, 98 (all 14 messages) for at once, and 0 for a stuck line.
    void (*holdTx)(long perStatus) = nullptr;
    // Returns the timer at index, copies up to cap of the values set on it into sets, and gives
    // their total in setCount. The total can exceed cap.
    unsigned (*latencyTimer)(unsigned index, unsigned char* sets, unsigned cap,
                             unsigned* setCount) = nullptr;
    // Sets the timer from outside the driver, as the chip or another program would. The value does
    // not show up among the recorded sets.
    void (*setLatencyTimer)(unsigned index, unsigned char timerMs) = nullptr;
};

// openPedalA opens pedal A. callOn opens pedal B for FT_OpenEx, so that call never meets A already
// open, which would be refused with FT_DEVICE_NOT_OPENED.
constexpr char kSerialA[] = "GV000001";
constexpr char kSerialB[] = "GV000002";
// Exactly as long as the listing area, so it arrives without a terminating zero.
const QByteArray kSerial64 = QByteArray("GV").append(62, '7');

// The seven calls that take a handle. refusesClosedOrNullHandle makes two rows from each, and
// reportsLostDeviceOnce leaves out FT_Close because closing is how a lost handle is let go.
const QByteArrayList kHandleCalls = {"FT_SetBaudRate", "FT_SetDataCharacteristics", "FT_Purge",
                                     "FT_Write",       "FT_GetQueueStatus",         "FT_Read",
                                     "FT_Close"};

// Makes the named call on handle with harmless arguments: 115200 baud, 8N1, purge both queues,
// write or read three bytes. FT_ListDevices counts devices; FT_OpenEx opens the second pedal.
FtStatus callOn(FtdiDriver& driver, const QByteArray& call, FtHandle handle)
{
    // One output shared by the count, written and read calls. Only the returned status is checked,
    // never this value.
    std::uint32_t n = 0;
    // Serves both as the source of the write and as the buffer of the read.
    char bytes[3] = {1, 2, 3};
    if (call == "FT_ListDevices")
        return driver.listDevices(&n, nullptr, FT_LIST_NUMBER_ONLY);
    if (call == "FT_OpenEx") {
        // Pedal B's handle is dropped. In passesInjectedFailureOn the open is made to fail, and no
        // other test passes FT_OpenEx here.
        FtHandle other = 0;
        return driver.openEx(kSerialB, FT_OPEN_BY_SERIAL_NUMBER, &other);
    }
    if (call == "FT_SetBaudRate")
        return driver.setBaudRate(handle, 115200);
    if (call == "FT_SetDataCharacteristics")
        return driver.setDataCharacteristics(handle, 8, 0, 0);
    if (call == "FT_Purge")
        return driver.purge(handle, FT_PURGE_RX | FT_PURGE_TX);
    if (call == "FT_Write")
        return driver.write(handle, bytes, sizeof bytes, &n);
    if (call == "FT_GetQueueStatus")
        return driver.getQueueStatus(handle, &n);
    if (call == "FT_Read")
        return driver.read(handle, bytes, sizeof bytes, &n);
    if (call == "FT_Close")
        return driver.close(handle);
    // A misspelt call name in a data table ends the run instead of producing a status of its own.
    qFatal("no such call: %s", call.constData());
}

} // namespace

// Every slot runs between init and cleanup, so each starts with a freshly reset fake and a newly
// loaded driver. Each _data slot feeds rows to the slot of the same name.
class TestD2xxDriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusesUnusableLibrary_data();
    void refusesUnusableLibrary();
    void loadsByDefaultName();
    void countsDevices_data();
    void countsDevices();
    void listsByIndex_data();
    void listsByIndex();
    void opensBySerialNumber_data();
    void opensBySerialNumber();
    void configures_data();
    void configures();
    void writes();
    void readsWhatIsWaiting_data();
    void readsWhatIsWaiting();
    void purges_data();
    void purges();
    void transmitPurgeLetsWrittenBytesOut_data();
    void transmitPurgeLetsWrittenBytesOut();
    void refusesClosedOrNullHandle_data();
    void refusesClosedOrNullHandle();
    void passesInjectedFailureOn_data();
    void passesInjectedFailureOn();
    void reportsLostDeviceOnce_data();
    void reportsLostDeviceOnce();
    void theWatchFindsAnIdleLossAndTheDeviceList();
    void lowLatencySetsAndPutsBackTheTimer_data();
    void lowLatencySetsAndPutsBackTheTimer();
    void aLibraryWithoutTheTimerDrivesThePedal();

private:
    // Pedal A's latency timer, and every value set on it so far.
    int latencyOfA(QList<int>* sets = nullptr);
    void attachPedals();
    FtHandle openPedalA();

    // The test's own load of the fake, used only to reach the fake_ft_ control calls. The driver
    // loads the same path in init, and the tests rely on both reaching one fake state.
    QLibrary m_fakeLibrary{QStringLiteral(FAKE_FTD2XX_PATH)};
    FakeControl m_fake;
    // Replaced in every init and released in every cleanup, so a handle never outlives the test
    // that opened it.
    std::unique_ptr<D2xxDriver> m_driver;
};

void TestD2xxDriver::initTestCase()
{
    // A failed load stops the test case here with the loader's reason, since no test works without
    // the control calls.
    QVERIFY2(m_fakeLibrary.load(), qPrintable(m_fakeLibrary.errorString()));
    // Fills one field with the named symbol and reports whether it was found, so a single lambda
    // serves all eleven differently typed control calls.
    const auto resolve = [this](const char* name, auto& fn) {
        // decltype(fn) is a reference to the field's pointer type. remove_reference_t yields the
        // plain pointer type that reinterpret_cast needs.
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(m_fakeLibrary.resolve(name));
        return fn != nullptr;
    };
    QVERIFY(resolve("fake_ft_reset", m_fake.reset));
    QVERIFY(resolve("fake_ft_add_device", m_fake.addDevice));
    QVERIFY(resolve("fake_ft_push_rx", m_fake.pushRx));
    QVERIFY(resolve("fake_ft_take_tx", m_fake.takeTx));
    QVERIFY(resolve("fake_ft_last_baud", m_fake.lastBaud));
    QVERIFY(resolve("fake_ft_last_data_characteristics", m_fake.lastDataCharacteristics));
    QVERIFY(resolve("fake_ft_fail_next", m_fake.failNext));
    QVERIFY(resolve("fake_ft_open_count", m_fake.openCount));
    QVERIFY(resolve("fake_ft_hold_tx", m_fake.holdTx));
    QVERIFY(resolve("fake_ft_latency_timer", m_fake.latencyTimer));
    QVERIFY(resolve("fake_ft_set_latency_timer", m_fake.setLatencyTimer));
}

int TestD2xxDriver::latencyOfA(QList<int>* sets)
{
    unsigned char values[16] = {};
    unsigned count = 0;
    // Index 0 is pedal A because attachPedals adds it first. count can exceed the 16 slots, so the
    // loop below stops at the smaller of the two.
    const unsigned timer = m_fake.latencyTimer(0, values, sizeof values, &count);
    if (sets != nullptr) {
        // Cleared first, because lowLatencySetsAndPutsBackTheTimer reuses one list for several
        // reads.
        sets->clear();
        for (unsigned i = 0; i < std::min<unsigned>(count, sizeof values); ++i)
            sets->append(values[i]);
    }
    return int(timer);
}

void TestD2xxDriver::init()
{
    // Reset before loading, so the new driver meets an empty device list with no open handles and
    // no pending failures.
    m_fake.reset();
    QString whyNot;
    // The fake is loaded by its explicit path; whyNot receives the reason if the driver refuses
    // the library.
    m_driver = D2xxDriver::load(QStringLiteral(FAKE_FTD2XX_PATH), &whyNot);
    QVERIFY2(m_driver, qPrintable(whyNot));
    QCOMPARE(m_driver->backendName(), QStringLiteral("d2xx"));
}

void TestD2xxDriver::cleanup()
{
    m_driver.reset();
}

void TestD2xxDriver::attachPedals()
{
    // The order fixes the indexes: A at 0, B at 1, and the 64-byte serial at 2.
    m_fake.addDevice(kSerialA, "Gravoc pedal");
    m_fake.addDevice(kSerialB, "Gravoc pedal B");
    m_fake.addDevice(kSerial64.constData(), "Gravoc pedal C");
}

FtHandle TestD2xxDriver::openPedalA()
{
    attachPedals();
    FtHandle handle = 0;
    // qFatal rather than QVERIFY, since QVERIFY can only return from a void function. Without
    // pedal A open, every later check would be meaningless.
    if (m_driver->openEx(kSerialA, FT_OPEN_BY_SERIAL_NUMBER, &handle) != FT_OK)
        qFatal("the fake did not open %s", kSerialA);
    return handle;
}

void TestD2xxDriver::refusesUnusableLibrary_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reasonNames");

    // Each row pairs an unusable library with a word the refusal reason must name: the missing
    // file, or the one entry point the reduced fake lacks.
    QTest::newRow("no such file") << QStringLiteral("/nonexistent/libftd2xx.so")
                                  << QStringLiteral("libftd2xx.so");
    QTest::newRow("lacks FT_Read")
        << QStringLiteral(FAKE_FTD2XX_NOREAD_PATH) << QStringLiteral("FT_Read");
}

void TestD2xxDriver::refusesUnusableLibrary()
{
    QFETCH(QString, path);
    QFETCH(QString, reasonNames);

    QString whyNot;
    QVERIFY(!D2xxDriver::load(path, &whyNot));
    QVERIFY2(whyNot.contains(reasonNames), qPrintable(whyNot));
    // The refusal must not depend on a reason pointer being passed.
    QVERIFY(!D2xxDriver::load(path));
}

void TestD2xxDriver::loadsByDefaultName()
{
    // The test runs with the fake's directory on the loader's search path.
    QString whyNot;
    // An empty path makes the driver use its default library name, resolved through the search
    // path.
    const std::unique_ptr<D2xxDriver> driver = D2xxDriver::load({}, &whyNot);
    QVERIFY2(driver, qPrintable(whyNot));

    // It is the fake: a device attached through the control calls lists.
    m_fake.addDevice(kSerialA, "Gravoc pedal");
    std::uint32_t count = 0;
    QCOMPARE(driver->listDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    QCOMPARE(count, 1u);
}

void TestD2xxDriver::countsDevices_data()
{
    QTest::addColumn<int>("devices");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
}

void TestD2xxDriver::countsDevices()
{
    QFETCH(int, devices);
    // Gives the distinct serials GV0, GV1, and so on.
    for (int i = 0; i < devices; ++i)
        m_fake.addDevice(QByteArray("GV").append(QByteArray::number(i)).constData(), "Gravoc");

    // Starts at a value no row expects, so a driver that leaves the count untouched fails, even in
    // the none row where 0 is expected.
    std::uint32_t count = 0xdeadbeef;
    QCOMPARE(m_driver->listDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    QCOMPARE(count, std::uint32_t(devices));
}

void TestD2xxDriver::listsByIndex_data()
{
    // The index travels as a pointer-sized integer because FT_LIST_BY_INDEX takes it in
    // listDevices' first, pointer-typed argument.
    QTest::addColumn<quintptr>("index");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<uint>("status");
    QTest::addColumn<QByteArray>("text");

    // The listing mode is ORed with the choice of text to return: serial number or description.
    const uint bySerial = FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER;
    const uint byDescription = FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION;
    QTest::newRow("first serial") << quintptr(0) << bySerial << uint(FT_OK) << QByteArray(kSerialA);
    QTest::newRow("second serial")
        << quintptr(1) << bySerial << uint(FT_OK) << QByteArray(kSerialB);
    QTest::newRow("second description")
        << quintptr(1) << byDescription << uint(FT_OK) << QByteArray("Gravoc pedal B");
    QTest::newRow("64-byte serial") << quintptr(2) << bySerial << uint(FT_OK) << kSerial64;
    // Index 3 is one past the three attached devices, so the area must come back untouched.
    QTest::newRow("past the end") << quintptr(3) << bySerial << uint(FT_DEVICE_NOT_FOUND)
                                  << QByteArray();
}

void TestD2xxDriver::listsByIndex()
{
    QFETCH(quintptr, index);
    QFETCH(uint, flags);
    QFETCH(uint, status);
    QFETCH(QByteArray, text);
    attachPedals();

    // One byte more than the area, to see that nothing is written past it.
    QByteArray area(FT_LIST_AREA_SIZE + 1, '\xaa');
    QCOMPARE(m_driver->listDevices(reinterpret_cast<void*>(index), area.data(), flags), status);

    // The filler with the text laid over its start.
    QByteArray expected(FT_LIST_AREA_SIZE + 1, '\xaa');
    expected.replace(0, text.size(), text);
    // For GV000001, byte 8 becomes zero. For kSerial64 the text fills the whole area, so no zero
    // follows. A failed listing writes nothing, and only filler is expected.
    if (status == FT_OK && text.size() < FT_LIST_AREA_SIZE)
        expected[text.size()] = '\0';
    QCOMPARE(area, expected);
}

void TestD2xxDriver::opensBySerialNumber_data()
{
    QTest::addColumn<QByteArray>("arg");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<bool>("openFirst");
    QTest::addColumn<uint>("status");

    QTest::newRow("known serial") << QByteArray(kSerialA) << uint(FT_OPEN_BY_SERIAL_NUMBER) << false
                                  << uint(FT_OK);
    QTest::newRow("by description")
        << QByteArray("Gravoc pedal") << uint(FT_OPEN_BY_DESCRIPTION) << false << uint(FT_OK);
    QTest::newRow("unknown serial") << QByteArray("GV999999") << uint(FT_OPEN_BY_SERIAL_NUMBER)
                                    << false << uint(FT_DEVICE_NOT_FOUND);
    QTest::newRow("already open") << QByteArray(kSerialA) << uint(FT_OPEN_BY_SERIAL_NUMBER) << true
                                  << uint(FT_DEVICE_NOT_OPENED);
}

void TestD2xxDriver::opensBySerialNumber()
{
    QFETCH(QByteArray, arg);
    QFETCH(uint, flags);
    QFETCH(bool, openFirst);
    QFETCH(uint, status);
    attachPedals();
    if (openFirst) {
        FtHandle first = 0;
        QCOMPARE(m_driver->openEx(kSerialA, FT_OPEN_BY_SERIAL_NUMBER, &first), FT_OK);
    }
    // Counted after the optional first open, so the check below measures this call alone.
    const unsigned openBefore = m_fake.openCount();

    FtHandle handle = 0;
    QCOMPARE(m_driver->openEx(arg.constData(), flags, &handle), status);
    // A handle is given exactly when the status is FT_OK; otherwise it stays at its zero start.
    QCOMPARE(handle != 0, status == FT_OK);
    QCOMPARE(m_fake.openCount(), openBefore + (status == FT_OK ? 1 : 0));
}

void TestD2xxDriver::configures_data()
{
    QTest::addColumn<uint>("baud");
    QTest::addColumn<int>("wordLength");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("parity");
    // The pedal's 8N1, and a setting whose three values all differ (stop bits 2, odd parity 1).
    QTest::newRow("115200 8N1") << 115200u << 8 << 0 << 0;
    QTest::newRow("9600 7O2") << 9600u << 7 << 2 << 1;
}

void TestD2xxDriver::configures()
{
    QFETCH(uint, baud);
    QFETCH(int, wordLength);
    QFETCH(int, stopBits);
    QFETCH(int, parity);
    const FtHandle handle = openPedalA();

    QCOMPARE(m_driver->setBaudRate(handle, baud), FT_OK);
    QCOMPARE(m_driver->setDataCharacteristics(handle, std::uint8_t(wordLength),
                                              std::uint8_t(stopBits), std::uint8_t(parity)),
             FT_OK);
    // The rate and the three values are compared on the fake's side, so they must have reached the
    // library.
    QCOMPARE(m_fake.lastBaud(), baud);
    // Preset to values no row expects (word length 0, and 0xff for the other two), so an output
    // the fake never wrote fails.
    unsigned char gotWordLength = 0, gotStopBits = 0xff, gotParity = 0xff;
    m_fake.lastDataCharacteristics(&gotWordLength, &gotStopBits, &gotParity);
    QCOMPARE(int(gotWordLength), wordLength);
    QCOMPARE(int(gotStopBits), stopBits);
    QCOMPARE(int(gotParity), parity);
}

void TestD2xxDriver::writes()
{
    const FtHandle handle = openPedalA();
    // A zero byte in the middle must not cut the frame short.
    const QByteArray frame("\xf0\x01\x00\x7f\xf7", 5);
    std::uint32_t written = 0;
    QCOMPARE(m_driver->write(handle, frame.constData(), std::uint32_t(frame.size()), &written),
             FT_OK);
    QCOMPARE(written, std::uint32_t(frame.size()));
    // The 16-byte buffer is larger than the 5-byte frame, so any extra byte sent would remain
    // after the resize.
    QByteArray tx(16, '\0');
    tx.resize(m_fake.takeTx(tx.data(), unsigned(tx.size())));
    QCOMPARE(tx, frame);
}

void TestD2xxDriver::readsWhatIsWaiting_data()
{
    QTest::addColumn<QByteArray>("pushed");
    QTest::addColumn<QList<int>>("requests");
    QTest::addColumn<QByteArrayList>("chunks");

    // Rows are traced against this 6-byte reply. For example, requests {4, 64} give 4 bytes and
    // then the remaining 2.
    const QByteArray reply("\xf0\x02\x00\x41\x42\xf7", 6);
    QTest::newRow("all at once") << reply << QList<int>{6} << QByteArrayList{reply};
    QTest::newRow("more asked than waiting") << reply << QList<int>{64} << QByteArrayList{reply};
    QTest::newRow("fewer, then the shorter rest")
        << reply << QList<int>{4, 64} << QByteArrayList{reply.left(4), reply.mid(4)};
    // Three reads of 2 empty the queue; the fourth must still return FT_OK, with nothing read.
    QTest::newRow("two at a time until empty")
        << reply << QList<int>{2, 2, 2, 2}
        << QByteArrayList{reply.left(2), reply.mid(2, 2), reply.mid(4), {}};
    QTest::newRow("nothing waiting") << QByteArray() << QList<int>{8} << QByteArrayList{{}};
}

void TestD2xxDriver::readsWhatIsWaiting()
{
    QFETCH(QByteArray, pushed);
    QFETCH(QList<int>, requests);
    QFETCH(QByteArrayList, chunks);
    const FtHandle handle = openPedalA();
    m_fake.pushRx(pushed.constData(), unsigned(pushed.size()));

    // The count the driver must report before each read. In the two-at-a-time row it goes 6, 4, 2,
    // 0.
    qsizetype waiting = pushed.size();
    for (qsizetype i = 0; i < requests.size(); ++i) {
        // A value no row expects, so an untouched count fails the comparison.
        std::uint32_t rxCount = 0xdeadbeef;
        QCOMPARE(m_driver->getQueueStatus(handle, &rxCount), FT_OK);
        QCOMPARE(rxCount, std::uint32_t(waiting));

        QByteArray buffer(requests[i], '\0');
        std::uint32_t got = 0xdeadbeef;
        QCOMPARE(m_driver->read(handle, buffer.data(), std::uint32_t(buffer.size()), &got), FT_OK);
        // Cut to what was read, so the unread tail of the buffer does not enter the comparison.
        buffer.truncate(got);
        QCOMPARE(buffer, chunks[i]);
        waiting -= got;
    }
}

void TestD2xxDriver::purges_data()
{
    QTest::addColumn<uint>("mask");
    QTest::addColumn<uint>("rxLeft");
    QTest::addColumn<uint>("txLeft");
    // What was written has left the driver, so a transmit purge takes nothing of it back.
    QTest::newRow("rx") << uint(FT_PURGE_RX) << 0u << 3u;
    // A transmit purge leaves the 4 pushed receive bytes waiting; only a mask with FT_PURGE_RX
    // empties them.
    QTest::newRow("tx") << uint(FT_PURGE_TX) << 4u << 3u;
    QTest::newRow("both") << uint(FT_PURGE_RX | FT_PURGE_TX) << 0u << 3u;
}

void TestD2xxDriver::purges()
{
    QFETCH(uint, mask);
    QFETCH(uint, rxLeft);
    QFETCH(uint, txLeft);
    const FtHandle handle = openPedalA();
    // Four bytes waiting to be read and three written, so each mask shows which side it touched.
    m_fake.pushRx("\x01\x02\x03\x04", 4);
    std::uint32_t written = 0;
    QCOMPARE(m_driver->write(handle, "\x05\x06\x07", 3, &written), FT_OK);

    QCOMPARE(m_driver->purge(handle, mask), FT_OK);
    std::uint32_t rxCount = 0;
    QCOMPARE(m_driver->getQueueStatus(handle, &rxCount), FT_OK);
    QCOMPARE(rxCount, rxLeft);
    char tx[8];
    // Counts the written bytes that reached the fake, which is 3 in every row.
    QCOMPARE(m_fake.takeTx(tx, sizeof tx), txLeft);
}

// The live messages of a restore (14 of 7 bytes) still in the driver's transmit queue when the
// next request purges it: the purge waits until the queue is empty, so they all reach the pedal.
// A stuck line is waited for no longer than the wire time of the bytes plus the margin, and then
// what it holds is dropped.
void TestD2xxDriver::transmitPurgeLetsWrittenBytesOut_data()
{
    // perStatus goes to holdTx; arriving is how many of the 98 written bytes the fake must hold
    // once purge returns.
    QTest::addColumn<long>("perStatus");
    QTest::addColumn<uint>("arriving");
    // 14 messages of 7 bytes make 98, and 7 a step lets one message out at a time.
    QTest::newRow("queue emptied in steps") << 7L << 98u;
    QTest::newRow("queue emptied at once") << 98L << 98u;
    QTest::newRow("stuck line") << 0L << 0u;
}

void TestD2xxDriver::transmitPurgeLetsWrittenBytesOut()
{
    QFETCH(long, perStatus);
    QFETCH(uint, arriving);
    const FtHandle handle = openPedalA();
    // The rate from which the wire time of the held bytes follows: 98 bytes at 11 bits each is
    // 1078 bits, about 9.4 ms at 115200.
    QCOMPARE(m_driver->setBaudRate(handle, 115200), FT_OK);
    // Set before any write, so all 98 bytes are held.
    m_fake.holdTx(perStatus);
    for (int n = 0; n < 14; ++n) {
        std::uint32_t written = 0;
        QCOMPARE(m_driver->write(handle, "\x01\x02\x03\x04\x05\x06\x07", 7, &written), FT_OK);
        QCOMPARE(written, 7u);
    }
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(m_driver->purge(handle, FT_PURGE_TX), FT_OK);
    // Only the stuck row checks the time. The wait must reach at least the 200 ms margin, and end
    // well under 2 s.
    const qint64 tookMs = timer.elapsed();
    char tx[256];
    QCOMPARE(m_fake.takeTx(tx, sizeof tx), arriving);
    // 98 bytes need 9.4 ms at 115200 baud (11 bits counted a byte); the margin is 200 ms.
    if (arriving == 0)
        QVERIFY2(tookMs >= 200 && tookMs < 2000, qPrintable(QString::number(tookMs)));
}

void TestD2xxDriver::refusesClosedOrNullHandle_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<bool>("closed");
    for (const QByteArray& call : kHandleCalls) {
        // Two rows for each of the seven calls, fourteen in all: a handle that was valid and then
        // closed, and the null handle 0.
        QTest::addRow("%s, closed handle", call.constData()) << call << true;
        QTest::addRow("%s, null handle", call.constData()) << call << false;
    }
}

void TestD2xxDriver::refusesClosedOrNullHandle()
{
    QFETCH(QByteArray, call);
    QFETCH(bool, closed);
    FtHandle handle = 0;
    if (closed) {
        handle = openPedalA();
        QCOMPARE(m_driver->close(handle), FT_OK);
        // The close reached the library, so the call below meets a handle that is gone on both
        // sides.
        QCOMPARE(m_fake.openCount(), 0u);
    }
    QCOMPARE(callOn(*m_driver, call, handle), FT_INVALID_HANDLE);
}

void TestD2xxDriver::passesInjectedFailureOn_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<uint>("status");
    // Every status here differs from FT_IO_ERROR, so no row should count as a lost device.
    QTest::newRow("FT_ListDevices") << QByteArray("FT_ListDevices") << uint(FT_OTHER_ERROR);
    QTest::newRow("FT_OpenEx") << QByteArray("FT_OpenEx") << uint(FT_INSUFFICIENT_RESOURCES);
    QTest::newRow("FT_SetBaudRate") << QByteArray("FT_SetBaudRate") << uint(FT_INVALID_BAUD_RATE);
    QTest::newRow("FT_SetDataCharacteristics")
        << QByteArray("FT_SetDataCharacteristics") << uint(FT_INVALID_PARAMETER);
    QTest::newRow("FT_Purge") << QByteArray("FT_Purge") << uint(FT_OTHER_ERROR);
    QTest::newRow("FT_Write") << QByteArray("FT_Write") << uint(FT_FAILED_TO_WRITE_DEVICE);
    QTest::newRow("FT_GetQueueStatus") << QByteArray("FT_GetQueueStatus") << uint(FT_OTHER_ERROR);
    QTest::newRow("FT_Read") << QByteArray("FT_Read") << uint(FT_DEVICE_NOT_FOUND);
    QTest::newRow("FT_Close") << QByteArray("FT_Close") << uint(FT_OTHER_ERROR);
}

void TestD2xxDriver::passesInjectedFailureOn()
{
    QFETCH(QByteArray, call);
    QFETCH(uint, status);
    const FtHandle handle = openPedalA();
    // The spy is attached before the failure is injected, so any report it causes is caught.
    QSignalSpy lost(m_driver.get(), &FtdiDriver::deviceLost);

    m_fake.failNext(call.constData(), status);
    QCOMPARE(callOn(*m_driver, call, handle), status);
    // Only an I/O error means the device is gone.
    QCOMPARE(lost.count(), 0);
    // The handle still closes normally, so the failure left it in place.
    QCOMPARE(m_driver->close(handle), FT_OK);
}

void TestD2xxDriver::reportsLostDeviceOnce_data()
{
    QTest::addColumn<QByteArray>("call");
    for (const QByteArray& call : kHandleCalls) {
        if (call != "FT_Close")
            QTest::newRow(call.constData()) << call;
    }
}

void TestD2xxDriver::reportsLostDeviceOnce()
{
    QFETCH(QByteArray, call);
    const FtHandle handle = openPedalA();
    QSignalSpy lost(m_driver.get(), &FtdiDriver::deviceLost);

    m_fake.failNext(call.constData(), FT_IO_ERROR);
    QCOMPARE(callOn(*m_driver, call, handle), FT_IO_ERROR);
    QCOMPARE(lost.count(), 1);
    // The signal carries the lost handle first, then a non-empty reason text.
    QCOMPARE(lost.at(0).at(0).value<FtHandle>(), handle);
    QVERIFY(!lost.at(0).at(1).toString().isEmpty());
    // The driver has let go of the library's handle.
    QCOMPARE(m_fake.openCount(), 0u);

    // Until closed, the handle keeps failing the same way, without a second report.
    QCOMPARE(callOn(*m_driver, call, handle), FT_IO_ERROR);
    // Another call on the same handle fails in the same way, so the lost state belongs to the
    // handle rather than to the call that found it.
    QCOMPARE(callOn(*m_driver, "FT_GetQueueStatus", handle), FT_IO_ERROR);
    QCOMPARE(lost.count(), 1);
    // Closing succeeds on a lost handle and is the way to release it.
    QCOMPARE(m_driver->close(handle), FT_OK);

    // The pedal, plugged back in, opens again.
    FtHandle again = 0;
    // Pedal A opens again because the driver had already handed back the library's handle.
    QCOMPARE(m_driver->openEx(kSerialA, FT_OPEN_BY_SERIAL_NUMBER, &again), FT_OK);
    std::uint32_t rxCount = 0xdeadbeef;
    QCOMPARE(m_driver->getQueueStatus(again, &rxCount), FT_OK);
    // The new handle starts with an empty receive queue.
    QCOMPARE(rxCount, 0u);
}

// Runs the slots without a GUI application. The moc include supplies the meta-object code for the
// Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestD2xxDriver)
#include "tst_d2xxdriver.moc"

// The library tells of a pulled cable only when called: the watch's look at the queue of the
// idle, connected pedal is that call. Once disconnected, the watch reads the library's device
// list.
void TestD2xxDriver::theWatchFindsAnIdleLossAndTheDeviceList()
{
    attachPedals();
    // The stack is built on the test's driver: the link over the driver, the connection over the
    // link, and the watch over both.
    test::RecordingPrompts prompts;
    DeviceLink link(*m_driver, prompts);
    DebugLog log;
    test::ManualPacer pacer;
    Connection connection(link, log, pacer, prompts);
    PedalWatch watch(link, connection);
    QSignalSpy changed(&watch, &PedalWatch::devicesChanged);
    watch.start();
    QCOMPARE(link.Open_USB_Device_By_Serial_Number(QString::fromLatin1(kSerialA)), FT_OK);
    // Set by hand: connected is the state in which the watch looks at the queue rather than the
    // device list.
    connection.isConnected = true;

    QSignalSpy disconnected(&connection, &Connection::pedalDisconnected);
    watch.look();
    QCOMPARE(m_fake.openCount(), 1u); // a pedal that is there stays open
    // The next look's queue call fails with FT_IO_ERROR, standing for a pulled cable.
    m_fake.failNext("FT_GetQueueStatus", FT_IO_ERROR);
    watch.look();
    QVERIFY(link.isLost());
    // QTRY_COMPARE runs the event loop until the signal arrives, so the report may come queued
    // rather than during look.
    QTRY_COMPARE(disconnected.count(), 1);
    QVERIFY(prompts.messages.isEmpty()); // the window says it, once
    // A third look must not report the same loss again.
    watch.look();
    QCOMPARE(disconnected.count(), 1);
    QCOMPARE(link.CloseDevice(), FT_OK);
    // From here on disconnected, so the following looks read the device list.
    connection.isConnected = false;

    // The device list as the library gives it; a change is announced, sameness is not.
    watch.setKnownDevices({});
    // Against an empty known list, the three attached devices are a change and are announced once.
    watch.look();
    QCOMPARE(changed.count(), 1);
    // The announced list comes in the library's order, so pedal A is first.
    const auto devices = changed.first().at(0).value<QList<FtDeviceEntry>>();
    QCOMPARE(devices.size(), 3);
    QCOMPARE(devices.first().serialNumber, QByteArray(kSerialA));
    // The same three devices again bring no second announcement.
    watch.look();
    QCOMPARE(changed.count(), 1);
}

void TestD2xxDriver::lowLatencySetsAndPutsBackTheTimer_data()
{
    QTest::addColumn<int>("before");     // the timer as the pedal came
    QTest::addColumn<QString>("ending"); // how the low latency ends: "off" or "close"
    QTest::newRow("the chip's 16 ms, put back") << 16 << "off";
    QTest::newRow("40 ms set by another program, put back") << 40 << "off";
    // Even a timer already at 1 is set and put back, so every row records the same three sets.
    QTest::newRow("1 ms already, put back") << 1 << "off";
    QTest::newRow("16 ms, put back by the close") << 16 << "close";
}

void TestD2xxDriver::lowLatencySetsAndPutsBackTheTimer()
{
    QFETCH(int, before);
    QFETCH(QString, ending);
    const FtHandle handle = openPedalA();
    // Seeds the value the driver must keep and put back; the seed itself is not among the recorded
    // sets.
    m_fake.setLatencyTimer(0, static_cast<unsigned char>(before));
    QList<int> sets;

    QCOMPARE(m_driver->setLowLatency(handle, true), FT_OK);
    // The first set is recorded: 1.
    QCOMPARE(latencyOfA(&sets), 1);
    // Asked again while on: the value from before is still the one kept.
    QCOMPARE(m_driver->setLowLatency(handle, true), FT_OK);
    QCOMPARE(latencyOfA(), 1);

    if (ending == QLatin1String("close"))
        QCOMPARE(m_driver->close(handle), FT_OK);
    else
        QCOMPARE(m_driver->setLowLatency(handle, false), FT_OK);
    QCOMPARE(latencyOfA(&sets), before);
    // For the 40 ms row: on sets 1, on again sets 1, off sets 40, three sets in all.
    QCOMPARE(sets, (QList<int>{1, 1, before}));
    if (ending == QLatin1String("close"))
        return;
    // Nothing kept any more: a second "off" and the close set nothing.
    QCOMPARE(m_driver->setLowLatency(handle, false), FT_OK);
    QCOMPARE(m_driver->close(handle), FT_OK);
    QCOMPARE(latencyOfA(&sets), before);
    // Still three, so neither the second off nor the close wrote the timer.
    QCOMPARE(sets.size(), 3);
}

// A library without the latency timer's calls loads and drives the pedal; low latency is refused,
// and putting back what was never set is no failure.
void TestD2xxDriver::aLibraryWithoutTheTimerDrivesThePedal()
{
    // A separate fake without the timer's entry points, with its own control calls resolved from
    // the same load.
    QLibrary library(QStringLiteral(FAKE_FTD2XX_NOLATENCY_PATH));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    const auto addDevice =
        reinterpret_cast<void (*)(const char*, const char*)>(library.resolve("fake_ft_add_device"));
    const auto pushRx =
        reinterpret_cast<void (*)(const void*, unsigned)>(library.resolve("fake_ft_push_rx"));
    QVERIFY(addDevice && pushRx);
    // Confirms the entry point is really missing, so the checks below cover the library without
    // the timer calls.
    QVERIFY(!library.resolve("FT_SetLatencyTimer"));
    QString whyNot;
    const std::unique_ptr<D2xxDriver> driver =
        D2xxDriver::load(QStringLiteral(FAKE_FTD2XX_NOLATENCY_PATH), &whyNot);
    QVERIFY2(driver, qPrintable(whyNot));
    addDevice(kSerialA, "Gravoc pedal");
    FtHandle handle = 0;
    QCOMPARE(driver->openEx(kSerialA, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);

    // The refusal is FT_OTHER_ERROR, and the handle stays usable, as the byte counted next shows.
    QCOMPARE(driver->setLowLatency(handle, true), FT_OTHER_ERROR);
    const char ack = 0x79;
    pushRx(&ack, 1);
    std::uint32_t waiting = 0;
    QCOMPARE(driver->getQueueStatus(handle, &waiting), FT_OK);
    QCOMPARE(waiting, 1u);
    // Nothing was set, so putting back succeeds.
    QCOMPARE(driver->setLowLatency(handle, false), FT_OK);
    QCOMPARE(driver->close(handle), FT_OK);
}
