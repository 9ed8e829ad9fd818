#pragma once

#include <atomic>
#include <cstdint>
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
// greets the next open.
class PtyHost {
  public:
    // The device must outlive the host. Throws std::runtime_error when no pseudo-terminal can be had.
    explicit PtyHost(SerialPeer& device);
    ~PtyHost();
    PtyHost(const PtyHost&) = delete;
    PtyHost& operator=(const PtyHost&) = delete;

    const std::string& path() const { return path_; }
    bool hostOpen() const { return hostOpen_.load(); }

    // Closes the master: the host sees the line hang up; the path stops working.
    void hangUp();
    bool hungUp() const { return hungUp_.load(); }

    uint64_t bytesDropped() const { return dropped_.load(); }  // not delivered: host away or not reading

    // Seconds on the clock the device is driven with.
    static double now();

  private:
    void run();
    void deliver(std::vector<uint8_t>& out);

    SerialPeer& device_;
    int master_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hostOpen_{false};
    std::atomic<bool> hungUp_{false};
    std::atomic<uint64_t> dropped_{0};
    int hostBaud_ = 0;  // the host's speed as last told to the device
    std::mutex masterMutex_;
    std::vector<uint8_t> backlog_;
    std::thread thread_;
};

}  // namespace sim
