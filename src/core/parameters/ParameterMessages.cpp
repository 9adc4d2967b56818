/*
 * Builds the hex text of the settings messages by joining a type byte from PedalProtocol with
 * fixed-width hex numbers from hexNumber, and tells whether live messages may go out now. The
 * digit counts chosen here set the length of each message, so changing a width changes the byte
 * count the pedal receives.
 */
#include "parameters/ParameterMessages.h"

#include "device/Connection.h"
#include "device/HexText.h"

namespace gravoc {

namespace {

QString typeByte(std::uint8_t type)
{
    return hexNumber(type, 2);
}

} // namespace

QString liveParameterMessage(std::uint16_t address, std::uint32_t value)
{
    // Two, four and eight digits make seven bytes: address 0x12 with value 64 gives the type byte,
    // then "0012", then "00000040".
    return typeByte(PedalProtocol::LiveParameter) + hexNumber(address, 4) + hexNumber(value, 8);
}

QString storeSettingsMessage(const ParameterSet& parameters)
{
    QString text = typeByte(PedalProtocol::StoreSettings);
    // Eight digits per assignable parameter, in the order assignables() gives them.
    for (const assignable_parameter* p : parameters.assignables())
        text += hexNumber(p->value, 8);
    return text;
}

QString assignMessage(const std::array<std::uint8_t, 4>& flags, std::uint16_t control1,
                      std::uint16_t control2, std::uint16_t remote)
{
    QString text = typeByte(PedalProtocol::Assign);
    for (std::uint8_t flag : flags)
        text += flag == 1 ? QStringLiteral("01") : QStringLiteral("00");
    // Control III's slot is always FFFF, so the message has the same length whatever is assigned.
    for (std::uint16_t target : {control1, control2, NotAssignedTarget, remote})
        text += hexNumber(target, 4);
    return text;
}

std::uint16_t assignTarget(const ParameterSet& parameters, const QString& listText)
{
    std::uint16_t target = NotAssignedTarget;
    for (const assignable_parameter* p : parameters.assignables()) {
        // There is no break, so a later parameter of the same name overrides an earlier one.
        if (listText == p->parameter_name)
            target = p->address;
    }
    return target;
}

QString footswitchMessage(bool shortPressChangesPreset, bool longPressBypasses)
{
    const auto byte = [](bool set) { return set ? QStringLiteral("01") : QStringLiteral("00"); };
    return typeByte(PedalProtocol::Footswitch) + byte(shortPressChangesPreset) +
           byte(longPressBypasses);
}

QString midiChannelMessage(int channel)
{
    // Two digits: channel 16 gives "10".
    return typeByte(PedalProtocol::MidiChannel) + hexNumber(std::uint32_t(channel), 2);
}

QString footswitchPressText(bool changesPreset)
{
    return changesPreset ? QStringLiteral("preset") : QStringLiteral("bypass");
}

std::optional<QString> liveMessagesBlocked(const Connection& connection,
                                           const ParameterSet& parameters)
{
    // The checks run in this order, so a disconnected pedal reports only that.
    if (!connection.isConnected)
        return QStringLiteral("no pedal connected");
    if (connection.firmwareUpgradeMode)
        return QStringLiteral("the pedal is connected in upgrade mode");
    if (!parameters.addressesRead)
        return QStringLiteral("no effect's addresses known");
    return std::nullopt;
}

} // namespace gravoc
