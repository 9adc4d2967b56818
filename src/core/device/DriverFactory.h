#pragma once

#include "device/FtdiDriver.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace gravoc {

struct DriverOptions {
    bool simulate = false;  // --simulate: the simulated pedal in this process
    QStringList extraPorts; // --port PATH: serial ports to offer besides the FTDI ones
    QString d2xxLibrary;    // --d2xx-library PATH: a D2XX library other than the system's
    // Where the serial driver reads other programs' port locks; empty: the system's folders.
    QStringList lockFolders;
};

struct DriverChoice {
    std::unique_ptr<FtdiDriver> driver;
    // Why the D2XX library was not taken, when it was looked for and not loaded.
    QString d2xxUnavailable;
};

// Makes the driver of the simulated pedal. It lives beside the simulated pedal, above this
// folder: the front ends hand it in (makeSimulatedDriver).
using SimulatedDriverMaker = std::function<std::unique_ptr<FtdiDriver>()>;

// Picks the backend: the simulated pedal with --simulate (made by `simulated`); the operating
// system's serial driver when ports are named; otherwise FTDI's D2XX library when it loads, else
// the serial driver.
DriverChoice createDriver(const DriverOptions& options,
                          const SimulatedDriverMaker& simulated = nullptr);

} // namespace gravoc
