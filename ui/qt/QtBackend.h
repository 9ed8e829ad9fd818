#pragma once
// The live backend: each window of the layer becomes a Qt widget with one native widget per
// control. The layer stays the owner of every state; widgets mirror it and report the user's
// actions back through ui/UserInput.h. Needs a QApplication on the UI thread.
#include <atomic>
#include <map>
#include <memory>

#include "ui/Backend.h"

class QTimer;
class QWidget;

namespace ui::qt {

class WindowWidget;

class QtBackend : public Backend {
  public:
    QtBackend();
    ~QtBackend() override;

    void waitForEvents(std::chrono::milliseconds maxWait) override;
    void wake() override;
    void showPaints() override;
    void windowCreated(Window& w) override;
    void windowDestroyed(Window& w) override;
    void windowChanged(Window& w, WindowChange what) override;
    void controlChanged(Control& c, ControlChange what) override;
    void showMessageBox(MessageBoxRequest& request) override;
    void showFileDialog(FileDialogRequest& request) override;
    bool grabWindow(Window& w, Bitmap& shot) override;
    void shellOpen(const std::string& path) override;

    // The widget that shows a window, or nullptr; for tests and screenshots.
    QWidget* widgetOf(const Window& w) const;

  private:
    // Brings the tabs of a page's page area up to date with its pages.
    void refreshTabs(Window& page);

    std::map<const Window*, WindowWidget*> windows_;
    std::unique_ptr<QTimer> waitTimer_;
    std::atomic<bool> woken_{false};
};

}  // namespace ui::qt
