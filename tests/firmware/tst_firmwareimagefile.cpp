/*
 * Tests of reading a firmware image file, raw binary or Intel HEX, and of taking its version from
 * the file name. Each test writes bytes into a QTemporaryDir, calls readFirmwareImageFile with or
 * without force, and compares both the refusal text, as a substring, and the image it returns. The
 * anonymous helpers build Intel HEX by hand: record makes one checksummed line, the address
 * helpers make type 02 and 04 records, and mixedHexFile makes seeded random files that objcopy
 * also converts, so the two images can be compared byte for byte.
 */
#include "firmware/FirmwareImageFile.h"
#include "firmware/FirmwareUpgrade.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;

namespace {

// One Intel HEX record, with its checksum, and its line end.
QByteArray record(int type, int offset, const QByteArray& data = {})
{
    // Fields in record order: byte count, 16-bit offset high byte first, type, then the data; the
    // string is built from these bytes and the checksum.
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(offset >> 8));
    bytes.append(char(offset & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    std::uint8_t sum = 0;
    for (const char b : bytes)
        sum = std::uint8_t(sum + std::uint8_t(b));
    // The checksum is the two's complement of the byte sum, so all bytes including it add to 0
    // modulo 256; for the end record, 00+00+00+01 = 1 gives FF, which is ":00000001FF".
    bytes.append(char(-sum));
    return ':' + bytes.toHex().toUpper() + '\n';
}

// An address record (02 segment, 04 linear) of the 16-bit value.
QByteArray addressRecord(int type, int value)
{
    // The value becomes four hex digits, so two data bytes high first: 0x0800 gives 08 00, and the
    // line is ":020000040800F2", the same as ext below (2+4+8 = 0x0E, checksum 0xF2).
    return record(type, 0,
                  QByteArray::fromHex(QByteArray::number(value, 16).rightJustified(4, '0')));
}

QByteArray segmentRecord(int paragraph)
{
    return addressRecord(0x02, paragraph);
}

// An Intel HEX file of records in a random order, as a linker or a hand may write it: segment
// and linear address records mixed, data records that cross 64 KiB offsets, records without
// data anywhere, and no two records for one byte. Its data starts at 0x08000000, where the first
// data record goes through both kinds of address.
QByteArray mixedHexFile(quint32 seed)
{
    // Seeded, so each seed yields the same file on every run and a failing row can be reproduced.
    QRandomGenerator random(seed);
    constexpr qint64 Flash = 0x08000000;
    // 0x1FC00 is 130048 bytes, the limit the size refusals below name; data past it is never
    // generated.
    constexpr int Span = 0x1FC00;
    // One flag per flash byte, set to 1 once a record has placed data there, so no two records
    // ever cover one byte.
    QByteArray used(Span, char(0));
    QByteArray file;
    const int k = random.bounded(4);
    // k runs from 0 to 3 and the two bases always add to 0x08000000: for k = 2, linear is
    // 0x07FE0000 and segment 0x2000 << 4 = 0x00020000.
    qint64 linear = (0x0800 - k) << 16;
    qint64 segment = qint64(k) * 0x1000 << 4;
    file += addressRecord(0x04, 0x0800 - k) + addressRecord(0x02, k * 0x1000);
    const auto data = [&](int offset, int count) {
        QByteArray bytes(count, Qt::Uninitialized);
        for (char& b : bytes)
            b = char(random.bounded(256));
        // Segment and linear bases are added to the offset without wrapping, so a record starting
        // near offset 0xFFFF is counted as running on into the next 64 KiB.
        const qint64 at = linear + segment + offset - Flash;
        // A skipped record still used up random numbers, so the sequence stays fixed for the seed.
        if (at < 0 || at + count > Span || used.mid(at, count).contains(char(1)))
            return; // objcopy would place it outside the flash, or over another record
        used.replace(at, count, QByteArray(count, char(1)));
        file += record(0x00, offset, bytes);
    };
    // Offset 0 with at least one byte always lands at 0x08000000 on free flash, which is why the
    // test can demand dataStart 0x08000000.
    data(0, 1 + random.bounded(32));
    for (int n = 0; n < 40; ++n) {
        switch (random.bounded(6)) {
        case 0: {
            // Upper halves 0x07FF to 0x0801 put the linear base just below, at, or just above the
            // flash start.
            const int upper = 0x07FF + random.bounded(3);
            linear = qint64(upper) << 16;
            file += addressRecord(0x04, upper);
            break;
        }
        case 1: {
            // Paragraphs up to 0x1FFF move the segment base by up to 0x1FFF0 bytes.
            const int paragraph = random.bounded(0x2000);
            segment = qint64(paragraph) << 4;
            file += segmentRecord(paragraph);
            break;
        }
        case 2:
            // A data record with no bytes, at any offset; it must place nothing, so it is not
            // marked in used.
            file += record(0x00, random.bounded(0x10000));
            break;
        case 3: // across the end of a 64 KiB offset
            data(0xFFF0 + random.bounded(16), 1 + random.bounded(32));
            break;
        default:
            data(random.bounded(0x10000), 1 + random.bounded(32));
            break;
        }
    }
    // The end-of-file record, type 01, closes every file.
    return file + record(0x01, 0);
}

// `bytes` placed at `offset` of an image that is erased flash before it.
QByteArray at(int offset, const QByteArray& bytes)
{
    // The gap before the bytes is 0xFF, the value of erased flash and of objcopy's --gap-fill
    // below.
    return QByteArray(offset, char(0xFF)) + bytes;
}

} // namespace

class TestFirmwareImageFile : public QObject {
    Q_OBJECT

private slots:
    void readsOnlyAnImageTheUpgradeSends_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");                 // bytes written; -1: nothing is made
        QTest::addColumn<QString>("refusal");          // empty: read
        // Sizes up to and including this one are read; one byte more is refused.
        const int top = FirmwareUpgrade::MaxImageSize; // ends at the version marker
        QTest::newRow("one byte") << "FIRMWARE_3.bin" << 1 << "";
        QTest::newRow("up to the marker") << "FIRMWARE_3.bin" << top << "";
        QTest::newRow("reaching the marker")
            << "FIRMWARE_3.bin" << top + 1 << "holds 130049 bytes, more than the 130048";
        QTest::newRow("the whole flash") << "FIRMWARE_3.bin" << 131072 << "more than the 130048";
        QTest::newRow("empty") << "FIRMWARE_3.bin" << 0 << "is empty";
        // Size -1 writes no file; "." is the temporary folder itself, which exists but is not a
        // file.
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
        // qMax turns -1 into an empty array, the image expected from a refusal.
        QByteArray image(qMax(size, 0), Qt::Uninitialized);
        for (qsizetype i = 0; i < image.size(); ++i)
            image[i] = char(i * 13 + 5);
        if (size >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(image), qint64(size));
        }
        // Forced, as in the "text, forced" row below, so these bytes are not judged as a vector
        // table and only the size and the file decide.
        const FirmwareImageRead read = readFirmwareImageFile(path, true);
        QVERIFY2(read.refusal.contains(refusal), qPrintable(read.refusal));
        // contains("") is true for any text, so this second check is what proves a refusal is
        // empty exactly when none is expected.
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
        const QByteArray table = QByteArray::fromHex("00500020"
                                                     "09000008"
                                                     "AABBCCDD");
        const QByteArray ext = ":020000040800F2\n";
        const QByteArray end = ":00000001FF\n";
        QTest::newRow("raw binary") << table << false << table << "";
        QTest::newRow("hex, linear address")
            << ext + ":0C0000000050002009000008AABBCCDD65\n" + end << false << table << "";
        // Paragraph 0x0800 is 0x8000, plus offset 0x8000 gives 0x00010000, below the flash, so
        // even a well-formed table is refused.
        QTest::newRow("hex, segment address, CRLF") << ":020000020800F4\r\n:0C800000005000200900000"
                                                       "8AABBCCDDE5\r\n" +
                                                           end
                                                    << false << QByteArray() << "outside";
        // Eight bytes at offset 0 and two at offset 0x0A leave bytes 8 and 9 unwritten; they read
        // as FF.
        QTest::newRow("hex with a gap filled as erased")
            << ext + ":08000000005000200900000877\n:02000A00EEFF07\n" + end << false
            << QByteArray::fromHex("00500020"
                                   "09000008"
                                   "FFFF"
                                   "EEFF")
            << "";
        // The last byte is F2 where the linear-address row uses 65 for the same data.
        QTest::newRow("hex, wrong checksum")
            << ext +
                   ":0C000000005000200900000"
                   "8AABBCCDDF2\n" +
                   end
            << false << QByteArray() << "line 2 of its Intel HEX has a wrong checksum";
        QTest::newRow("hex, no end record")
            << ext + ":0C000000005000200900000"
                     "8AABBCCDD65\n"
            << false << QByteArray() << "ends without its end-of-file record";
        // With no type 04 record the base is 0, so the table lands at 0x00000000.
        QTest::newRow("hex, data below the flash")
            << ":0C000000005000200900000"
               "8AABBCCDD65\n" +
                   end
            << false << QByteArray() << "puts data at 0x00000000, outside";
        QTest::newRow("hex, bad digit") << ext + ":0C00000000500020090000G8AABBCCDD65\n" + end
                                        << false << QByteArray() << "no hex digit";
        // The first four bytes, "hell", read as a little-endian word, give 0x6C6C6568.
        QTest::newRow("text, not firmware")
            << QByteArray("hello, this is text") << false << QByteArray()
            << "the initial stack pointer, is 0x6C6C6568, not an address in RAM";
        QTest::newRow("text, forced")
            << QByteArray("hello, this is text") << true << QByteArray("hello, this is text") << "";
        // The reset word 0x08000008 has its low bit clear, and that alone refuses the table.
        QTest::newRow("even reset address")
            << QByteArray::fromHex("00500020"
                                   "08000008"
                                   "AABBCCDD")
            << false << QByteArray() << "0x08000008, an even address";
        // Twelve bytes cover 0x08000000 to 0x0800000B, so a reset address of 0x0800000D points
        // past them.
        QTest::newRow("reset address past the image")
            << QByteArray::fromHex("00500020"
                                   "0D000008"
                                   "AABBCCDD")
            << false << QByteArray() << "0x0800000D, outside the image (0x08000000 to 0x0800000B)";
        // Three bytes do not hold even the stack pointer word.
        QTest::newRow("too short for a table")
            << QByteArray::fromHex("005000") << false << QByteArray() << "too few";

        // What comes before the first record: it is Intel HEX all the same, never the text
        // taken as a raw image ("\r\n:0" would be the stack pointer 0x303A0A0D).
        const QByteArray hex = ext + record(0x00, 0, table) + end;
        const QByteArray bom("\xEF\xBB\xBF");
        QTest::newRow("hex after a blank line") << "\n" + hex << false << table << "";
        QTest::newRow("hex after a blank CRLF line") << "\r\n" + hex << false << table << "";
        QTest::newRow("hex after spaces and a tab") << "  \t" + hex << false << table << "";
        QTest::newRow("hex after a byte-order mark") << bom + hex << false << table << "";
        QTest::newRow("hex after a byte-order mark, forced") << bom + hex << true << table << "";
        QTest::newRow("hex after a byte-order mark and a blank line")
            << bom + "\r\n" + hex << false << table << "";
        QTest::newRow("a byte-order mark on a later line")
            << ext + bom + record(0x00, 0, table) + end << false << QByteArray()
            << "line 2 of its Intel HEX is not a record";

        // Segment (02) and linear (04) addresses add up, as objcopy adds them: each stays until
        // a record of its own type replaces it.
        const QByteArray word = QByteArray::fromHex("11223344");
        // Paragraph 0x0100 adds 0x1000 to 0x08000000, so the word sits at 0x08001000 and the image
        // has FF between the table and it.
        QTest::newRow("a segment added to the linear address")
            << ext + record(0x00, 0, table) + segmentRecord(0x0100) + record(0x00, 0, word) + end
            << false << at(0x1000, word).replace(0, table.size(), table) << "";
        // The segment comes first and the linear base arrives later; both apply, placing the table
        // at 0x08000100, which is accepted only because it is forced.
        QTest::newRow("a linear address added to the segment")
            << segmentRecord(0x0010) + ext + record(0x00, 0, table) + end << true
            << at(0x100, table) << "";
        // Paragraph 0x10 puts the word at 0x08000100; paragraph 0 then returns the table to
        // 0x08000000 without touching the linear base.
        QTest::newRow("a segment back to 0 leaves the linear address")
            << ext + segmentRecord(0x0010) + record(0x00, 0, word) + segmentRecord(0) +
                   record(0x00, 0, table) + end
            << false << at(0x100, word).replace(0, table.size(), table) << "";
        // Paragraph 0x2000 adds 0x20000, so the word would start at 0x08020000, beyond the 130048
        // bytes.
        QTest::newRow("a segment that takes the data past the flash")
            << ext + record(0x00, 0, table) + segmentRecord(0x2000) + record(0x00, 0, word) + end
            << false << QByteArray() << "line 4 of its Intel HEX puts data at 0x08020000, outside";
        // Paragraph 0x0800 alone reaches only 0x8000, far below the flash.
        QTest::newRow("a segment alone stays below the flash")
            << segmentRecord(0x0800) + record(0x00, 0, table) + end << false << QByteArray()
            << "puts data at 0x00008000, outside";

        // Overlapping records: the same bytes again are taken, different ones refused by address.
        QTest::newRow("records overlapping with the same data")
            << ext + record(0x00, 0, table) + record(0x00, 4, table.mid(4, 6)) + end << false
            << table << "";
        // The four bytes at offset 8 match the table except the last, so the conflict is named at
        // 0x0800000B.
        QTest::newRow("records overlapping with different data")
            << ext + record(0x00, 0, table) + record(0x00, 8, QByteArray::fromHex("AABBCCDE")) + end
            << false << QByteArray()
            << "line 3 of its Intel HEX gives the byte at 0x0800000B the value DE, but an earlier "
               "record gave it DD";
        // Force does not lift the overlap refusal: byte 8 first got 11 from word, then AA from the
        // table.
        QTest::newRow("a later record under an earlier one, forced")
            << ext + record(0x00, 8, word) + record(0x00, 0, table) + end << true << QByteArray()
            << "gives the byte at 0x08000008 the value AA, but an earlier record gave it 11";

        // A data record without data places nothing, wherever it points.
        QTest::newRow("an empty data record past the image")
            << ext + record(0x00, 0, table) + record(0x00, 0x4000) + end << false << table << "";
        // Before ext the base is 0, so this empty record points at 0x00004000, outside the flash,
        // yet is not refused.
        QTest::newRow("an empty data record outside the flash")
            << record(0x00, 0x4000) + ext + record(0x00, 0, table) + end << false << table << "";
        QTest::newRow("only an empty data record")
            << ext + record(0x00, 0) + end << false << QByteArray() << "holds no data";

        // Data that does not start the flash is refused by its start, unless forced.
        QTest::newRow("data that starts above the flash's start")
            << ext + record(0x00, 0x0100, table) + end << false << QByteArray()
            << "its data starts at 0x08000100, not at 0x08000000 where the pedal's processor "
               "finds its vector table";
        // Forced, the image still starts at the flash start, with 0x100 bytes of FF before the
        // table.
        QTest::newRow("data that starts above the flash's start, forced")
            << ext + record(0x00, 0x0100, table) + end << true << at(0x100, table) << "";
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
        // Opened without QIODevice::Text, so the bytes, including the CRLF rows' carriage returns,
        // reach the file unchanged.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        const FirmwareImageRead read = readFirmwareImageFile(path, force);
        QVERIFY2(read.refusal.contains(refusal), qPrintable(read.refusal));
        QCOMPARE(read.refusal.isEmpty(), refusal.isEmpty());
        QCOMPARE(read.image, image);
    }

    // The image is the one objcopy makes of the same file, its gaps filled as erased flash.
    void readsAsObjcopyReads_data()
    {
        QTest::addColumn<quint32>("seed");
        // Forty seeds give forty different random files.
        for (quint32 seed = 1; seed <= 40; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("file %1").arg(seed))) << seed;
    }
    void readsAsObjcopyReads()
    {
        QFETCH(quint32, seed);
        const QString objcopy = QStandardPaths::findExecutable(QStringLiteral("objcopy"));
        if (objcopy.isEmpty())
            QSKIP("objcopy (GNU binutils) is not installed");
        QTemporaryDir dir;
        const QString hex = dir.filePath(QStringLiteral("FIRMWARE_3.hex"));
        const QString bin = dir.filePath(QStringLiteral("objcopy.bin"));
        QFile f(hex);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(mixedHexFile(seed));
        f.close();
        QProcess process;
        // objcopy writes from the lowest data address, filling gaps with 0xFF, the same rule the
        // reader is held to.
        process.start(objcopy, {"-I", "ihex", "-O", "binary", "--gap-fill", "0xFF", hex, bin});
        QVERIFY(process.waitForFinished(10'000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        QFile made(bin);
        QVERIFY(made.open(QIODevice::ReadOnly));
        const QByteArray expected = made.readAll();
        QVERIFY(!expected.isEmpty());

        // Forced, since the random bytes form no vector table; sizes and bytes must still match
        // objcopy's exactly.
        const FirmwareImageRead read = readFirmwareImageFile(hex, true);
        QVERIFY2(read.refusal.isEmpty(), qPrintable(read.refusal));
        QCOMPARE(read.dataStart, 0x08000000u);
        QCOMPARE(read.image.size(), expected.size());
        QCOMPARE(read.image, expected);
    }

    void theVersionIsTheNumberThatEndsTheName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("version"); // -1: none
        // No extension at all; the digit ends the name itself.
        QTest::newRow("carried name") << "Firmware_2" << 2;
        QTest::newRow("file with extension") << "/tmp/x/FIRMWARE_7.bin" << 7;
        // Only the part before the first dot counts, so 9 is taken, not anything after it.
        QTest::newRow("two extensions") << "/tmp/fw-9.bin.bak" << 9;
        QTest::newRow("two digits") << "/tmp/FIRMWARE_12.bin" << 12;
        QTest::newRow("the marker's highest") << "/tmp/fw255.bin" << 255;
        // The number has to fit the marker's byte, so 0 to 255; 256 gives no version.
        QTest::newRow("beyond the marker") << "/tmp/fw256.bin" << -1;
        QTest::newRow("leading zeros") << "/tmp/fw007.bin" << 7;
        // Leading zeros are allowed in "007", but seven digits give no version.
        QTest::newRow("a long number") << "/tmp/fw0000012.bin" << -1;
        QTest::newRow("no digit") << "/tmp/image.bin" << -1;
        QTest::newRow("digit in the extension only") << "/tmp/image.v2" << -1;
        // An Arabic-Indic digit three is not read as a number; only ASCII digits count.
        QTest::newRow("a digit of another script") << QString::fromUtf8("/tmp/fw\u0663.bin") << -1;
    }
    void theVersionIsTheNumberThatEndsTheName()
    {
        QFETCH(QString, path);
        QFETCH(int, version);
        // value_or(-1) turns an empty optional into the rows' -1.
        QCOMPARE(firmwareVersionOfFile(path).value_or(-1), version);
    }
};

// A main that runs the slots with a QCoreApplication, no GUI application.
QTEST_GUILESS_MAIN(TestFirmwareImageFile)
#include "tst_firmwareimagefile.moc"
