#pragma once

#include "device/PedalProtocol.h"
#include "device/RecordSettings.h"
#include "parameters/ParameterModel.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace gravoc {

class Connection;

// The messages that carry effect settings to the pedal, as hex text: every number is written in
// upper-case hex digits of a fixed count, most significant first. The pedal answers none of them.

// Target address of a control that is not assigned, and the remote footswitch's two functions.
inline constexpr std::uint16_t NotAssignedTarget = 0xFFFF;
inline constexpr std::uint16_t RemoteBypassTarget = 0xFFFE;
inline constexpr std::uint16_t RemotePresetTarget = 0xFFFD;

// Byte counts of the messages of fixed length (the store message's count is worked out from its
// text).
inline constexpr int LiveParameterMessageBytes = PedalProtocol::LiveParameterBytes;
inline constexpr int AssignMessageBytes = PedalProtocol::AssignBytes;
inline constexpr int FootswitchMessageBytes = PedalProtocol::FootswitchBytes;

// 01, the parameter's address, its new value: the pedal takes it at once.
QString liveParameterMessage(std::uint16_t address, std::uint32_t value);

// Why live parameter messages may not go out now, or nothing when they may:
// - "no pedal connected": there is no device to write to;
// - "the pedal is connected in upgrade mode": its bootloader, not the effect, would read them;
// - "no effect's addresses known": until an effect's header has given the addresses they are
//   placeholders, or those of an earlier effect, and a message would set whatever the pedal
//   keeps there.
std::optional<QString> liveMessagesBlocked(const Connection& connection,
                                           const ParameterSet& parameters);

// 03 and the values of the four assignable parameters: the pedal stores them.
QString storeSettingsMessage(const ParameterSet& parameters);

// 04, the four assigned flags (Control I, II, III, remote footswitch), then the target of Control
// I, Control II, Control III (always not assigned) and the remote footswitch's function.
QString assignMessage(const std::array<std::uint8_t, 4>& flags, std::uint16_t control1,
                      std::uint16_t control2, std::uint16_t remote);
// The target of a control knob whose list shows `listText`: the address of the assignable
// parameter of that name (the last of equal names). A text that names no parameter also gives
// "not assigned", so the message keeps its length.
std::uint16_t assignTarget(const ParameterSet& parameters, const QString& listText);

// 08 and the two presses. The bytes have opposite senses: 00 is Bypass for the short press and
// Change Preset for the long one.
QString footswitchMessage(bool shortPressChangesPreset, bool longPressBypasses);

// 07 and the MIDI channel: 00 for OMNI (channel 0), else the channel number 1 to 16.
QString midiChannelMessage(int channel);

// "preset" or "bypass": what a press of the footswitch does, as the player reads it.
QString footswitchPressText(bool changesPreset);

} // namespace gravoc
