#pragma once
// Message boxes, open/save file dialogs, the shell's open and the program's exit. Callable from
// any thread: a worker's request is carried out on the UI thread while the worker waits. A box
// or dialog runs a nested loop, so timers keep firing and workers keep being served.
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "ui/FileFilter.h"

namespace ui {

class Window;

// Buttons and icons of a message box.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    unsigned type = MB_OK;
    Window* owner = nullptr;
    int result = 0;
    std::atomic<bool> done{false};
    void finish(int r) {
        result = r;
        done.store(true);
    }
};

struct FileDialogRequest {
    bool open = true;  // false: save
    std::string title;
    std::string defaultExtension;
    std::string fileName;  // initial name
    std::string folder;    // initial folder
    FileFilter filter;
    Window* owner = nullptr;
    std::optional<std::string> result;  // the chosen path; empty when cancelled
    std::atomic<bool> done{false};
    void finish(std::optional<std::string> path) {
        result = std::move(path);
        done.store(true);
    }
};

// The caption used when a box is given none (the application's title).
void setApplicationTitle(const std::string& title);
std::string applicationTitle();

// Shows a box and returns the button chosen (IDOK, IDCANCEL, IDYES, ...). Without an owner the
// box belongs to the window that asks (ui::askingWindow); so do file dialogs.
int messageBox(const std::string& text, const std::string& caption = "", unsigned type = MB_OK,
               Window* owner = nullptr);

struct FileDialogOptions {
    std::string title;
    std::string defaultExtension;
    std::string fileName;
    std::string folder;
    std::string filter;  // "Name|*.ext;*.e2|Other|*.*||"
    Window* owner = nullptr;
};
// The chosen path, or nothing when the user cancelled.
std::optional<std::string> openFileDialog(const FileDialogOptions& options);
std::optional<std::string> saveFileDialog(const FileDialogOptions& options);

// Opens a document in the user's viewer; the result is not reported.
void shellOpen(const std::string& path);

// Ends the program with a status.
[[noreturn]] void exitProcess(int status);

}  // namespace ui
