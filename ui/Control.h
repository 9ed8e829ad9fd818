#pragma once
// A control of a dialog, reached by id. Every call may be made from any thread: from a worker it
// is carried out on the UI thread while the worker waits. Changes made from code raise no
// notification; only the user's actions (ui/UserInput.h) do.
#include <optional>
#include <string>
#include <vector>

#include "ui/Backend.h"
#include "ui/Template.h"
#include "ui/Types.h"
#include "ui/draw/Bitmap.h"
#include "ui/draw/Color.h"
#include "ui/draw/Font.h"

namespace ui {

class Window;

// Default character format of a rich edit (only the properties the application sets).
struct CharFormat {
    bool bold = false;
    Color textColor = kBlack;
    int heightTwips = 200;
    std::string face = "Arial";
    bool operator==(const CharFormat&) const = default;
};

class Control {
  public:
    Control(Window& owner, const ControlTemplate& t, Rect pixels);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    int id() const { return id_; }
    ControlKind kind() const { return kind_; }
    unsigned style() const { return style_; }
    Window& owner() const { return owner_; }
    int imageId() const { return imageId_; }

    // Common state.
    Control& enable(bool on = true);
    bool isEnabled() const;
    Control& show(bool on = true);
    bool isVisible() const;
    Control& setText(const std::string& text);
    std::string text() const;
    Control& move(Rect pixels);
    Rect rect() const;
    // Whether the user can reach it: enabled and visible, and so are its window and its parents.
    bool isUsable() const;
    // Whether its kind takes the keyboard focus (a Tab stop): buttons, check boxes, radio
    // buttons, edits, lists and list views; not texts, frames, pictures, bars or up-down arrows.
    bool takesFocus() const;
    // Whether Enter is a key of its own rather than the dialog's: an edit that starts a new line.
    bool takesEnter() const;
    // Whether a push button shows as the one Enter presses: while a push button has the focus,
    // that one; otherwise the window's default button.
    bool showsAsDefault() const;

    // A font of the control's own, in place of the dialog's; nothing when it has none.
    Control& setFont(const Font& f);
    std::optional<Font> font() const;

    // Pictures: a bitmap given from code, which the control keeps (the one it replaces is
    // released) and shows at its own size from its top-left corner, in place of its resource
    // bitmap. bitmap() is a copy; an invalid bitmap when none was given.
    Control& setBitmap(Bitmap b);
    Bitmap bitmap() const;
    // How many bitmaps were given so far; a backend compares it to know when to show a new one.
    int bitmapCount() const;

    // Check boxes and radio buttons: 0 unchecked, 1 checked, 2 indeterminate.
    Control& setCheck(int state);
    int check() const;

    // Drop-down lists and list boxes.
    int addString(const std::string& item);
    int insertString(int index, const std::string& item);
    bool deleteString(int index);
    Control& resetContent();
    int count() const;
    std::string itemText(int index) const;               // empty for an index out of range
    int findStringExact(const std::string& item) const;  // -1 when absent
    Control& setCurSel(int index);                       // -1 or out of range: no selection
    int curSel() const;

    // Progress bars and up-down controls. A progress position is clamped to the range; an
    // up-down position too.
    Control& setRange(int low, int high);
    int rangeLow() const;
    int rangeHigh() const;
    Control& setPos(int pos);
    int pos() const;

    // Rich edit: text with "\r\n" line breaks and tabs, a default character format, a background.
    Control& setDefaultCharFormat(const CharFormat& f);
    CharFormat defaultCharFormat() const;
    Control& setBackgroundColor(Color c);
    Color backgroundColor() const;

    // Report-style list view.
    int insertColumn(int index, const std::string& heading, int widthPixels);
    int columnCount() const;
    std::string columnHeading(int index) const;
    int columnWidth(int index) const;  // pixels; 0 for an index out of range
    int insertItem(int row, const std::string& firstCell);
    bool setItemText(int row, int column, const std::string& text);
    std::string itemText(int row, int column) const;
    int itemCount() const;
    Control& deleteAllItems();

  private:
    friend class Window;
    void changed(ControlChange what);

    Window& owner_;
    int id_;
    ControlKind kind_;
    unsigned style_;
    int imageId_;
    std::string text_;
    Rect rect_;
    bool enabled_;
    bool visible_;
    std::optional<Font> font_;
    Bitmap bitmap_;
    int bitmapCount_ = 0;
    int check_ = 0;
    std::vector<std::string> items_;
    int curSel_ = -1;
    int low_ = 0;
    int high_ = 100;
    int pos_ = 0;
    CharFormat format_;
    Color background_ = kWhite;
    std::vector<std::pair<std::string, int>> columns_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace ui
