/*
 * Helpers shared by backends that answer the D2XX-style list call from a list of FtDeviceEntry.
 * listDevicesFromEntries fills a caller's fixed list area, and listAreaText reads one back.
 */
#include "device/FtdiDriver.h"

#include <algorithm>
#include <cstring>

namespace gravoc {

QByteArray listAreaText(const char* area)
{
    // The text ends at the first zero or after FT_LIST_AREA_SIZE bytes, so an area with no zero in
    // it is still read within bounds.
    return QByteArray(area, qstrnlen(area, FT_LIST_AREA_SIZE));
}

// Only three exact flag values are accepted: the count alone, or by-index with serial number or
// with description. Any other combination, such as FT_LIST_BY_INDEX alone, is refused.
FtStatus listDevicesFromEntries(const QList<FtDeviceEntry>& devices, void* arg1, void* arg2,
                                std::uint32_t flags)
{
    if (flags == FT_LIST_NUMBER_ONLY) {
        if (arg1 == nullptr)
            return FT_INVALID_PARAMETER;
        *static_cast<std::uint32_t*>(arg1) = static_cast<std::uint32_t>(devices.size());
        return FT_OK;
    }
    const bool bySerial = flags == (FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER);
    const bool byDescription = flags == (FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION);
    if (!bySerial && !byDescription)
        return FT_INVALID_PARAMETER;
    if (arg2 == nullptr)
        return FT_INVALID_PARAMETER;
    // arg1 carries the index as a pointer value; an index at or past the entry count answers
    // FT_DEVICE_NOT_FOUND.
    const auto index = reinterpret_cast<std::uintptr_t>(arg1);
    if (index >= static_cast<std::uintptr_t>(devices.size()))
        return FT_DEVICE_NOT_FOUND;

    const FtDeviceEntry& entry = devices.at(static_cast<qsizetype>(index));
    const QByteArray& text = bySerial ? entry.serialNumber : entry.description;
    auto* area = static_cast<char*>(arg2);
    // The area is zeroed and then at most FT_LIST_AREA_SIZE bytes are copied. Text exactly that
    // long leaves no zero, which listAreaText's bound covers.
    std::memset(area, 0, FT_LIST_AREA_SIZE);
    std::memcpy(area, text.constData(),
                static_cast<size_t>(std::min<qsizetype>(text.size(), FT_LIST_AREA_SIZE)));
    return FT_OK;
}

} // namespace gravoc
