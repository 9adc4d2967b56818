#include "parameters/ParameterMessages.h"

#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/HexText.h"

namespace gravoc {

namespace {

std::uint8_t field(const QByteArray& record, int i)
{
    return std::uint8_t(record.at(i));
}

} // namespace

QString liveParameterMessage(std::uint16_t address, std::uint32_t value)
{
    return QStringLiteral("01") + hexNumber(address, 4) + hexNumber(value, 8);
}

void sendLiveParameter(DeviceLink& link, std::uint16_t address, std::uint32_t value)
{
    link.sendHexText(liveParameterMessage(address, value), LiveParameterMessageBytes);
}

QString storeSettingsMessage(const ParameterSet& parameters)
{
    QString text = QStringLiteral("03");
    for (const assignable_parameter* p : parameters.assignables())
        text += hexNumber(p->value, 8);
    return text;
}

QString assignMessage(const std::array<std::uint8_t, 4>& flags, std::uint16_t control1,
                      std::uint16_t control2, std::uint16_t remote)
{
    QString text = QStringLiteral("04");
    for (std::uint8_t flag : flags)
        text += flag == 1 ? QStringLiteral("01") : QStringLiteral("00");
    for (std::uint16_t target : {control1, control2, NotAssignedTarget, remote})
        text += hexNumber(target, 4);
    return text;
}

std::uint16_t assignTarget(const ParameterSet& parameters, const QString& listText)
{
    std::uint16_t target = NotAssignedTarget;
    for (const assignable_parameter* p : parameters.assignables()) {
        if (listText == p->parameter_name)
            target = p->address;
    }
    return target;
}

QString footswitchMessage(bool shortPressChangesPreset, bool longPressBypasses)
{
    const auto byte = [](bool set) { return set ? QStringLiteral("01") : QStringLiteral("00"); };
    return QStringLiteral("08") + byte(shortPressChangesPreset) + byte(longPressBypasses);
}

QString midiChannelMessage(int channel)
{
    return QStringLiteral("07") + hexNumber(std::uint32_t(channel), 2);
}

std::optional<FootswitchPresses> footswitchPressesOfMode(std::uint32_t mode)
{
    if (mode > 3)
        return std::nullopt;
    return FootswitchPresses{(mode & 2) != 0, (mode & 1) != 0};
}

bool recordHolds(const QByteArray& record, int first, int count)
{
    return first >= 0 && count >= 0 && qsizetype(first) + count <= record.size();
}

std::optional<std::uint16_t> reportedAssignment(const QByteArray& record, int first, int k)
{
    if (field(record, first + k) == 0)
        return std::nullopt;
    return std::uint16_t(field(record, first + 4 + 2 * k) << 8 | field(record, first + 5 + 2 * k));
}

std::array<std::uint32_t, ParameterCount> reportedParameterValues(const QByteArray& record,
                                                                  int first)
{
    std::array<std::uint32_t, ParameterCount> values{};
    for (int n = 0; n < ParameterCount; ++n) {
        std::uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v = v << 8 | field(record, first + 4 * n + b);
        values[n] = v;
    }
    return values;
}

std::optional<QString> liveMessagesBlocked(const Connection& connection,
                                           const ParameterSet& parameters)
{
    if (!connection.isConnected)
        return QStringLiteral("no pedal connected");
    if (connection.firmwareUpgradeMode)
        return QStringLiteral("the pedal is connected in upgrade mode");
    if (!parameters.addressesRead)
        return QStringLiteral("no effect's addresses known");
    return std::nullopt;
}

} // namespace gravoc
