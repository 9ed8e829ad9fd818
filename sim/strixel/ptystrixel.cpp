#include "sim/strixel/ptystrixel.h"

namespace sim {

PtyStrixel::PtyStrixel(const StrixelConfig& config)
    : chip_(std::make_unique<StrixelChip>(config)), host_(std::make_unique<PtyHost>(*chip_)) {}

}  // namespace sim
