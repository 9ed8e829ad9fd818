#pragma once
// A dialog built from its template: controls by id, a modal loop, data exchange, and the key
// routing of Enter (the push button with the keyboard focus, else the default button's id, IDOK
// without one), Escape (id 2) and the close box (a close message whose default is id 2). It
// opens with the focus on its default button. Handlers without an own binding for ids 1 and 2
// go to OnOK and OnCancel.
#include <atomic>
#include <optional>

#include "ui/DataExchange.h"
#include "ui/Template.h"
#include "ui/Window.h"

namespace ui {

class Dialog : public Window {
  public:
    // Any thread, no window yet. The template is looked up when the window is created. A modal
    // dialog belongs to parent; without one, to the window that runs it (ui::askingWindow).
    explicit Dialog(int templateId, Window* parent = nullptr);
    ~Dialog() override;

    int templateId() const { return templateId_; }
    Window* owner() const { return owner_; }

    // Creates the window, runs OnInitDialog and a nested loop until endDialog; returns its
    // result (-1 when the template is missing). From a worker it runs on the UI thread.
    int doModal();
    // Ends the modal loop with a result; works inside OnInitDialog too.
    void endDialog(int result);
    bool isModalRunning() const { return modalRunning_.load(); }

    // Creates the window without a loop (pages, and windows that tests drive directly).
    bool create(Window* parent);
    // Destroys the window; a modal loop still running ends with IDCANCEL.
    void destroy();

    // Moves values between members and controls; false when a value fails validation (the
    // user has been told in a message box).
    bool updateData(bool saveAndValidate = true);

    // Converts a rectangle in this dialog's units to pixels.
    Rect dluToPixels(const DluRect& r) const;

    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(DataExchange& dx) { (void)dx; }

  protected:
    void defaultCommand(int id) override;
    // Position of the window in its parent when created (pages: top-left of the page area).
    virtual Point initialPosition() const { return {0, 0}; }

  private:
    bool build(Window* parent, Window* owner = nullptr);

    int templateId_;
    Window* owner_;
    std::optional<int> result_;
    std::atomic<bool> modalRunning_{false};
    int modalDepth_ = 0;  // the depth of its loop while it runs; UI thread
    DialogBaseUnits units_;
};

}  // namespace ui
