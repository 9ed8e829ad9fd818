#pragma once

#include <memory>
#include <string>

#include "sim/pty/ptyhost.h"
#include "sim/strixel/strixelchip.h"
#include "sim/strixel/strixellinepeer.h"

namespace sim {

// A simulated Strixel chip on its own pseudo-terminal, running from construction to destruction.
class PtyStrixel {
  public:
    explicit PtyStrixel(const StrixelConfig& config = {});
    ~PtyStrixel();
    PtyStrixel(const PtyStrixel&) = delete;
    PtyStrixel& operator=(const PtyStrixel&) = delete;

    // Registers the chip as the line peer of its terminal (for a host in this process); with
    // powerFromDtr the host's DTR switches the chip on and off.
    StrixelLinePeer& useAsLinePeer(bool powerFromDtr = false);

    StrixelChip& chip() { return *chip_; }
    PtyHost& pty() { return *host_; }
    const std::string& path() const { return host_->path(); }

  private:
    std::unique_ptr<StrixelChip> chip_;
    std::unique_ptr<PtyHost> host_;
    std::shared_ptr<StrixelLinePeer> peer_;
};

}  // namespace sim
