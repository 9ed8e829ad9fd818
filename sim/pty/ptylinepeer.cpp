/*
 * Models when the host's bytes leave a paced wire and reports when the device has them, comparing
 * this peer's written total with the one PtyHost keeps.
 */
#include "sim/pty/ptylinepeer.h"

#include <algorithm>

#include "sim/pty/ptyhost.h"

namespace sim {

double PtyLinePeer::hostBytesWritten(size_t n, int baud, double now) {
    written_ += n;
    const double charSeconds = 10.0 / (baud > 0 ? baud : 115200);
    std::lock_guard<std::mutex> lock(m_);
    // A write after an idle spell starts at now, one during a backlog queues behind it: 960 bytes
    // at 9600 baud add one second.
    lineFree_ = std::max(lineFree_, now) + static_cast<double>(n) * charSeconds;
    return lineFree_;
}

bool PtyLinePeer::hostBytesCarried() {
    const PtyHost* host = host_.load();
    return host == nullptr || host->hostBytesDone() >= written_.load();
}

}  // namespace sim
