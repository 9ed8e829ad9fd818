#pragma once
// Line speed of a terminal at any rate, including rates the classic termios table lacks.
// Kept apart because the kernel's termios2 header cannot share a file with <termios.h>.

namespace platform {

// Sets input and output speed of the terminal to baud. false with errno on failure.
bool setBaudRate(int fd, unsigned baud);

// Reads the terminal's output speed in bits per second. false with errno on failure.
bool getBaudRate(int fd, unsigned& baud);

}  // namespace platform
