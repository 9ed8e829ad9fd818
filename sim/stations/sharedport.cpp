/*
 * Fans one serial line out to several simulated peers, passing every host event to each of them in
 * list order and letting them append to one output. For the modem lines it ORs what the peers
 * drive.
 */
#include "sim/stations/sharedport.h"

#include <algorithm>

namespace sim {

void SharedPort::hostBytes(const uint8_t* data, size_t n, double now, int hostBaud) {
    for (SerialPeer* d : devices_) d->hostBytes(data, n, now, hostBaud);
}

void SharedPort::hostOpened(double now) {
    for (SerialPeer* d : devices_) d->hostOpened(now);
}

void SharedPort::hostClosed(double now) {
    for (SerialPeer* d : devices_) d->hostClosed(now);
}

void SharedPort::advance(double now, std::vector<uint8_t>& out) {
    for (SerialPeer* d : devices_) d->advance(now, out);
}

// With no event ahead the answer stays at 1e300, a time that never comes.
double SharedPort::nextEventTime(double now) {
    double next = 1e300;
    for (SerialPeer* d : devices_) next = std::min(next, d->nextEventTime(now));
    return next;
}

void SharedPort::hostSpeedChanged(int hostBaud, double now) {
    for (SerialPeer* d : devices_) d->hostSpeedChanged(hostBaud, now);
}

bool SharedPort::acceptsHostWrite(double now) {
    bool accepts = true;
    // The call stands left of && so that each device is asked even after one has refused, as
    // asking may use up a counted fault.
    for (SerialPeer* d : devices_) accepts = d->acceptsHostWrite(now) && accepts;
    return accepts;
}

void SharedLinePeer::hostLineChanged(int tiocmLine, bool on) {
    for (const auto& p : peers_) p->hostLineChanged(tiocmLine, on);
}

int SharedLinePeer::deviceLines() {
    int bits = 0;
    for (const auto& p : peers_) bits |= p->deviceLines();
    return bits;
}

}  // namespace sim
