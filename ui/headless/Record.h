#pragma once
// What the headless backend was shown, in order.
#include <optional>
#include <string>
#include <vector>

#include "ui/FileFilter.h"

namespace ui::headless {

struct MessageBoxRecord {
    std::string caption;
    std::string text;
    unsigned type = 0;
    std::optional<int> result;  // empty while it is up
};

struct FileDialogRecord {
    bool open = true;
    std::string title;
    FileFilter filter;
    std::optional<std::string> result;
    bool answered = false;
};

struct TitleRecord {
    int windowId = 0;
    std::string title;
};

struct Record {
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<FileDialogRecord> fileDialogs;
    std::vector<TitleRecord> titles;  // every title set on a top-level window
    std::vector<std::string> shellOpens;
    std::vector<int> windowsOpened;  // dialog and page ids, as they were created
    std::optional<int> exitStatus;
};

}  // namespace ui::headless
