#pragma once
// The live backend: each window of the layer becomes a Qt widget with one native widget per
// control. The layer stays the owner of every state; widgets mirror it and report the user's
// actions back through ui/UserInput.h. Needs a QApplication on the UI thread.
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "ui/Backend.h"

class QTimer;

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
    // The window that takes the keys now: the newest box or file dialog up, else the innermost
    // modal dialog.
    QWidget* keyboardWindow();
    // Activates that window, a moment later (Qt may be inside the activation it replaces).
    void giveKeyboard();
    // Shows a box or file dialog above its owner with the keyboard in it.
    void showPrompt(QWidget* prompt);
    // Puts Qt's focus where the layer's focus of a top-level window is, and shows the push
    // button that Enter presses as the default one.
    void showFocus(Window& top);
    // Qt moved its focus (a click into a control): the layer's focus follows, or, where the
    // layer refuses it (a window under a box), Qt's goes back.
    void focusMoved(QWidget* now);

    std::map<const Window*, WindowWidget*> windows_;
    std::vector<QPointer<QWidget>> prompts_;  // boxes and file dialogs shown, newest last
    // Watches the activation of every window of its own (the layer's dialogs).
    std::unique_ptr<QObject> activationWatch_;
    std::unique_ptr<QTimer> waitTimer_;
    std::atomic<bool> woken_{false};
};

}  // namespace ui::qt
