/*
 * Each sleeper queues a Waiter from its own stack and blocks on one shared condition variable,
 * while a periodic tick releases those whose deadline is near. The mutex guards the list and the
 * released flags.
 */
#include "devlib/hrtimer.h"

#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>

#include "platform/clock.h"
#include "platform/periodictimer.h"

namespace {

// A waiter is let go this long before its deadline; the precise sleep spins the rest.
constexpr double kEarly = 0.0002;

// The list only borrows it; tick unlinks it before hrtimerWait can return and end its life.
struct Waiter {
    double deadline;
    bool released = false;
};

struct HrTimer {
    std::mutex mutex;
    std::condition_variable released;
    std::list<Waiter*> waiters;  // every sleeper has its own deadline
    platform::PeriodicTimer timer;
    bool started = false;

    void tick() {
        double now = platform::realMonotonicSeconds();
        bool any = false;
        {
            std::lock_guard lock(mutex);
            for (auto it = waiters.begin(); it != waiters.end();) {
                // A deadline of 10.0000 s is released by the first tick later than 9.9998 s.
                if (now > (*it)->deadline - kEarly) {
                    (*it)->released = true;
                    it = waiters.erase(it);
                    any = true;
                } else {
                    ++it;
                }
            }
        }
        if (any) released.notify_all();
    }
};

HrTimer& hr() {
    // Destroyed at exit, which stops and joins the thread.
    static HrTimer instance;
    return instance;
}

}  // namespace

int hrtimerInit() {
    HrTimer& h = hr();
    std::lock_guard lock(h.mutex);
    if (h.started) return 1;
    if (!h.timer.start(0.001, [&h] { h.tick(); })) std::printf("CreateThread failed, can't continue. \n");
    h.started = true;
    return 1;
}

void hrtimerWait(double seconds) {
    // Written this way round so that NaN returns at once too.
    if (!(seconds > 0)) return;
    HrTimer& h = hr();
    Waiter self{platform::realMonotonicSeconds() + seconds};
    std::unique_lock lock(h.mutex);
    // Without a running timer nothing would release the waiter.
    if (!h.timer.running()) return;
    h.waiters.push_back(&self);
    h.released.wait(lock, [&] { return self.released; });
}
