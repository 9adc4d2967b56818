#pragma once

#include "device/FtdiDriver.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <optional>

namespace gravoc {

class Connection;
class DeviceLink;

// Keeps an eye on the pedal between exchanges, one look every IntervalMs:
//  - while a device is open, a look at its receive queue. A driver that learns of a pulled cable
//    only when it is called (D2XX) learns it here; the serial port also tells on its own.
//  - while none is open, the list of attached devices, so that a pedal plugged in (or back in)
//    is found without a Scan. devicesChanged says when the list differs from the one before.
// Nothing is looked at while an exchange runs, nothing is shown and nothing is logged: a look
// that fails is tried again at the next one. A look costs one driver call or one listing.
class PedalWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 2000;

    PedalWatch(DeviceLink& link, Connection& connection, QObject* parent = nullptr);

    // Takes the devices attached now as known and starts looking.
    void start();
    void stop() { m_timer.stop(); }
    // One look, now.
    void look();
    // The next listing is compared with these devices; a pedal not among them is announced.
    void setKnownDevices(const QList<FtDeviceEntry>& devices) { m_known = devices; }
    // The next listing is taken as known without a word.
    void forgetKnownDevices() { m_known.reset(); }

    // The devices attached now, as the driver lists them; nothing when it cannot list them.
    std::optional<QList<FtDeviceEntry>> listAttached();
    QTimer& timer() { return m_timer; }

signals:
    // The attached devices differ from the known ones; they are known from now on.
    void devicesChanged(const QList<FtDeviceEntry>& devices);

private:
    DeviceLink& m_link;
    Connection& m_connection;
    QTimer m_timer;
    std::optional<QList<FtDeviceEntry>> m_known;
};

} // namespace gravoc
