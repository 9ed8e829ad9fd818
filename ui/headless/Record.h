#pragma once
// What the headless backend was shown, in order.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/FileFilter.h"
#include "ui/draw/Bitmap.h"
#include "ui/draw/Font.h"

namespace ui::headless {

struct MessageBoxRecord {
    std::string caption;
    std::string text;
    unsigned type = 0;
    std::optional<int> result;  // empty while it is up
    int ownerId = 0;            // the window it belongs to, 0 for none
};

struct FileDialogRecord {
    bool open = true;
    std::string title;
    FileFilter filter;
    std::optional<std::string> result;
    bool answered = false;
    int ownerId = 0;
};

struct TitleRecord {
    int windowId = 0;
    std::string title;
};

struct FontRecord {
    int windowId = 0;
    int controlId = 0;
    Font font;
};

// A picture control that was given bitmaps from code: how many, and a copy of the last as it was
// given (it outlives the control).
struct PictureRecord {
    int windowId = 0;
    int controlId = 0;
    int count = 0;
    std::shared_ptr<const Bitmap> last;
};

struct OwnerRecord {
    int windowId = 0;
    int ownerId = 0;  // 0: a window of its own (placed by the window manager)
};

struct Record {
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<FileDialogRecord> fileDialogs;
    std::vector<TitleRecord> titles;  // every title set on a top-level window
    std::vector<std::string> shellOpens;
    std::vector<int> windowsOpened;       // dialog and page ids, as they were created
    std::vector<OwnerRecord> owners;      // each top-level window as it was created, with its owner
    std::vector<FontRecord> fonts;        // every font given to a control, in order
    std::vector<PictureRecord> pictures;  // one per (window, control), in the order first given
    std::optional<int> exitStatus;
};

}  // namespace ui::headless
