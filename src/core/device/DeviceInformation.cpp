/*
 * Turns one raw device-information record into a DeviceInformation value and formats its version
 * numbers for display. Fields are read as unsigned bytes, and multi-field numbers are assembled
 * most significant first.
 */
#include "device/DeviceInformation.h"

#include "device/HexText.h"

namespace gravoc {

// FieldCount is DeviceInfoField::ParameterValues (17) plus four fields for each parameter, so this
// holds only while ParameterCount is 15: 17 + 4 * 15 = 77.
static_assert(DeviceInformation::FieldCount == 77, "one record holds 77 fields");

namespace {

// QByteArray::at yields a char that may be signed, and the cast maps it to 0..255, so a stored
// byte 0xFF reads as 255, not -1.
std::uint8_t field(const QByteArray& record, int i)
{
    return std::uint8_t(record.at(i));
}

} // namespace

std::optional<DeviceInformation> DeviceInformation::fromRecord(const QByteArray& record)
{
    if (record.size() < FieldCount)
        return std::nullopt;
    DeviceBackup f;
    f.firmwareVersion = field(record, DeviceInfoField::FirmwareVersion);
    // Fields 1 and 2 form the version, first field high: 0x01 and 0x2C give 0x012C.
    f.algorithmVersion = std::uint16_t(field(record, DeviceInfoField::AlgorithmVersion) << 8 |
                                       field(record, DeviceInfoField::AlgorithmVersion + 1));
    f.effectNumber = field(record, DeviceInfoField::EffectNumber);
    f.footswitchMode = field(record, DeviceInfoField::FootswitchMode);
    // The flag of slot k sits at Assignments + k and its address at Assignments + 4 + 2k. For k =
    // 3 that is flag field 8 and address fields 15 and 16. A zero flag leaves that slot as
    // DeviceBackup starts it.
    for (int k = 0; k < 4; ++k) {
        const int flag = DeviceInfoField::Assignments + k;
        const int address = DeviceInfoField::Assignments + 4 + 2 * k;
        if (field(record, flag) != 0)
            f.assignments[k] =
                std::uint16_t(field(record, address) << 8 | field(record, address + 1));
    }
    for (int n = 0; n < ParameterCount; ++n) {
        std::uint32_t v = 0;
        // Parameter n spans four fields from 17 + 4n, high first; parameter 0 reads fields 17 to
        // 20.
        for (int b = 0; b < 4; ++b)
            v = v << 8 | field(record, DeviceInfoField::ParameterValues + 4 * n + b);
        f.values[n] = v;
    }
    // Only the first FieldCount fields are kept, so a longer record loses its tail here.
    return DeviceInformation{record.left(FieldCount), f};
}

QString DeviceInformation::firmwareVersionHex() const
{
    return hexNumber(fields.firmwareVersion, 2);
}

QString DeviceInformation::firmwareVersionText() const
{
    return QStringLiteral("Firmware Version: ") + firmwareVersionHex();
}

QString DeviceInformation::algorithmVersionHex() const
{
    return hexNumber(fields.algorithmVersion, 4);
}

std::optional<FootswitchPresses> DeviceInformation::footswitchPresses() const
{
    return footswitchPressesOfMode(fields.footswitchMode);
}

} // namespace gravoc
