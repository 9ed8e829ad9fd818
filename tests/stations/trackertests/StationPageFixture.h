#pragma once
// The main dialog in the standard mode over the station bench, connected to its one station and
// showing that station's page; a tool button of the page then runs its dialog over what the
// connection found. The helpers reach the dialog up over the page.
#include <chrono>
#include <string>

#include "tests/shell/StandardModeFixture.h"
#include "ui/Dialog.h"

class StationPageFixture : public StandardModeFixture {
  protected:
    // Connects to the bench's first station and waits for its page.
    void connectToStation() {
        open();
        session.robot().click(*dlg, IDC_CONNECT);
        DLG_DeviceSelection* c = chooser();
        ASSERT_NE(c, nullptr) << statusText();
        choose(*c, 0);
        ASSERT_NE(activePage(), nullptr);
        ASSERT_EQ(caption(IDC_CONNECT), "Disconnect");
    }
    // Clicks a button of the station's page; the dialog it runs is then the tool.
    void clickOnPage(int id) {
        ui::PropertyPage* page = activePage();
        session.robot().click(*page, id);
    }
    // The modal dialog over the main one, or nullptr.
    template <class Dlg = ui::Dialog>
    Dlg* tool() {
        return onUi([&] {
            ui::Window* w = session.context().innermostModalWindow();
            return w == dlg.get() ? nullptr : dynamic_cast<Dlg*>(w);
        });
    }
    bool checked(int id) {
        return onUi([&] { return tool()->control(id).check() == 1; });
    }
    std::string toolText(int id) {
        return onUi([&] { return tool()->control(id).text(); });
    }
    ui::Color textColor(int id) {
        return onUi([&] { return tool()->controlColors(&tool()->control(id)).textColor; });
    }
    bool waitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        return session.robot().waitUntil(condition, bound);
    }
};
