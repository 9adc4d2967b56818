#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

namespace gravoc {

// Status codes as the FTDI D2XX library returns them: 0 is success, 1 to 17 are failures.
using FtStatus = std::uint32_t;
// A device handle: 0 means "no device".
using FtHandle = std::uintptr_t;

enum FtStatusCode : FtStatus {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_WRITE_FAILED = 12,
    FT_EEPROM_ERASE_FAILED = 13,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_EEPROM_NOT_PROGRAMMED = 15,
    FT_INVALID_ARGS = 16,
    FT_OTHER_ERROR = 17,
};

// Flags of FT_ListDevices and FT_OpenEx.
inline constexpr std::uint32_t FT_LIST_NUMBER_ONLY = 0x80000000u;
inline constexpr std::uint32_t FT_LIST_BY_INDEX = 0x40000000u;
inline constexpr std::uint32_t FT_OPEN_BY_SERIAL_NUMBER = 1u;
inline constexpr std::uint32_t FT_OPEN_BY_DESCRIPTION = 2u;
// Masks of FT_Purge.
inline constexpr std::uint32_t FT_PURGE_RX = 1u;
inline constexpr std::uint32_t FT_PURGE_TX = 2u;
// Size of the area FT_ListDevices writes one serial number or description into.
inline constexpr int FT_LIST_AREA_SIZE = 64;
// The longest serial number the device link hands to FT_OpenEx: its open area holds this many
// characters and a zero. A backend lists no serial number longer than this.
inline constexpr int FT_OPEN_SERIAL_NUMBER_MAX = 49;

// One attached device as a backend lists it.
struct FtDeviceEntry {
    QByteArray serialNumber;
    QByteArray description;

    friend bool operator==(const FtDeviceEntry&, const FtDeviceEntry&) = default;
};

// The device driver, shaped like the nine D2XX calls the editor makes. Every call returns a D2XX
// status. Backends never show dialogs and never block for long: a read takes what is waiting.
//
// listDevices follows FT_ListDevices:
//  - flags FT_LIST_NUMBER_ONLY: arg1 points to a uint32 that receives the device count;
//  - flags FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER (or | FT_OPEN_BY_DESCRIPTION): arg1 holds
//    the device index (the integer itself, cast to a pointer), arg2 points to a 64-byte area that
//    receives the text, zero-terminated when it is shorter than 64 bytes.
class FtdiDriver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FtdiDriver() override = default;

    // A short name for the --help text and the log ("serial", "d2xx", "simulated").
    virtual QString backendName() const = 0;

    virtual FtStatus listDevices(void* arg1, void* arg2, std::uint32_t flags) = 0;
    // FT_OpenEx: arg is a zero-terminated serial number (or description, by flags).
    virtual FtStatus openEx(const char* arg, std::uint32_t flags, FtHandle* handle) = 0;
    virtual FtStatus setBaudRate(FtHandle handle, std::uint32_t baudRate) = 0;
    virtual FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                            std::uint8_t stopBits, std::uint8_t parity) = 0;
    virtual FtStatus purge(FtHandle handle, std::uint32_t mask) = 0;
    virtual FtStatus write(FtHandle handle, const void* buffer, std::uint32_t count,
                           std::uint32_t* written) = 0;
    virtual FtStatus getQueueStatus(FtHandle handle, std::uint32_t* rxCount) = 0;
    virtual FtStatus read(FtHandle handle, void* buffer, std::uint32_t count,
                          std::uint32_t* bytesRead) = 0;
    virtual FtStatus close(FtHandle handle) = 0;

    // The bridge holds what the pedal sends until its latency timer runs out (16 ms unless set
    // otherwise) before passing it on, so each answer to a short frame may wait that long.
    // on: the timer is set to 1 ms, and what it was is kept; off: what was kept is put back
    // (nothing to do when nothing was kept). Closing the handle puts it back too. A port that has
    // no such timer or refuses to set it (a pseudo-terminal) answers a failure and stays as it
    // was. The base answers FT_OTHER_ERROR: no timer to set.
    virtual FtStatus setLowLatency(FtHandle handle, bool on)
    {
        Q_UNUSED(handle);
        Q_UNUSED(on);
        return FT_OTHER_ERROR;
    }

    // Why the last openEx failed, in plain words, where the backend knows more than its status
    // says (another program holds the port, say); empty otherwise.
    virtual QString openRefusal() const { return {}; }

    // Whether bytesArrived is emitted whenever bytes for an open device come in, so that a wait
    // may sleep until then. A backend that cannot tell (D2XX) is looked at on a widening interval.
    virtual bool announcesArrivals() const { return false; }
    // Milliseconds until the next byte for the device is due, where the backend knows it in
    // advance (the simulated pedal); -1 when it does not, or when nothing is on its way.
    virtual double msUntilNextByte(FtHandle handle) const
    {
        Q_UNUSED(handle);
        return -1;
    }

signals:
    // Bytes for an open device came in (see announcesArrivals). May be emitted from inside a call
    // of this driver as well as from the event loop.
    void bytesArrived();

    // The open device went away (cable pulled). Emitted once per loss; the backend has closed its
    // side, and later calls on the handle fail with FT_IO_ERROR until it is closed.
    void deviceLost(gravoc::FtHandle handle, const QString& reason);
};

// The text FT_ListDevices wrote into a 64-byte area: up to its first zero, or the whole area when
// the text fills it.
QByteArray listAreaText(const char* area);

// Answers FT_ListDevices from a fixed list of devices; backends that know their devices as a list
// use it so that every backend treats the flags and the 64-byte areas alike.
FtStatus listDevicesFromEntries(const QList<FtDeviceEntry>& devices, void* arg1, void* arg2,
                                std::uint32_t flags);

} // namespace gravoc
