/*
 * Hands message boxes and file dialogs to the backend as request objects and waits for the
 * answers. The owner window is settled on the calling thread; onUi then carries the work to the UI
 * thread, where runRequest shows the request and runs a nested loop until its done flag is set.
 * The application title is shared between threads and has its own lock.
 */
#include "ui/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "ui/Context.h"

namespace ui {

namespace {
std::mutex g_titleLock;
std::string g_title = "Tollbench";

Context& requireContext() {
    Context* c = currentContext();
    if (!c) throw std::logic_error("message boxes and dialogs need a running UI");
    return *c;
}

// Shows a request through the backend and serves the UI thread until it is answered.
template <class Request, class Show>
void runRequest(Request& request, Show show) {
    Context& c = requireContext();
    c.pushModal(nullptr);
    // Pops the modal entry on every way out, also when showing or the loop throws, so each push
    // keeps its pop.
    struct Leave {
        Context& c;
        ~Leave() { c.popModal(nullptr); }
    } leave{c};
    show(c.backend(), request);
    // The request lives on the stack of the function that called this one, so it must not return
    // before done is set. finish() stores the result ahead of done, which makes the result ready
    // to read once the loop ends.
    c.runUntil([&] { return request.done.load(); });
}

std::optional<std::string> fileDialog(bool open, const FileDialogOptions& o) {
    // Asked before onUi, since on the UI thread the question would no longer come from the worker.
    Window* owner = o.owner ? o.owner : askingWindow();
    return onUi([&] {
        FileDialogRequest r;
        r.open = open;
        r.title = o.title;
        r.defaultExtension = o.defaultExtension;
        r.fileName = o.fileName;
        r.folder = o.folder;
        r.filter = FileFilter::parse(o.filter);
        r.owner = owner;
        runRequest(r, [](Backend& b, FileDialogRequest& req) { b.showFileDialog(req); });
        return r.result;
    });
}
}  // namespace

void setApplicationTitle(const std::string& title) {
    std::lock_guard guard(g_titleLock);
    g_title = title;
}

// Returns a copy made under the lock, so a caller can use it while another thread sets a new
// title.
std::string applicationTitle() {
    std::lock_guard guard(g_titleLock);
    return g_title;
}

int messageBox(const std::string& text, const std::string& caption, unsigned type, Window* owner) {
    std::string shownCaption = caption.empty() ? applicationTitle() : caption;
    // Taken on the calling thread: a worker's box belongs to the worker's window.
    if (!owner) owner = askingWindow();
    return onUi([&] {
        MessageBoxRequest r;
        r.text = text;
        r.caption = shownCaption;
        r.type = type;
        r.owner = owner;
        runRequest(r, [](Backend& b, MessageBoxRequest& req) { b.showMessageBox(req); });
        return r.result;
    });
}

std::optional<std::string> openFileDialog(const FileDialogOptions& options) {
    return fileDialog(true, options);
}
std::optional<std::string> saveFileDialog(const FileDialogOptions& options) {
    return fileDialog(false, options);
}

void shellOpen(const std::string& path) {
    onUi([&] { requireContext().backend().shellOpen(path); });
}

void exitProcess(int status) {
    if (Context* c = currentContext()) {
        if (c->onUiThread()) c->backend().exitProcess(status);
        c->invoke([c, status] { c->backend().exitProcess(status); });
    }
    // _Exit runs no atexit handlers or static destructors and may leave buffered output unwritten,
    // so the streams are flushed first.
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace ui
