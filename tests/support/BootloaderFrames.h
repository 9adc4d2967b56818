#pragma once

#include <QByteArray>

#include <QList>
#include <algorithm>

#include <cstdint>
#include <initializer_list>

namespace gravoc::test {

// The host's side of the serial bootloader as byte strings, written out by hand from the protocol
// (not taken from the editor's code), for tests that play the host themselves.
namespace boot {

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// The frame followed by the XOR of its bytes.
inline QByteArray withChecksum(QByteArray frame)
{
    std::uint8_t x = 0;
    for (char c : frame)
        x ^= std::uint8_t(c);
    return frame.append(char(x));
}

inline QByteArray address(std::uint32_t a)
{
    return withChecksum(
        bytes({int(a >> 24), int(a >> 16 & 0xFF), int(a >> 8 & 0xFF), int(a & 0xFF)}));
}

// A write block: N (the byte count less one), the data, the checksum.
inline QByteArray block(const QByteArray& data)
{
    return withChecksum(QByteArray(1, char(data.size() - 1)) + data);
}

inline const QByteArray Sync = bytes({0x7F});
// Get, which confirms the synchronisation: its answer lists the bootloader's commands.
inline const QByteArray Get = bytes({0x00, 0xFF});
inline const QByteArray Erase = bytes({0x43, 0xBC});
inline const QByteArray GlobalErase = bytes({0xFF, 0x00});
inline const QByteArray Write = bytes({0x31, 0xCE});
inline const QByteArray Go = bytes({0x21, 0xDE});
inline const QByteArray Read = bytes({0x11, 0xEE});
inline constexpr char Ack = char(0x79);
inline constexpr char Nack = char(0x1F);
inline constexpr std::uint32_t FlashStart = 0x08000000;
inline constexpr std::uint32_t MarkerAddress = 0x0801FC00;

// The version marker: seven 0x00 bytes and the version.
inline QByteArray marker(int version)
{
    return QByteArray(7, '\0') + char(version);
}

// The pedal's 128 KiB of flash after the image and, when version >= 0, the version marker were
// written; erased (0xFF) elsewhere.
inline QByteArray flashWith(const QByteArray& image, int version)
{
    QByteArray flash(128 * 1024, char(0xFF));
    flash.replace(0, image.size(), image);
    if (version >= 0)
        flash.replace(qsizetype(MarkerAddress - FlashStart), 8, marker(version));
    return flash;
}

// The frames of a whole upgrade after the synchronisation, each of which the bootloader answers
// on its own: the erase (command, argument), every 256-byte block (command, address, block), the
// marker when version >= 0 (command, address, block), with `checked` the read-back of every block
// and of the marker (command, address, count and its complement), and Go (command, address).
inline QList<QByteArray> upgradeFrames(const QByteArray& image, int version, bool checked = false)
{
    QList<QByteArray> frames{Erase, GlobalErase};
    auto write = [&frames](std::uint32_t at, const QByteArray& data) {
        frames << Write << address(at) << block(data);
    };
    for (qsizetype at = 0; at < image.size(); at += 256)
        write(FlashStart + std::uint32_t(at), image.mid(at, 256));
    if (version >= 0)
        write(MarkerAddress, marker(version));
    auto read = [&frames](std::uint32_t at, qsizetype count) {
        const auto n = std::uint8_t(count - 1);
        frames << Read << address(at) << bytes({n, n ^ 0xFF});
    };
    if (checked) {
        for (qsizetype at = 0; at < image.size(); at += 256)
            read(FlashStart + std::uint32_t(at), std::min<qsizetype>(256, image.size() - at));
        if (version >= 0)
            read(MarkerAddress, marker(version).size());
    }
    frames << Go << address(FlashStart);
    return frames;
}

} // namespace boot

} // namespace gravoc::test
