#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace gravoc {

// The firmware images the program carries, by the names the upgrade window lists them under.
QStringList carriedFirmwareNames();

// The highest version the pedal's version marker holds: one byte.
inline constexpr int MaxFirmwareVersion = 255;

// The version number a firmware image's name gives, as the upgrade window takes it from its list
// entry: the name's last character, a digit ("Firmware_2" is version 2). Nothing when that
// character is no digit 0 to 9.
std::optional<int> firmwareVersionOfName(const QString& name);
// The version number of a firmware file: the whole number that ends the file's name up to its
// first point ("FIRMWARE_12.bin" is version 12). Nothing when the name ends in no digit, or in a
// number larger than MaxFirmwareVersion.
std::optional<int> firmwareVersionOfFile(const QString& path);

// A firmware image read from a file, or why it is not taken: only a regular file (or a link to
// one) is opened, so a pipe or a device never blocks the program, and only an image the upgrade
// would send, of 1 to FirmwareUpgrade::MaxImageSize bytes (it must end below the version
// marker), is read; a larger file is never read into memory whole.
//
// A file whose first character is ':', after a UTF-8 byte-order mark and white space (blank
// lines, spaces), is read as Intel HEX, as objcopy reads it: data records (00), end of file (01),
// extended segment (02) and linear (04) addresses, added together with the record's offset; start
// addresses (03, 05) ignored; a data record without data ignored; every record's checksum
// checked; two records that give one byte different values refused, naming its address; the
// data must lie from 0x08000000 below the version marker, the gaps in it filled with 0xFF (erased
// flash). Any other file is the image as it stands (raw binary).
//
// Unless `force` is given, an Intel HEX image whose data does not start at 0x08000000, and an
// image whose first two words are not a plausible vector table for the pedal's processor, are
// refused with the reason (see vectorTableRefusal). The editor's own carried image is not read
// here.
struct FirmwareImageRead {
    QByteArray image; // from 0x08000000
    QString refusal;  // empty when the image was read
    bool intelHex = false;
    // Intel HEX: the lowest address its data records gave.
    std::uint32_t dataStart = 0x08000000;
};
FirmwareImageRead readFirmwareImageFile(const QString& path, bool force = false);

// An Intel HEX text as the image it describes; `shown` names the file in the refusal.
FirmwareImageRead imageFromIntelHex(const QByteArray& text, const QString& shown);

// Why an image cannot start the pedal's processor (empty when it can): its first word, the
// initial stack pointer, must lie in RAM (0x2000xxxx); its second, the reset address, must be odd
// (Thumb code) and point inside the image.
QString vectorTableRefusal(const QByteArray& image);

} // namespace gravoc
