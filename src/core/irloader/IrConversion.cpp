/*
 * Turns WAV sample data, held as hex text, into the pedal's IR words and writes them into the
 * image of an IR-loader algorithm. An effect name picks an entry of IrAlgorithms, which gives the
 * sample counts and the region's first byte. IrFormatRefusal vets the header, IrSamplesTaken cuts
 * the part that is logged, ConvertIrSamples builds the words and SpliceIrRegion writes them over
 * the region. The words ConvertIrSamples returns have the exact length SpliceIrRegion demands when
 * both are given the same algorithm.
 */
#include "irloader/IrConversion.h"

#include "base/EditorError.h"

namespace gravoc {

// Fields in order: effect name, samples taken for the log, samples converted, first byte of the
// region. For Cabsim 1 the region is 882 x 4 = 3528 bytes, bytes 230 to 3757 of the image.
const std::array<IrAlgorithm, 4> IrAlgorithms{{
    {"Cabsim 1", 882, 882, 230},
    {"Meadow Grit + Cabsim", 773, 703, 362},
    {"Fuzz Pile + Cabsim", 773, 703, 370},
    {"Plain Cabsim", 912, 912, 230},
}};

// A linear, case-sensitive search; the pointer is into the static table, so it stays valid for the
// program's run.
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

QString IrFormatRefusal(const WavHeader& header)
{
    // The sub-format GUIDs of the extensible format: the format code in the first two bytes,
    // then the same fourteen bytes for every code.
    static const QByteArray GuidTail = QByteArray::fromHex("000000001000800000AA00389B71");
    constexpr std::uint16_t Pcm = 1, IeeeFloat = 3, Extensible = 0xFFFE;
    std::uint16_t format = header.audioFormat;
    // The code is taken from the sub-format only when its last fourteen bytes match GuidTail; an
    // empty sub-format, as a format chunk under 40 bytes leaves it, is refused here.
    if (format == Extensible) {
        if (header.subFormat.size() != 16 || header.subFormat.mid(2) != GuidTail)
            return QStringLiteral("Its audio format is the extensible one with a sub-format "
                                  "that is not integer PCM; the pedal takes integer PCM "
                                  "samples.");
        // The first two GUID bytes are the code, low byte first, so a floating-point sub-format
        // reaches the floating-point sentence below.
        format = std::uint16_t(std::uint8_t(header.subFormat[0]) | std::uint8_t(header.subFormat[1])
                                                                       << 8);
    }
    if (format == IeeeFloat)
        return QStringLiteral("It holds floating-point samples; the pedal takes integer PCM "
                              "samples.");
    if (format != Pcm)
        return QStringLiteral("Its audio format is %1, not integer PCM (1); the pedal takes "
                              "integer PCM samples.")
            .arg(format);
    // The checks run in this order and the first that fails gives the sentence, so a stereo float
    // file is told only about its floats.
    if (header.numChannels == 0)
        return QStringLiteral("It says it has no channels; an impulse response is one channel.");
    if (header.numChannels > 1)
        return QStringLiteral("It has %1 channels; an impulse response is one channel (mono), "
                              "so save the file as mono first.")
            .arg(header.numChannels);
    if (header.sampleRate == 0)
        return QStringLiteral("It gives a sample rate of 0, which no recording has.");
    if (!isIrBitDepth(header.bitsPerSample))
        return QStringLiteral("It has %1 bits per sample; the pedal takes impulse responses of "
                              "24 or 32 bits.")
            .arg(header.bitsPerSample);
    return {};
}

QString IrSamplesTaken(const QString& sampleHex, int bitsPerSample, const QString& effectName)
{
    const IrAlgorithm* algorithm = findIrAlgorithm(effectName);
    if (!algorithm || !isIrBitDepth(bitsPerSample))
        return {};
    // Two hex digits per byte: Cabsim 1 at 24 bits keeps 882 x 3 x 2 = 5292 digits; shorter data
    // is returned whole.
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
    // Checked before the loop, so logWord sees no word when the data is short; samples beyond the
    // count are ignored.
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
        // In little-endian file order the last two digits of a sample are its most significant
        // byte; 0x80 or more means the sample is negative.
        const bool negative = top.toUInt(nullptr, 16) >= 0x80;
        QString word = negative ? QStringLiteral("FF") : QStringLiteral("00");
        // The byte indexes are 2, 1, 0 for 24 bits and 3, 2, 1 for 32 bits. Example: the 24-bit
        // sample "1234F6" has top byte F6, so the word is "FF" + "F6" + "34" + "12" = "FFF63412".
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
    // Positions count hex digits: Cabsim 1 starts at 230 x 2 = 460 and ends at 460 + 882 x 8 =
    // 7516.
    const qsizetype start = qsizetype(algorithm.regionStart) * 2;
    const qsizetype end = start + qsizetype(algorithm.samplesConverted) * 8;
    // Words of any other length would shift everything behind the region, so they are refused.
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
    // The replaced span is as long as the words, so the image keeps its size.
    return imageHex.left(start) + words + imageHex.mid(end);
}

} // namespace gravoc
