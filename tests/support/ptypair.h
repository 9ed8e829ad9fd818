#pragma once
// A pseudo-terminal pair standing in for a serial line: the code under test opens slavePath()
// (usually through a ComDir entry) and the test plays the device on the master side.
// Both sides are raw. Every wait is bounded by the time-out given.

#include <cstddef>
#include <string>
#include <string_view>

namespace tbtest {

class PtyPair {
  public:
    PtyPair();  // throws std::runtime_error when no pseudo-terminal can be made
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slave_; }
    int masterFd() const { return master_; }

    // Sends bytes to the host side; false when they cannot all go within the time-out.
    bool write(std::string_view bytes, double timeout = 5.0);
    // Whatever arrives, up to max bytes: waits up to timeout for the first byte, then takes
    // what is there. "" when nothing came.
    std::string read(size_t max = 65536, double timeout = 5.0);
    // Collects bytes until n have come or the time-out passes.
    std::string readExactly(size_t n, double timeout = 5.0);
    // Collects bytes until quiet for quietSeconds (or until timeout), for draining.
    std::string readUntilQuiet(double quietSeconds = 0.1, double timeout = 5.0);
    // Closes the master side: the host sees the line hang up.
    void hangUp();
    // The line speed the host set, in bits per second (read on the master side).
    unsigned lineSpeed() const;

  private:
    int master_ = -1;
    std::string slave_;
};

}  // namespace tbtest
