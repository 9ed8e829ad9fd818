#pragma once

#include <memory>
#include <vector>

#include "platform/linepeer.h"
#include "sim/serialpeer.h"

namespace sim {

// Simulated devices of different makes on one serial line (a camera's station bus beside a
// Strixel chip, as on camera stations): every device hears every host byte, and what they send
// shares the one wire back. The devices must outlive it.
class SharedPort : public SerialPeer {
  public:
    explicit SharedPort(std::vector<SerialPeer*> devices) : devices_(std::move(devices)) {}

    void hostBytes(const uint8_t* data, size_t n, double now, int hostBaud) override;
    void hostOpened(double now) override;
    void hostClosed(double now) override;
    void advance(double now, std::vector<uint8_t>& out) override;
    double nextEventTime(double now) override;
    void hostSpeedChanged(int hostBaud, double now) override;
    bool acceptsHostWrite(double now) override;

  private:
    std::vector<SerialPeer*> devices_;
};

// The modem lines of such a port: DTR and RTS reach every device's line peer; the lines the
// devices drive are the union of theirs.
class SharedLinePeer : public platform::LinePeer {
  public:
    explicit SharedLinePeer(std::vector<std::shared_ptr<platform::LinePeer>> peers)
        : peers_(std::move(peers)) {}
    void hostLineChanged(int tiocmLine, bool on) override;
    int deviceLines() override;

  private:
    std::vector<std::shared_ptr<platform::LinePeer>> peers_;
};

}  // namespace sim
