#pragma once

#include <memory>
#include <string>

#include "sim/pty/ptyhost.h"
#include "sim/strixel/strixelchip.h"

namespace sim {

// A simulated Strixel chip on its own pseudo-terminal, running from construction to destruction.
class PtyStrixel {
  public:
    explicit PtyStrixel(const StrixelConfig& config = {});

    StrixelChip& chip() { return *chip_; }
    PtyHost& pty() { return *host_; }
    const std::string& path() const { return host_->path(); }

  private:
    std::unique_ptr<StrixelChip> chip_;
    std::unique_ptr<PtyHost> host_;
};

}  // namespace sim
