#pragma once

#include <QString>

#include <cstdint>

namespace gravoc {

// The pedal's settings hold fifteen parameter values: its record reports them in this order, and
// the editor's parameter model follows it.
inline constexpr int ParameterCount = 15;

// The messages the pedal's firmware reads in normal mode. Each starts with a type byte; the
// numbers after it are most significant first. The pedal answers only the device-information
// request (with its record) and an algorithm image (with a line of text).
namespace PedalProtocol {

// 01, a parameter's address (2 bytes), its new value (4 bytes): taken at once.
inline constexpr std::uint8_t LiveParameter = 0x01;
inline constexpr int LiveParameterBytes = 7;
// 02 00: the pedal answers with its device-information record.
inline constexpr std::uint8_t DeviceInformationRequest = 0x02;
inline constexpr int DeviceInformationRequestBytes = 2;
// 03 and the four assignable values (4 bytes each): the pedal stores them.
inline constexpr std::uint8_t StoreSettings = 0x03;
// 04, four assigned flags, four targets (2 bytes each).
inline constexpr std::uint8_t Assign = 0x04;
inline constexpr int AssignBytes = 13;
// 05 00: which effect the pedal runs (its answer is not read).
inline constexpr std::uint8_t RunningEffect = 0x05;
inline constexpr int RunningEffectBytes = 2;
// 07 and the MIDI channel, 00 for OMNI.
inline constexpr std::uint8_t MidiChannel = 0x07;
inline constexpr int MidiChannelBytes = 2;
// 08, the short press's byte, the long press's byte.
inline constexpr std::uint8_t Footswitch = 0x08;
inline constexpr int FootswitchBytes = 3;
// The requests of two bytes, their type and 00 ("0200", "0500"), as hex text.
inline QString twoByteRequestHex(std::uint8_t type)
{
    return QString::asprintf("%02X00", unsigned(type));
}
// 09 and the two bytes of the notes to cut.
inline constexpr std::uint8_t NoteCut = 0x09;
inline constexpr int NoteCutBytes = 3;

// What a pedal in its bootloader answers to a command it does not know: the bootloader's
// refusal (NACK). A normal-mode request answered with nothing but these bytes met the bootloader.
inline constexpr std::uint8_t BootloaderRefusal = 0x1F;

} // namespace PedalProtocol

} // namespace gravoc
