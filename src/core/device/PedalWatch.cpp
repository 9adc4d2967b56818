/*
 * Keeps watch on a coarse timer: with a live connection, look only calls getQueueStatus so that
 * the driver can notice a loss; otherwise it lists the devices through the count and by-index
 * calls and compares the result with the last listing. start records the first listing, so a pedal
 * that is already attached is not announced.
 */
#include "device/PedalWatch.h"

#include "device/Connection.h"
#include "device/DeviceLink.h"

#include <array>

namespace gravoc {

PedalWatch::PedalWatch(DeviceLink& link, Connection& connection, QObject* parent)
    : QObject(parent), m_link(link), m_connection(connection)
{
    m_timer.setInterval(IntervalMs);
    // A late look costs nothing; the timer needs no precision and may be coalesced.
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PedalWatch::look);
}

void PedalWatch::start()
{
    m_known = listAttached();
    m_timer.start();
}

std::optional<QList<FtDeviceEntry>> PedalWatch::listAttached()
{
    FtdiDriver& driver = m_link.driver();
    std::uint32_t count = 0;
    if (driver.listDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK)
        return std::nullopt;
    QList<FtDeviceEntry> devices;
    for (std::uint32_t i = 0; i < count; ++i) {
        void* byIndex = reinterpret_cast<void*>(static_cast<std::uintptr_t>(i));
        std::array<char, FT_LIST_AREA_SIZE> serial{};
        std::array<char, FT_LIST_AREA_SIZE> description{};
        // Both texts of one index come from the same listing, and any failed call drops the whole
        // listing, so look returns without touching the known list.
        if (driver.listDevices(byIndex, serial.data(),
                               FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER) != FT_OK ||
            driver.listDevices(byIndex, description.data(),
                               FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION) != FT_OK)
            return std::nullopt;
        devices.append({listAreaText(serial.data()), listAreaText(description.data())});
    }
    return devices;
}

void PedalWatch::look()
{
    if (m_connection.isBusy())
        return;
    if (m_connection.isConnected && !m_connection.pedalLost()) {
        // The answer does not matter: a driver that finds the device gone reports the loss
        // through the device link, which tells the connection.
        std::uint32_t waiting = 0;
        m_link.driver().getQueueStatus(m_link.ftHandle(), &waiting);
        return;
    }
    const std::optional<QList<FtDeviceEntry>> devices = listAttached();
    if (!devices)
        return;
    // With no known list (start's listing failed, or forgetKnownDevices ran), this listing is only
    // recorded and never announced.
    const bool changed = m_known && *m_known != *devices;
    m_known = devices;
    if (changed)
        emit devicesChanged(*devices);
}

} // namespace gravoc
