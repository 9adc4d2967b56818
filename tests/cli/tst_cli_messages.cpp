// What gravoc tells the user: driver failures in words (never a driver call's name), the
// firmware version in the editor's hex form with its decimal value, and names from a backup file
// with their control characters written out.

#include "CliFixture.h"
#include "TestFiles.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;
using namespace gravoc::cli;
using namespace gravoc::test;

namespace {

// True when the text holds a control character other than the line end that ends each line.
bool holdsRawControls(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n') || u == 0x7F)
            return true;
    }
    return false;
}

} // namespace

class TestCliMessages : public QObject {
    Q_OBJECT
private slots:
    void driverFailuresAreSaidInWords_data();
    void driverFailuresAreSaidInWords();
    void theFirmwareVersionSaysItsBase_data();
    void theFirmwareVersionSaysItsBase();
    void aBackupsNamesAreShownEscaped_data();
    void aBackupsNamesAreShownEscaped();
    void aPedalLeftInItsBootloaderNamesTheCommandThatFinishes_data();
    void aPedalLeftInItsBootloaderNamesTheCommandThatFinishes();
};

// A pedal left in its bootloader by an upgrade that did not end answers the device-information
// request with its NACK. Every command that reads the pedal first says so and names the one
// command that finishes the upgrade, and sends nothing after the request.
void TestCliMessages::aPedalLeftInItsBootloaderNamesTheCommandThatFinishes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("info") << QStringList{"info"};
    QTest::newRow("info --json") << QStringList{"info", "--json"};
    QTest::newRow("set") << QStringList{"set", "Input Level", "700"};
    QTest::newRow("store") << QStringList{"store"};
    QTest::newRow("midi") << QStringList{"midi", "3"};
    QTest::newRow("upload") << QStringList{"upload"};
    QTest::newRow("backup") << QStringList{"backup", "BACKUP"};
}

void TestCliMessages::aPedalLeftInItsBootloaderNamesTheCommandThatFinishes()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString backup = dir.filePath(QStringLiteral("backup.json"));
    arguments.replaceInStrings(QStringLiteral("BACKUP"), backup);
    Fixture f;
    // Synchronised, as the upgrade that was cut off left it; its acknowledgement still waits.
    f.pedal->receive(QByteArray(1, char(0x7F)));
    QVERIFY(f.pedal->state().bootloader);
    const Run r = f.run(arguments);
    QCOMPARE(r.code, int(ExitPedalFailed));
    QVERIFY2(r.err.startsWith(QStringLiteral("gravoc: The pedal is waiting in its bootloader, as "
                                             "after an interrupted firmware upgrade.")),
             qPrintable(r.err));
    QCOMPARE(r.err.count(QStringLiteral("gravoc firmware upgrade")), 1);
    QVERIFY2(!r.err.contains(QStringLiteral("off and on")), qPrintable(r.err));
    // Said once; standard output has only the error of --json, in the same words.
    QCOMPARE(r.err.count(QStringLiteral("bootloader")), 1);
    if (arguments.contains(QStringLiteral("--json")))
        QVERIFY2(QJsonDocument::fromJson(r.out.toUtf8())
                     .object()
                     .value(QStringLiteral("error"))
                     .toString()
                     .endsWith(QStringLiteral("Finish the upgrade with gravoc firmware upgrade.")),
                 qPrintable(r.out));
    else
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
    QVERIFY(!QFileInfo::exists(backup));
    // The request reached the bootloader, which refused it, and nothing followed.
    QCOMPARE(f.pedal->bootloader().frames(),
             (QList<QByteArray>{QByteArray(1, char(0x7F)), QByteArray::fromHex("0200")}));
    QCOMPARE(f.pedal->bootloader().eraseCount(), 0);
}

void TestCliMessages::driverFailuresAreSaidInWords_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("fault"); // the driver call that fails: "open", "write", or ""
    QTest::addColumn<int>("status");    // the status it fails with
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    QTest::newRow("unknown --serial")
        << QStringList{"info", "--serial", "NOPE"} << "" << 0 << int(ExitNoPedal)
        << "The pedal could not be opened: no such device is attached. gravoc looked for the "
           "pedal with serial number \"NOPE\"";
    QTest::newRow("a regular file as --port") << QStringList{"info", "--port", "@/file"} << "" << 0
                                              << int(ExitNoPedal) << "@/file is not a serial port";
    QTest::newRow("a missing --port")
        << QStringList{"set", "Input Level", "1", "--port", "@/none"} << "" << 0 << int(ExitNoPedal)
        << "@/none: no such serial port";
    QTest::newRow("the driver refuses the open")
        << QStringList{"info"} << "open" << int(FT_INVALID_PARAMETER) << int(ExitNoPedal)
        << "The pedal could not be opened: the driver refused what it was asked";
    QTest::newRow("a busy port")
        << QStringList{"info"} << "open" << int(FT_DEVICE_NOT_OPENED) << int(ExitNoPedal)
        << "The pedal could not be opened: the driver could not open its port.";
    // Told apart by the link's status, not by the words of its message.
    QTest::newRow("a busy port: who may hold it")
        << QStringList{"info"} << "open" << int(FT_DEVICE_NOT_OPENED) << int(ExitNoPedal)
        << "another program may have the pedal's port open";
    QTest::newRow("a failed write")
        << QStringList{"midi", "3"} << "write" << int(FT_IO_ERROR) << int(ExitPedalFailed)
        << "Writing to the pedal failed: input/output error.";
}

void TestCliMessages::driverFailuresAreSaidInWords()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(int, code);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("file")), "not a port"));
    arguments.replaceInStrings(QStringLiteral("@"), dir.path());
    said.replace(QStringLiteral("@"), dir.path());
    Fixture f;
    int writes = 0;
    if (fault == QLatin1String("open"))
        f.driver.failNext(SimulatedDriver::Call::Open, FtStatus(status));
    else if (fault == QLatin1String("write"))
        // The message after the device-information request.
        f.driver.beforeCall = [&](SimulatedDriver::Call call) {
            if (call == SimulatedDriver::Call::Write && ++writes == 2)
                f.driver.failNext(call, FtStatus(status));
        };
    const Run r = f.run(arguments);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // No name of a driver call: the editor's boxes keep them, gravoc's words do not.
    for (const char* name : {"Open_USB_Device", "FT_", "GetFTDevice", "..."})
        QVERIFY2(!r.err.contains(QLatin1String(name)), qPrintable(r.err));
}

void TestCliMessages::theFirmwareVersionSaysItsBase_data()
{
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QString>("lines");
    QTest::newRow("after FIRMWARE_11") << 11 << 4
                                       << "Firmware version: 0B (11)\n"
                                          "Algorithm version: 0004 (4)\n";
    QTest::newRow("decimal digits in hex")
        << 0x12 << 0x0203 << "Firmware version: 12 (18)\nAlgorithm version: 0203 (515)\n";
    QTest::newRow("the ends") << 255 << 0
                              << "Firmware version: FF (255)\n"
                                 "Algorithm version: 0000 (0)\n";
}

void TestCliMessages::theFirmwareVersionSaysItsBase()
{
    QFETCH(int, firmware);
    QFETCH(int, algorithm);
    QFETCH(QString, lines);
    Fixture f;
    f.pedal->state().firmwareVersion = std::uint8_t(firmware);
    f.pedal->state().algorithmVersion = std::uint16_t(algorithm);
    const Run r = f.run({"info"});
    QCOMPARE(r.code, int(ExitDone));
    QVERIFY2(r.out.startsWith(lines), qPrintable(r.out));
    // The JSON gives the same numbers.
    const QJsonObject o = QJsonDocument::fromJson(f.run({"info", "--json"}).out.toUtf8()).object();
    QCOMPARE(o.value("firmwareVersion"), QJsonValue(firmware));
    QCOMPARE(o.value("algorithmVersion"), QJsonValue(algorithm));
}

void TestCliMessages::aBackupsNamesAreShownEscaped_data()
{
    QTest::addColumn<QByteArray>("edit"); // JSON text put in place of the first "{"
    QTest::addColumn<QString>("said");
    QTest::newRow("a member name with a line end")
        << QByteArray("{\"x\\r\\nforged line\": 1, ")
        << "holds \"x\\x0D\\x0Aforged line\", which a backup does not.";
    QTest::newRow("a member name with an escape sequence and a tab")
        << QByteArray("{\"\\u001b[31mred\\t\": 1, ")
        << "holds \"\\x1B[31mred\\x09\", which a backup does not.";
    QTest::newRow("a member named twice")
        << QByteArray("{\"a\\rb\": 1, \"a\\rb\": 2, ") << "The member \"a\\x0Db\" appears twice";
}

void TestCliMessages::aBackupsNamesAreShownEscaped()
{
    QFETCH(QByteArray, edit);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    Fixture f;
    QCOMPARE(f.run({"backup", path}).code, int(ExitDone));
    QByteArray text = fileBytes(path);
    text.replace(text.indexOf('{'), 1, edit);
    QVERIFY(writeFile(path, text));
    f.pedal->clearReceived();
    const Run r = f.run({"restore", path});
    QCOMPARE(r.code, int(ExitFileProblem));
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY2(!holdsRawControls(r.err), qPrintable(r.err));
    QVERIFY(f.pedal->messages().isEmpty());
}

QTEST_GUILESS_MAIN(TestCliMessages)
#include "tst_cli_messages.moc"
