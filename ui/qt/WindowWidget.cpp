#include "ui/qt/WindowWidget.h"

#include <cairo.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

#include "ui/Template.h"
#include "ui/UserInput.h"
#include "ui/Window.h"
#include "ui/draw/Font.h"
#include "ui/qt/ControlWidgets.h"

namespace ui::qt {

namespace {
// The dialog font: a face metric-compatible with the one the templates were drawn for, at the
// template's point size on a 96 dpi screen.
QFont dialogFont(const Window& w) {
    const DialogTemplate* t = findTemplate(w.id());
    int points = t && t->fontSize > 0 ? t->fontSize : 8;
    QFont f(QString::fromStdString(screenFace(t ? t->fontName : "MS Shell Dlg")));
    f.setPixelSize((points * 96 + 36) / 72);
    return f;
}
}  // namespace

WindowWidget::WindowWidget(Window& w, QWidget* parent, QWidget* owner)
    : QWidget(parent ? parent : owner, parent  ? Qt::WindowFlags()
                                       : owner ? Qt::Dialog
                                               : Qt::Window),
      window_(w) {
    setObjectName(QString("window_%1").arg(w.id()));
    setFont(dialogFont(w));
    // A click on the window's own ground leaves the focus where it is, as on the platform; the
    // window has the keys only while no control has the focus.
    setFocusPolicy(Qt::NoFocus);
    if (isWindow()) {
        setWindowFlag(Qt::WindowMinimizeButtonHint, (w.frameStyle() & frame::MinimizeBox) != 0);
        setWindowFlag(Qt::WindowMaximizeButtonHint, (w.frameStyle() & frame::MaximizeBox) != 0);
    }
}

void WindowWidget::buildControls() {
    for (Control* c : window_.controls()) {
        if (QWidget* widget = createControlWidget(*c, *this)) controls_[c] = widget;
    }
    // Group boxes and the page frame sit behind the controls they contain.
    for (auto& [c, widget] : controls_) {
        if (c->kind() == ControlKind::GroupBox || c->kind() == ControlKind::TabStrip) widget->lower();
    }
}

void WindowWidget::syncControl(Control& c) {
    auto it = controls_.find(&c);
    if (it != controls_.end()) syncControlWidget(c, *it->second);
}

QWidget* WindowWidget::controlWidget(int id) const {
    for (auto& [c, widget] : controls_) {
        if (c->id() == id) return widget;
    }
    return nullptr;
}

Control* WindowWidget::controlOf(const QWidget* widget) const {
    for (auto& [c, w] : controls_) {
        if (w == widget) return const_cast<Control*>(c);
    }
    return nullptr;
}

void WindowWidget::showFocus(QWidget* target) {
    if (!attached_ || !isWindow()) return;
    if (!target) target = this;
    if (focusWidget() == target && (!isActiveWindow() || target->hasFocus())) return;
    target->setFocus(tabbing_ ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

bool WindowWidget::focusNextPrevChild(bool next) {
    if (!attached_ || !isWindow()) return QWidget::focusNextPrevChild(next);
    // Qt moves the focus on from a widget it disables or hides; the platform leaves it with the
    // window, and so does the layer.
    if (QWidget* f = focusWidget(); f && f != this && (!f->isEnabled() || !f->isVisible())) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    const Control* before = window_.focusedControl();
    tabbing_ = true;
    input::tab(window_, !next);
    tabbing_ = false;
    // The keyboard is in use: the focus mark shows from now on, on a lone Tab stop too.
    if (!testAttribute(Qt::WA_KeyboardFocusChange)) {
        setAttribute(Qt::WA_KeyboardFocusChange);
        if (QWidget* f = focusWidget()) f->update();
    }
    return window_.focusedControl() != before;
}

void WindowWidget::syncWindow() {
    Rect r = window_.windowRect();
    if (isWindow()) {
        // A top-level window's rectangle is its client area; the frame is the window manager's.
        if (window_.isResizable()) {
            setMinimumSize(0, 0);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        } else {
            setFixedSize(r.width(), r.height());
        }
        const QPoint at(r.left, r.top);
        if (!placed_) {
            placeFirst(r.width(), r.height());
            placed_ = true;
            placedAt_ = at;
        } else if (at != placedAt_) {
            setGeometry(r.left, r.top, r.width(), r.height());
            placedAt_ = at;
        } else if (size() != QSize(r.width(), r.height())) {
            resize(r.width(), r.height());
        }
        setWindowTitle(QString::fromStdString(window_.windowText()));
    } else {
        setGeometry(r.left, r.top, r.width(), r.height());
    }
    setEnabled(window_.isWindowEnabled());
    setVisible(window_.isWindowVisible());
}

void WindowWidget::placeFirst(int width, int height) {
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner) {
        resize(width, height);
        return;
    }
    QRect area(owner->geometry().center() - QPoint(width / 2, height / 2), QSize(width, height));
    if (QScreen* screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        area.moveLeft(std::max(room.left(), std::min(area.left(), room.right() + 1 - width)));
        area.moveTop(std::max(room.top(), std::min(area.top(), room.bottom() + 1 - height)));
    }
    setGeometry(area);
}

void WindowWidget::detach() {
    attached_ = false;
    controls_.clear();
}

void WindowWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!attached_) return;
    Bitmap& surface = window_.surface();
    if (surface.width() <= 0 || surface.height() <= 0) {
        Color bg = window_.backgroundColor();
        p.fillRect(rect(), QColor(bg.r, bg.g, bg.b));
        return;
    }
    cairo_surface_flush(surface.surface());
    QImage image(surface.data(), surface.width(), surface.height(), surface.stride(),
                 QImage::Format_ARGB32_Premultiplied);
    p.drawImage(0, 0, image);
}

void WindowWidget::keyPressEvent(QKeyEvent* e) {
    // Keys of a page go to the dialog that holds it.
    if (!attached_ || !isWindow()) {
        e->ignore();
        return;
    }
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            input::pressEnter(window_);
            return;
        case Qt::Key_Escape:
            input::pressEscape(window_);
            return;
        default:
            QWidget::keyPressEvent(e);
    }
}

void WindowWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Qt delivers it on the UI thread; the layer ignores a size it already has.
    if (attached_ && isWindow() && window_.isResizable())
        input::resize(window_, e->size().width(), e->size().height());
}

void WindowWidget::closeEvent(QCloseEvent* e) {
    // The layer decides whether the window closes; it destroys it itself when it does.
    e->ignore();
    if (attached_) input::closeBox(window_);
}

}  // namespace ui::qt
