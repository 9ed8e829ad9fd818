#pragma once
// The layout standard every dialog template keeps: no two controls overlap unless one is a
// container holding the other, every control lies inside its dialog, every text fits its control
// at the dialog's font. Each fault comes back as one line naming the dialog, the controls and the
// numbers, so a failed run reads as a fix list.
#include <string>
#include <vector>

#include "tests/res/TextMeasure.h"
#include "ui/Mnemonics.h"
#include "ui/Template.h"
#include "ui/draw/Font.h"

namespace layout {

// A text a control shows at run time that its template does not hold (a caption that changes,
// an item of a drop-down list, a status line).
struct RuntimeText {
    int dialogId = 0;
    int controlId = 0;
    std::string text;
};

// A font the dialog gives one of its controls (ui::Control::setFont). Every text of that control,
// its template's and its run-time ones, is measured in each font it is given (a step label that
// is bold while its step runs, normal otherwise), and no longer in the dialog's font.
struct ControlFont {
    int dialogId = 0;
    int controlId = 0;
    ui::Font font;
};

// A column of a report-style list view as the dialog makes it: its heading and the texts its
// rows show, each of which must be read whole in the column's width.
struct ListColumn {
    int dialogId = 0;
    int controlId = 0;
    int column = 0;
    int widthPx = 0;
    std::string heading;
    std::vector<std::string> items;
};

// A part of a dialog that the dialog paints itself (plots), in pixels of its client area; a right
// or bottom of 0 reaches the dialog's edge. No control may lie on it.
struct PaintedArea {
    int dialogId = 0;
    std::string name;
    int left = 0, top = 0, right = 0, bottom = 0;
    int ownerId = 0;  // the control that places the area lies on it by right
};

// A page is shown through a frame of its host that may be smaller than the page itself: its
// controls must lie inside that frame too (dialog units).
struct ShownSize {
    int dialogId = 0;
    std::string where;
    int cx = 0, cy = 0;
};

// What the templates alone do not say about a dialog.
struct DialogFacts {
    std::vector<RuntimeText> runtimeTexts;
    std::vector<ControlFont> controlFonts;
    std::vector<ListColumn> listColumns;
    std::vector<PaintedArea> paintedAreas;
    std::vector<ShownSize> shownSizes;
};

// What the live widgets need around a text, in pixels.
inline constexpr int kButtonPaddingPx = 5;      // each side of a push button's caption
inline constexpr int kButtonFramePx = 2;        // above and below a push button's caption
inline constexpr int kCheckBoxIndentPx = 20;    // the box of a check box or radio button and its gap
inline constexpr int kGroupCaptionInsetPx = 8;  // each side of a group box's caption
inline constexpr int kEditFramePx = 2;          // above and below the line of a one-line edit
inline constexpr int kComboButtonPx = 24;       // a drop-down list's arrow and frame beside its item
inline constexpr int kListCellMarginPx = 6;     // each side of a list view's cell or heading text
inline constexpr int kListFramePx = 1;          // each side of a list view, inside its rectangle
// A drop-down list's rectangle includes its open list; closed it is a field of this height.
inline constexpr int kComboFieldDlu = 14;

using ui::withoutMnemonics;

// The rectangle a control covers on the closed dialog, in dialog units.
ui::DluRect visibleRect(const ui::ControlTemplate& c);

std::vector<std::string> checkLayout(const ui::DialogTemplate& t, const TextMeasure& measure,
                                     const DialogFacts& facts = {});

}  // namespace layout
