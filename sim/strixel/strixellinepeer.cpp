/*
 * Keeps the host's RTS and DTR levels, lets DTR edges switch chip power, and derives CTS and DSR
 * from the chip's mode.
 */
#include "sim/strixel/strixellinepeer.h"

#include <sys/ioctl.h>

#include "platform/clock.h"

namespace sim {

void StrixelLinePeer::hostLineChanged(int tiocmLine, bool on) {
    if (tiocmLine & TIOCM_RTS) rts_ = on;
    if (tiocmLine & TIOCM_DTR) {
        // The exchange returns the old level, so raising DTR twice boots the chip once.
        const bool was = dtr_.exchange(on);
        if (powerFromDtr_ && was != on) {
            if (on) {
                chip_.powerOn(platform::monotonicSeconds());
            } else {
                chip_.powerOff();
            }
        }
    }
}

int StrixelLinePeer::deviceLines() {
    return chip_.mode() == ChipMode::Off ? 0 : (TIOCM_CTS | TIOCM_DSR);
}

}  // namespace sim
