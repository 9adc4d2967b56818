/*
 * Turns a WAV impulse response, held as a hex string of little-endian samples, into the words an
 * algorithm image carries, and splices them into that image. Each effect with an IR has a row in
 * IrAlgorithms, found by exact name. An unknown name or a bit depth other than 24 or 32 yields an
 * empty string rather than an error. SpliceIrRegion overwrites exactly as many words as the row's
 * algorithm converts.
 */
#include "irloader/IrConversion.h"

#include "core/EditorError.h"

namespace gravoc {

const std::array<IrAlgorithm, 4> IrAlgorithms{{
    {"Cabsim 1", 882, 882, 230},
    {"Meadow Grit + Cabsim", 773, 703, 362},
    {"Fuzz Pile + Cabsim", 773, 703, 370},
    {"Plain Cabsim", 912, 912, 230},
}};

// A linear search by exact, case-sensitive name; the pointer returned points into the static
// table.
const IrAlgorithm* findIrAlgorithm(const QString& effectName)
{
    for (const IrAlgorithm& a : IrAlgorithms) {
        if (effectName == QLatin1String(a.effectName))
            return &a;
    }
    return nullptr;
}

bool isIrBitDepth(int bitsPerSample)
{
    return bitsPerSample == 24 || bitsPerSample == 32;
}

QString IrSamplesTaken(const QString& sampleHex, int bitsPerSample, const QString& effectName)
{
    const IrAlgorithm* algorithm = findIrAlgorithm(effectName);
    if (!algorithm || !isIrBitDepth(bitsPerSample))
        return {};
    // Two hex digits per byte: 100 samples of 24 bits keep the first 100 * 3 * 2 = 600 digits, and
    // a shorter string comes back whole.
    return sampleHex.left(qsizetype(algorithm->samplesTaken) * (bitsPerSample / 8) * 2);
}

QString ConvertIrSamples(const QString& sampleHex, int bitsPerSample, const QString& effectName,
                         const std::function<void(const QString&)>& logWord)
{
    const IrAlgorithm* algorithm = findIrAlgorithm(effectName);
    if (!algorithm || !isIrBitDepth(bitsPerSample))
        return {};
    const int sampleDigits = bitsPerSample / 4; // 6 or 8 hex digits per sample
    const qsizetype needed = qsizetype(algorithm->samplesConverted) * sampleDigits;
    // Only too few digits fail; digits beyond the converted samples are ignored.
    if (sampleHex.size() < needed)
        throw EditorError(
            QStringLiteral("The sample data holds %1 samples of %2 bits; %3 needs %4.")
                .arg(sampleHex.size() / sampleDigits)
                .arg(bitsPerSample)
                .arg(effectName)
                .arg(algorithm->samplesConverted));

    QString words;
    words.reserve(qsizetype(algorithm->samplesConverted) * 8);
    for (int i = 0; i < algorithm->samplesConverted; ++i) {
        const QStringView sample =
            QStringView(sampleHex).mid(qsizetype(i) * sampleDigits, sampleDigits);
        // Bytes in file order b0 b1 b2 (b3): the word is S b2 b1 b0 for 24 bits, S b3 b2 b1 for
        // 32 bits, S the sign of the most significant byte spread over a whole byte.
        const QStringView top = sample.mid(sampleDigits - 2, 2);
        // The last two digits are the most significant byte, since the samples are little-endian;
        // its top bit gives the sign.
        const bool negative = top.toUInt(nullptr, 16) >= 0x80;
        QString word = negative ? QStringLiteral("FF") : QStringLiteral("00");
        // Three bytes, highest first: b2 b1 b0 for 24 bits, b3 b2 b1 for 32 bits, so every word is
        // eight digits. For example "563412" gives "00123456", and "0000F0" gives "FFF00000".
        for (int b = sampleDigits / 2 - 1; b >= sampleDigits / 2 - 3; --b)
            word += sample.mid(b * 2, 2).toString().toUpper();
        if (logWord)
            logWord(word);
        words += word;
    }
    return words;
}

QString SpliceIrRegion(const QString& imageHex, const QString& words, const IrAlgorithm& algorithm)
{
    // regionStart counts bytes and each word is four bytes, so in hex digits these become factors
    // of 2 and 8.
    const qsizetype start = qsizetype(algorithm.regionStart) * 2;
    const qsizetype end = start + qsizetype(algorithm.samplesConverted) * 8;
    if (words.size() != end - start)
        throw EditorError(QStringLiteral("%1 needs %2 IR words, not %3.")
                              .arg(QLatin1String(algorithm.effectName))
                              .arg(algorithm.samplesConverted)
                              .arg(words.size() / 8));
    if (imageHex.size() < end)
        throw EditorError(QStringLiteral("The algorithm image of %1 holds %2 bytes, too few for "
                                         "its IR region (bytes %3 to %4).")
                              .arg(QLatin1String(algorithm.effectName))
                              .arg(imageHex.size() / 2)
                              .arg(algorithm.regionStart)
                              .arg(algorithm.regionStart + algorithm.regionBytes() - 1));
    // The result is as long as imageHex; only the region's digits change.
    return imageHex.left(start) + words + imageHex.mid(end);
}

} // namespace gravoc
