/*
 * Runs functions on worker threads that end by cooperation. Handle and thread share a state: the
 * thread sets its end there, the handle its stop request. A handle is used up by threadKill or by
 * a threadDone that returns 1.
 */
#include "devlib/threadutil.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr auto kStopBound = std::chrono::seconds(2);

// Shared by the handle and the thread, so a thread left running after threadKill still has it.
struct ThreadState {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::atomic<bool> stop{false};
};

// Stays null on threads not started here, so threadStopRequested answers 0 there.
thread_local ThreadState* t_current = nullptr;

}  // namespace

struct ThreadHandle {
    std::thread thread;
    std::shared_ptr<ThreadState> state;

    bool waitEnd(std::chrono::milliseconds limit) {
        std::unique_lock lock(state->mutex);
        // The predicate catches an end that came before the wait, and spurious wake-ups.
        return state->ended.wait_for(lock, limit, [&] { return state->done; });
    }
};

ThreadHandle* threadStart(ThreadFunction function, void* argument) {
    if (!function) return nullptr;
    auto handle = std::make_unique<ThreadHandle>();
    handle->state = std::make_shared<ThreadState>();
    try {
        handle->thread = std::thread([state = handle->state, function, argument] {
            t_current = state.get();
            function(argument);
            std::lock_guard lock(state->mutex);
            state->done = true;
            state->ended.notify_all();
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return handle.release();
}

int threadDone(ThreadHandle* handle, int milliseconds) {
    if (!handle) return 0;
    // A negative limit counts as 0, a plain poll.
    if (!handle->waitEnd(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0))) return 0;
    // Needed before the delete: destroying a joinable std::thread terminates the process.
    handle->thread.join();
    delete handle;
    return 1;
}

void threadKill(ThreadHandle* handle) {
    if (!handle) return;
    handle->state->stop = true;
    // After a detach the function may still use its argument, which must outlive it.
    if (handle->waitEnd(kStopBound))
        handle->thread.join();
    else
        handle->thread.detach();
    delete handle;
}

int threadStopRequested() {
    return t_current && t_current->stop.load() ? 1 : 0;
}

void copyDoubles(int count, const double* source, double* destination) {
    // memmove lets the two ranges overlap.
    if (count > 0) std::memmove(destination, source, static_cast<size_t>(count) * sizeof(double));
}
