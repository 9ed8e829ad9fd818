/*
 * Holds both ends of a raw pseudo-terminal, so a test can play the device on the master end while
 * a port is opened by the slave's path. Failures to open or write throw.
 */
#include "tests/sample/support/Pty.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

Pty::Pty() {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    path_ = name;
    struct termios tio;
    tcgetattr(slave_, &tio);
    // Raw mode passes bytes unchanged, without echo or newline translation.
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
}

Pty::~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

std::string Pty::readAll(int waitMs) {
    std::string got;
    struct pollfd pfd = {master_, POLLIN, 0};
    while (poll(&pfd, 1, waitMs) > 0 && (pfd.revents & POLLIN)) {
        char buf[512];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
        // Once data has arrived, a pause of 20 ms ends the read.
        waitMs = 20;
    }
    return got;
}

void Pty::write(const std::string& bytes) {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("write to pty failed");
    }
}

void Pty::hangUp() {
    if (slave_ >= 0) close(slave_);
    // Marks the end as closed, so the destructor doesn't close it again.
    slave_ = -1;
    if (master_ >= 0) close(master_);
    master_ = -1;
}
