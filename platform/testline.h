#pragma once
// An in-process serial line for tests that need exact times: serutil can bind a port index to
// one (serutilBindTestLine), and the port then reads and writes the line instead of a device.
// Every call carries the time on the monotonic clock (usually a test clock, platform/clock.h),
// so the line can tell what has reached either end by then.

#include <cstddef>
#include <cstdint>

namespace platform {

class TestLine {
  public:
    virtual ~TestLine() = default;

    // The host handed n bytes to the line at time now, its line set to baud. false refuses the
    // write (the port's write then fails).
    virtual bool hostBytes(const uint8_t* data, size_t n, double now, int baud) = 0;
    // When the last byte the host has handed to the line has left the host's end (now, or
    // earlier, when none is on its way): the host's drained writes wait until then. By default
    // the bytes count as gone at once.
    virtual double hostLineFree(double now) { return now; }
    // The host set its line to baud at now: from then on it hears bytes at that speed only.
    virtual void hostSpeedChanged(int baud, double now) = 0;
    // Moves up to max of the bytes that have reached the host by now into out; how many.
    virtual size_t takeDue(double now, uint8_t* out, size_t max) = 0;
    // Bytes that have reached the host by now and wait to be taken.
    virtual int inputCount(double now) = 0;
    // When the next byte may reach the host; a large value when nothing is on its way.
    virtual double nextByteTime(double now) = 0;
    // The port kind the line stands for (0 plain, 1 USB-UART bridge, 2 Bluetooth, ...).
    virtual int kind() = 0;
    // true once the far end has hung up: reads then fail as on a hung-up terminal.
    virtual bool hungUp() = 0;
    // The host raised or dropped TIOCM_DTR or TIOCM_RTS at now; false when the line carries no
    // modem lines (the call then fails as on a pseudo-terminal without a line peer).
    virtual bool hostLineChanged(int tiocmLine, bool on, double now) = 0;
    // TIOCM_CTS | TIOCM_DSR | TIOCM_CAR bits the far end drives at now; false as above.
    virtual bool deviceLines(double now, int* bits) = 0;
};

}  // namespace platform
