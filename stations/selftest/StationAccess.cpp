#include "stations/selftest/StationAccess.h"

#include <chrono>
#include <mutex>
#include <thread>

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

std::atomic<double> g_imuTemperature{0.0};

double ReadImuTemperature(double boundSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto station = CurrentStation();
    const auto end = Clock::now() + std::chrono::duration<double>(boundSeconds);
    ImuSample sample;
    for (;;) {
        if (station->readImuSample(sample)) {
            g_imuTemperature = sample.temperature;
            return sample.temperature;
        }
        if (Clock::now() >= end) return 0.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
