#include "ui/TimerTable.h"

#include "ui/Window.h"

namespace ui {

void TimerTable::set(Window* w, int id, unsigned periodMs) {
    Entry& e = entries_[{w, id}];
    e.periodMs = periodMs == 0 ? 1 : periodMs;
    e.due = Clock::now() + std::chrono::milliseconds(e.periodMs);
    e.generation = nextGeneration_++;
}

bool TimerTable::kill(Window* w, int id) {
    return entries_.erase({w, id}) > 0;
}

void TimerTable::killAll(Window* w) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        it = it->first.first == w ? entries_.erase(it) : std::next(it);
    }
}

bool TimerTable::exists(Window* w, int id) const {
    return entries_.count({w, id}) > 0;
}

bool TimerTable::fireDue() {
    auto now = Clock::now();
    const std::pair<Window*, int>* best = nullptr;
    Clock::time_point bestDue;
    for (auto& [key, e] : entries_) {
        if (e.due > now || running_.count(key)) continue;
        if (!best || e.due < bestDue) {
            best = &key;
            bestDue = e.due;
        }
    }
    return best && fire(*best);
}

bool TimerTable::fireNow(Window* w, int id) {
    std::pair<Window*, int> key{w, id};
    if (!entries_.count(key) || running_.count(key)) return false;
    return fire(key);
}

bool TimerTable::fire(std::pair<Window*, int> key) {
    Entry& e = entries_.at(key);
    // The next tick counts from now: a handler that takes its whole period leaves its timer due
    // when it returns, and the loop serves what came meanwhile before it fires again; a late
    // timer fires once, not once for each period it missed.
    e.due = Clock::now() + std::chrono::milliseconds(e.periodMs);
    running_.insert(key);
    struct Done {
        TimerTable* t;
        std::pair<Window*, int> key;
        ~Done() { t->running_.erase(key); }
    } done{this, key};
    key.first->dispatchTimer(key.second);
    return true;
}

std::chrono::milliseconds TimerTable::untilNext(std::chrono::milliseconds maxWait) const {
    auto now = Clock::now();
    auto best = maxWait;
    for (auto& [key, e] : entries_) {
        if (running_.count(key)) continue;
        if (e.due <= now) return std::chrono::milliseconds(0);
        auto left = std::chrono::ceil<std::chrono::milliseconds>(e.due - now);
        if (left < best) best = left;
    }
    return best;
}

}  // namespace ui
