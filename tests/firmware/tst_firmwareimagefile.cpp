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
        const FirmwareImageRead read = readFirmwareImageFile(path);
        QVERIFY2(read.refusal.contains(refusal), qPrintable(read.refusal));
        QCOMPARE(read.refusal.isEmpty(), refusal.isEmpty());
        QCOMPARE(read.image, refusal.isEmpty() ? image : QByteArray());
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
