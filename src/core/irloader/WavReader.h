#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace gravoc {

// The header fields of a WAV file as the IR loader reads them. The file is read as RIFF chunks,
// one behind the other from byte 12: each an identifier, a size and a body that a pad byte
// follows when its size is odd. The format fields are those of the first "fmt " chunk; the
// samples are those of the first "data" chunk behind it. Other chunks ("JUNK", "LIST", "fact")
// are stepped over, whatever their bodies hold, and nothing behind the data chunk is read.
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
    // The sub-format GUID of a WAVE_FORMAT_EXTENSIBLE format chunk (16 bytes as they stand in
    // the file); empty when the format chunk is shorter than the extensible one.
    QByteArray subFormat;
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

// Reads the header fields. A file whose chunks cannot be followed (no chunk where one should
// start, as behind an odd-sized chunk that lacks its pad byte), one without a "fmt " chunk, one
// that ends inside the format fields or whose format chunk is shorter than them, or one without
// a "data" chunk behind the format chunk is refused with the reason.
WavReadResult ReadWavHeader(const QByteArray& bytes);

} // namespace gravoc
