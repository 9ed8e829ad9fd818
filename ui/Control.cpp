/*
 * Holds the state of a dialog control as plain fields and passes changes on to the backend that
 * shows it. Public calls that read or write changeable state wrap their work in onUi, so the
 * fields are touched on the UI thread alone while a UI runs, and directly on the caller's thread
 * when there is none. A setter stores the new value first and then calls changed(), so the backend
 * can read the finished state back through the getters. The same class serves all control kinds:
 * list strings, report rows, range and check state live side by side, and no method tests that the
 * kind fits the call.
 */
#include "ui/Control.h"

#include <algorithm>
#include <utility>

#include "ui/Context.h"
#include "ui/Window.h"

namespace ui {

// Starts from the template, with the rectangle already in pixels. The Disabled and Hidden style
// bits are inverted into enabled_ and visible_; later calls change those two fields and leave
// style_ as it was, so style() does not tell the current state. The owner is held by reference and
// must outlive the control.
Control::Control(Window& owner, const ControlTemplate& t, Rect pixels)
    : owner_(owner),
      id_(t.id),
      kind_(t.kind),
      style_(t.style),
      imageId_(t.imageId),
      text_(t.text),
      rect_(pixels),
      enabled_(!(t.style & style::Disabled)),
      visible_(!(t.style & style::Hidden)) {
    if (kind_ == ControlKind::Progress) high_ = 100;
}

// Until the owner window is created, or when no context is installed, a change is only stored and
// no backend hears of it. Callers run it inside their onUi block, after the field has been
// written.
void Control::changed(ControlChange what) {
    Context* c = currentContext();
    if (c && owner_.isCreated()) c->backend().controlChanged(*this, what);
}

Control& Control::enable(bool on) {
    onUi([&] {
        if (enabled_ == on) return;
        enabled_ = on;
        changed(ControlChange::Enabled);
        // Comes after enabled_ is cleared, so the window already sees this control as unusable
        // when it checks its focus. Switching on needs no such check.
        if (!on) owner_.dropUnusableFocus();
    });
    return *this;
}

bool Control::isEnabled() const {
    return onUi([&] { return enabled_; });
}

Control& Control::show(bool on) {
    onUi([&] {
        if (visible_ == on) return;
        visible_ = on;
        changed(ControlChange::Visible);
        if (!on) owner_.dropUnusableFocus();
    });
    return *this;
}

bool Control::isVisible() const {
    return onUi([&] { return visible_; });
}

bool Control::isUsable() const {
    return onUi([&] { return enabled_ && visible_ && owner_.isUsable(); });
}

// Reads only the kind, which no method here changes after construction, so it needs no trip to the
// UI thread. A kind not listed falls to the default and takes no focus.
bool Control::takesFocus() const {
    switch (kind_) {
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::Edit:
        case ControlKind::RichEdit:
        case ControlKind::ComboBox:
        case ControlKind::ListBox:
        case ControlKind::ListView:
            return true;
        default:
            return false;
    }
}

bool Control::takesEnter() const {
    // A rich edit counts as multi-line without the MultiLine bit, a plain edit only with it.
    // Either still needs WantReturn and must not be ReadOnly.
    const bool multiLine =
        kind_ == ControlKind::RichEdit || (kind_ == ControlKind::Edit && (style_ & style::MultiLine));
    return multiLine && (style_ & style::WantReturn) && !(style_ & style::ReadOnly);
}

bool Control::showsAsDefault() const {
    return onUi([&] {
        if (kind_ != ControlKind::PushButton) return false;
        const Control* focus = owner_.focusedControl();
        // A focused push button takes the default look away from the window's default button: with
        // the focus on Cancel and OK as the default, only Cancel answers true. With the focus in
        // an edit, the comparison by id below decides.
        if (focus && focus->kind() == ControlKind::PushButton) return focus == this;
        return owner_.defaultButton() == id_;
    });
}

Control& Control::setText(const std::string& text) {
    onUi([&] {
        text_ = text;
        changed(ControlChange::Text);
    });
    return *this;
}

std::string Control::text() const {
    return onUi([&] { return text_; });
}

Control& Control::setFont(const Font& f) {
    onUi([&] {
        // An equal font ends here without a notification, unlike setText or move, which report
        // even an unchanged value.
        if (font_ == f) return;
        font_ = f;
        changed(ControlChange::Font);
    });
    return *this;
}

std::optional<Font> Control::font() const {
    return onUi([&] { return font_; });
}

Control& Control::setBitmap(Bitmap b) {
    onUi([&] {
        bitmap_ = std::move(b);
        // Counts every call, even one with an identical picture, so a backend that compares counts
        // sees that there is a new one to show.
        ++bitmapCount_;
        changed(ControlChange::Bitmap);
    });
    return *this;
}

Bitmap Control::bitmap() const {
    return onUi([&] { return bitmap_.clone(); });
}

int Control::bitmapCount() const {
    return onUi([&] { return bitmapCount_; });
}

Control& Control::move(Rect pixels) {
    onUi([&] {
        rect_ = pixels;
        changed(ControlChange::Geometry);
    });
    return *this;
}

Rect Control::rect() const {
    return onUi([&] { return rect_; });
}

Control& Control::setCheck(int state) {
    onUi([&] {
        check_ = std::clamp(state, 0, 2);
        changed(ControlChange::Check);
    });
    return *this;
}

int Control::check() const {
    return onUi([&] { return check_; });
}

int Control::addString(const std::string& item) {
    return onUi([&] {
        items_.push_back(item);
        changed(ControlChange::Items);
        return static_cast<int>(items_.size()) - 1;
    });
}

int Control::insertString(int index, const std::string& item) {
    return onUi([&] {
        // An index out of range means append: with three items, both -1 and 7 become 3, and the
        // caller gets 3 back.
        if (index < 0 || index > static_cast<int>(items_.size())) index = static_cast<int>(items_.size());
        items_.insert(items_.begin() + index, item);
        // Keeps the same item selected: with item 2 selected, an insert at 1 or 2 moves the
        // selection to 3, an insert at 3 leaves it. No selection (-1) stays so, as index is at
        // least 0 by now.
        if (curSel_ >= index) ++curSel_;
        changed(ControlChange::Items);
        return index;
    });
}

bool Control::deleteString(int index) {
    return onUi([&] {
        if (index < 0 || index >= static_cast<int>(items_.size())) return false;
        items_.erase(items_.begin() + index);
        // The selection follows its item: with 3 selected, deleting 1 makes it 2, and deleting 3
        // itself leaves none. Only Items is reported, so a backend has to read the selection again
        // on that change too.
        if (curSel_ == index)
            curSel_ = -1;
        else if (curSel_ > index)
            --curSel_;
        changed(ControlChange::Items);
        return true;
    });
}

Control& Control::resetContent() {
    onUi([&] {
        items_.clear();
        curSel_ = -1;
        changed(ControlChange::Items);
    });
    return *this;
}

int Control::count() const {
    return onUi([&] { return static_cast<int>(items_.size()); });
}

std::string Control::itemText(int index) const {
    return onUi([&] {
        if (index < 0 || index >= static_cast<int>(items_.size())) return std::string();
        return items_[index];
    });
}

// The comparison is case-sensitive, and among duplicates the first index is returned.
int Control::findStringExact(const std::string& item) const {
    return onUi([&] {
        auto it = std::find(items_.begin(), items_.end(), item);
        return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
    });
}

Control& Control::setCurSel(int index) {
    onUi([&] {
        curSel_ = (index >= 0 && index < static_cast<int>(items_.size())) ? index : -1;
        changed(ControlChange::Selection);
    });
    return *this;
}

int Control::curSel() const {
    return onUi([&] { return curSel_; });
}

Control& Control::setRange(int low, int high) {
    onUi([&] {
        low_ = low;
        high_ = high;
        // The range may run downwards, and std::clamp needs its lower bound first, hence min and
        // max. A position of 80 becomes 50 when the range shrinks to 0..50; that move is reported
        // as Range, not as Position.
        pos_ = std::clamp(pos_, std::min(low_, high_), std::max(low_, high_));
        changed(ControlChange::Range);
    });
    return *this;
}

int Control::rangeLow() const {
    return onUi([&] { return low_; });
}

int Control::rangeHigh() const {
    return onUi([&] { return high_; });
}

Control& Control::setPos(int pos) {
    onUi([&] {
        pos_ = std::clamp(pos, std::min(low_, high_), std::max(low_, high_));
        changed(ControlChange::Position);
    });
    return *this;
}

int Control::pos() const {
    return onUi([&] { return pos_; });
}

Control& Control::setDefaultCharFormat(const CharFormat& f) {
    onUi([&] {
        format_ = f;
        changed(ControlChange::Format);
    });
    return *this;
}

CharFormat Control::defaultCharFormat() const {
    return onUi([&] { return format_; });
}

Control& Control::setBackgroundColor(Color c) {
    onUi([&] {
        background_ = c;
        changed(ControlChange::Format);
    });
    return *this;
}

Color Control::backgroundColor() const {
    return onUi([&] { return background_; });
}

int Control::insertColumn(int index, const std::string& heading, int widthPixels) {
    return onUi([&] {
        if (index < 0 || index > static_cast<int>(columns_.size())) index = static_cast<int>(columns_.size());
        columns_.insert(columns_.begin() + index, {heading, widthPixels});
        for (auto& row : rows_) {
            // Cells to the right move along with their headings: a row {a, b} with a column
            // inserted at 1 becomes {a, empty, b}. The size test keeps the insert position within
            // the row.
            if (static_cast<int>(row.size()) >= index) row.insert(row.begin() + index, std::string());
        }
        changed(ControlChange::Items);
        return index;
    });
}

int Control::columnCount() const {
    return onUi([&] { return static_cast<int>(columns_.size()); });
}

std::string Control::columnHeading(int index) const {
    return onUi([&] {
        if (index < 0 || index >= static_cast<int>(columns_.size())) return std::string();
        return columns_[index].first;
    });
}

int Control::columnWidth(int index) const {
    return onUi([&] {
        if (index < 0 || index >= static_cast<int>(columns_.size())) return 0;
        return columns_[index].second;
    });
}

int Control::insertItem(int row, const std::string& firstCell) {
    return onUi([&] {
        if (row < 0 || row > static_cast<int>(rows_.size())) row = static_cast<int>(rows_.size());
        // At least one cell even before any column exists, so that writing cells[0] below is
        // valid.
        std::vector<std::string> cells(std::max<std::size_t>(1, columns_.size()));
        cells[0] = firstCell;
        rows_.insert(rows_.begin() + row, std::move(cells));
        changed(ControlChange::Items);
        return row;
    });
}

bool Control::setItemText(int row, int column, const std::string& text) {
    return onUi([&] {
        if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0) return false;
        auto& cells = rows_[row];
        // With no columns yet, column 0 is still accepted, matching the single cell insertItem
        // creates.
        if (column >= static_cast<int>(std::max<std::size_t>(1, columns_.size()))) return false;
        if (column >= static_cast<int>(cells.size())) cells.resize(column + 1);
        cells[column] = text;
        changed(ControlChange::Items);
        return true;
    });
}

std::string Control::itemText(int row, int column) const {
    return onUi([&] {
        // Both returns must have the type std::string, because onUi takes its result type from the
        // lambda; a bare "" here would not compile.
        if (row < 0 || row >= static_cast<int>(rows_.size())) return std::string();
        const auto& cells = rows_[row];
        if (column < 0 || column >= static_cast<int>(cells.size())) return std::string();
        return cells[column];
    });
}

int Control::itemCount() const {
    return onUi([&] { return static_cast<int>(rows_.size()); });
}

// Removes the rows only; columns with their headings and widths stay, ready for new rows.
Control& Control::deleteAllItems() {
    onUi([&] {
        rows_.clear();
        changed(ControlChange::Items);
    });
    return *this;
}

}  // namespace ui
