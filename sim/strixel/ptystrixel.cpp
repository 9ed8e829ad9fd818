#include "sim/strixel/ptystrixel.h"

#include "platform/linepeer.h"

namespace sim {

PtyStrixel::PtyStrixel(const StrixelConfig& config)
    : chip_(std::make_unique<StrixelChip>(config)),
      host_(std::make_unique<PtyHost>(*chip_, config.lineTime)) {}

}  // namespace sim

namespace sim {

PtyStrixel::~PtyStrixel() {
    if (peer_) platform::unregisterLinePeer(path());
}

StrixelLinePeer& PtyStrixel::useAsLinePeer(bool powerFromDtr) {
    peer_ = std::make_shared<StrixelLinePeer>(*chip_, powerFromDtr);
    platform::registerLinePeer(path(), peer_);
    return *peer_;
}

}  // namespace sim
