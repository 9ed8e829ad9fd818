#pragma once
// Dialog templates as data: what a dialog or page looks like before it is created.
#include <string>
#include <vector>

namespace ui {

enum class ControlKind {
    PushButton,
    CheckBox,
    RadioButton,
    Edit,
    Static,
    GroupBox,
    ComboBox,  // drop-down list
    ListBox,
    ListView,  // report style
    RichEdit,
    Progress,
    UpDown,
    Picture,     // bitmap or frame
    OwnerDrawn,  // area painted by its dialog
    TabStrip,    // the tab control of a page area
};

// Initial style bits of a control.
namespace style {
inline constexpr unsigned Disabled = 1u << 0;
inline constexpr unsigned Hidden = 1u << 1;
inline constexpr unsigned DefaultButton = 1u << 2;
inline constexpr unsigned ReadOnly = 1u << 3;
inline constexpr unsigned MultiLine = 1u << 4;
inline constexpr unsigned Wrap = 1u << 5;        // up-down: wraps around its range
inline constexpr unsigned ArrowKeys = 1u << 6;   // up-down: arrow keys step it
inline constexpr unsigned Centered = 1u << 7;    // static: centred text
inline constexpr unsigned WantReturn = 1u << 8;  // edit: Enter starts a new line
inline constexpr unsigned Number = 1u << 9;      // edit: digits only
inline constexpr unsigned Group = 1u << 10;      // starts a group of radio buttons
}  // namespace style

// Frame style bits of a dialog that is a window of its own.
namespace frame {
inline constexpr unsigned Resizable = 1u << 0;  // a sizing border: the user may resize it
inline constexpr unsigned MinimizeBox = 1u << 1;
inline constexpr unsigned MaximizeBox = 1u << 2;
}  // namespace frame

// Rectangle in dialog units: x, y, width, height.
struct DluRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

struct ControlTemplate {
    int id = -1;  // -1: a static without an id
    ControlKind kind = ControlKind::Static;
    std::string text;
    DluRect rect;
    unsigned style = 0;
    int imageId = 0;  // pictures: bitmap resource
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    int cx = 0;  // dialog units
    int cy = 0;
    std::string fontName = "MS Shell Dlg";
    int fontSize = 8;
    bool child = false;       // a page: no caption or frame of its own
    unsigned frameStyle = 0;  // ui::frame bits; a page has none
    std::vector<ControlTemplate> controls;
};

// Pixel size of one horizontal and one vertical dialog unit times four and eight: a dialog unit
// is a quarter of the font's average character width and an eighth of its height.
struct DialogBaseUnits {
    int cx = 6;
    int cy = 13;
};
DialogBaseUnits baseUnitsFor(const DialogTemplate& t);
int dluToPixelsX(const DialogBaseUnits& u, int dlu);
int dluToPixelsY(const DialogBaseUnits& u, int dlu);

// The process's table of dialog templates, looked up by resource id.
void registerTemplate(const DialogTemplate& t);
const DialogTemplate* findTemplate(int id);

}  // namespace ui
