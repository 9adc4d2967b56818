#pragma once

namespace gravoc {

// The low-latency flag of a serial port, where the system has one: on Linux, ASYNC_LOW_LATENCY
// through TIOCGSERIAL and TIOCSSERIAL. The kernel's FTDI driver turns it into a latency timer of
// 1 ms in the bridge, and clearing it puts back the timer it had (16 ms unless set otherwise).
// A user may set it without privileges.

// Sets the flag (on) or clears it on the open port `fd`. *wasOn (when given) receives the flag as
// it was. False when the port has no such flag or refused it (a pseudo-terminal; any port
// elsewhere than Linux); the port is then as it was.
bool setSerialLowLatency(int fd, bool on, bool* wasOn = nullptr);

} // namespace gravoc
