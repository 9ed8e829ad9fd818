// termios2 carries any baud rate; its header cannot share a file with <termios.h>.
#include "sim/pty/ptyspeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace sim {

int ptyHostBaud(int masterFd) {
    struct termios2 t {};
    if (ioctl(masterFd, TCGETS2, &t) != 0) return -1;
    // Only the output speed is read, so a host that sets different speeds for each direction is
    // seen at the one it sends with.
    return static_cast<int>(t.c_ospeed);
}

bool ptyMakeRaw(int slaveFd) {
    struct termios2 t {};
    if (ioctl(slaveFd, TCGETS2, &t) != 0) return false;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The speed bits of both directions are cleared first, because BOTHER is itself a code in
    // those bits; it makes the kernel take c_ispeed and c_ospeed as plain numbers.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= CS8 | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = 115200;
    t.c_ospeed = 115200;
    return ioctl(slaveFd, TCSETS2, &t) == 0;
}

}  // namespace sim
