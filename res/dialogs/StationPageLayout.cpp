/*
 * Lays out a station page from two lists of buttons, so that pages with different numbers of tests
 * and tools keep the same look. Each group is stacked by passing on the bottom edge that the
 * previous one returned, and the status text and progress bar follow the last group. Positions are
 * therefore computed, and adding a button moves what lies below it.
 */
#include "res/dialogs/StationPageLayout.h"

#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

namespace {
// Dialog units: 7-unit margins, a group's caption line, buttons 14 high every 18.
constexpr int kMargin = 7;
constexpr int kGroupX = kMargin, kGroupWidth = 148 - 2 * kMargin;
constexpr int kInnerX = kGroupX + kMargin, kInnerWidth = kGroupWidth - 2 * kMargin;
constexpr int kCaption = 12;
constexpr int kButtonHeight = 14, kButtonPitch = 18;
constexpr int kGroupGap = 6;

// A group of buttons from top; returns the group's bottom.
int addButtonGroup(ui::DialogTemplate& t, const char* caption, const std::vector<StationButton>& buttons,
                   int top) {
    // Comes to 18n + 14: five buttons give 104, an empty list gives 14. One pitch is taken off
    // because the last button needs only its own height, not the gap after it.
    const int height = kCaption + static_cast<int>(buttons.size()) * kButtonPitch - kButtonPitch +
                       kButtonHeight + kMargin - 1;
    t.controls.push_back({-1, ui::ControlKind::GroupBox, caption, {kGroupX, top, kGroupWidth, height}});
    int y = top + kCaption;
    for (const StationButton& b : buttons) {
        t.controls.push_back(
            {b.id, ui::ControlKind::PushButton, b.text, {kInnerX, y, kInnerWidth, kButtonHeight}});
        y += kButtonPitch;
    }
    return top + height;
}
}  // namespace

ui::DialogTemplate stationPage(int id, const std::vector<StationButton>& tests,
                               const std::vector<StationButton>& tools, bool showStatus) {
    ui::DialogTemplate t = childPage(id, 148, 319);
    int bottom = addButtonGroup(t, "IMU Tests", tests, kMargin);
    bottom = addButtonGroup(t, "Tools", tools, bottom + kGroupGap);
    // The status group ends at 18 * (tests + tools) + 91, so twelve buttons in all end at 307 and
    // thirteen at 325, past the page's 319 units.
    const int top = bottom + kGroupGap;
    // The two status controls are created either way, so their ids exist even on a page that does
    // not show them.
    const unsigned hidden = showStatus ? 0 : ui::style::Hidden;
    if (showStatus)
        t.controls.push_back({-1, ui::ControlKind::GroupBox, "Status", {kGroupX, top, kGroupWidth, 44}});
    t.controls.push_back({IDC_STATION_STATUS,
                          ui::ControlKind::Static,
                          "[ SYSTEM IS IDLE ]",
                          {kInnerX, top + kCaption + 1, kInnerWidth, 10},
                          ui::style::Centered | hidden});
    t.controls.push_back({IDC_STATION_PROGRESS,
                          ui::ControlKind::Progress,
                          "",
                          {kInnerX, top + kCaption + 15, kInnerWidth, 10},
                          hidden});
    return t;
}

}  // namespace res
