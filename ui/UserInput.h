#pragma once
// The user's actions, as a backend (or the scripted user of tests) reports them. UI thread
// only. Each returns an empty text when the action was carried out, otherwise why it was
// refused (a disabled or hidden control, a window under a modal dialog or box, a wrong kind).
#include <string>

namespace ui {

class Window;

namespace input {

// Buttons, check boxes (auto: toggles) and radio buttons (checks it, clears its group).
std::string click(Window& w, int id);
// Check box or radio button to a state: clicks when the state differs.
std::string setCheck(Window& w, int id, int state);
// Lists: selects the item and notifies the change.
std::string select(Window& w, int id, int index);
std::string selectString(Window& w, int id, const std::string& item);
std::string doubleClick(Window& w, int id);
// Edits: replaces the text and notifies the change.
std::string type(Window& w, int id, const std::string& text);
// Up-down: one step up (+1) or down (-1), after the before-change notification.
std::string spin(Window& w, int id, int delta);
// The keyboard focus: a click into a control (a control the user clicks, selects in, types into
// or double-clicks takes it too), and Tab (Shift+Tab backwards) to the next control that takes
// it, in template order, the pages' controls after their dialog's, round to the first.
std::string focus(Window& w, int id);
std::string tab(Window& w, bool backwards = false);
// Keys of a dialog and its close box. Enter presses the push button that has the focus; in an
// edit that starts new lines it starts one; elsewhere it sends the default button's id (IDOK
// without one; a disabled default button ignores it).
std::string pressEnter(Window& w);
std::string pressEscape(Window& w);
std::string closeBox(Window& w);
// The window's frame dragged or maximised to a new client size, in pixels. Only a resizable
// window takes it; the frame is the window manager's, so a box up over the window does not
// keep it from being resized.
std::string resize(Window& w, int cx, int cy);

}  // namespace input
}  // namespace ui
