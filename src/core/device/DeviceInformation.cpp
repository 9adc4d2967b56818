#include "device/DeviceInformation.h"

#include "device/HexText.h"

namespace gravoc {

static_assert(DeviceInformation::FieldCount == 77, "one record holds 77 fields");

std::optional<DeviceInformation> DeviceInformation::fromRecord(const QByteArray& record)
{
    const std::optional<DeviceBackup> fields = deviceInfoFields(record);
    if (!fields)
        return std::nullopt;
    return DeviceInformation{record, *fields};
}

QString DeviceInformation::firmwareVersionText() const
{
    return QStringLiteral("Firmware Version: ") + hexNumber(fields.firmwareVersion, 2);
}

std::optional<FootswitchPresses> DeviceInformation::footswitchPresses() const
{
    return footswitchPressesOfMode(fields.footswitchMode);
}

} // namespace gravoc
