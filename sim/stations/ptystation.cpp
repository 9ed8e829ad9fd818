#include "sim/stations/ptystation.h"

namespace sim {

PtyStation::PtyStation(const StationBusConfig& config, bool linePeer)
    : bus_(std::make_unique<StationBus>(config)), host_(std::make_unique<PtyHost>(*bus_)) {
    if (linePeer) {
        peer_ = std::make_shared<PtyLinePeer>(bus_->linePeer(), *host_);
        platform::registerLinePeer(path(), peer_);
    }
}

PtyStation::~PtyStation() {
    if (peer_) {
        platform::unregisterLinePeer(path());
        peer_->detach();
    }
    host_.reset();  // the terminal's thread ends before the bus it drives
}

}  // namespace sim
