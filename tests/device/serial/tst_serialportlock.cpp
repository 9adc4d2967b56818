// Another program's lock on the pedal's port: read in both forms before the port is opened, and
// left as it is while its process runs. The locks live in a folder of the test's own, never in
// the system's lock folder.

#include "PseudoTerminal.h"
#include "RecordingPrompts.h"
#include "device/DeviceLink.h"
#include "device/PortLock.h"
#include "device/SerialPortDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <cstring>

using namespace gravoc;

namespace {

// Writes the process number in decimal, padded on the left with spaces to ten characters and ended
// by a newline; for example, 1234 gives six spaces, then "1234\n". A number longer than ten digits
// is not cut down, so it makes a longer line.
QByteArray classicLock(qint64 pid)
{
    return QByteArray::number(pid).rightJustified(10, ' ') + '\n';
}

// Writes the process number as four raw bytes in the machine's own byte order. On a little-endian
// host, 10 gives 0A 00 00 00, which starts with a line-end byte, and 49 gives a first byte that
// reads as the digit '1'. The data rows use these two values to test that case.
QByteArray binaryLock(qint64 pid)
{
    const std::int32_t number = std::int32_t(pid);
    QByteArray bytes(sizeof number, '\0');
    std::memcpy(bytes.data(), &number, sizeof number);
    return bytes;
}

// Puts the process number on the first line, followed by a program line and a host line; for
// example, 77 gives "77\nsomeapp\nsomehost\n". Only the first line carries the number that the
// reader must find.
QByteArray qtLock(qint64 pid)
{
    return QByteArray::number(pid) + "\nsomeapp\nsomehost\n";
}

enum class Form { Classic, Binary, Qt };

QByteArray lockOf(Form form, qint64 pid)
{
    switch (form) {
    case Form::Classic:
        return classicLock(pid);
    case Form::Binary:
        return binaryLock(pid);
    case Form::Qt:
        return qtLock(pid);
    }
    // Reached only for a value outside the three listed forms.
    return {};
}

// Says who the lock names. Running means the sleeping process from init, Ended means a process
// that has already exited, and ThisProcess means the test itself.
enum class Holder { Running, Ended, ThisProcess };

// Returns a marker instead of empty bytes when the file cannot be opened. This way, a lock that
// vanished fails the comparison with its written bytes in a visible way.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Succeeds only if the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Needed so that addColumn and QFETCH accept these enums.
Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(Holder)

class TestSerialPortLock : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before every test function and every data row, so each row gets a fresh
    // holder with a new process number.
    void init()
    {
        // A program of another process that runs while the test does: the lock's holder.
        m_other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(m_other.waitForStarted());
    }
    // Also called in the middle of aRunningProgramsLockIsLeftAlone to end the holder there. The
    // framework then calls it once more after that row.
    void cleanup()
    {
        m_other.kill();
        m_other.waitForFinished();
    }

    void theProcessNumberIsReadInBothForms_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Rows that must be rejected expect 0. These include a negative number, eleven digits,
        // three stray bytes, letters and no bytes at all.
        QTest::addColumn<qint64>("pid"); // 0: none
        QTest::newRow("classic text") << classicLock(1234) << qint64(1234);
        QTest::newRow("classic text, ten digits") << classicLock(4194304) << qint64(4194304);
        QTest::newRow("text without a line end") << QByteArray("1234") << qint64(1234);
        QTest::newRow("Qt's three lines") << qtLock(77) << qint64(77);
        QTest::newRow("binary") << binaryLock(1234) << qint64(1234);
        QTest::newRow("binary with a line-end byte") << binaryLock(10) << qint64(10);
        QTest::newRow("binary with a digit byte") << binaryLock(49) << qint64(49);
        QTest::newRow("empty") << QByteArray() << qint64(0);
        QTest::newRow("letters") << QByteArray("holder\n") << qint64(0);
        QTest::newRow("negative text") << QByteArray("        -5\n") << qint64(0);
        QTest::newRow("zero") << classicLock(0) << qint64(0);
        QTest::newRow("binary zero") << binaryLock(0) << qint64(0);
        QTest::newRow("binary negative") << binaryLock(-1) << qint64(0);
        QTest::newRow("three bytes") << QByteArray("\x01\x02\x03", 3) << qint64(0);
        QTest::newRow("eleven digits") << QByteArray("12345678901\n") << qint64(0);
    }
    void theProcessNumberIsReadInBothForms()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, pid);
        // A missing result maps to 0, so the zero rows pass whether the reader returns nothing or
        // returns zero.
        QCOMPARE(portLockProcess(bytes).value_or(0), pid);
    }

    void aPortHasTheLockNamesProgramsGiveIt_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("a USB serial port")
            << "/dev/gravoc-test-ttyUSB0" << QStringList{"LCK..gravoc-test-ttyUSB0"};
        // Below /dev there are two names: the last path part, and the path after "/dev/" with each
        // slash turned into an underscore. Outside /dev, the whole path is used, with its leading
        // slash as well.
        QTest::newRow("below a folder of /dev")
            << "/dev/gravoc-test/3" << QStringList{"LCK..3", "LCK..gravoc-test_3"};
        QTest::newRow("outside /dev")
            << "/tmp/gravoc-test-port"
            << QStringList{"LCK..gravoc-test-port", "LCK.._tmp_gravoc-test-port"};
    }
    void aPortHasTheLockNamesProgramsGiveIt()
    {
        QFETCH(QString, location);
        QFETCH(QStringList, names);
        QCOMPARE(portLockNames(location), names);
    }

    // A running program's lock, in any form, keeps the port closed and stays as it was; a lock
    // of a process that has ended, or of this one, does not.
    void aRunningProgramsLockIsLeftAlone_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<Holder>("holder");
        QTest::addColumn<bool>("byQtName"); // named as Qt names it (pts_N), else by file name
        QTest::addColumn<bool>("opens");
        // Each form gets four rows, for twelve in all. Qt's name is tried only with a running
        // holder.
        const QList<std::pair<const char*, Form>> forms = {
            {"classic", Form::Classic}, {"binary", Form::Binary}, {"Qt's", Form::Qt}};
        for (const auto& [name, form] : forms) {
            QTest::addRow("%s lock of a running program", name)
                << form << Holder::Running << false << false;
            QTest::addRow("%s lock of a running program, Qt's name", name)
                << form << Holder::Running << true << false;
            QTest::addRow("%s lock of an ended process", name)
                << form << Holder::Ended << false << true;
            QTest::addRow("%s lock of this process", name)
                << form << Holder::ThisProcess << false << true;
        }
    }
    void aRunningProgramsLockIsLeftAlone()
    {
        QFETCH(Form, form);
        QFETCH(Holder, holder);
        QFETCH(bool, byQtName);
        QFETCH(bool, opens);
        PseudoTerminal pty;
        QVERIFY2(pty.isOpen(), qPrintable(pty.errorString()));
        QTemporaryDir locks;
        QVERIFY(locks.isValid());

        // The default holder is the running sleep process. The two branches below replace it for
        // the other holders.
        qint64 pid = m_other.processId();
        if (holder == Holder::Ended) {
            // Starts a short-lived process and waits for it to end, so its number is a real one
            // that no longer runs.
            QProcess ended;
            ended.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
            QVERIFY(ended.waitForStarted());
            pid = ended.processId();
            QVERIFY(ended.waitForFinished());
            QVERIFY(!isProcessRunning(pid));
        } else if (holder == Holder::ThisProcess) {
            pid = QCoreApplication::applicationPid();
        }
        const QStringList names = portLockNames(pty.slavePath());
        const QString lockPath =
            QDir(locks.path()).filePath(byQtName ? names.last() : names.first());
        const QByteArray lock = lockOf(form, pid);
        QVERIFY(writeFile(lockPath, lock));

        SerialPortDriver driver({pty.slavePath()});
        // The first folder is never created, so the driver has to go past a missing folder to find
        // the lock in the second one.
        driver.setLockFolders({locks.path() + QStringLiteral("/none"), locks.path()});
        FtHandle handle = 0;
        const FtStatus status =
            driver.openEx(pty.slavePath().toUtf8().constData(), FT_OPEN_BY_SERIAL_NUMBER, &handle);
        // In every row, success or refusal, the lock holds exactly the bytes written. Neither a
        // stale lock nor a live one is removed or rewritten.
        QCOMPARE(readFile(lockPath), lock);
        if (opens) {
            QCOMPARE(status, FT_OK);
            QCOMPARE(driver.openRefusal(), QString());
            QCOMPARE(driver.close(handle), FT_OK);
            return;
        }
        QCOMPARE(status, FT_DEVICE_NOT_OPENED);
        QCOMPARE(handle, FtHandle(0));
        // The refusal names the holder by program and process number and gives the lock's full
        // path. In these rows that holder is the sleep process started by init.
        QCOMPARE(driver.openRefusal(),
                 QStringLiteral("The port %1 is busy: sleep (process %2) has it open (lock file "
                                "%3). Close it there and connect again.")
                     .arg(pty.slavePath())
                     .arg(pid)
                     .arg(lockPath));

        // The editor and gravoc tell it as a busy port; once the program has ended, it opens.
        test::RecordingPrompts prompts;
        DeviceLink link(driver, prompts);
        // DeviceLink reports the refusal through the prompts as a single message: a fixed prefix
        // followed by the driver's text.
        QCOMPARE(link.Open_USB_Device_By_Serial_Number(pty.slavePath()), FT_DEVICE_NOT_OPENED);
        QCOMPARE(
            prompts.messages,
            QStringList{QStringLiteral("Open_USB_Device_By_Serial_Number - Device not opened... ") +
                        driver.openRefusal()});
        // Ends the holder while its lock file stays in place. The next open must then treat that
        // lock as stale.
        cleanup();
        QVERIFY(!isProcessRunning(pid));
        QCOMPARE(link.Open_USB_Device_By_Serial_Number(pty.slavePath()), FT_OK);
        QCOMPARE(link.CloseDevice(), FT_OK);
    }

    // A lock found through a link to the port (a name under /dev/serial/by-id) counts too.
    void aLockOfTheLinkedDeviceCounts()
    {
        PseudoTerminal pty;
        QVERIFY2(pty.isOpen(), qPrintable(pty.errorString()));
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("usb-FTDI_FT230X_Basic_UART-if00"));
        QVERIFY(QFile::link(pty.slavePath(), link));
        const QString locks = dir.filePath(QStringLiteral("locks"));
        QVERIFY(QDir().mkpath(locks));
        // The lock is named after the pty's own path, not the link. It can only be found if the
        // driver follows the link to the device.
        const QString lockPath = QDir(locks).filePath(portLockNames(pty.slavePath()).first());
        QVERIFY(writeFile(lockPath, classicLock(m_other.processId())));

        SerialPortDriver driver({link});
        driver.setLockFolders({locks});
        FtHandle handle = 0;
        QCOMPARE(driver.openEx(link.toUtf8().constData(), FT_OPEN_BY_SERIAL_NUMBER, &handle),
                 FT_DEVICE_NOT_OPENED);
        QVERIFY(driver.openRefusal().contains(
            QStringLiteral("sleep (process %1)").arg(m_other.processId())));
        QCOMPARE(readFile(lockPath), classicLock(m_other.processId()));
    }

private:
    // The lock's holder, a "sleep 60" that is restarted before each row and killed after it.
    QProcess m_other;
};

QTEST_GUILESS_MAIN(TestSerialPortLock)
#include "tst_serialportlock.moc"
