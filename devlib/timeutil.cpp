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
    int mode;  // 1 calendar clock, 3 monotonic counter
    double offset;
    double counterOrigin;
};

std::mutex g_choose;       // choosing and switching are rare; readers never take it
std::deque<Base> g_bases;  // every base ever published stays valid for late readers
std::atomic<const Base*> g_base{nullptr};
std::atomic<bool> g_preciseWait{false};
bool g_clockSetUp = false;    // under g_choose
long long g_clockOrigin = 0;  // written once under g_choose before any clock base is published

double clockReading() {
    long long s;
    int ms;
    platform::calendarTime(s, ms);
    return static_cast<double>(s - g_clockOrigin) + ms / 1000.0;
}

double reading(const Base& b) {
    if (b.mode == 3) return platform::monotonicSeconds() - b.counterOrigin;
    return clockReading();
}

void preciseSleep(double s) {
    double end = platform::monotonicSeconds() + s;
    if (g_preciseWait)
        hrtimerWait(s);
    else
        platform::sleepSeconds(static_cast<long long>(s * 1000.0) / 1000.0);
    platform::spinUntil(end);
}

// Builds and publishes the source for mode (0 and 3 mean the counter); under g_choose. With
// carry, the new source goes on from the time now read from the old one.
const Base* publish(int mode, bool carry) {
    double now = carry ? timeutilNow() : 0.0;
    Base b{};
    if (mode == 0 || mode == 3) {
        g_preciseWait = hrtimerInit() != 0;
        // The monotonic clock is always there, so the counter source never falls back.
        b = Base{3, now, platform::monotonicSeconds()};
    } else {
        // The calendar clock is read as it is; the process's time zone is left alone.
        if (!g_clockSetUp) {
            int ms;
            platform::calendarTime(g_clockOrigin, ms);
            g_clockSetUp = true;
        }
        // Its origin is set once per process, so its reading need not start at 0.
        b = Base{1, carry ? now - clockReading() : 0.0, 0.0};
    }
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
