/*
 * Reads and sets a terminal's speed through the kernel's termios2 calls, using a classic speed
 * code where the table has one and the plain number otherwise.
 */
#include "platform/baudrate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace platform {
namespace {

// The classic speed codes; any other rate goes through BOTHER.
struct SpeedCode {
    unsigned baud;
    unsigned code;
};
constexpr SpeedCode kCodes[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

}  // namespace

bool setBaudRate(int fd, unsigned baud) {
    struct termios2 tio;
    // Starting from the current settings keeps everything but the speed as it was.
    if (ioctl(fd, TCGETS2, &tio) != 0) return false;
    // A rate missing from the table, such as 250000, keeps BOTHER, which makes the kernel take the
    // number from c_ispeed and c_ospeed.
    unsigned code = BOTHER;
    for (const auto& c : kCodes)
        if (c.baud == baud) code = c.code;
    // Both speed fields are cleared first, as old bits would mix with the new code.
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= code;  // input speed 0 in CIBAUD: same as output
    tio.c_ispeed = baud;
    tio.c_ospeed = baud;
    return ioctl(fd, TCSETS2, &tio) == 0;
}

bool getBaudRate(int fd, unsigned& baud) {
    struct termios2 tio;
    if (ioctl(fd, TCGETS2, &tio) != 0) return false;
    baud = tio.c_ospeed;
    return true;
}

}  // namespace platform
