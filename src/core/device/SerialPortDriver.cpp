#include "device/SerialPortDriver.h"

#include "device/PortLock.h"
#include "device/SerialLowLatency.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>
#include <QSerialPortInfo>

#include <algorithm>
#include <limits>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif
#ifdef Q_OS_UNIX
#include <cerrno>
#include <chrono>
#include <thread>

#include <sys/ioctl.h>
#include <termios.h>
#endif

namespace gravoc {

namespace {

// The pedal's line settings: 115200 baud, 8 data bits, no parity, one stop bit, no flow control.
constexpr qint32 PedalBaudRate = 115200;

// A write may take this long, plus the time the bytes need on the wire, before it gives up.
constexpr qint64 WriteGraceMs = 2000;
// Bits one byte takes on the wire at 8N1, counted generously (start, 8 data, stop, and a spare).
constexpr qint64 BitsPerByte = 11;

// What a drain before a transmit purge allows beyond the wire time of the bytes it waits for: the
// bridge's USB round trips and the operating system's scheduling.
constexpr qint64 DrainMarginMs = 200;

// How many chunks one look at the port may pull in when nothing is buffered yet. At 115200 baud
// the port cannot outrun this, so it only bounds the work on a misbehaving device.
constexpr int MaxPollsPerLook = 64;

FtStatus statusFromError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return FT_DEVICE_NOT_FOUND;
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
        return FT_DEVICE_NOT_OPENED;
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        return FT_IO_ERROR;
    case QSerialPort::UnsupportedOperationError:
        return FT_INVALID_PARAMETER;
    default:
        return FT_OTHER_ERROR;
    }
}

// Moves what the operating system holds for the port into its buffer, without waiting. This is
// what makes the queue visible to a caller that polls without running the event loop in between.
// waitForReadyRead(0) returns false once nothing more is waiting.
void pullWaiting(QSerialPort& port)
{
    for (int i = 0; i < MaxPollsPerLook && port.waitForReadyRead(0); ++i) {
    }
}

} // namespace

SerialPortDriver::SerialPortDriver(QStringList extraPorts, QObject* parent)
    : FtdiDriver(parent), m_extraPorts(std::move(extraPorts)),
      m_lockFolders(defaultPortLockFolders())
{
}

SerialPortDriver::~SerialPortDriver()
{
    // Close the ports while this object is still whole: closing can report errors, and they must
    // not reach onPortError of a driver half torn down.
    for (auto& [handle, open] : m_open) {
        open.port->disconnect(this);
        if (open.port->isOpen())
            open.port->close();
    }
    m_open.clear();
}

QString SerialPortDriver::backendName() const
{
    return QStringLiteral("serial");
}

QByteArray SerialPortDriver::portsSignature()
{
#ifdef Q_OS_LINUX
    // A USB serial port's node comes and goes in /dev itself, and udev puts its stable names in
    // /dev/serial/by-id once it has read the device's details. Their times of change tell when
    // the ports may differ; anything else on the machine leaves them alone.
    QByteArray signature;
    for (const char* folder : {"/dev", "/dev/serial/by-id"}) {
        struct stat info {};
        if (::stat(folder, &info) == 0)
            signature += QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' +
                         QByteArray::number(qint64(info.st_mtim.tv_nsec));
        signature += '/';
    }
    return signature;
#else
    return {};
#endif
}

QList<SerialPortDriver::ListedPort> SerialPortDriver::ftdiPorts()
{
    // Going through the system's serial ports takes some milliseconds; the watch that looks for
    // a pedal every two seconds would spend them again and again on an unchanged machine.
    const QByteArray signature = portsSignature();
    if (!signature.isEmpty() && signature == m_systemSignature)
        return m_systemPorts;

    QList<ListedPort> listed;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) {
        if (!info.hasVendorIdentifier() || info.vendorIdentifier() != FtdiVendorId)
            continue;
        listed.append(
            {{info.serialNumber().toUtf8(), info.description().toUtf8()}, info.systemLocation()});
    }
    // The operating system's order can change from one scan to the next; the device index the
    // editor keeps between the count and the by-index calls must not.
    std::stable_sort(listed.begin(), listed.end(), [](const ListedPort& a, const ListedPort& b) {
        return a.location < b.location;
    });
    m_systemSignature = signature;
    m_systemPorts = listed;
    return listed;
}

void SerialPortDriver::refreshListing()
{
    QList<ListedPort> listed = ftdiPorts();

    for (const QString& path : std::as_const(m_extraPorts)) {
        // A port that is not there now (its device unplugged, a pseudo-terminal closed) is not
        // listed, so that the list tells which pedals can be reached.
        if (!QFileInfo::exists(path))
            continue;
        const bool alreadyListed =
            std::any_of(listed.cbegin(), listed.cend(),
                        [&](const ListedPort& p) { return p.location == path; });
        if (alreadyListed)
            continue;
        QList<QByteArray> taken;
        for (const ListedPort& p : std::as_const(listed))
            taken.append(p.entry.serialNumber);
        listed.append({{serialNumberForPath(path, taken), QByteArray(ExtraPortDescription)}, path});
    }
    m_listed = std::move(listed);
    m_listedOnce = true;
}

QByteArray SerialPortDriver::serialNumberForPath(const QString& path,
                                                 const QList<QByteArray>& taken)
{
    const auto fits = [&](const QByteArray& name) {
        return !name.isEmpty() && name.size() <= FT_OPEN_SERIAL_NUMBER_MAX && !taken.contains(name);
    };
    const QByteArray whole = path.toUtf8();
    if (fits(whole))
        return whole;
    const QByteArray fileName = QFileInfo(path).fileName().toUtf8();
    if (fits(fileName))
        return fileName;
    const QByteArray digest =
        QCryptographicHash::hash(whole, QCryptographicHash::Sha1).toHex().toUpper();
    for (qsizetype length = 16; length <= digest.size(); ++length) {
        const QByteArray name = "PORT-" + digest.left(length);
        if (fits(name))
            return name;
    }
    return "PORT-" + digest.left(FT_OPEN_SERIAL_NUMBER_MAX - 5);
}

FtStatus SerialPortDriver::listDevices(void* arg1, void* arg2, std::uint32_t flags)
{
    // A scan starts with the count; the by-index calls that follow must see the same list.
    if (flags == FT_LIST_NUMBER_ONLY || !m_listedOnce)
        refreshListing();
    QList<FtDeviceEntry> entries;
    entries.reserve(m_listed.size());
    for (const ListedPort& port : std::as_const(m_listed))
        entries.append(port.entry);
    return listDevicesFromEntries(entries, arg1, arg2, flags);
}

std::optional<SerialPortDriver::ListedPort> SerialPortDriver::findListed(const QByteArray& key,
                                                                         bool bySerialNumber) const
{
    // Several ports can share a description; prefer one that is not open yet.
    std::optional<ListedPort> firstMatch;
    for (const ListedPort& port : m_listed) {
        const QByteArray& text = bySerialNumber ? port.entry.serialNumber : port.entry.description;
        // A --port entry also answers to its full path, whatever it is listed as.
        if (text != key && !(bySerialNumber && port.location.toUtf8() == key))
            continue;
        if (!isLocationOpen(port.location))
            return port;
        if (!firstMatch)
            firstMatch = port;
    }
    return firstMatch;
}

bool SerialPortDriver::isLocationOpen(const QString& location) const
{
    // A lost handle no longer holds its port: the pedal may be plugged back in and opened anew.
    return std::any_of(m_open.cbegin(), m_open.cend(), [&](const auto& item) {
        return item.second.location == location && item.second.state != LinkState::Lost;
    });
}

FtStatus SerialPortDriver::openEx(const char* arg, std::uint32_t flags, FtHandle* handle)
{
    if (handle == nullptr || arg == nullptr)
        return FT_INVALID_PARAMETER;
    *handle = 0;
    m_openRefusal.clear();
    const bool bySerialNumber = flags == FT_OPEN_BY_SERIAL_NUMBER;
    if (!bySerialNumber && flags != FT_OPEN_BY_DESCRIPTION)
        return FT_INVALID_PARAMETER;

    const QByteArray key(arg);
    std::optional<ListedPort> listed = findListed(key, bySerialNumber);
    if (!listed) {
        // Plugged in since the last scan, or opened without one.
        refreshListing();
        listed = findListed(key, bySerialNumber);
    }
    if (!listed)
        return FT_DEVICE_NOT_FOUND;
    if (isLocationOpen(listed->location))
        return FT_DEVICE_NOT_OPENED;
    // Qt takes a lock it cannot read for a stale one and deletes it; a running program's lock
    // is read here first, in both forms, and left alone.
    if (const std::optional<PortLockHolder> holder =
            portLockHolder(listed->location, m_lockFolders)) {
        m_openRefusal = tr("The port %1 is busy: %2 has it open (lock file %3). Close it there "
                           "and connect again.")
                            .arg(listed->location, portLockHolderText(*holder), holder->lockFile);
        return FT_DEVICE_NOT_OPENED;
    }

    auto port = std::make_unique<QSerialPort>();
    port->setPortName(listed->location);
    port->setBaudRate(PedalBaudRate);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setReadBufferSize(ReadBufferBytes);
    if (!port->open(QIODevice::ReadWrite))
        return statusFromError(port->error());

    const FtHandle opened = m_nextHandle++;
    connect(port.get(), &QSerialPort::errorOccurred, this,
            [this, opened](QSerialPort::SerialPortError error) { onPortError(opened, error); });
    connect(port.get(), &QSerialPort::readyRead, this, &FtdiDriver::bytesArrived);
    OpenPort& entry = m_open[opened];
    entry.port = std::move(port);
    entry.location = listed->location;
    *handle = opened;
    return FT_OK;
}

SerialPortDriver::OpenPort* SerialPortDriver::find(FtHandle handle)
{
    const auto it = m_open.find(handle);
    return it == m_open.end() ? nullptr : &it->second;
}

void SerialPortDriver::onPortError(FtHandle handle, QSerialPort::SerialPortError error)
{
    // Runs inside QSerialPort's own code (its notifiers, or a wait we started), so it only takes
    // note: closing the port from here would pull it out from under the caller. settle() does the
    // rest, either when our call returns or from the event loop.
    OpenPort* open = find(handle);
    if (open == nullptr)
        return;
    switch (error) {
    case QSerialPort::ResourceError:
        if (open->state == LinkState::Open || open->state == LinkState::Suspect) {
            open->state = LinkState::LossPending;
            open->lossReason =
                tr("The pedal on %1 is gone: %2").arg(open->location, open->port->errorString());
            queueCheck(handle);
        }
        break;
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        // On Linux a hung-up port reads as empty, which the port reports as a read error whose
        // kind depends on an unrelated earlier errno. settle() finds out which it is.
        if (open->state == LinkState::Open) {
            open->state = LinkState::Suspect;
            queueCheck(handle);
        }
        break;
    default:
        // Timeouts of the zero-length polls, and failures the calls report themselves.
        break;
    }
}

void SerialPortDriver::queueCheck(FtHandle handle)
{
    OpenPort* open = find(handle);
    if (open == nullptr || open->checkQueued)
        return;
    open->checkQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, handle] {
            if (OpenPort* queued = find(handle)) {
                queued->checkQueued = false;
                settle(handle);
            }
        },
        Qt::QueuedConnection);
}

bool SerialPortDriver::settle(FtHandle handle)
{
    OpenPort* open = find(handle);
    if (open == nullptr)
        return true;
    if (open->state == LinkState::Suspect) {
        // Ask the port for its modem lines: a device that went away fails that with
        // ResourceError as well, which turns the suspicion into a loss. A port that merely
        // stumbled answers (or fails for some other reason) and stays open.
        open->state = LinkState::Open;
        open->port->pinoutSignals();
    }
    if (open->state == LinkState::LossPending) {
        open->state = LinkState::Lost;
        if (open->port->isOpen())
            open->port->close();
        const QString reason = open->lossReason;
        // A receiver may close the handle; nothing of the entry is touched after this.
        emit deviceLost(handle, reason);
        return true;
    }
    return open->state == LinkState::Lost;
}

FtStatus SerialPortDriver::setBaudRate(FtHandle handle, std::uint32_t baudRate)
{
    OpenPort* open = find(handle);
    if (open == nullptr)
        return FT_INVALID_HANDLE;
    if (settle(handle))
        return FT_IO_ERROR;
    if (baudRate == 0 || baudRate > static_cast<std::uint32_t>(std::numeric_limits<qint32>::max()))
        return FT_INVALID_BAUD_RATE;
    const bool ok = open->port->setBaudRate(static_cast<qint32>(baudRate));
    if (settle(handle))
        return FT_IO_ERROR;
    return ok ? FT_OK : FT_INVALID_BAUD_RATE;
}

FtStatus SerialPortDriver::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                                  std::uint8_t stopBits, std::uint8_t parity)
{
    OpenPort* open = find(handle);
    if (open == nullptr)
        return FT_INVALID_HANDLE;
    if (settle(handle))
        return FT_IO_ERROR;

    QSerialPort::DataBits dataBits;
    switch (wordLength) {
    case 7:
        dataBits = QSerialPort::Data7;
        break;
    case 8:
        dataBits = QSerialPort::Data8;
        break;
    default:
        return FT_INVALID_PARAMETER;
    }
    QSerialPort::StopBits stop;
    switch (stopBits) {
    case 0:
        stop = QSerialPort::OneStop;
        break;
    case 2:
        stop = QSerialPort::TwoStop;
        break;
    default:
        return FT_INVALID_PARAMETER;
    }
    QSerialPort::Parity parityMode;
    switch (parity) {
    case 0:
        parityMode = QSerialPort::NoParity;
        break;
    case 1:
        parityMode = QSerialPort::OddParity;
        break;
    case 2:
        parityMode = QSerialPort::EvenParity;
        break;
    case 3:
        parityMode = QSerialPort::MarkParity;
        break;
    case 4:
        parityMode = QSerialPort::SpaceParity;
        break;
    default:
        return FT_INVALID_PARAMETER;
    }

    QSerialPort& port = *open->port;
    port.clearError();
    const bool ok =
        port.setDataBits(dataBits) && port.setStopBits(stop) && port.setParity(parityMode);
    const QSerialPort::SerialPortError error = port.error();
    if (settle(handle))
        return FT_IO_ERROR;
    return ok ? FT_OK : statusFromError(error);
}

bool SerialPortDriver::drainOutput(OpenPort& open)
{
    QSerialPort& port = *open.port;
    const qint64 baud = std::max<qint64>(port.baudRate(), 1);
    const qint64 boundMs =
        DrainMarginMs + (open.undrainedBytes * BitsPerByte * 1000 + baud - 1) / baud;
    QElapsedTimer timer;
    timer.start();
    const auto leftMs = [&] { return boundMs - timer.elapsed(); };
    // Qt's own buffer first; a write leaves it empty unless the line stalled.
    while (port.bytesToWrite() > 0 && leftMs() > 0) {
        if (!port.waitForBytesWritten(int(leftMs())) && port.error() != QSerialPort::TimeoutError)
            return false;
    }
    if (port.bytesToWrite() > 0)
        return false;
#ifdef Q_OS_UNIX
    // Then the operating system's queue: sleep for the wire time of what it still holds, until it
    // is empty or the bound has passed.
    const int fd = int(port.handle());
    for (;;) {
        int queued = 0;
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
            break;
        if (leftMs() <= 0)
            return false;
        const qint64 wireUs =
            std::max<qint64>(qint64(queued) * BitsPerByte * 1'000'000 / baud, 200);
        std::this_thread::sleep_for(std::chrono::microseconds(std::min(wireUs, leftMs() * 1000)));
    }
    // And the last characters in the bridge or the UART, which the queue no longer counts.
    while (::tcdrain(fd) != 0 && errno == EINTR) {
    }
    open.undrainedBytes = 0;
    return true;
#else
    // Where the system's queue cannot be looked at, only Qt's buffer is known to be out.
    return false;
#endif
}

FtStatus SerialPortDriver::purge(FtHandle handle, std::uint32_t mask)
{
    OpenPort* open = find(handle);
    if (open == nullptr)
        return FT_INVALID_HANDLE;
    if (settle(handle))
        return FT_IO_ERROR;
    if (mask == 0 || (mask & ~(FT_PURGE_RX | FT_PURGE_TX)) != 0)
        return FT_INVALID_PARAMETER;

    QSerialPort::Directions directions;
    if (mask & FT_PURGE_RX)
        directions |= QSerialPort::Input;
    // A transmit purge drops stale bytes, never ours: what was written goes out first. Once the
    // line has carried it there is nothing left to drop, and the system's flush is not made at
    // all: on a pseudo-terminal it would drop bytes the far end has not read yet, which are ours.
    // Only what a stalled line still holds after the bound is dropped.
    if ((mask & FT_PURGE_TX) && !drainOutput(*open)) {
        directions |= QSerialPort::Output;
        open->undrainedBytes = 0;
    }
    if (settle(handle))
        return FT_IO_ERROR;
    if (directions == QSerialPort::Directions())
        return FT_OK;
    QSerialPort& port = *open->port;
    port.clearError();
    // Drops both what the port has buffered and what the operating system still holds.
    const bool ok = port.clear(directions);
    const QSerialPort::SerialPortError error = port.error();
    if (settle(handle))
        return FT_IO_ERROR;
    return ok ? FT_OK : statusFromError(error);
}

FtStatus SerialPortDriver::write(FtHandle handle, const void* buffer, std::uint32_t count,
                                 std::uint32_t* written)
{
    OpenPort* open = find(handle);
    if (open == nullptr)
        return FT_INVALID_HANDLE;
    if (written != nullptr)
        *written = 0;
    if (settle(handle))
        return FT_IO_ERROR;
    if (written == nullptr || (buffer == nullptr && count > 0))
        return FT_INVALID_PARAMETER;
    if (count == 0)
        return FT_OK;

    QSerialPort& port = *open->port;
    // Clearing costs a translated text each time; an upgrade writes its bytes one by one.
    if (port.error() != QSerialPort::NoError)
        port.clearError();
    const qint64 queued = port.write(static_cast<const char*>(buffer), count);
    if (queued < 0) {
        const QSerialPort::SerialPortError error = port.error();
        if (settle(handle))
            return FT_IO_ERROR;
        return statusFromError(error);
    }

    // Push the bytes out, but never wait on a stuck line for longer than the grace time plus
    // twice what the bytes need on the wire.
    const qint64 baud = std::max<qint64>(port.baudRate(), 1);
    const qint64 budgetMs = WriteGraceMs + (2 * queued * BitsPerByte * 1000 + baud - 1) / baud;
    // Most writes are a byte or a few: one write to the port, without a poll, takes them.
    port.flush();
    QElapsedTimer timer;
    timer.start();
    bool failed = false;
    while (port.bytesToWrite() > 0 && open->state == LinkState::Open) {
        const qint64 leftMs = budgetMs - timer.elapsed();
        if (leftMs <= 0)
            break;
        if (!port.waitForBytesWritten(static_cast<int>(leftMs)) &&
            port.error() != QSerialPort::TimeoutError) {
            failed = true;
            break;
        }
    }

    // What did not get out in time is dropped, so that the count reported is what the pedal
    // will see and a retry does not send the tail twice.
    const qint64 unsent = port.bytesToWrite();
    if (unsent > 0)
        port.clear(QSerialPort::Output);
    *written = static_cast<std::uint32_t>(queued - unsent);
    open->undrainedBytes += *written;
    if (settle(handle))
        return FT_IO_ERROR;
    return failed ? FT_IO_ERROR : FT_OK;
}

FtStatus SerialPortDriver::getQueueStatus(FtHandle handle, std::uint32_t* rxCount)
{
    OpenPort* open = find(handle);
    if (open == nullptr)
        return FT_INVALID_HANDLE;
    if (settle(handle))
        return FT_IO_ERROR;
    if (rxCount == nullptr)
        return FT_INVALID_PARAMETER;

    if (open->port->bytesAvailable() == 0)
        pullWaiting(*open->port);
    if (settle(handle))
        return FT_IO_ERROR;
    *rxCount = static_cast<std::uint32_t>(
        std::min<qint64>(open->port->bytesAvailable(), std::numeric_limits<std::uint32_t>::max()));
    return FT_OK;
}

FtStatus SerialPortDriver::read(FtHandle handle, void* buffer, std::uint32_t count,
                                std::uint32_t* bytesRead)
{
    OpenPort* open = find(handle);
    if (open == nullptr)
        return FT_INVALID_HANDLE;
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (settle(handle))
        return FT_IO_ERROR;
    if (bytesRead == nullptr || (buffer == nullptr && count > 0))
        return FT_INVALID_PARAMETER;

    QSerialPort& port = *open->port;
    if (port.bytesAvailable() == 0)
        pullWaiting(port);
    if (settle(handle))
        return FT_IO_ERROR;
    const qint64 wanted = std::min<qint64>(count, port.bytesAvailable());
    if (wanted == 0)
        return FT_OK;
    const qint64 got = port.read(static_cast<char*>(buffer), wanted);
    if (got < 0)
        return FT_IO_ERROR;
    *bytesRead = static_cast<std::uint32_t>(got);
    return FT_OK;
}

FtStatus SerialPortDriver::setLowLatency(FtHandle handle, bool on)
{
    OpenPort* open = find(handle);
    if (open == nullptr)
        return FT_INVALID_HANDLE;
    if (settle(handle))
        return FT_IO_ERROR;
    const int fd = int(open->port->handle());
    if (!on) {
        // Cleared only when it was this driver that set it.
        if (!open->setLowLatency)
            return FT_OK;
        if (!setSerialLowLatency(fd, false))
            return FT_IO_ERROR;
        open->setLowLatency = false;
        return FT_OK;
    }
    bool was = false;
    if (!setSerialLowLatency(fd, true, &was))
        return FT_OTHER_ERROR;
    open->setLowLatency = open->setLowLatency || !was;
    return FT_OK;
}

FtStatus SerialPortDriver::close(FtHandle handle)
{
    const auto it = m_open.find(handle);
    if (it == m_open.end())
        return FT_INVALID_HANDLE;
    // The latency timer is put back as it was before the port goes.
    if (it->second.setLowLatency && it->second.state == LinkState::Open)
        setSerialLowLatency(int(it->second.port->handle()), false);
    // Take the port out first: closing it may report errors, and those must find no entry.
    std::unique_ptr<QSerialPort> port = std::move(it->second.port);
    m_open.erase(it);
    port->disconnect(this);
    if (port->isOpen())
        port->close();
    return FT_OK;
}

} // namespace gravoc
