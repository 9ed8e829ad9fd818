#pragma once
// Modem lines of a pseudo-terminal. A pseudo-terminal carries no DTR, RTS, CTS, DSR or carrier
// detect, so a simulated device running in this process registers itself as the line peer of
// its terminal: line operations on a port opened on that terminal then go to the peer.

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
