#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The host end of a simulated device's pseudo-terminal, with plain termios: what a serial
// layer does, kept small so the simulated chip is tested on its own.
class TermiosHost {
public:
    TermiosHost() = default;
    ~TermiosHost() { close(); }
    TermiosHost(const TermiosHost&) = delete;
    TermiosHost& operator=(const TermiosHost&) = delete;

    bool open(const std::string& path, int baud);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool setBaud(int baud);
    bool write(const std::vector<uint8_t>& bytes);
    // Reads until n bytes have come or timeoutMs has passed.
    std::vector<uint8_t> read(size_t n, int timeoutMs);
    // Reads whatever arrives within ms.
    std::vector<uint8_t> drain(int ms);
    // Sends a request and waits for a reply of n bytes.
    std::vector<uint8_t> ask(const std::vector<uint8_t>& request, size_t n, int timeoutMs = 2000);
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};
