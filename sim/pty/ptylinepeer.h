#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/linepeer.h"

namespace sim {

class PtyHost;

// The line peer of a pseudo-terminal with a simulated device on it. A pseudo-terminal hands the
// host's bytes straight across, so a host that waits for its bytes to leave would run ahead of
// the wire that PtyHost models; this peer keeps the host's side of that wire: each byte leaves
// one character time (ten bit times at the host's speed) after the one before, and the host's
// drained writes wait until then and until the device has the bytes. Modem lines go to the
// device's own peer.
class PtyLinePeer : public platform::LinePeer {
  public:
    PtyLinePeer(std::shared_ptr<platform::LinePeer> lines, const PtyHost& host)
        : lines_(std::move(lines)), host_(&host) {}

    void hostLineChanged(int tiocmLine, bool on) override { lines_->hostLineChanged(tiocmLine, on); }
    int deviceLines() override { return lines_->deviceLines(); }
    double hostBytesWritten(size_t n, int baud, double now) override;
    bool hostBytesCarried() override;
    // The terminal is going: from now on the host's bytes count as carried.
    void detach() { host_ = nullptr; }

  private:
    std::shared_ptr<platform::LinePeer> lines_;
    std::atomic<const PtyHost*> host_;
    std::mutex m_;
    double lineFree_ = -1e300;  // when the host's last byte has left
    std::atomic<uint64_t> written_{0};
};

}  // namespace sim
