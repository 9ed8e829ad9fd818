#include "sim/strixel/ptystrixel.h"

#include "platform/linepeer.h"

namespace sim {

namespace {
constexpr size_t kPtyRunBytes = 32;  // a type-9 packet whole, a USB adapter's packet at most
}  // namespace

PtyStrixel::PtyStrixel(const StrixelConfig& config)
    : chip_(std::make_unique<StrixelChip>(config)),
      host_(std::make_unique<PtyHost>(*chip_, config.lineTime)) {
    // A terminal's driver takes received bytes in runs; one wake-up of the host's thread per byte
    // would cost more than the host it serves.
    chip_->handOnInRuns(kPtyRunBytes);
}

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
