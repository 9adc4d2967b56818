/*
 * Checks the IR conversion functions on hex text: the table of four algorithms and their counts,
 * how one 24- or 32-bit sample in file byte order becomes a sign-extended 32-bit word, how many
 * samples each algorithm takes and converts, and the splice of the words into an algorithm image.
 * The splice tests build their image with standInImage, whose repeating 32-byte run makes any
 * shifted or overwritten byte show. Errors arrive as EditorError, and a shortage of samples is
 * raised before the per-word callback is ever called.
 */
#include "base/EditorError.h"
#include "irloader/IrConversion.h"

#include <QTest>

using namespace gravoc;

namespace {

// n samples whose every sample is the given bytes (as hex text, file order).
QString repeated(const QString& sample, int n)
{
    // Text is hex, two characters per byte, so a 24-bit sample is six characters:
    // repeated("000080", 912) gives 5472 characters.
    return sample.repeated(n);
}

// A stand-in algorithm image as hex text: its length in the first three bytes, then a run of
// bytes that repeats every 32 bytes, so that any byte changed by the splice shows.
QString standInImage(int bytes)
{
    // The run is 64 hex characters, 32 bytes, appended whole and cut back at the end.
    const QString run =
        QStringLiteral("00112233445566778899AABBCCDDEEFF0123456789ABCDEFFEDCBA9876543210");
    // The length as six upper-case hex digits, zero-padded: 4096 gives "001000", 3877 gives
    // "000F25".
    QString text = QStringLiteral("%1").arg(bytes, 6, 16, QLatin1Char('0')).toUpper();
    // Runs are appended until the text reaches bytes*2 characters; left() then trims the partial
    // run, so the result is exactly the asked number of bytes.
    while (text.size() < bytes * 2)
        text += run;
    return text.left(bytes * 2);
}

} // namespace

class TestIrConversion : public QObject {
    Q_OBJECT

private slots:
    void algorithmTable()
    {
        // Each regionBytes checked here is four bytes per converted sample: 703 × 4 = 2812, 882 ×
        // 4 = 3528, 912 × 4 = 3648.
        QCOMPARE(IrAlgorithms.size(), std::size_t(4));
        const IrAlgorithm* meadow = findIrAlgorithm(QStringLiteral("Meadow Grit + Cabsim"));
        QVERIFY(meadow);
        // More samples are taken from the file (773) than are converted into words (703).
        QCOMPARE(meadow->samplesTaken, 773);
        QCOMPARE(meadow->samplesConverted, 703);
        QCOMPARE(meadow->regionStart, 362);
        QCOMPARE(meadow->regionBytes(), 2812);
        QCOMPARE(findIrAlgorithm(QStringLiteral("Cabsim 1"))->regionBytes(), 3528);
        QCOMPARE(findIrAlgorithm(QStringLiteral("Fuzz Pile + Cabsim"))->regionStart, 370);
        QCOMPARE(findIrAlgorithm(QStringLiteral("Plain Cabsim"))->regionBytes(), 3648);
        // Names compare exactly.
        QVERIFY(!findIrAlgorithm(QStringLiteral("plain cabsim")));
        // A name outside the table gives null, as does an empty one, so callers must check before
        // dereferencing.
        QVERIFY(!findIrAlgorithm(QStringLiteral("Gravoc MK3 0004")));
        QVERIFY(!findIrAlgorithm(QString()));
    }

    void sampleConversion_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("sample"); // file order
        QTest::addColumn<QString>("word");
        // The sample is little-endian in the file and the word is big-endian hex, sign-extended
        // from bit 23: 00 00 80 is 0x800000, so FF800000.
        QTest::newRow("24-bit most negative") << 24 << "000080"
                                              << "FF800000";
        QTest::newRow("24-bit most positive") << 24 << "FFFF7F"
                                              << "007FFFFF";
        QTest::newRow("24-bit one") << 24 << "010000"
                                    << "00000001";
        QTest::newRow("24-bit minus one") << 24 << "FFFFFF"
                                          << "FFFFFFFF";
        // Lower-case hex is accepted, and the word comes back upper case.
        QTest::newRow("24-bit lower-case digits") << 24 << "abcdef"
                                                  << "FFEFCDAB";
        // At 32 bits the lowest byte is dropped: 78 56 34 12 is 0x12345678, which becomes
        // 0x123456, and 00 00 00 80 keeps its sign as FF800000.
        QTest::newRow("32-bit") << 32 << "78563412"
                                << "00123456";
        QTest::newRow("32-bit most negative") << 32 << "00000080"
                                              << "FF800000";
        QTest::newRow("32-bit lowest byte dropped") << 32 << "FF010000"
                                                    << "00000001";
    }

    void sampleConversion()
    {
        QFETCH(int, bits);
        QFETCH(QString, sample);
        QFETCH(QString, word);
        const QString effect = QStringLiteral("Plain Cabsim");
        QStringList logged;
        // 912 samples is exactly what Plain Cabsim converts, so the callback runs once per word.
        const QString words = ConvertIrSamples(repeated(sample, 912), bits, effect,
                                               [&](const QString& w) { logged.append(w); });
        QCOMPARE(words, word.repeated(912));
        QCOMPARE(logged.size(), 912);
        QCOMPARE(logged.first(), word);
    }

    // The conversion takes the samples in file order and only as many as the algorithm holds.
    void countsPerAlgorithm_data()
    {
        QTest::addColumn<QString>("effect");
        QTest::addColumn<int>("converted");
        QTest::newRow("Cabsim 1") << "Cabsim 1" << 882;
        QTest::newRow("Meadow Grit + Cabsim") << "Meadow Grit + Cabsim" << 703;
        QTest::newRow("Fuzz Pile + Cabsim") << "Fuzz Pile + Cabsim" << 703;
        QTest::newRow("Plain Cabsim") << "Plain Cabsim" << 912;
    }

    void countsPerAlgorithm()
    {
        QFETCH(QString, effect);
        QFETCH(int, converted);
        QString samples;
        for (int i = 0; i < 1000; ++i)
            samples += QStringLiteral("%1").arg(i, 6, 16, QLatin1Char('0')).toUpper();
        // Sample i holds the bytes of the number i written most significant first; as a word it
        // comes back reversed.
        const QString words = ConvertIrSamples(samples, 24, effect);
        // Each word is eight hex characters, so 912 samples give 7296.
        QCOMPARE(words.size(), converted * 8);
        const QString last = samples.mid((converted - 1) * 6, 6);
        // Only the last six characters are compared, leaving out the sign byte: sample 911 is 00
        // 03 8F, and its word is FF8F0300.
        QCOMPARE(words.right(6), last.mid(4, 2) + last.mid(2, 2) + last.mid(0, 2));
        // IrSamplesTaken returns the taken samples as the file's own hex, six characters each, not
        // as words.
        QCOMPARE(IrSamplesTaken(samples, 24, effect).size(),
                 findIrAlgorithm(effect)->samplesTaken * 6);
    }

    void nothingForOtherDepthsOrEffects()
    {
        // 4000 bytes is plenty for any algorithm, so an empty result comes from the depth or the
        // effect, not from a shortage.
        const QString samples = repeated(QStringLiteral("0102"), 2000);
        QVERIFY(ConvertIrSamples(samples, 16, QStringLiteral("Plain Cabsim")).isEmpty());
        QVERIFY(ConvertIrSamples(samples, 8, QStringLiteral("Plain Cabsim")).isEmpty());
        // An effect outside the table converts nothing rather than raising.
        QVERIFY(ConvertIrSamples(samples, 24, QStringLiteral("Gravoc MK3 0004")).isEmpty());
        QVERIFY(IrSamplesTaken(samples, 16, QStringLiteral("Plain Cabsim")).isEmpty());
        QVERIFY(IrSamplesTaken(samples, 24, QString()).isEmpty());
    }

    void tooFewSamplesRaisesAnError()
    {
        QStringList logged;
        bool raised = false;
        try {
            // 702 samples, one fewer than the 703 that Meadow Grit converts.
            ConvertIrSamples(repeated(QStringLiteral("000000"), 702), 24,
                             QStringLiteral("Meadow Grit + Cabsim"),
                             [&](const QString& w) { logged.append(w); });
        } catch (const EditorError& e) {
            raised = true;
            QVERIFY2(e.text().contains(QStringLiteral("702")), qPrintable(e.text()));
        }
        QVERIFY(raised);
        // The callback never ran, so the count is checked before the first word is made.
        QVERIFY(logged.isEmpty());
    }

    void spliceRegion_data()
    {
        QTest::addColumn<QString>("effect");
        QTest::addColumn<int>("firstByte");
        QTest::addColumn<int>("lastByte");
        // 362 + 2812 − 1 = 3173; for Plain Cabsim, 230 + 3648 − 1 = 3877.
        QTest::newRow("Meadow Grit + Cabsim") << "Meadow Grit + Cabsim" << 362 << 3173;
        QTest::newRow("Plain Cabsim") << "Plain Cabsim" << 230 << 3877;
    }

    void spliceRegion()
    {
        QFETCH(QString, effect);
        QFETCH(int, firstByte);
        QFETCH(int, lastByte);
        const IrAlgorithm& algorithm = *findIrAlgorithm(effect);
        const QString image = standInImage(4096);
        // One word per converted sample fills the region exactly, and each word ends in D4.
        const QString words = QStringLiteral("A1B2C3D4").repeated(algorithm.samplesConverted);
        const QString prepared = SpliceIrRegion(image, words, algorithm);
        // The splice replaces bytes in place, so the length does not change.
        QCOMPARE(prepared.size(), image.size());
        QCOMPARE(prepared.left(firstByte * 2), image.left(firstByte * 2));
        QCOMPARE(prepared.mid(firstByte * 2, (lastByte - firstByte + 1) * 2), words);
        QCOMPARE(prepared.mid((lastByte + 1) * 2), image.mid((lastByte + 1) * 2));
        // The bytes around the region are the image's own, not the words.
        QVERIFY(prepared.mid((firstByte - 1) * 2, 2) != QStringLiteral("D4"));
    }

    void spliceRefusesAnImageTooShortForItsRegion()
    {
        const IrAlgorithm& algorithm = *findIrAlgorithm(QStringLiteral("Plain Cabsim"));
        const QString words = QStringLiteral("00000001").repeated(912);
        QString message;
        try {
            // Plain Cabsim's region ends at byte 3877, one past the last byte of a 3877-byte
            // image.
            SpliceIrRegion(standInImage(3877), words, algorithm);
        } catch (const EditorError& e) {
            message = e.text();
        }
        // If nothing is raised, the message stays empty and this check fails.
        QVERIFY2(message.contains(QStringLiteral("3877 bytes")), qPrintable(message));
        // One byte longer is enough.
        QCOMPARE(SpliceIrRegion(standInImage(3878), words, algorithm).size(), 3878 * 2);
    }
};

// No GUI application is needed: these are functions on text.
QTEST_GUILESS_MAIN(TestIrConversion)
#include "tst_irconversion.moc"
