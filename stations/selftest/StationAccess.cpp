/*
 * Holds the shared station binding under a lock and creates an empty StationAccess on demand, so
 * CurrentStation does not return null.
 */
#include "stations/selftest/StationAccess.h"

#include <mutex>

namespace {
std::mutex g_bindingLock;
std::shared_ptr<StationAccess> g_binding;
}  // namespace

std::shared_ptr<StationAccess> CurrentStation() {
    std::lock_guard guard(g_bindingLock);
    if (!g_binding) g_binding = std::make_shared<StationAccess>();
    return g_binding;
}

void BindStation(std::shared_ptr<StationAccess> station) {
    std::lock_guard guard(g_bindingLock);
    g_binding = std::move(station);
}
