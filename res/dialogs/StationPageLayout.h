#pragma once
// The layout the three station pages share: their test buttons in one group, their tool buttons
// in another, then the status text and the progress bar in a third.
#include <vector>

#include "ui/Template.h"

namespace res {

struct StationButton {
    int id;
    const char* text;
};

// A child page of the pages' size and font; with showStatus false the status text and the
// progress bar are hidden and no group is drawn around them.
ui::DialogTemplate stationPage(int id, const std::vector<StationButton>& tests,
                               const std::vector<StationButton>& tools, bool showStatus);

}  // namespace res
