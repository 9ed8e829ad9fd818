#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// A simulated device as the far end of a serial line. The line (a pseudo-terminal host, or a
// test feeding bytes in-process) calls these from one thread at a time; times are seconds on
// the monotonic clock.
class SerialPeer {
  public:
    virtual ~SerialPeer() = default;

    // Bytes the host sent, with the host's line speed when they arrived.
    virtual void hostBytes(const uint8_t* data, size_t n, double now, int hostBaud) = 0;
    virtual void hostOpened(double now) = 0;
    virtual void hostClosed(double now) = 0;

    // Appends to out every byte due for the host by now (replies, stream packets).
    virtual void advance(double now, std::vector<uint8_t>& out) = 0;

    // When advance next has something to do; a large value when nothing is scheduled.
    virtual double nextEventTime(double now) = 0;

    // The host set its line to another speed (told by lines that can see it without bytes); it
    // hears bytes at that speed only from now on.
    virtual void hostSpeedChanged(int hostBaud, double now) {
        (void)hostBaud;
        (void)now;
    }

    // Asked by a line that can refuse a host's write (the in-process test line) before it takes
    // one; false makes the host's write fail. A pseudo-terminal cannot refuse, so never asks.
    virtual bool acceptsHostWrite(double now) {
        (void)now;
        return true;
    }
};

}  // namespace sim
