#include "device/SerialLowLatency.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace gravoc {

bool setSerialLowLatency(int fd, bool on, bool* wasOn)
{
#ifdef Q_OS_LINUX
    serial_struct serial{};
    if (fd < 0 || ::ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return false;
    const bool was = (serial.flags & ASYNC_LOW_LATENCY) != 0;
    if (wasOn != nullptr)
        *wasOn = was;
    if (was == on)
        return true;
    // Only this flag changes: the driver takes every flag the call hands it.
    if (on)
        serial.flags |= ASYNC_LOW_LATENCY;
    else
        serial.flags &= ~ASYNC_LOW_LATENCY;
    return ::ioctl(fd, TIOCSSERIAL, &serial) == 0;
#else
    Q_UNUSED(fd);
    Q_UNUSED(on);
    Q_UNUSED(wasOn);
    return false;
#endif
}

} // namespace gravoc
