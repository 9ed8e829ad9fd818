// A pseudo-terminal pair standing in for a serial device: the test holds the master side,
// the code under test opens the slave path.
#pragma once

#include <string>

class Pty {
  public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int master() const { return master_; }
    const std::string& path() const { return path_; }

    // Bytes that reached the device side within the wait (bounded).
    std::string readAll(int waitMs = 200);
    void write(const std::string& bytes);
    // Ends the device side, as an unplugged device does.
    void hangUp();

  private:
    int master_ = -1;
    int slave_ = -1;  // kept open so the pair lives while the code under test reopens it
    std::string path_;
};
