#pragma once
// One window of the layer on screen: paints the window's surface (owner-drawn areas included)
// and turns keys and the close box into the layer's input.
#include <QPoint>
#include <QWidget>
#include <map>

namespace ui {
class Window;
class Control;
}  // namespace ui

namespace ui::qt {

class WindowWidget : public QWidget {
  public:
    // A page inside parent, or (parent nullptr) a window of its own, kept above owner's window
    // when it has one.
    WindowWidget(Window& w, QWidget* parent, QWidget* owner = nullptr);

    Window& window() const { return window_; }
    // Builds the widgets of the window's controls, placed at their pixel rectangles.
    void buildControls();
    void syncControl(Control& c);
    void syncWindow();
    QWidget* controlWidget(int id) const;
    // The control whose widget is widget, or nullptr.
    Control* controlOf(const QWidget* widget) const;
    // A window of its own: puts Qt's keyboard focus on the widget the layer's focus is on
    // (nullptr: the window itself), with Tab's reason while a Tab moves it.
    void showFocus(QWidget* target);
    // Called when the layer destroys the window: from then on input is dropped.
    void detach();
    bool attached() const { return attached_; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Tab and Shift+Tab, and Qt's move away from a focused widget it disables or hides: the
    // layer decides where the focus goes.
    bool focusNextPrevChild(bool next) override;

  private:
    // The first place of a window of its own: centred over its owner, inside the owner's
    // screen; without an owner the window manager places it.
    void placeFirst(int width, int height);

    Window& window_;
    bool attached_ = true;
    bool placed_ = false;
    bool tabbing_ = false;  // inside a Tab's move of the focus
    // Where the layer last placed a top-level window: a window the user moved stays put until
    // the layer moves it itself.
    QPoint placedAt_{-1, -1};
    std::map<const Control*, QWidget*> controls_;
};

}  // namespace ui::qt
