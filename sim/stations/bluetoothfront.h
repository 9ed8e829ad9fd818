#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linepeer.h"
#include "sim/serialpeer.h"

namespace sim {

// A Bluetooth serial module in front of any simulated device (a station bus, a chip). "$$$"
// puts it into command mode, answered "CMD"; "F,1\r" there switches it to fast mode and back to
// passing data. While the radio link is down nothing passes either way: the host's bytes are
// lost and what the device sends goes nowhere (the device runs on). The module is the far end of
// the line in place of the device; a removed COM link (an unbound test line, a removed PortLink)
// makes the host's reopen fail without it. Every public member is safe from any thread.
class BluetoothFront : public SerialPeer {
  public:
    // The device must outlive the front.
    explicit BluetoothFront(SerialPeer& device) : device_(device) {}

    // SerialPeer
    void hostBytes(const uint8_t* data, size_t n, double now, int hostBaud) override;
    void hostOpened(double now) override;
    void hostClosed(double now) override;
    void advance(double now, std::vector<uint8_t>& out) override;
    double nextEventTime(double now) override;
    void hostSpeedChanged(int hostBaud, double now) override;

    // The radio link goes down or comes back.
    void setLinkUp(bool up);

    // The module's own modem lines for the host's port: the host's DTR and RTS stop at the
    // module (they neither power nor reach the device); CTS, DSR and carrier detect are driven.
    std::shared_ptr<platform::LinePeer> linePeer() const;

    // Observation: command mode entered, fast mode taken, the link, the host's opens and closes
    // (over a pseudo-terminal).
    int commandModes() const;
    int fastModes() const;
    bool linkUp() const;
    int opens() const;
    int closes() const;

  private:
    void heardInData(uint8_t byte, double now);
    void heardInCommand(uint8_t byte);

    mutable std::mutex m_;
    SerialPeer& device_;
    bool linkUp_ = true;
    bool commandMode_ = false;
    std::string text_;             // the bytes of a command, or the tail watched for "$$$"
    std::vector<uint8_t> answer_;  // the module's own reply, due at once
    int commandModes_ = 0;
    int fastModes_ = 0;
    int opens_ = 0;
    int closes_ = 0;
};

}  // namespace sim
