/*
 * Builds the one FtdiDriver the front ends use, from the command-line options. It tries the
 * simulated maker first, then the D2XX library, then the serial-port driver, and returns at the
 * first that applies.
 */
#include "device/DriverFactory.h"

#include "device/D2xxDriver.h"
#include "device/SerialPortDriver.h"

namespace gravoc {

DriverChoice createDriver(const DriverOptions& options, const SimulatedDriverMaker& simulated)
{
    DriverChoice choice;
    // Without a maker, --simulate is ignored and the real backends are tried.
    if (options.simulate && simulated) {
        choice.driver = simulated();
        return choice;
    }
    // D2XX is tried when no ports are named, or when a library path is given even with ports. When
    // it fails, load's reason stays in d2xxUnavailable beside the serial fallback.
    if (options.extraPorts.isEmpty() || !options.d2xxLibrary.isEmpty()) {
        if (auto d2xx = D2xxDriver::load(options.d2xxLibrary, &choice.d2xxUnavailable)) {
            choice.driver = std::move(d2xx);
            return choice;
        }
    }
    auto serial = std::make_unique<SerialPortDriver>(options.extraPorts);
    // Empty lock folders are not passed on, so the serial driver keeps its own default folders.
    if (!options.lockFolders.isEmpty())
        serial->setLockFolders(options.lockFolders);
    choice.driver = std::move(serial);
    return choice;
}

} // namespace gravoc
