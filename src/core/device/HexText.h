#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace gravoc {

// Messages to the pedal are built as hex text, two digits per byte, high nibble first, and
// converted pairwise into the transmit buffer.

// The value of one hex digit (0-9, A-F, a-f), or -1 for any other character.
int hexDigitValue(QChar c);

// Converts up to byteCount pairs of hex digits from text into buffer. Digits 0-9, A-F and a-f are
// taken; the conversion stops at the first pair holding any other character (or at the end of the
// text), and the bytes from there on keep what they held. Returns the number of bytes written.
int hexTextToBuffer(QStringView text, std::uint8_t* buffer, int byteCount);

// A byte string of half the text's length (rounded down), filled by the conversion above; bytes
// past a pair that stopped the conversion are zero.
QByteArray HexTextToBytes(QStringView text);

// A number as fixed-width upper-case hex, most significant digit first: the way every number of
// a message is written ("0089" for an address, "00800000" for a 32-bit value).
QString hexNumber(quint64 value, int digits);

// Upper-case hex text of the bytes, high nibble first.
QString bytesToHexText(const std::uint8_t* bytes, qsizetype count);
inline QString bytesToHexText(const QByteArray& bytes)
{
    return bytesToHexText(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
}

} // namespace gravoc
