#pragma once
// Modem lines of a pseudo-terminal. A pseudo-terminal carries no DTR, RTS, CTS, DSR or carrier
// detect, so a simulated device running in this process registers itself as the line peer of
// its terminal: line operations on a port opened on that terminal then go to the peer.

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

class LinePeer {
  public:
    virtual ~LinePeer() = default;
    // The host raised (on) or dropped a line: TIOCM_DTR or TIOCM_RTS. Called on the host's
    // thread; DTR and RTS are raised at open and dropped at close.
    virtual void hostLineChanged(int tiocmLine, bool on) = 0;
    // The lines the device drives, as TIOCM_CTS | TIOCM_DSR | TIOCM_CAR bits.
    virtual int deviceLines() = 0;
    // The host handed n bytes to the terminal at now, its line at baud. A pseudo-terminal takes
    // them at once, so the peer answers when a wire would have carried the last of them; the
    // host's drained writes wait until then, as a serial driver's output queue drains at the
    // line rate. By default the bytes count as gone at once.
    virtual double hostBytesWritten(size_t n, int baud, double now) {
        (void)n;
        (void)baud;
        return now;
    }
    // Whether every byte the host has written has reached the device; a drained write that has
    // waited out the line time also waits for this, so it never returns before the device has
    // its bytes. By default: yes.
    virtual bool hostBytesCarried() { return true; }
};

// Makes peer the line peer of the terminal at path (the pseudo-terminal's slave path or a
// symlink to it; the registry keys on the resolved path). A later registration for the same
// terminal replaces the earlier. The peer is shared so that it outlives a port using it.
void registerLinePeer(const std::string& path, std::shared_ptr<LinePeer> peer);

// Removes the line peer of the terminal at path, if any.
void unregisterLinePeer(const std::string& path);

// The line peer of the terminal at path, or null.
std::shared_ptr<LinePeer> findLinePeer(const std::string& path);

// Forgets every registration (tests).
void resetLinePeers();

}  // namespace platform
