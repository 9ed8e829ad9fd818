/*
 * Plays the display for tests with queues, a log and one mutex over them all. Test threads put in
 * inputs and scripted answers; the UI loop takes one input per call of waitForEvents. A message
 * box or file dialog is logged first, then either finished at once from a prepared answer or
 * parked with its index in the log until a finishPending call picks it up. Inputs and the
 * requests' finish calls run with the mutex released, because they may come back into this class
 * and the mutex is not recursive.
 */
#include "ui/headless/HeadlessBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ui/Window.h"

namespace ui::headless {

void HeadlessBackend::waitForEvents(std::chrono::milliseconds maxWait) {
    std::function<void()> input;
    {
        std::unique_lock guard(lock_);
        // The predicate is tested before sleeping, so an input or wake that arrived earlier ends
        // the wait at once, and a spurious wakeup goes back to waiting.
        cv_.wait_for(guard, maxWait, [this] { return woken_ || !inputs_.empty(); });
        // Cleared even when an input is served too: one round uses up the wake, while inputs still
        // queued make the next call return without sleeping.
        woken_ = false;
        if (inputs_.empty()) return;
        input = std::move(inputs_.front());
        inputs_.pop_front();
    }
    // The input is already off the queue, so a nested loop it starts can call waitForEvents again
    // without serving it twice.
    input();
}

void HeadlessBackend::queueInput(std::function<void()> action) {
    {
        std::lock_guard guard(lock_);
        inputs_.push_back(std::move(action));
    }
    cv_.notify_all();
}

// The flag outlasts the notification: a wake that comes while nobody waits makes the next wait
// return immediately.
void HeadlessBackend::wake() {
    {
        std::lock_guard guard(lock_);
        woken_ = true;
    }
    cv_.notify_all();
}

void HeadlessBackend::windowCreated(Window& w) {
    std::lock_guard guard(lock_);
    record_.windowsOpened.push_back(w.id());
    // A window with a parent gets no owner entry; it appears in windowsOpened only.
    if (!w.parent()) record_.owners.push_back({w.id(), w.ownerWindow() ? w.ownerWindow()->id() : 0});
    open_.emplace_back(&w, w.id());
}

void HeadlessBackend::controlChanged(Control& c, ControlChange what) {
    if (what == ControlChange::Bitmap) {
        // Copied before the lock is taken. The log holds it through a shared pointer to const, so
        // copies of the record share the picture.
        auto shown = std::make_shared<const Bitmap>(c.bitmap());
        std::lock_guard guard(lock_);
        auto it = std::find_if(record_.pictures.begin(), record_.pictures.end(), [&](const PictureRecord& p) {
            return p.windowId == c.owner().id() && p.controlId == c.id();
        });
        // The first bitmap of a control adds an entry with count 0, which the increment below
        // makes 1; a third bitmap leaves count 3 and only the third picture in last.
        if (it == record_.pictures.end())
            it = record_.pictures.insert(it, {c.owner().id(), c.id(), 0, nullptr});
        ++it->count;
        it->last = std::move(shown);
        return;
    }
    if (what != ControlChange::Font) return;
    std::optional<Font> font = c.font();
    if (!font) return;
    std::lock_guard guard(lock_);
    record_.fonts.push_back({c.owner().id(), c.id(), *font});
}

void HeadlessBackend::windowDestroyed(Window& w) {
    std::lock_guard guard(lock_);
    // Matched by address, since several open windows can have the same id.
    std::erase_if(open_, [&w](const auto& entry) { return entry.first == &w; });
}

Window* HeadlessBackend::openWindow(int id) const {
    std::lock_guard guard(lock_);
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if (it->second == id) return it->first;
    return nullptr;
}

void HeadlessBackend::windowChanged(Window& w, WindowChange what) {
    if (what != WindowChange::Text || w.parent()) return;
    std::string title = w.windowText();
    std::lock_guard guard(lock_);
    record_.titles.push_back({w.id(), title});
}

void HeadlessBackend::showMessageBox(MessageBoxRequest& request) {
    std::optional<int> answer;
    {
        std::lock_guard guard(lock_);
        record_.messageBoxes.push_back({request.caption, request.text, request.type, std::nullopt,
                                        request.owner ? request.owner->id() : 0});
        // A scripted answer goes before the automatic one: with 6 scripted and 1 automatic, the
        // first box gets 6 and the next gets 1. With neither, the box is parked.
        if (!boxAnswers_.empty()) {
            answer = boxAnswers_.front();
            boxAnswers_.pop_front();
        } else if (autoAnswer_) {
            answer = autoAnswer_;
        }
        if (answer) {
            record_.messageBoxes.back().result = answer;
        } else {
            // An index, because later boxes can make the vector reallocate and would leave a
            // pointer to the entry dangling.
            pendingBoxes_.push_back({&request, record_.messageBoxes.size() - 1});
        }
    }
    if (answer) request.finish(*answer);
}

void HeadlessBackend::showFileDialog(FileDialogRequest& request) {
    // The outer optional says whether the script had an answer, the inner one whether that answer
    // is a path or a cancel. The automatic answer does not apply to file dialogs.
    std::optional<std::optional<std::string>> answer;
    {
        std::lock_guard guard(lock_);
        record_.fileDialogs.push_back({request.open, request.title, request.filter, std::nullopt, false,
                                       request.owner ? request.owner->id() : 0});
        if (!fileAnswers_.empty()) {
            answer = fileAnswers_.front();
            fileAnswers_.pop_front();
            record_.fileDialogs.back().result = *answer;
            // A cancelled dialog and one still up both have an empty result; this flag tells them
            // apart.
            record_.fileDialogs.back().answered = true;
        } else {
            pendingFiles_.push_back({&request, record_.fileDialogs.size() - 1});
        }
    }
    if (answer) request.finish(*answer);
}

std::optional<MessageBoxRecord> HeadlessBackend::finishPendingMessageBox(int result) {
    MessageBoxRequest* r = nullptr;
    MessageBoxRecord shown;
    {
        std::lock_guard guard(lock_);
        if (pendingBoxes_.empty()) return std::nullopt;
        auto [request, index] = pendingBoxes_.back();
        pendingBoxes_.pop_back();
        r = request;
        record_.messageBoxes[index].result = result;
        // Copied after the result is filled in and while still locked, so the caller gets the
        // entry with its answer.
        shown = record_.messageBoxes[index];
    }
    r->finish(result);
    return shown;
}

std::optional<FileDialogRecord> HeadlessBackend::finishPendingFileDialog(std::optional<std::string> path) {
    FileDialogRequest* r = nullptr;
    FileDialogRecord shown;
    {
        std::lock_guard guard(lock_);
        if (pendingFiles_.empty()) return std::nullopt;
        auto [request, index] = pendingFiles_.back();
        pendingFiles_.pop_back();
        r = request;
        record_.fileDialogs[index].result = path;
        record_.fileDialogs[index].answered = true;
        shown = record_.fileDialogs[index];
    }
    r->finish(std::move(path));
    return shown;
}

bool HeadlessBackend::messageBoxPending() const {
    std::lock_guard guard(lock_);
    return !pendingBoxes_.empty();
}

bool HeadlessBackend::fileDialogPending() const {
    std::lock_guard guard(lock_);
    return !pendingFiles_.empty();
}

void HeadlessBackend::shellOpen(const std::string& path) {
    std::lock_guard guard(lock_);
    record_.shellOpens.push_back(path);
}

void HeadlessBackend::exitProcess(int status) {
    {
        std::lock_guard guard(lock_);
        record_.exitStatus = status;
        // A test of an exit path runs in a child process: what it was shown last goes to the
        // error stream, where the parent can match it.
        if (!record_.messageBoxes.empty()) {
            const MessageBoxRecord& last = record_.messageBoxes.back();
            std::fprintf(stderr, "last message box: [%s] %s\n", last.caption.c_str(), last.text.c_str());
        }
        std::fprintf(stderr, "exit status %d\n", status);
    }
    // _Exit runs no destructors or exit handlers and need not flush streams, so buffered output
    // has to be written out here.
    std::fflush(nullptr);
    std::_Exit(status);
}

void HeadlessBackend::scriptMessageBoxAnswer(int result) {
    std::lock_guard guard(lock_);
    boxAnswers_.push_back(result);
}

void HeadlessBackend::scriptFileDialogAnswer(std::optional<std::string> path) {
    std::lock_guard guard(lock_);
    fileAnswers_.push_back(std::move(path));
}

void HeadlessBackend::setAutoAnswer(std::optional<int> result) {
    std::lock_guard guard(lock_);
    autoAnswer_ = result;
}

Record HeadlessBackend::record() const {
    std::lock_guard guard(lock_);
    return record_;
}

void HeadlessBackend::clearRecord() {
    // Empties the log only; queued inputs, scripted answers and the automatic answer stay in
    // force.
    std::lock_guard guard(lock_);
    record_ = Record{};
}

}  // namespace ui::headless
