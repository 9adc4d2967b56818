#include "firmware/FirmwareImageFile.h"
#include "firmware/FirmwareUpgrade.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;

class TestFirmwareImageFile : public QObject {
    Q_OBJECT

private slots:
    void readsOnlyAnImageTheUpgradeSends_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");                 // bytes written; -1: nothing is made
        QTest::addColumn<QString>("refusal");          // empty: read
        const int top = FirmwareUpgrade::MaxImageSize; // ends at the version marker
        QTest::newRow("one byte") << "FIRMWARE_3.bin" << 1 << "";
        QTest::newRow("up to the marker") << "FIRMWARE_3.bin" << top << "";
        QTest::newRow("reaching the marker")
            << "FIRMWARE_3.bin" << top + 1 << "holds 130049 bytes, more than the 130048";
        QTest::newRow("the whole flash") << "FIRMWARE_3.bin" << 131072 << "more than the 130048";
        QTest::newRow("empty") << "FIRMWARE_3.bin" << 0 << "is empty";
        QTest::newRow("missing") << "FIRMWARE_3.bin" << -1 << "FIRMWARE_3.bin: ";
        QTest::newRow("a folder") << "." << -1 << "is not a regular file";
    }
    void readsOnlyAnImageTheUpgradeSends()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QByteArray image(qMax(size, 0), Qt::Uninitialized);
        for (qsizetype i = 0; i < image.size(); ++i)
            image[i] = char(i * 13 + 5);
        if (size >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(image), qint64(size));
        }
        const FirmwareImageRead read = readFirmwareImageFile(path, true);
        QVERIFY2(read.refusal.contains(refusal), qPrintable(read.refusal));
        QCOMPARE(read.refusal.isEmpty(), refusal.isEmpty());
        QCOMPARE(read.image, refusal.isEmpty() ? image : QByteArray());
    }

    void intelHexAndTheVectorTable_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QByteArray>("image"); // empty: refused
        QTest::addColumn<QString>("refusal");
        // Stack pointer 0x20005000, reset address 0x08000009: a plausible table and one word.
        const QByteArray table = QByteArray::fromHex("00500020" "09000008" "AABBCCDD");
        const QByteArray ext = ":020000040800F2\n";
        const QByteArray end = ":00000001FF\n";
        QTest::newRow("raw binary") << table << false << table << "";
        QTest::newRow("hex, linear address")
            << ext + ":0C0000000050002009000008AABBCCDD65\n" + end << false << table << "";
        QTest::newRow("hex, segment address, CRLF")
            << ":020000020800F4\r\n:0C800000005000200900000" "8AABBCCDDE5\r\n" + end << false
            << QByteArray() << "outside";
        QTest::newRow("hex with a gap filled as erased")
            << ext + ":08000000005000200900000877\n:02000A00EEFF07\n" + end << false
            << QByteArray::fromHex("00500020" "09000008" "FFFF" "EEFF") << "";
        QTest::newRow("hex, wrong checksum")
            << ext + ":0C000000005000200900000" "8AABBCCDDF2\n" + end << false << QByteArray()
            << "line 2 of its Intel HEX has a wrong checksum";
        QTest::newRow("hex, no end record")
            << ext + ":0C000000005000200900000" "8AABBCCDD65\n" << false << QByteArray()
            << "ends without its end-of-file record";
        QTest::newRow("hex, data below the flash")
            << ":0C000000005000200900000" "8AABBCCDD65\n" + end << false << QByteArray()
            << "puts data at 0x00000000, outside";
        QTest::newRow("hex, bad digit") << ext + ":0C00000000500020090000G8AABBCCDD65\n" + end
                                        << false << QByteArray() << "no hex digit";
        QTest::newRow("text, not firmware")
            << QByteArray("hello, this is text") << false << QByteArray()
            << "the initial stack pointer, is 0x6C6C6568, not an address in RAM";
        QTest::newRow("text, forced") << QByteArray("hello, this is text") << true
                                      << QByteArray("hello, this is text") << "";
        QTest::newRow("even reset address")
            << QByteArray::fromHex("00500020" "08000008" "AABBCCDD") << false << QByteArray()
            << "0x08000008, an even address";
        QTest::newRow("reset address past the image")
            << QByteArray::fromHex("00500020" "0D000008" "AABBCCDD") << false << QByteArray()
            << "0x0800000D, outside the image (0x08000000 to 0x0800000B)";
        QTest::newRow("too short for a table")
            << QByteArray::fromHex("005000") << false << QByteArray() << "too few";
    }
    void intelHexAndTheVectorTable()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, force);
        QFETCH(QByteArray, image);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("FIRMWARE_3.hex"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        const FirmwareImageRead read = readFirmwareImageFile(path, force);
        QVERIFY2(read.refusal.contains(refusal), qPrintable(read.refusal));
        QCOMPARE(read.refusal.isEmpty(), refusal.isEmpty());
        QCOMPARE(read.image, image);
    }

    void theVersionIsTheNumberThatEndsTheName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("version"); // -1: none
        QTest::newRow("carried name") << "Firmware_2" << 2;
        QTest::newRow("file with extension") << "/tmp/x/FIRMWARE_7.bin" << 7;
        QTest::newRow("two extensions") << "/tmp/fw-9.bin.bak" << 9;
        QTest::newRow("two digits") << "/tmp/FIRMWARE_12.bin" << 12;
        QTest::newRow("the marker's highest") << "/tmp/fw255.bin" << 255;
        QTest::newRow("beyond the marker") << "/tmp/fw256.bin" << -1;
        QTest::newRow("leading zeros") << "/tmp/fw007.bin" << 7;
        QTest::newRow("a long number") << "/tmp/fw0000012.bin" << -1;
        QTest::newRow("no digit") << "/tmp/image.bin" << -1;
        QTest::newRow("digit in the extension only") << "/tmp/image.v2" << -1;
        QTest::newRow("a digit of another script") << QString::fromUtf8("/tmp/fw\u0663.bin") << -1;
    }
    void theVersionIsTheNumberThatEndsTheName()
    {
        QFETCH(QString, path);
        QFETCH(int, version);
        QCOMPARE(firmwareVersionOfFile(path).value_or(-1), version);
    }
};

QTEST_GUILESS_MAIN(TestFirmwareImageFile)
#include "tst_firmwareimagefile.moc"
