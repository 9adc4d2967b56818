#pragma once

#include "device/FtdiDriver.h"

#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace gravoc {

// The driver backend that reaches the pedal through the operating system's serial port driver
// (the FT230X shows up as a plain serial port: /dev/ttyUSB0, COM3, ...). It lists the serial ports
// of FTDI chips and the ports the user named with --port, and talks to the pedal with QSerialPort.
//
// A port named with --port is listed with its path as its serial number when the path fits the
// device link's open area (FT_OPEN_SERIAL_NUMBER_MAX characters); a longer path, such as the
// stable names under /dev/serial/by-id/, is listed under its file name, or when that does not fit
// or is taken, under "PORT-" and a digest of the path. Either opens the port, and so does the
// full path itself. A --port path is listed only while something is there (a symbolic link is
// followed), so a pedal behind it is seen to come and go.
//
// What the pedal sends while nobody reads is held up to ReadBufferBytes; the rest waits in the
// operating system, so bytes the pedal sends unasked cannot make the editor grow.
//
// Nothing here blocks for long: reads take what is waiting, and a write gives up after a bound
// that grows with its size. A transmit purge first lets what was written leave the machine
// (bounded by its wire time), so it drops only what a stalled line still holds. When the pedal goes
// away while open (cable pulled, or the far end of a pseudo-terminal closed) the port is closed,
// deviceLost is emitted once, and every later call on the handle but close fails with FT_IO_ERROR.
//
// Another program's lock on a port is respected: before opening, the lock files of the port in
// the lock folders are read in both of their forms (PortLock.h). When a running process other
// than this one holds one, the port is not opened, the lock file is left as it is, and openEx
// answers FT_DEVICE_NOT_OPENED, as for any busy port, with openRefusal() naming the program.
// A lock of a process that has ended is stale, and the port opens as before.
class SerialPortDriver : public FtdiDriver {
    Q_OBJECT
public:
    // What the user's --port entries are listed as: the pedal's own description, so that the
    // editor takes them for the pedal.
    static constexpr const char* ExtraPortDescription = "FT230X Basic UART";
    // USB vendor of the chips the pedal is built on.
    static constexpr quint16 FtdiVendorId = 0x0403;
    // The most the port holds of what the pedal sent: as much as one read of the editor takes.
    static constexpr qint64 ReadBufferBytes = 65'536;

    // The serial number a --port path is listed under; `taken` holds the serial numbers listed
    // before it.
    static QByteArray serialNumberForPath(const QString& path, const QList<QByteArray>& taken);

    explicit SerialPortDriver(QStringList extraPorts, QObject* parent = nullptr);
    ~SerialPortDriver() override;

    QString backendName() const override;

    // The folders whose lock files are read before a port is opened (defaultPortLockFolders()
    // unless set); tests point them at a folder of their own.
    void setLockFolders(const QStringList& folders) { m_lockFolders = folders; }
    QStringList lockFolders() const { return m_lockFolders; }
    QString openRefusal() const override { return m_openRefusal; }

    FtStatus listDevices(void* arg1, void* arg2, std::uint32_t flags) override;
    FtStatus openEx(const char* arg, std::uint32_t flags, FtHandle* handle) override;
    FtStatus setBaudRate(FtHandle handle, std::uint32_t baudRate) override;
    FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                    std::uint8_t parity) override;
    FtStatus purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus write(FtHandle handle, const void* buffer, std::uint32_t count,
                   std::uint32_t* written) override;
    FtStatus getQueueStatus(FtHandle handle, std::uint32_t* rxCount) override;
    FtStatus read(FtHandle handle, void* buffer, std::uint32_t count,
                  std::uint32_t* bytesRead) override;
    FtStatus close(FtHandle handle) override;
    // ASYNC_LOW_LATENCY (SerialLowLatency.h), which the kernel's FTDI driver turns into a 1 ms
    // latency timer; off clears it again unless it was set before. A port without the flag (a
    // pseudo-terminal, or any port elsewhere than Linux) answers FT_OTHER_ERROR.
    FtStatus setLowLatency(FtHandle handle, bool on) override;
    // The port's notifier tells when bytes come.
    bool announcesArrivals() const override { return true; }

private:
    // One port as listed: what the editor sees, and where the port lives.
    struct ListedPort {
        FtDeviceEntry entry;
        QString location;
    };

    enum class LinkState {
        Open,        // talking to the pedal
        LossPending, // the port reported the pedal gone; not yet closed and announced
        Suspect,     // a read or write failed; the line is checked once we are out of Qt's hands
        Lost,        // closed and announced; only close() is left
    };

    struct OpenPort {
        std::unique_ptr<QSerialPort> port;
        QString location;
        LinkState state = LinkState::Open;
        QString lossReason;
        bool checkQueued = false;
        // Bytes written since the output was last drained: they bound the next drain.
        qint64 undrainedBytes = 0;
        // This driver set the port's low-latency flag, which was clear before.
        bool setLowLatency = false;
    };

    void refreshListing();
    // The FTDI ports the system has, sorted by location; gone through again only when
    // portsSignature() says the ports may have changed.
    QList<ListedPort> ftdiPorts();
    // Changes whenever a serial port may have come or gone; empty where that cannot be told, and
    // then the ports are gone through every time.
    static QByteArray portsSignature();
    std::optional<ListedPort> findListed(const QByteArray& key, bool bySerialNumber) const;
    bool isLocationOpen(const QString& location) const;

    // The open port behind a handle, or nullptr when the handle is unknown.
    OpenPort* find(FtHandle handle);
    // Finishes a loss the port reported while inside one of its own calls: closes the port and
    // emits deviceLost. Returns true when the handle is lost (or was closed by a deviceLost
    // receiver), in which case the caller answers FT_IO_ERROR without touching the entry again.
    bool settle(FtHandle handle);
    void onPortError(FtHandle handle, QSerialPort::SerialPortError error);
    void queueCheck(FtHandle handle);
    // Waits until what was written has left the machine (Qt's buffer, the system's queue, the
    // UART), for at most the wire time of the bytes written since the last drain plus a margin.
    // False when the bound passed first, or where the system's queue cannot be looked at.
    bool drainOutput(OpenPort& open);

    QStringList m_extraPorts;
    QStringList m_lockFolders;
    QString m_openRefusal;
    QList<ListedPort> m_listed;
    QByteArray m_systemSignature;
    QList<ListedPort> m_systemPorts;
    bool m_listedOnce = false;
    std::map<FtHandle, OpenPort> m_open;
    FtHandle m_nextHandle = 1;
};

} // namespace gravoc
