#pragma once
// The chip page in a small host dialog on the headless backend, with simulated chips on
// pseudo-terminals named as COM ports in a folder of the test's own.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chiptools/page/TAB_STRIXEL.h"
#include "tests/support/chipports.h"
#include "ui/Dialog.h"
#include "ui/PropertySheet.h"
#include "ui/headless/Session.h"

namespace chippagetest {

using Lines = std::vector<std::string>;  // the 27 status lines at one update

// Stands in for the main dialog: holds the page in a page area and records every status update.
class HostDialog : public ui::Dialog {
  public:
    HostDialog();
    bool OnInitDialog() override;

    TAB_STRIXEL page;
    ui::PropertySheet area;

    std::vector<Lines> updates() const;
    // Page enabled at each update.
    std::vector<bool> pageEnabledAtUpdates() const;

  private:
    ui::LResult OnStatusUpdate(ui::WParam, ui::LParam);
    mutable std::mutex lock_;
    std::vector<Lines> updates_;
    std::vector<bool> enabled_;
};

class ChipPageTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A simulated chip as COM comNumber.
    sim::PtyStrixel& addChip(int comNumber, const sim::StrixelConfig& config = {}) {
        return ports_.addChip(comNumber, config);
    }
    // A bare pseudo-terminal as COM comNumber, for a line that is silent or sends noise.
    tbtest::PtyPair& addLine(int comNumber) { return ports_.addLine(comNumber); }

    // Shows the page and waits until its init has run.
    void openPage();
    TAB_STRIXEL& page() { return host_->page; }
    ui::headless::Robot& robot() { return session_->robot(); }
    ui::headless::Session& session() { return *session_; }

    std::string line(int n) const;
    std::vector<Lines> updates() const { return host_->updates(); }
    std::vector<bool> hostPageEnabledAtUpdates() const { return host_->pageEnabledAtUpdates(); }
    // Clicks Search and Connect and waits until the search worker has ended.
    void searchAndWait();
    // Closes the host dialog with its close box, as the user closes the main dialog, and waits
    // until it and the page's workers have ended: the seconds that took.
    double closeHost();
    // The page reads each echo once after its fixed wait, which a simulated chip on a loaded
    // machine can miss; where finding the chip is not what a test checks, these repeat Connect
    // Manually / Search and Connect (at most attempts times) while an attempt ends in "No
    // Strixel Detected...", as a technician would. True when the chip is connected at the end.
    bool connectManually(int attempts = 10);
    bool searchUntilFound(int attempts = 10);
    bool waitUntil(const std::function<bool()>& condition, int ms = 30000);
    // Message boxes shown so far.
    std::vector<ui::headless::MessageBoxRecord> boxes() const { return session_->record().messageBoxes; }
    // Runs a page routine on the UI thread.
    template <class F>
    auto onUi(F&& f) {
        return session_->onUi(std::forward<F>(f));
    }

    tbtest::ChipPorts ports_;

  private:
    std::unique_ptr<HostDialog> host_;
    std::unique_ptr<ui::headless::Session> session_;
};

using tbtest::FramesOf;

}  // namespace chippagetest
