/*
 * Picks the current station's handles and repeats device calls within a bound, of tries or of
 * time.
 */
#include "stations/trackertests/TrackerTestDevices.h"

#include "devlib/timeutil.h"

namespace {
constexpr int kStartTries = 20;
constexpr double kPendingPause = 0.001;
}  // namespace

DeviceHandle* TrackerTestDevices::stationImu() const {
    if (currentStation < 0 || currentStation >= imuCount()) return nullptr;
    return imuHandles[currentStation];
}

DeviceHandle* TrackerTestDevices::stationJoystick() const {
    const int count = joystickCount();
    if (count < 1) return nullptr;
    // With two joysticks, station 1 gets handle 1, while station 5 or -1 gets handle 0.
    return joystickHandles[currentStation >= 0 && currentStation < count ? currentStation : 0];
}

bool StartWithinTries(const std::function<int()>& start) {
    for (int i = 0; i < kStartTries; ++i) {
        const int result = start();
        if (result == DEV_OK) return true;
        // Other errors go round again at once, without a pause, until the tries run out.
        if (result == DEV_TIMEOUT) return false;
    }
    return false;
}

std::optional<int> ReadWhilePending(const std::function<int()>& read, double boundSeconds) {
    const double t0 = timeutilNow();
    for (;;) {
        const int r = read();
        if (r != DEV_PENDING) return r;
        // Checked only after a read, so read runs at least once even with a bound of 0, and an
        // answer that comes after the bound still counts.
        if (timeutilNow() - t0 > boundSeconds) return std::nullopt;
        timeutilSleep(kPendingPause);
    }
}
