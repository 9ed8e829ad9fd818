#include "ui/qt/QtBackend.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "ui/Context.h"
#include "ui/MessageBox.h"
#include "ui/PropertySheet.h"
#include "ui/Template.h"
#include "ui/UserInput.h"
#include "ui/Window.h"
#include "ui/draw/Bitmap.h"
#include "ui/qt/WindowWidget.h"

namespace ui::qt {

namespace {

// A box's buttons in the platform's own order; the first is the default one.
std::vector<QMessageBox::StandardButton> buttonsFor(unsigned type) {
    switch (type & 0xF) {
        case MB_OKCANCEL:
            return {QMessageBox::Ok, QMessageBox::Cancel};
        case MB_ABORTRETRYIGNORE:
            return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
        case MB_YESNOCANCEL:
            return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        case MB_YESNO:
            return {QMessageBox::Yes, QMessageBox::No};
        case MB_RETRYCANCEL:
            return {QMessageBox::Retry, QMessageBox::Cancel};
        default:
            return {QMessageBox::Ok};
    }
}

int resultOf(QMessageBox::StandardButton b, unsigned type) {
    switch (b) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Abort:
            return IDABORT;
        case QMessageBox::Retry:
            return IDRETRY;
        case QMessageBox::Ignore:
            return IDIGNORE;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            // Closed without a button: the box's cancel answer, or OK for a box with OK alone.
            return (type & 0xF) == MB_OK ? IDOK : IDCANCEL;
    }
}

QMessageBox::Icon iconFor(unsigned type) {
    switch (type & 0xF0) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

QString nameFilters(const FileFilter& filter) {
    QStringList parts;
    for (const FileFilterEntry& e : filter.entries) {
        QStringList patterns;
        for (const std::string& p : e.patterns) patterns << QString::fromStdString(p);
        QString name = QString::fromStdString(e.name);
        // Qt reads the patterns from the parentheses; a name that already shows them keeps them.
        parts << (name.contains('(') ? name : name + " (" + patterns.join(' ') + ")");
    }
    return parts.join(";;");
}

// Tells when one of the windows it watches becomes the active one.
class ActivationWatch : public QObject {
  public:
    explicit ActivationWatch(std::function<void(WindowWidget&)> activated)
        : activated_(std::move(activated)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::WindowActivate) activated_(*static_cast<WindowWidget*>(watched));
        return false;
    }

  private:
    std::function<void(WindowWidget&)> activated_;
};

}  // namespace

void QtBackend::refreshTabs(Window& page) {
    auto* sheet = dynamic_cast<PropertySheet*>(page.parent());
    if (!sheet) return;
    QPointer<WindowWidget> target = static_cast<WindowWidget*>(widgetOf(*sheet));
    if (!target) return;
    // The sheet's page list settles only once the layer's call has returned (a removed page is
    // destroyed before it leaves the list), so the tabs follow a moment later.
    QMetaObject::invokeMethod(
        target.data(),
        [target] {
            if (!target || !target->attached()) return;
            if (Control* tabs = target->window().findControl(PropertySheet::kTabControlId))
                target->syncControl(*tabs);
        },
        Qt::QueuedConnection);
}

QtBackend::QtBackend() : waitTimer_(std::make_unique<QTimer>()) {
    // A window under a modal dialog or box takes no keys. When it becomes active all the same (a
    // window manager that applies its activation after the box its dialog opened at once, or a
    // click on it), the window that does take them gets the keyboard back, as the platform does
    // for an owner disabled under its dialog.
    activationWatch_ = std::make_unique<ActivationWatch>([this](WindowWidget& widget) {
        Context* c = currentContext();
        if (widget.attached() && c && !c->acceptsInput(widget.window())) giveKeyboard();
    });
    QObject::connect(qApp, &QApplication::focusChanged, activationWatch_.get(),
                     [this](QWidget*, QWidget* now) { focusMoved(now); });
    waitTimer_->setSingleShot(true);
    QObject::connect(waitTimer_.get(), &QTimer::timeout, [] {
        if (auto* d = QAbstractEventDispatcher::instance()) d->wakeUp();
    });
}

QtBackend::~QtBackend() {
    for (auto& [w, widget] : windows_) {
        widget->detach();
        delete widget;
    }
}

void QtBackend::waitForEvents(std::chrono::milliseconds maxWait) {
    // Asked without a wait (a timer is due): what Qt has now, input and paints, and back.
    if (woken_.exchange(false) || maxWait.count() <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    waitTimer_->start(static_cast<int>(std::max<long long>(0, maxWait.count())));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    waitTimer_->stop();
    woken_.store(false);
}

void QtBackend::wake() {
    woken_.store(true);
    // The dispatcher of the UI thread: wakeUp() is safe from any thread.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (auto* d = QAbstractEventDispatcher::instance(app->thread())) d->wakeUp();
    }
}

void QtBackend::showPaints() {
    // A widget asks for its repaint with a posted update request; sent now, the repaints reach
    // the screen while the input that waits stays queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

QWidget* QtBackend::keyboardWindow() {
    std::erase_if(prompts_, [](const QPointer<QWidget>& p) { return !p || !p->isVisible(); });
    if (!prompts_.empty()) return prompts_.back();
    Context* c = currentContext();
    Window* top = c ? c->innermostModalWindow() : nullptr;
    QWidget* widget = top ? widgetOf(*top) : nullptr;
    return widget ? widget->window() : nullptr;
}

void QtBackend::giveKeyboard() {
    QMetaObject::invokeMethod(
        activationWatch_.get(),
        [this] {
            QWidget* w = keyboardWindow();
            if (!w || w->isActiveWindow()) return;
            w->raise();
            w->activateWindow();
        },
        Qt::QueuedConnection);
}

void QtBackend::showPrompt(QWidget* prompt) {
    prompts_.push_back(prompt);
    prompt->show();
    // Asked after its owner's own activation, which a window manager may apply only later.
    prompt->raise();
    prompt->activateWindow();
}

void QtBackend::showFocus(Window& top) {
    auto* widget = static_cast<WindowWidget*>(widgetOf(top));
    if (!widget || !widget->attached()) return;
    QWidget* target = nullptr;
    if (Control* c = top.focusedControl()) {
        if (auto* owner = static_cast<WindowWidget*>(widgetOf(c->owner())))
            target = owner->controlWidget(c->id());
    }
    widget->showFocus(target);
    std::function<void(Window&)> syncButtons = [&](Window& w) {
        if (auto* ww = static_cast<WindowWidget*>(widgetOf(w))) {
            for (Control* c : w.controls())
                if (c->kind() == ControlKind::PushButton) ww->syncControl(*c);
        }
        for (Window* child : w.childWindows()) syncButtons(*child);
    };
    syncButtons(top);
}

void QtBackend::focusMoved(QWidget* now) {
    // The control whose widget holds the focus (a widget inside a control's widget counts).
    for (QWidget* w = now; w && !w->isWindow(); w = w->parentWidget()) {
        auto it = std::find_if(windows_.begin(), windows_.end(),
                               [&](const auto& entry) { return entry.second == w->parentWidget(); });
        if (it == windows_.end()) continue;
        WindowWidget* owner = it->second;
        Control* c = owner->attached() ? owner->controlOf(w) : nullptr;
        if (!c) return;
        if (!input::focus(owner->window(), c->id()).empty()) {
            QPointer<WindowWidget> top = static_cast<WindowWidget*>(widgetOf(owner->window().topLevel()));
            QMetaObject::invokeMethod(
                activationWatch_.get(),
                [this, top] {
                    if (top && top->attached()) showFocus(top->window());
                },
                Qt::QueuedConnection);
        }
        return;
    }
}

QWidget* QtBackend::widgetOf(const Window& w) const {
    auto it = windows_.find(&w);
    return it == windows_.end() ? nullptr : it->second;
}

void QtBackend::windowCreated(Window& w) {
    QWidget* parentWidget = nullptr;
    if (Window* parent = w.parent()) {
        const DialogTemplate* t = findTemplate(w.id());
        // Pages and page areas live inside their parent; other dialogs are windows of their own.
        if (!t || t->child) parentWidget = widgetOf(*parent);
    }
    // A window of its own stays above the window it was opened for (transient for it).
    QWidget* owner = nullptr;
    if (!parentWidget && w.ownerWindow()) {
        if (QWidget* o = widgetOf(*w.ownerWindow())) owner = o->window();
    }
    auto* widget = new WindowWidget(w, parentWidget, owner);
    if (!parentWidget) widget->setAttribute(Qt::WA_DeleteOnClose, false);
    windows_[&w] = widget;
    widget->buildControls();
    widget->syncWindow();
    // The keys go to the control the layer puts the focus on once the dialog's init has run.
    if (!parentWidget) widget->installEventFilter(activationWatch_.get());
    if (!parentWidget && w.isWindowVisible()) {
        widget->show();
        widget->raise();
        widget->activateWindow();
    }
    refreshTabs(w);
}

void QtBackend::windowDestroyed(Window& w) {
    refreshTabs(w);
    auto it = windows_.find(&w);
    if (it == windows_.end()) return;
    WindowWidget* widget = it->second;
    windows_.erase(it);
    // Child windows are destroyed by the layer before their parent; drop any left under it,
    // windows it owns included (Qt deletes them with it).
    auto under = [widget](QObject* o) {
        for (QObject* p = o->parent(); p; p = p->parent())
            if (p == widget) return true;
        return false;
    };
    for (auto c = windows_.begin(); c != windows_.end();) {
        if (under(c->second)) {
            c->second->detach();
            c = windows_.erase(c);
        } else {
            ++c;
        }
    }
    widget->detach();
    widget->hide();
    // Qt may still be delivering the signal whose handler ended the window.
    widget->deleteLater();
    // The window below takes the keys again.
    if (widget->isWindow()) giveKeyboard();
}

void QtBackend::windowChanged(Window& w, WindowChange what) {
    WindowWidget* widget = static_cast<WindowWidget*>(widgetOf(w));
    if (!widget) return;
    switch (what) {
        case WindowChange::Painted:
            widget->update();
            break;
        case WindowChange::Activated:
            widget->raise();
            if (widget->isWindow()) widget->activateWindow();
            break;
        case WindowChange::Focus:
            showFocus(w);
            break;
        default:
            widget->syncWindow();
            break;
    }
    if (what == WindowChange::Visible || what == WindowChange::Activated) refreshTabs(w);
}

void QtBackend::controlChanged(Control& c, ControlChange) {
    if (auto* widget = static_cast<WindowWidget*>(widgetOf(c.owner()))) widget->syncControl(c);
}

void QtBackend::showMessageBox(MessageBoxRequest& request) {
    QWidget* owner = request.owner ? widgetOf(*request.owner) : nullptr;
    if (owner) owner = owner->window();
    auto* box = new QMessageBox(iconFor(request.type), QString::fromStdString(request.caption),
                                QString::fromStdString(request.text), QMessageBox::NoButton, owner);
    const std::vector<QMessageBox::StandardButton> buttons = buttonsFor(request.type);
    for (QMessageBox::StandardButton b : buttons) box->addButton(b);
    box->setDefaultButton(buttons.front());
    box->setObjectName("messageBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    const unsigned type = request.type;
    MessageBoxRequest* r = &request;
    QObject::connect(box, &QMessageBox::finished, box, [this, box, r, type] {
        r->finish(resultOf(box->standardButton(box->clickedButton()), type));
        giveKeyboard();
    });
    box->setModal(false);
    showPrompt(box);
}

void QtBackend::showFileDialog(FileDialogRequest& request) {
    QWidget* owner = request.owner ? widgetOf(*request.owner) : nullptr;
    if (owner) owner = owner->window();
    auto* dlg =
        new QFileDialog(owner, QString::fromStdString(request.title), QString::fromStdString(request.folder));
    dlg->setObjectName("fileDialog");
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg->setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.defaultExtension.empty())
        dlg->setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (!request.filter.entries.empty()) {
        dlg->setNameFilter(nameFilters(request.filter));
        QStringList filters = dlg->nameFilters();
        if (request.filter.selected >= 0 && request.filter.selected < filters.size())
            dlg->selectNameFilter(filters[request.filter.selected]);
    }
    if (!request.fileName.empty()) dlg->selectFile(QString::fromStdString(request.fileName));
    FileDialogRequest* r = &request;
    QObject::connect(dlg, &QFileDialog::finished, dlg, [this, dlg, r](int result) {
        QStringList files = dlg->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty()) {
            r->finish(files.front().toStdString());
        } else {
            r->finish(std::nullopt);
        }
        giveKeyboard();
    });
    dlg->setModal(false);
    showPrompt(dlg);
}

bool QtBackend::grabWindow(Window& w, Bitmap& shot) {
    QWidget* widget = widgetOf(w);
    if (!widget) return false;
    // Qt renders the widget tree, every control as it is on screen, whatever covers it.
    QImage image = widget->grab().toImage();
    if (widget->isWindow() && QGuiApplication::platformName() == "xcb") {
        // On X11 the frame and caption of the window manager can be read back from the screen;
        // the client area is laid over them from Qt's own rendering.
        const QRect frame = widget->frameGeometry(), client = widget->geometry();
        QScreen* screen = widget->screen();
        if (screen && frame != client) {
            const QPoint origin = screen->geometry().topLeft();
            QImage framed = screen
                                ->grabWindow(0, frame.x() - origin.x(), frame.y() - origin.y(), frame.width(),
                                             frame.height())
                                .toImage();
            if (framed.size() == frame.size()) {
                framed = framed.convertToFormat(QImage::Format_RGB32);
                QPainter painter(&framed);
                painter.drawImage(client.topLeft() - frame.topLeft(), image);
                painter.end();
                image = framed;
            }
        }
    }
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return false;
    shot = Bitmap(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(shot.data() + static_cast<std::ptrdiff_t>(y) * shot.stride(), image.constScanLine(y),
                    static_cast<std::size_t>(image.width()) * 4);
    shot.markDirty();
    return true;
}

void QtBackend::shellOpen(const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace ui::qt
