/*
 * Converts between hex text and bytes: hexTextToBuffer reads the text two characters per byte
 * through hexDigitValue, HexTextToBytes sizes a zeroed array and lets that conversion fill what it
 * can, and the writers format numbers and bytes as upper-case hex.
 */
#include "device/HexText.h"

namespace gravoc {

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

int hexTextToBuffer(QStringView text, std::uint8_t* buffer, int byteCount)
{
    int converted = 0;
    while (converted < byteCount) {
        const qsizetype at = qsizetype(converted) * 2;
        // An odd trailing digit has no partner: for "ABC" with byteCount 2, at is 2 and at + 1 is
        // 3, which equals the size, so only 0xAB is written.
        if (at + 1 >= text.size())
            break;
        const int high = hexDigitValue(text[at]);
        const int low = hexDigitValue(text[at + 1]);
        if (high < 0 || low < 0)
            break;
        buffer[converted] = static_cast<std::uint8_t>(high << 4 | low);
        ++converted;
    }
    return converted;
}

QByteArray HexTextToBytes(QStringView text)
{
    QByteArray bytes(text.size() / 2, '\0');
    hexTextToBuffer(text, reinterpret_cast<std::uint8_t*>(bytes.data()),
                    static_cast<int>(bytes.size()));
    return bytes;
}

QString hexNumber(quint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

QString bytesToHexText(const std::uint8_t* bytes, qsizetype count)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    QString text(count * 2, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < count; ++i) {
        *out++ = QChar(digits[bytes[i] >> 4]);
        *out++ = QChar(digits[bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace gravoc
