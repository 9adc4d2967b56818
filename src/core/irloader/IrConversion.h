#pragma once

#include "irloader/WavReader.h"

#include <QString>

#include <array>
#include <functional>

namespace gravoc {

// An impulse-response algorithm: how many samples of a WAV file it holds, and where in its
// algorithm image they stand. The image holds one 32-bit word per sample, so the IR region is
// samplesConverted x 4 bytes long.
struct IrAlgorithm {
    const char* effectName;
    int samplesTaken;     // what the "irdata: " log line shows
    int samplesConverted; // what goes into the image
    int regionStart;      // first byte of the IR region in the image
    int regionBytes() const { return samplesConverted * 4; }
};

// The IR-loader algorithms the pedal knows.
extern const std::array<IrAlgorithm, 4> IrAlgorithms;

// The IR-loader algorithm of that effect name (compared exactly), or nullptr.
const IrAlgorithm* findIrAlgorithm(const QString& effectName);

// Whether the IR loader can convert samples of that width.
bool isIrBitDepth(int bitsPerSample);

// Why the samples of a file with that header cannot become an impulse response, as a sentence,
// or empty when they can: only integer PCM (audio format 1, or the extensible format with the PCM
// sub-format) of one channel, at a sample rate, with 24 or 32 bits per sample, is converted.
QString IrFormatRefusal(const WavHeader& header);

// The first samplesTaken samples of the sample data (hex text, two digits per byte), as hex text;
// empty for another bit depth or another effect.
QString IrSamplesTaken(const QString& sampleHex, int bitsPerSample, const QString& effectName);

// The pedal's IR words for the first samplesConverted samples of the sample data (hex text, two
// digits per byte): each sample as a signed 24-bit value extended to a 32-bit word, most
// significant byte first, 8 upper-case hex digits per sample. A 32-bit sample loses its lowest
// byte. Each word is also handed to logWord. Empty for a bit depth other than 24 or 32 or an
// effect that is no IR-loader algorithm. Sample data too short for the count raises an
// EditorError and nothing is handed on.
QString ConvertIrSamples(const QString& sampleHex, int bitsPerSample, const QString& effectName,
                         const std::function<void(const QString&)>& logWord = {});

// The algorithm image (hex text) with its IR region replaced by the words; the result has the
// length of the image. An image too short for the region raises an EditorError.
QString SpliceIrRegion(const QString& imageHex, const QString& words, const IrAlgorithm& algorithm);

} // namespace gravoc
