#pragma once
// Simulated Strixel chips and bare lines as COM ports of a folder of the test's own (VT_COMDIR
// points at it while the object lives), with the resets around them: the serial layer, the chip
// connection, the application's globals, the stand-in connection records and the status lines
// start clean when the object is made and are reset again when it goes, before its chips do.
// Declare it before the UI session of a fixture, so the session's workers end first.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chiptools/common/ChipGlobals.h"  // the chip connection that connect() sets
#include "sim/strixel/ptystrixel.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

namespace tbtest {

class ChipPorts {
  public:
    ChipPorts();
    ~ChipPorts();
    ChipPorts(const ChipPorts&) = delete;
    ChipPorts& operator=(const ChipPorts&) = delete;

    // A simulated chip as COM comNumber.
    sim::PtyStrixel& addChip(int comNumber, const sim::StrixelConfig& config = {});
    // A bare pseudo-terminal as COM comNumber: a silent line, or one the test writes into.
    PtyPair& addLine(int comNumber);
    // COM comNumber as a link to any device path (a chip the test made itself).
    void addPort(int comNumber, const std::string& target) { ports_.addPort(comNumber, target); }
    const std::string& folder() const { return ports_.path(); }

    // The chip connection as the chip page leaves it after finding this chip on COM comNumber:
    // port, address and baud rate from the chip's registers, and its register image. With open,
    // the port is opened at that rate and marked open; false when it does not open.
    bool connect(sim::PtyStrixel& chip, int comNumber, bool open = false);

  private:
    ComDir ports_;
    std::vector<std::unique_ptr<sim::PtyStrixel>> chips_;
    std::vector<std::unique_ptr<PtyPair>> lines_;
};

// Resets the serial layer, the chip connection, the application's globals, the connection
// records and the status lines (what ChipPorts does at both ends).
void ResetChipState();

// Bytes of every frame the chip received whole, in order.
std::vector<std::vector<uint8_t>> FramesOf(sim::PtyStrixel& chip);

}  // namespace tbtest
