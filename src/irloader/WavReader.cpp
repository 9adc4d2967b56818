/*
 * Parses a WAV header from raw bytes without reading past their end. The format fields lie at
 * fixed offsets from the first "fmt " found anywhere in the bytes, not necessarily at byte 12. All
 * seven fields are bounds-checked before any is read. The chunks after the format chunk are then
 * walked to the "data" chunk, whose samples are copied, cut at the end of the file.
 */
#include "irloader/WavReader.h"

#include <algorithm>

namespace gravoc {

namespace {

constexpr char FmtChunkId[] = "fmt ";

// The header fields behind "fmt " that the reader needs, in file order.
struct Field {
    int offset; // from P
    int width;
    const char* name;
};

constexpr Field FmtFields[] = {
    {4, 4, "format chunk size"}, {8, 2, "audio format"}, {10, 2, "number of channels"},
    {12, 4, "sample rate"},      {16, 4, "byte rate"},   {20, 2, "block align"},
    {22, 2, "bits per sample"},
};

constexpr char DataChunkId[] = "data";
constexpr qint64 ChunkHeaderBytes = 8;

// Builds the value from its highest byte down: the bytes 10 27 00 00 at width 4 give 0x2710, which
// is 10000. The cast to uint8_t keeps a byte of 0x80 or more from sign-extending. The caller keeps
// at + width within the bytes.
std::uint32_t littleEndian(const QByteArray& bytes, qsizetype at, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | std::uint8_t(bytes[at + i]);
    return value;
}

QString shortFile(const char* field, qsizetype needed, qsizetype size)
{
    return QStringLiteral("The file ends before its %1: the header needs %2 bytes, the file "
                          "holds %3.")
        .arg(QLatin1String(field))
        .arg(needed)
        .arg(size);
}

} // namespace

qsizetype findFmtChunk(const QByteArray& bytes)
{
    return bytes.indexOf(QByteArrayView(FmtChunkId, 4));
}

WavReadResult ReadWavHeader(const QByteArray& bytes)
{
    WavReadResult result;
    WavHeader& h = result.header;
    const qsizetype size = bytes.size();

    // The RIFF identifier and chunk size, and the chunk that stands at byte 12.
    if (size < 8) {
        result.error = shortFile("RIFF chunk size", 8, size);
        return result;
    }
    h.riffId = bytes.left(4);
    h.chunkSize = littleEndian(bytes, 4, 4);

    h.fmtPosition = findFmtChunk(bytes);
    if (h.fmtPosition < 0) {
        result.error = QStringLiteral("The file has no \"fmt \" chunk, so it is no WAV file.");
        return result;
    }
    const qsizetype p = h.fmtPosition;
    // Byte 12 is read whatever stands there, even when "fmt " lies elsewhere; the fields below are
    // read from P.
    h.subchunkId = bytes.mid(12, 4);

    for (const Field& f : FmtFields) {
        // The fields are in file order, so the first field that overruns is the one named. With P
        // = 12 and 30 bytes, the byte rate is named, as it needs 32 bytes.
        if (p + f.offset + f.width > size) {
            result.error = shortFile(f.name, p + f.offset + f.width, size);
            return result;
        }
    }
    h.subchunkSize = littleEndian(bytes, p + 4, 4);
    h.audioFormat = std::uint16_t(littleEndian(bytes, p + 8, 2));
    h.numChannels = std::uint16_t(littleEndian(bytes, p + 10, 2));
    h.sampleRate = littleEndian(bytes, p + 12, 4);
    h.byteRate = littleEndian(bytes, p + 16, 4);
    h.blockAlign = std::uint16_t(littleEndian(bytes, p + 20, 2));
    h.bitsPerSample = std::uint16_t(littleEndian(bytes, p + 22, 2));

    // The chunks behind the format chunk, each an identifier, a size and its body padded to an
    // even length, up to the "data" chunk.
    qint64 chunk = qint64(p) + ChunkHeaderBytes + h.subchunkSize + (h.subchunkSize & 1);
    // A chunk's eight header bytes must all lie in the file, and a stated size that runs past the
    // end stops the walk. With P = 12 and a 16-byte format body, the walk starts at 36 and the
    // samples at 44.
    while (chunk + ChunkHeaderBytes <= size) {
        const std::uint32_t chunkSize = littleEndian(bytes, chunk + 4, 4);
        if (bytes.mid(chunk, 4) == QByteArrayView(DataChunkId, 4)) {
            h.dataSize = chunkSize;
            h.dataOffset = chunk + ChunkHeaderBytes;
            h.sampleData =
                bytes.mid(h.dataOffset, std::min<qint64>(chunkSize, size - h.dataOffset));
            result.ok = true;
            return result;
        }
        chunk += ChunkHeaderBytes + chunkSize + (chunkSize & 1);
    }
    result.error = QStringLiteral("The file has no \"data\" chunk behind its \"fmt \" chunk, "
                                  "so it holds no samples.");
    return result;
}

} // namespace gravoc
