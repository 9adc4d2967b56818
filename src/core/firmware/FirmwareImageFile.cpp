#include "firmware/FirmwareImageFile.h"

#include "firmware/FirmwareUpgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>

namespace gravoc {

QStringList carriedFirmwareNames()
{
    return {QStringLiteral("Firmware_2")};
}

std::optional<int> firmwareVersionOfName(const QString& name)
{
    const QChar last = name.isEmpty() ? QChar() : name.back();
    if (last < QLatin1Char('0') || last > QLatin1Char('9'))
        return std::nullopt;
    return last.digitValue();
}

std::optional<int> firmwareVersionOfFile(const QString& path)
{
    // The ASCII digits that end the name, as a whole number.
    const QString name = QFileInfo(path).baseName();
    qsizetype first = name.size();
    while (first > 0 && name[first - 1] >= QLatin1Char('0') && name[first - 1] <= QLatin1Char('9'))
        --first;
    if (first == name.size())
        return std::nullopt;
    // More digits than the marker's byte can hold are no version of it.
    const QString digits = name.mid(first);
    bool ok = false;
    const int version = digits.size() <= 3 ? digits.toInt(&ok, 10) : -1;
    if (!ok || version > MaxFirmwareVersion)
        return std::nullopt;
    return version;
}

namespace {

constexpr std::uint32_t FlashStart = 0x08000000;
// An Intel HEX line holds at most 255 data bytes in 521 characters; the text of a whole image is
// bounded by this many times its size.
constexpr qint64 HexTextFactor = 4;
// How much of a file's beginning is looked at to tell Intel HEX from a raw image.
constexpr qint64 HeadBytes = 4096;

std::uint32_t littleWord(const QByteArray& bytes, int at)
{
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i)
        w = w << 8 | std::uint8_t(bytes[at + i]);
    return w;
}

QString hex8(quint64 value)
{
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

QString hexByte(char value)
{
    return QStringLiteral("%1").arg(std::uint8_t(value), 2, 16, QLatin1Char('0')).toUpper();
}

// The UTF-8 byte-order mark an editor may put in front of a text.
const QByteArray ByteOrderMark("\xEF\xBB\xBF");

qsizetype byteOrderMarkLength(const QByteArray& text)
{
    return text.startsWith(ByteOrderMark) ? ByteOrderMark.size() : 0;
}

// Whether a file that begins with these bytes is Intel HEX: its first character after a
// byte-order mark and white space (blank lines, spaces) is the ':' of a record.
bool beginsAsIntelHex(const QByteArray& head)
{
    qsizetype at = byteOrderMarkLength(head);
    while (at < head.size() && std::isspace(std::uint8_t(head[at])))
        ++at;
    return at < head.size() && head[at] == ':';
}

} // namespace

QString vectorTableRefusal(const QByteArray& image)
{
    if (image.size() < 8)
        return QStringLiteral("it holds %1 bytes, too few for the vector table that starts the "
                              "pedal's processor")
            .arg(image.size());
    const std::uint32_t stack = littleWord(image, 0);
    const std::uint32_t reset = littleWord(image, 4);
    if ((stack >> 16) != 0x2000)
        return QStringLiteral("its first word, the initial stack pointer, is %1, not an address "
                              "in RAM (0x2000xxxx)")
            .arg(hex8(stack));
    if ((reset & 1) == 0)
        return QStringLiteral("its second word, the reset address, is %1, an even address: the "
                              "processor runs Thumb code only from an odd one")
            .arg(hex8(reset));
    const std::uint32_t target = reset & ~1u;
    if (target < FlashStart + 8 || target >= FlashStart + std::uint32_t(image.size()))
        return QStringLiteral("its second word, the reset address, is %1, outside the image "
                              "(%2 to %3)")
            .arg(hex8(reset), hex8(FlashStart), hex8(FlashStart + std::uint32_t(image.size()) - 1));
    return {};
}

FirmwareImageRead imageFromIntelHex(const QByteArray& text, const QString& shown)
{
    FirmwareImageRead result;
    result.intelHex = true;
    const auto refuse = [&](int line, const QString& why) {
        result.refusal = QStringLiteral("%1 is not a firmware image the pedal can take: line %2 "
                                        "of its Intel HEX %3. Nothing was sent to the pedal.")
                             .arg(shown)
                             .arg(line)
                             .arg(why);
        result.image.clear();
        return result;
    };
    QByteArray image;
    // Which bytes of the image a record gave (1) and which are still the gaps' erased flash (0).
    QByteArray given;
    qint64 filled = 0; // bytes of the image that records gave
    qint64 lowest = -1;
    // As objcopy takes them: an extended linear address (04) gives the upper 16 bits and an
    // extended segment address (02) a paragraph, each kept until the next record of its own
    // type, and a data record's address is the sum of both and its offset.
    qint64 linear = 0;
    qint64 segment = 0;
    bool ended = false;
    const QList<QByteArray> lines = text.mid(byteOrderMarkLength(text)).split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QByteArray line = lines[n].trimmed();
        const int number = n + 1;
        if (line.isEmpty())
            continue;
        if (ended)
            return refuse(number, QStringLiteral("has a record after the end-of-file record"));
        if (line[0] != ':' || line.size() < 11 || line.size() % 2 == 0)
            return refuse(number, QStringLiteral("is not a record (':' and pairs of hex digits)"));
        const QByteArray bytes = QByteArray::fromHex(line.mid(1));
        if (bytes.size() * 2 != line.size() - 1 || line.mid(1).toUpper() != bytes.toHex().toUpper())
            return refuse(number, QStringLiteral("holds a character that is no hex digit"));
        const int count = std::uint8_t(bytes[0]);
        if (bytes.size() != count + 5)
            return refuse(number, QStringLiteral("gives %1 data bytes but holds %2")
                                      .arg(count)
                                      .arg(bytes.size() - 5));
        std::uint8_t sum = 0;
        for (const char b : bytes)
            sum = std::uint8_t(sum + std::uint8_t(b));
        if (sum != 0)
            return refuse(number, QStringLiteral("has a wrong checksum"));
        const qint64 offset = std::uint8_t(bytes[1]) << 8 | std::uint8_t(bytes[2]);
        const int type = std::uint8_t(bytes[3]);
        const QByteArray data = bytes.mid(4, count);
        switch (type) {
        case 0x00: {
            // A record without data places nothing, not even the end of the image.
            if (count == 0)
                break;
            const qint64 address = linear + segment + offset;
            if (address < FlashStart ||
                address - FlashStart + count > FirmwareUpgrade::MaxImageSize)
                return refuse(number, QStringLiteral("puts data at %1, outside the %2 bytes from "
                                                     "0x08000000 below the version marker")
                                          .arg(hex8(address))
                                          .arg(FirmwareUpgrade::MaxImageSize));
            const qsizetype at = qsizetype(address - FlashStart);
            if (image.size() < at + count) {
                given.append(at + count - image.size(), char(0));
                image.append(at + count - image.size(), char(0xFF));
            }
            // Two records may give the same byte only the same value.
            for (qsizetype i = 0; i < count; ++i) {
                if (given[at + i] && image[at + i] != data[i])
                    return refuse(
                        number,
                        QStringLiteral("gives the byte at %1 the value %2, but an "
                                       "earlier record gave it %3")
                            .arg(hex8(address + i), hexByte(data[i]), hexByte(image[at + i])));
            }
            image.replace(at, count, data);
            given.replace(at, count, QByteArray(count, char(1)));
            filled += count;
            lowest = lowest < 0 ? address : std::min(lowest, address);
            break;
        }
        case 0x01:
            ended = true;
            break;
        case 0x02:
        case 0x04: {
            if (count != 2)
                return refuse(number,
                              QStringLiteral("has an address record of %1 bytes").arg(count));
            const qint64 value = std::uint8_t(data[0]) << 8 | std::uint8_t(data[1]);
            if (type == 0x02)
                segment = value << 4;
            else
                linear = value << 16;
            break;
        }
        case 0x03:
        case 0x05:
            break; // a start address: the pedal starts from its vector table
        default:
            return refuse(number, QStringLiteral("has a record of unknown type %1")
                                      .arg(type, 2, 16, QLatin1Char('0')));
        }
    }
    if (!ended)
        return refuse(int(lines.size()), QStringLiteral("ends without its end-of-file record"));
    if (filled == 0) {
        result.refusal =
            QStringLiteral("%1 holds no data. Nothing was sent to the pedal.").arg(shown);
        return result;
    }
    result.image = image;
    result.dataStart = std::uint32_t(lowest);
    return result;
}

FirmwareImageRead readFirmwareImageFile(const QString& path, bool force)
{
    FirmwareImageRead result;
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        result.refusal = QStringLiteral("%1 is not a regular file.").arg(shown);
        return result;
    }
    const auto tooLarge = [&](const QString& size) {
        return QStringLiteral("%1 holds %2, more than the %3 bytes below the pedal's version "
                              "marker. Nothing was sent to the pedal.")
            .arg(shown, size)
            .arg(FirmwareUpgrade::MaxImageSize);
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.refusal = QStringLiteral("%1: %2").arg(shown, file.errorString());
        return result;
    }
    const bool hex = beginsAsIntelHex(file.peek(HeadBytes));
    const qint64 bound = qint64(FirmwareUpgrade::MaxImageSize) * (hex ? HexTextFactor : 1);
    if (info.size() > bound) {
        result.refusal = tooLarge(QStringLiteral("%1 bytes").arg(info.size()));
        return result;
    }
    // The file may have grown since it was looked at: never more than the bound is read.
    QByteArray bytes = file.read(bound + 1);
    if (file.error() != QFileDevice::NoError) {
        result.refusal = QStringLiteral("%1: %2").arg(shown, file.errorString());
        return result;
    }
    if (bytes.size() > bound) {
        result.refusal = tooLarge(QStringLiteral("more than %1 bytes").arg(bytes.size() - 1));
        return result;
    }
    if (bytes.isEmpty()) {
        result.refusal = QStringLiteral("%1 is empty. Nothing was sent to the pedal.").arg(shown);
        return result;
    }
    if (hex) {
        result = imageFromIntelHex(bytes, shown);
        if (!result.refusal.isEmpty())
            return result;
    } else {
        result.image = bytes;
    }
    if (!force) {
        // The processor finds its vector table at the start of the flash: an image linked
        // elsewhere leaves it the erased flash in front of it.
        const QString why =
            result.dataStart != FlashStart
                ? QStringLiteral("its data starts at %1, not at %2 where the pedal's processor "
                                 "finds its vector table")
                      .arg(hex8(result.dataStart), hex8(FlashStart))
                : vectorTableRefusal(result.image);
        if (!why.isEmpty()) {
            result.refusal = QStringLiteral("%1 does not look like firmware for the pedal: %2. "
                                            "Nothing was sent to the pedal.")
                                 .arg(shown, why);
            result.image.clear();
        }
    }
    return result;
}

} // namespace gravoc
