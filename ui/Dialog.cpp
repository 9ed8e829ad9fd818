#include "ui/Dialog.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "ui/Context.h"

namespace ui {

Dialog::Dialog(int templateId, Window* parent) : templateId_(templateId), owner_(parent) {
    id_ = templateId;
}

Dialog::~Dialog() {
    destroy();
}

void Dialog::destroy() {
    Context* ctx = currentContext();
    if (modalRunning_.load() && ctx && !ctx->onUiThread()) {
        // Gone while its loop still runs (a test that ends early): end the loop and wait until
        // it has left the object; the loop destroys the window.
        ctx->post([this, ctx] {
            if (!modalRunning_.load()) return;
            if (!result_) result_ = IDCANCEL;
            // What its handlers opened on top of its loop (a dialog, a box) ends first.
            ctx->endLoopsFrom(modalDepth_);
        });
        while (modalRunning_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    onUi([&] {
        if (modalRunning_.load() && !result_) result_ = IDCANCEL;
        destroyWindow();
    });
}

Rect Dialog::dluToPixels(const DluRect& r) const {
    int x = dluToPixelsX(units_, r.x), y = dluToPixelsY(units_, r.y);
    return {x, y, x + dluToPixelsX(units_, r.cx), y + dluToPixelsY(units_, r.cy)};
}

bool Dialog::build(Window* parent, Window* owner) {
    const DialogTemplate* t = findTemplate(templateId_);
    if (!t) return false;
    units_ = baseUnitsFor(*t);
    Point at = initialPosition();
    Rect r{at.x, at.y, at.x + dluToPixelsX(units_, t->cx), at.y + dluToPixelsY(units_, t->cy)};
    createWindow(parent, r);
    setFrameStyle(t->child ? 0u : t->frameStyle);
    setOwnerWindow(owner);
    if (!t->caption.empty()) setWindowText(t->caption);
    for (const ControlTemplate& ct : t->controls) addControl(ct, dluToPixels(ct.rect));
    announceCreated();
    return true;
}

bool Dialog::create(Window* parent) {
    return onUi([&] {
        if (isCreated()) return true;
        if (!build(parent)) return false;
        OnInitDialog();
        if (!parent) focusDefaultButton();
        invalidate();
        return true;
    });
}

int Dialog::doModal() {
    // Taken on the calling thread: a worker's dialog belongs to the worker's window.
    Window* owner = owner_ ? owner_ : askingWindow();
    return onUi([&]() -> int {
        Context* c = currentContext();
        if (!c) throw std::logic_error("doModal needs a running UI");
        if (isCreated()) throw std::logic_error("doModal on a dialog that is already open");
        result_.reset();
        // A modal dialog is a window of its own; its owner only takes no input meanwhile.
        if (!build(nullptr, owner)) return -1;
        c->pushModal(this);
        modalRunning_.store(true);
        struct Leave {
            Dialog* d;
            Context* c;
            ~Leave() {
                d->destroyWindow();
                c->popModal(d);
                d->modalRunning_.store(false);  // last touch of the object
            }
        } leave{this, c};
        OnInitDialog();
        focusDefaultButton();
        invalidate();
        modalDepth_ = c->loopDepth() + 1;
        c->runUntil([this] { return result_.has_value(); });
        return result_.value_or(-1);
    });
}

void Dialog::endDialog(int result) {
    onUi([&] { result_ = result; });
}

bool Dialog::updateData(bool saveAndValidate) {
    return onUi([&] {
        DataExchange dx(*this, saveAndValidate);
        DoDataExchange(dx);
        return !dx.failed();
    });
}

bool Dialog::OnInitDialog() {
    updateData(false);
    return true;
}

void Dialog::OnOK() {
    if (updateData(true)) endDialog(IDOK);
}

void Dialog::OnCancel() {
    endDialog(IDCANCEL);
}

void Dialog::defaultCommand(int id) {
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

}  // namespace ui
