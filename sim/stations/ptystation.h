#pragma once

#include <memory>
#include <string>

#include "platform/linepeer.h"
#include "sim/pty/ptyhost.h"
#include "sim/pty/ptylinepeer.h"
#include "sim/stations/stationbus.h"

namespace sim {

// A station's devices on a pseudo-terminal of their own, running from construction to
// destruction. With linePeer the bus is the line peer of its terminal for a host in this
// process (DTR powers it, RTS is logged, it drives CTS, DSR and carrier detect, and the host's
// drained writes wait for the line time of their bytes, sim/pty/ptylinepeer.h); without one the
// host's line calls fail and its bytes count as sent at once, as on any pseudo-terminal.
class PtyStation {
  public:
    explicit PtyStation(const StationBusConfig& config = {}, bool linePeer = true);
    ~PtyStation();
    PtyStation(const PtyStation&) = delete;
    PtyStation& operator=(const PtyStation&) = delete;

    StationBus& bus() { return *bus_; }
    PtyHost& pty() { return *host_; }
    const std::string& path() const { return host_->path(); }

    // The line hangs up: the host's reads fail from now on.
    void hangUp() { host_->hangUp(); }

  private:
    std::unique_ptr<StationBus> bus_;
    std::unique_ptr<PtyHost> host_;
    std::shared_ptr<PtyLinePeer> peer_;
};

}  // namespace sim
