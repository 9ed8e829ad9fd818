#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/serialpeer.h"

namespace sim {

// Puts a simulated device on a pseudo-terminal: the host opens path() as its serial port. A
// thread carries bytes both ways, tells the device the host's line speed (from the terminal
// settings), notices the host closing and reopening its side (the master then reports a hang-up,
// which is waited out, not spun on), and sends nothing while the host is away, so no stale byte
// greets the next open. A pseudo-terminal has no line of its own: the host's bytes reach the
// device one character time (ten bit times at the host's speed) after the one before, as over
// a wire; what the device sends keeps the times the device gives it.
class PtyHost {
  public:
    // The device must outlive the host. Throws std::runtime_error when no pseudo-terminal can be
    // had. Without lineTime the host's bytes reach the device as soon as they are read.
    explicit PtyHost(SerialPeer& device, bool lineTime = true);
    ~PtyHost();
    PtyHost(const PtyHost&) = delete;
    PtyHost& operator=(const PtyHost&) = delete;

    const std::string& path() const { return path_; }
    bool hostOpen() const { return hostOpen_.load(); }

    // Closes the master: the host sees the line hang up; the path stops working.
    void hangUp();
    bool hungUp() const { return hungUp_.load(); }

    uint64_t bytesDropped() const { return dropped_.load(); }  // not delivered: host away or not reading
    // The host's bytes read from the terminal so far that have reached the device (a host that
    // closes its port does not take back what it sent).
    uint64_t hostBytesDone() const { return hostBytesDone_.load(); }

    // Seconds on the clock the device is driven with.
    static double now();

  private:
    struct HostByte {
        double due;  // when its stop bit has reached the device
        uint8_t value;
        int baud;
    };

    void run();
    void deliver(std::vector<uint8_t>& out);
    void takeHostBytes(const uint8_t* data, size_t n, double now, int baud);
    void passDueHostBytes(double now);

    SerialPeer& device_;
    const bool lineTime_;
    int master_ = -1;
    int hungUpKeeper_ = -1;  // a slave end held from the hang-up on (see hangUp)
    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hostOpen_{false};
    std::atomic<bool> hungUp_{false};
    std::atomic<uint64_t> dropped_{0};
    std::atomic<uint64_t> hostBytesDone_{0};
    int hostBaud_ = 0;  // the host's speed as last told to the device
    std::mutex masterMutex_;
    std::vector<uint8_t> backlog_;
    std::deque<HostByte> fromHost_;  // read from the host, still on their way to the device
    double hostLineFree_ = -1e300;
    std::thread thread_;
};

}  // namespace sim
