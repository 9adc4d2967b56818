/*
 * Walks the RIFF chunks of a WAV file held in memory to find its first "fmt " chunk and the first
 * "data" chunk behind it, filling a WavHeader as it goes. ReadWavHeader drives the walk;
 * readFormat decodes the format fields through littleEndian. isChunkId checks that each chunk
 * start holds a printable identifier, which is how a step to the wrong place is noticed. Reads are
 * bounds-checked against the byte array first, and each refusal leaves a sentence in
 * WavReadResult::error with ok false.
 */
#include "irloader/WavReader.h"

#include <algorithm>

namespace gravoc {

namespace {

constexpr char FmtChunkId[] = "fmt ";

// The header fields behind "fmt " that the reader needs, in file order.
struct Field {
    // Offsets count from the chunk's first byte, so the identifier is bytes 0 to 3 and the size
    // field starts at 4.
    int offset; // from P
    int width;
    const char* name;
};

// Listed by increasing offset, so the first field found past the end is the one the error names.
constexpr Field FmtFields[] = {
    {4, 4, "format chunk size"}, {8, 2, "audio format"}, {10, 2, "number of channels"},
    {12, 4, "sample rate"},      {16, 4, "byte rate"},   {20, 2, "block align"},
    {22, 2, "bits per sample"},
};

constexpr char DataChunkId[] = "data";
constexpr qint64 RiffHeaderBytes = 12; // "RIFF", its size, "WAVE"
constexpr qint64 ChunkHeaderBytes = 8; // identifier and size
constexpr std::uint32_t PcmFormatBytes = 16;
constexpr std::uint32_t ExtensibleFormatBytes = 40;

std::uint32_t littleEndian(const QByteArray& bytes, qsizetype at, int width)
{
    std::uint32_t value = 0;
    // Builds the value from the highest byte down: bytes 44 AC 00 00 give 0x0000AC44, which is
    // 44100. The caller keeps at + width within the array.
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

// The format fields of the "fmt " chunk at p, or false with the reason.
bool readFormat(const QByteArray& bytes, qsizetype p, WavHeader& h, QString* error)
{
    const qsizetype size = bytes.size();
    for (const Field& f : FmtFields) {
        // Every field is bounds-checked before any is read, so a short file leads to no read out
        // of range.
        if (p + f.offset + f.width > size) {
            *error = shortFile(f.name, p + f.offset + f.width, size);
            return false;
        }
    }
    h.subchunkSize = littleEndian(bytes, p + 4, 4);
    h.audioFormat = std::uint16_t(littleEndian(bytes, p + 8, 2));
    h.numChannels = std::uint16_t(littleEndian(bytes, p + 10, 2));
    h.sampleRate = littleEndian(bytes, p + 12, 4);
    h.byteRate = littleEndian(bytes, p + 16, 4);
    h.blockAlign = std::uint16_t(littleEndian(bytes, p + 20, 2));
    h.bitsPerSample = std::uint16_t(littleEndian(bytes, p + 22, 2));
    // Checked after the read so the message can give the stated size.
    if (h.subchunkSize < PcmFormatBytes) {
        *error = QStringLiteral("Its \"fmt \" chunk holds %1 bytes, fewer than the %2 of its "
                                "fields.")
                     .arg(h.subchunkSize)
                     .arg(PcmFormatBytes);
        return false;
    }
    // The extensible format: behind the 16 bytes, the extension size, the valid bits, the
    // channel mask and the sub-format GUID.
    if (h.subchunkSize >= ExtensibleFormatBytes &&
        p + ChunkHeaderBytes + ExtensibleFormatBytes <= size)
        h.subFormat = bytes.mid(p + ChunkHeaderBytes + 24, 16);
    return true;
}

// A chunk identifier is four printable ASCII characters ("fmt ", "LIST").
bool isChunkId(const QByteArray& bytes, qsizetype at)
{
    // The caller guarantees four bytes from at. A byte outside 0x20 to 0x7E means the walk has
    // landed inside a body, as happens behind an odd size without its pad byte.
    for (qsizetype i = at; i < at + 4; ++i) {
        if (std::uint8_t(bytes[i]) < 0x20 || std::uint8_t(bytes[i]) > 0x7E)
            return false;
    }
    return true;
}

QString noChunkAt(qint64 at, const QByteArray& previousId, std::uint32_t previousSize)
{
    QString where = previousId.isEmpty() ? QStringLiteral("behind the RIFF header")
                                         : QStringLiteral("where the \"%1\" chunk before it ends")
                                               .arg(QString::fromLatin1(previousId));
    // The odd size is named because the step adds a pad byte, the usual reason the next chunk is
    // not found.
    if (previousSize & 1)
        where += QStringLiteral(" (its odd size of %1 bytes is followed by a pad byte)")
                     .arg(previousSize);
    return QStringLiteral("No chunk starts at byte %1, %2, so the file's chunks cannot be "
                          "followed.")
        .arg(at)
        .arg(where);
}

} // namespace

WavReadResult ReadWavHeader(const QByteArray& bytes)
{
    WavReadResult result;
    WavHeader& h = result.header;
    const qsizetype size = bytes.size();

    // The RIFF identifier and chunk size, and the chunk that stands at byte 12.
    if (size < 8) {
        // Under eight bytes even the RIFF size field is missing.
        result.error = shortFile("RIFF chunk size", 8, size);
        return result;
    }
    h.riffId = bytes.left(4);
    h.chunkSize = littleEndian(bytes, 4, 4);
    // mid gives fewer than four bytes, or none, when the file ends before byte 16.
    h.subchunkId = bytes.mid(12, 4);

    // The chunks from byte 12, up to the "data" chunk behind the format chunk.
    QByteArray previousId;
    std::uint32_t previousSize = 0;
    // Four bytes are needed for an identifier; a file ending sooner leaves the loop and gets the
    // closing sentence below.
    for (qint64 chunk = RiffHeaderBytes; chunk + 4 <= size;) {
        if (!isChunkId(bytes, chunk)) {
            result.error = noChunkAt(chunk, previousId, previousSize);
            return result;
        }
        const QByteArray id = bytes.mid(chunk, 4);
        // A header cut off after its identifier ends the walk; only a first "fmt " chunk cut short
        // here gets its own sentence, naming the chunk size field.
        if (chunk + ChunkHeaderBytes > size) {
            if (id == QByteArrayView(FmtChunkId, 4) && h.fmtPosition < 0)
                result.error = shortFile(FmtFields[0].name, chunk + ChunkHeaderBytes, size);
            break;
        }
        const std::uint32_t chunkSize = littleEndian(bytes, chunk + 4, 4);
        // Only the first format chunk is read; later ones are stepped over like any other chunk.
        if (id == QByteArrayView(FmtChunkId, 4) && h.fmtPosition < 0) {
            h.fmtPosition = chunk;
            if (!readFormat(bytes, chunk, h, &result.error))
                return result;
        } else if (id == QByteArrayView(DataChunkId, 4)) {
            // A data chunk before any format chunk is refused, not skipped.
            if (h.fmtPosition < 0) {
                result.error = QStringLiteral("The file has no \"fmt \" chunk before its "
                                              "\"data\" chunk, so it is no WAV file.");
                return result;
            }
            h.dataSize = chunkSize;
            h.dataOffset = chunk + ChunkHeaderBytes;
            // dataOffset is at most size here, so the length is never negative; a file cut short
            // yields fewer than dataSize bytes.
            h.sampleData =
                bytes.mid(h.dataOffset, std::min<qint64>(chunkSize, size - h.dataOffset));
            result.ok = true;
            return result;
        }
        previousId = id;
        previousSize = chunkSize;
        // qint64 keeps a size near 4 GiB from wrapping: it only pushes chunk past size and ends
        // the loop. Example: a 25-byte "LIST" chunk at 36 puts the next chunk at 36 + 8 + 25 + 1 =
        // 70.
        chunk += ChunkHeaderBytes + qint64(chunkSize) + (chunkSize & 1);
    }
    // An error already set for a cut-off format chunk is kept; otherwise the sentence tells
    // whether a format chunk was seen at all.
    if (result.error.isEmpty())
        result.error = h.fmtPosition < 0
                           ? QStringLiteral("The file has no \"fmt \" chunk, so it is no WAV file.")
                           : QStringLiteral("The file has no \"data\" chunk behind its \"fmt \" "
                                            "chunk, so it holds no samples.");
    return result;
}

} // namespace gravoc
