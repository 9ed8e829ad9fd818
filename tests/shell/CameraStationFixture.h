#pragma once
// The main dialog in the standard mode connected to one simulated camera on a pseudo-terminal,
// on the camera page, with the program's folder (Data, Data/Images, Bin) the test's own.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shared/AppGlobals.h"
#include "sim/stations/camera.h"
#include "tests/shell/StandardModeFixture.h"

class CameraStationFixture : public StandardModeFixture {
  protected:
    static constexpr uint32_t kSerial = 4321;

    // A camera of the build on COM1, found, chosen and given its page.
    void connectCamera(int build = 104) {
        station = &bench.addCamera(1, build, tbtest::StationBench::cameraBlock(kSerial));
        open();
        for (const char* folder : {"Data/Images", "Bin"})
            std::filesystem::create_directories(work.file(folder));
        // The programming worker goes back to the program's folder: the test's own.
        g_programFolder = work.path();
        session.robot().click(*dlg, IDC_CONNECT);
        DLG_DeviceSelection* c = chooser();
        ASSERT_NE(c, nullptr);
        choose(*c, 0);
        ASSERT_EQ(activePage(), &dlg->m_lumo2Page);
    }

    TAB_LUMO2& page() { return dlg->m_lumo2Page; }
    using StandardModeFixture::enabled;
    bool enabled(int id, ui::Window& w) {
        return onUi([&] { return w.control(id).isEnabled(); });
    }
    // Runs the command of a control on the UI thread as its handler would, for buttons the page
    // keeps disabled.
    void dispatch(ui::Window& w, int id) {
        session.context().post([&w, id] { w.dispatchCommand(id); });
    }

    // What the camera heard and holds.
    template <class F>
    auto camera(F&& use) {
        decltype(use(std::declval<sim::SimCamera&>())) out{};
        station->bus().withCamera(0, [&](sim::SimCamera& c) { out = use(c); });
        return out;
    }
    // The camera operations of the code, each as its words after the code.
    std::vector<std::vector<uint16_t>> operations(uint16_t code) {
        return camera([code](sim::SimCamera& c) {
            std::vector<std::vector<uint16_t>> out;
            for (const sim::CameraOperation& op : c.operations())
                if (op.words[0] == code) out.emplace_back(op.words.begin() + 1, op.words.end());
            return out;
        });
    }

    // Whether the tool's dialog has ended and the main dialog is the innermost modal window again.
    bool backOnMainDialog() {
        return session.robot().waitUntil(
            [&] { return onUi([&] { return session.context().innermostModalWindow(); }) == dlg.get(); });
    }

    std::string file(const std::string& name) { return work.read(name); }
    std::vector<std::string> boxTexts() {
        std::vector<std::string> texts;
        for (const auto& b : session.record().messageBoxes) texts.push_back(b.text);
        return texts;
    }
    bool boxShown(const std::string& text) {
        for (const std::string& t : boxTexts())
            if (t == text) return true;
        return false;
    }

    sim::PtyStation* station = nullptr;
};
