#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace gravoc {

// The header fields of a WAV file as the IR loader reads them. The format fields are found
// relative to the first "fmt " chunk identifier. The samples are those of the "data" chunk, found
// by walking the chunks that follow the format chunk: a longer format chunk (as in
// WAVE_FORMAT_EXTENSIBLE files) or a chunk between it and the data ("fact", "LIST") is stepped
// over, and a chunk behind the data is not taken for samples.
struct WavHeader {
    QByteArray riffId;           // bytes 0 to 3
    std::uint32_t chunkSize = 0; // byte 4
    QByteArray subchunkId;       // bytes 12 to 15, whatever chunk stands there
    qsizetype fmtPosition = -1;  // P, the position of "fmt "
    std::uint32_t subchunkSize = 0;
    std::uint16_t audioFormat = 0;
    std::uint16_t numChannels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint32_t dataSize = 0; // as the data chunk gives it
    qsizetype dataOffset = 0;   // where the samples start: P + 32 in the usual 44-byte header
    // The samples: dataSize bytes from dataOffset, or up to the end of a file cut short.
    QByteArray sampleData;
};

// Reading a WAV file's bytes: the header, or what is wrong with it. Nothing is read outside the
// bytes given.
struct WavReadResult {
    bool ok = false;
    // Why the file cannot be read, as a sentence to show after the file's name.
    QString error;
    WavHeader header;
};

// The first position of the "fmt " chunk identifier, or -1.
qsizetype findFmtChunk(const QByteArray& bytes);

// Reads the header fields. A file without a "fmt " chunk, one that ends inside the format
// fields, or one without a "data" chunk behind the format chunk is refused with the reason.
WavReadResult ReadWavHeader(const QByteArray& bytes);

} // namespace gravoc
