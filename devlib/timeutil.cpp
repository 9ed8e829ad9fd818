#include "devlib/timeutil.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "devlib/hrtimer.h"
#include "platform/clock.h"

namespace {

// One chosen source. A switch publishes a new one whole, so a reader on another thread never
// sees a new origin with an old offset (or the time reading 0 in between).
struct Base {
    int mode;  // 1 millisecond clock, 3 monotonic counter
    double offset;
    double counterOrigin;
};

constexpr double kSwitchMargin = 0.001;

std::mutex g_choose;       // choosing and switching are rare; readers never take it
std::deque<Base> g_bases;  // every base ever published stays valid for late readers
std::atomic<const Base*> g_base{nullptr};
std::atomic<bool> g_preciseWait{false};
bool g_clockSetUp = false;                // under g_choose
std::atomic<long long> g_clockOrigin{0};  // written once under g_choose before any clock base is published

// The millisecond clock counts on the monotonic clock: a calendar clock that is set back would
// stretch every time-out running on it.
double clockReading() {
    long long ms = static_cast<long long>(platform::monotonicSeconds() * 1000.0);
    return static_cast<double>(ms / 1000 - g_clockOrigin) + static_cast<double>(ms % 1000) / 1000.0;
}

double reading(const Base& b) {
    if (b.mode == 3) return platform::monotonicSeconds() - b.counterOrigin;
    return clockReading();
}

void preciseSleep(double s) {
    double end = platform::monotonicSeconds() + s;
    if (platform::testClockInstalled()) {
        platform::sleepUntil(end);  // a test's clock moves at once, to the exact deadline
        return;
    }
    if (g_preciseWait)
        hrtimerWait(s);
    else
        platform::sleepSeconds(static_cast<long long>(s * 1000.0) / 1000.0);
    platform::spinUntil(end);
}

// Builds and publishes the source for mode (0 and 3 mean the counter); under g_choose. With
// carry, the new source goes on from the time now read from the old one.
const Base* publish(int mode, bool carry) {
    bool counter = mode == 0 || mode == 3;
    if (counter) {
        g_preciseWait = hrtimerInit() != 0;
    } else if (!g_clockSetUp) {
        // The millisecond clock needs no time zone; the process's own is left alone.
        g_clockOrigin = static_cast<long long>(platform::monotonicSeconds());
        g_clockSetUp = true;
    }
    // The new source is read before the old one, so that however long this thread is held up
    // in between, the new time is not behind the old. One clock granule of margin covers the
    // millisecond clock's rounding.
    double start = counter ? platform::monotonicSeconds() : clockReading();
    double now = carry ? timeutilNow() + kSwitchMargin : 0.0;
    // The monotonic clock is always there, so the counter source never falls back. The
    // millisecond clock's origin is set once per process, so its reading need not start at 0.
    Base b = counter ? Base{3, now, start} : Base{1, carry ? now - start : 0.0, 0.0};
    g_bases.push_back(b);
    g_base = &g_bases.back();
    return &g_bases.back();
}

}  // namespace

double timeutilNow() {
    const Base* b = g_base.load();
    return b ? reading(*b) + b->offset : 0.0;
}

void timeutilSleep(double seconds) {
    if (!(seconds > 0)) return;
    const Base* b = g_base.load();
    if (!b) return;
    if (b->mode == 3)
        preciseSleep(seconds);
    else
        platform::sleepSeconds(static_cast<long long>(seconds * 1000.0 + 0.5) / 1000.0);  // nearest ms
}

int timeutilSelectBase(int mode) {
    std::lock_guard lock(g_choose);
    if (const Base* b = g_base.load()) return b->mode;
    return publish(mode, false)->mode;
}

int timeutilSetBase(int mode) {
    std::lock_guard lock(g_choose);
    const Base* old = g_base.load();
    if (old && old->mode == mode) return 1;
    return publish(mode, true)->mode == mode ? 1 : 0;
}

void timeutilResetForTests() {
    std::lock_guard lock(g_choose);
    g_base = nullptr;
    g_clockSetUp = false;
}
