#pragma once

#include <atomic>

#include "platform/linepeer.h"
#include "sim/strixel/strixelchip.h"

namespace sim {

// The chip as the line peer of its terminal, for a host in the same process: DTR may power the
// chip (powerFromDtr: dropping DTR switches it off, raising it boots it), and the chip drives
// CTS and DSR while it has power.
class StrixelLinePeer : public platform::LinePeer {
  public:
    StrixelLinePeer(StrixelChip& chip, bool powerFromDtr) : chip_(chip), powerFromDtr_(powerFromDtr) {}

    void hostLineChanged(int tiocmLine, bool on) override;
    int deviceLines() override;

    bool dtr() const { return dtr_.load(); }
    bool rts() const { return rts_.load(); }

  private:
    StrixelChip& chip_;
    const bool powerFromDtr_;
    std::atomic<bool> dtr_{false};
    std::atomic<bool> rts_{false};
};

}  // namespace sim
