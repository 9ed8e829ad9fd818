#pragma once
// The backend of tests: no display. Message boxes and file dialogs are answered from a script
// (or by the robot while they are up); everything shown goes into the record.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "ui/Backend.h"
#include "ui/MessageBox.h"
#include "ui/headless/Record.h"

namespace ui::headless {

class HeadlessBackend : public Backend {
  public:
    // Serves the next queued input, if one comes within maxWait.
    void waitForEvents(std::chrono::milliseconds maxWait) override;
    void wake() override;
    void windowCreated(Window& w) override;
    void windowDestroyed(Window& w) override;
    void windowChanged(Window& w, WindowChange what) override;
    void controlChanged(Control& c, ControlChange what) override;
    void showMessageBox(MessageBoxRequest& request) override;
    void showFileDialog(FileDialogRequest& request) override;
    void shellOpen(const std::string& path) override;
    [[noreturn]] void exitProcess(int status) override;

    // The scripted user's next action, as a display would queue a click or a key: served on the
    // UI thread in the loop's turn for input, one a round. Any thread.
    void queueInput(std::function<void()> action);

    // Script: answers for the next boxes / file dialogs, in order (nullopt: cancel).
    void scriptMessageBoxAnswer(int result);
    void scriptFileDialogAnswer(std::optional<std::string> path);
    // Answer for every box that the script does not cover; nullopt: leave it up for the robot.
    void setAutoAnswer(std::optional<int> result);

    // UI thread: finish the innermost box or dialog that is up; false when none is.
    std::optional<MessageBoxRecord> finishPendingMessageBox(int result);
    std::optional<FileDialogRecord> finishPendingFileDialog(std::optional<std::string> path);
    bool messageBoxPending() const;
    bool fileDialogPending() const;

    Record record() const;
    void clearRecord();

    // The newest window of that id that is open now (a dialog another handler runs on its
    // stack, for one), or nullptr. Any thread; the window stays valid while it is open.
    Window* openWindow(int id) const;

  private:
    mutable std::mutex lock_;
    std::condition_variable cv_;
    bool woken_ = false;
    std::deque<std::function<void()>> inputs_;
    Record record_;
    std::vector<std::pair<Window*, int>> open_;  // with their ids, in creation order
    std::deque<int> boxAnswers_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::optional<int> autoAnswer_;
    // Boxes and dialogs that are up, innermost last, with their place in the record.
    std::vector<std::pair<MessageBoxRequest*, std::size_t>> pendingBoxes_;
    std::vector<std::pair<FileDialogRequest*, std::size_t>> pendingFiles_;
};

}  // namespace ui::headless
