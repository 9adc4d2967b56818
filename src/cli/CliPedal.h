#pragma once

#include "base/DebugLog.h"
#include "base/Prompts.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/Pacer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace gravoc::cli {

// What the program tells the user goes to standard error, never into a box; it asks nothing.
class StreamPrompts : public Prompts {
public:
    explicit StreamPrompts(QTextStream& err) : m_err(err) {}
    void showMessage(const QString& text) override;
    bool askYesNo(const QString& text) override;
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    int shown() const { return m_shown; }

private:
    QTextStream& m_err;
    int m_shown = 0;
};

// One attached device as listed.
struct ListedPedal {
    QString serialNumber;
    QString description;
    QString port;
};

// The link to one pedal for the length of one command: the driver's device list, the opening of
// one device in normal mode, and the device-information request.
class PedalSession {
public:
    // `pacer` times the pauses and waits; when it is null they take real time.
    PedalSession(FtdiDriver& driver, QTextStream& err, bool verbose, Pacer* pacer = nullptr);
    ~PedalSession();

    // The devices the driver lists, in its order. `ports` are the --port paths, which name the
    // port of the devices listed under them.
    QList<ListedPedal> list(const QStringList& ports);
    // Opens the device with that serial number, or the last one listed when it is empty (as the
    // editor's Connect does), at 115200 8N1. False when there is none or it cannot be opened; the
    // user has been told why.
    bool open(const QString& serialNumber);
    // Sends the device-information request; true when a whole record came.
    bool requestDeviceInfo();
    // Starts the opened pedal's bootloader with its synchronisation byte, as Connect does with
    // Upgrade Mode on: the connection goes into upgrade mode, and true when the bootloader
    // acknowledged. Otherwise the user has been told why.
    bool startBootloader();
    // The pedal is simulated in this process (--simulate), not a device on a port.
    bool isSimulated();
    const QByteArray& record() const { return m_connection.ReplyValues(); }
    // The pedal went away while the command ran.
    bool lost() const { return m_connection.pedalLost(); }

    DeviceLink& link() { return m_link; }
    Connection& connection() { return m_connection; }
    DebugLog& log() { return m_log; }
    Pacer& pacer() { return m_pacer; }
    StreamPrompts& prompts() { return m_prompts; }

private:
    QTextStream& m_err;
    StreamPrompts m_prompts;
    DebugLog m_log;
    RealPacer m_realPacer;
    Pacer& m_pacer;
    DeviceLink m_link;
    Connection m_connection;
    bool m_open = false;
};

} // namespace gravoc::cli
