#include "firmware/FirmwareImageFile.h"

#include "firmware/FirmwareUpgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

std::uint32_t littleWord(const QByteArray& bytes, int at)
{
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i)
        w = w << 8 | std::uint8_t(bytes[at + i]);
    return w;
}

QString hex8(std::uint32_t value)
{
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0')).toUpper().replace(
        QStringLiteral("0X"), QStringLiteral("0x"));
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
            .arg(hex8(reset), hex8(FlashStart),
                 hex8(FlashStart + std::uint32_t(image.size()) - 1));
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
    qint64 filled = 0; // bytes of the image that records gave
    std::uint32_t base = 0;
    bool ended = false;
    const QList<QByteArray> lines = text.split('\n');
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
        if (bytes.size() * 2 != line.size() - 1 ||
            line.mid(1).toUpper() != bytes.toHex().toUpper())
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
        const std::uint32_t offset = std::uint8_t(bytes[1]) << 8 | std::uint8_t(bytes[2]);
        const int type = std::uint8_t(bytes[3]);
        const QByteArray data = bytes.mid(4, count);
        switch (type) {
        case 0x00: {
            const std::uint32_t address = base + offset;
            if (address < FlashStart ||
                qint64(address) - FlashStart + count > FirmwareUpgrade::MaxImageSize)
                return refuse(number, QStringLiteral("puts data at %1, outside the %2 bytes from "
                                                     "0x08000000 below the version marker")
                                          .arg(hex8(address))
                                          .arg(FirmwareUpgrade::MaxImageSize));
            const qsizetype at = qsizetype(address - FlashStart);
            if (image.size() < at + count)
                image.append(at + count - image.size(), char(0xFF));
            image.replace(at, count, data);
            filled += count;
            break;
        }
        case 0x01:
            ended = true;
            break;
        case 0x02:
        case 0x04:
            if (count != 2)
                return refuse(number, QStringLiteral("has an address record of %1 bytes").arg(count));
            base = type == 0x02
                       ? std::uint32_t((std::uint8_t(data[0]) << 8 | std::uint8_t(data[1])) << 4)
                       : std::uint32_t(std::uint8_t(data[0]) << 8 | std::uint8_t(data[1])) << 16;
            break;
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
        result.refusal = QStringLiteral("%1 holds no data. Nothing was sent to the pedal.").arg(shown);
        return result;
    }
    result.image = image;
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
    char first = 0;
    const bool hex = file.peek(&first, 1) == 1 && first == ':';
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
        const QString why = vectorTableRefusal(result.image);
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
