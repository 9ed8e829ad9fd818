/*
 * Runs the chip page inside a host dialog on a headless session and gives tests blocking helpers
 * to drive it. openPage creates the host and then the session that runs it; from there the host
 * copies all status lines at each update, and the search helper reads those copies to follow the
 * worker. The session's start routine uses the host, so the session has to be ended before the
 * host is destroyed. The repeating helpers judge an attempt by the global status lines and report
 * the global port flag.
 */
#include "tests/chiptools/page/ChipPageFixture.h"

#include <chrono>

#include "app/shared/AppMessages.h"
#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace chippagetest {

HostDialog::HostDialog() : ui::Dialog(IDD_TOLLBENCH_DIALOG) {
    onMessage(WM_APP_STATUS_UPDATE, &HostDialog::OnStatusUpdate);
}

bool HostDialog::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    area.addPage(page);
    area.create(this, {356, 0});
    area.setActivePage(0);
    return true;
}

ui::LResult HostDialog::OnStatusUpdate(ui::WParam, ui::LParam) {
    Lines lines;
    for (int i = 0; i < kStatusLineCount; ++i) lines.push_back(g_statusLines.get(i));
    // Lines and page state are gathered before the lock, which then covers both appends, so that
    // an index means the same update in either list.
    const bool enabled = page.isWindowEnabled();
    std::lock_guard<std::mutex> hold(lock_);
    updates_.push_back(std::move(lines));
    enabled_.push_back(enabled);
    return 0;
}

std::vector<Lines> HostDialog::updates() const {
    std::lock_guard<std::mutex> hold(lock_);
    return updates_;
}

std::vector<bool> HostDialog::pageEnabledAtUpdates() const {
    std::lock_guard<std::mutex> hold(lock_);
    return enabled_;
}

void ChipPageTest::SetUp() {
    res::registerAll();
}

void ChipPageTest::TearDown() {
    session_.reset();  // ends the dialog and the page's workers first
    host_.reset();
}

void ChipPageTest::openPage() {
    session_.reset();  // a page shown before goes first
    host_.reset();
    host_ = std::make_unique<HostDialog>();
    session_ = std::make_unique<ui::headless::Session>();
    // Boxes are recorded; a test that cares about one reads the record.
    robot().setAutoAnswer(ui::IDOK);
    session_->start([this] { host_->doModal(); });
    ASSERT_TRUE(robot().waitUntil([this] { return host_->page.isCreated(); }));
    robot().settle();
}

std::string ChipPageTest::line(int n) const {
    return g_statusLines.get(n);
}

bool ChipPageTest::waitUntil(const std::function<bool()>& condition, int ms) {
    return robot().waitUntil(condition, ui::headless::Robot::Duration(ms));
}

void ChipPageTest::searchAndWait() {
    // Only updates from here on count. Without this mark, a repeated search would find the
    // "Searching..." of the one before and go on too early.
    const size_t before = updates().size();
    robot().click(page(), IDC_SX_SEARCH_AND_CONNECT);
    // The worker disables the page before its "Searching..." and enables it as its last step.
    auto searched = [&] {
        const auto all = updates();
        for (size_t i = before; i < all.size(); ++i)
            if (all[i][1] == "Searching...") return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(searched, 60000));
    // The page is also enabled before the worker starts, so this wait proves the end of the search
    // only after the one above.
    ASSERT_TRUE(waitUntil([&] { return page().isWindowEnabled(); }, 120000));
    robot().settle();
}

double ChipPageTest::closeHost() {
    const auto start = std::chrono::steady_clock::now();
    robot().closeBox(*host_);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(waitUntil([this] { return session_->finished(); }, 120000));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

namespace {
// What an attempt shows when no echo came in time.
bool echoMissed() {
    return g_statusLines.get(3) == "No Strixel Detected...";
}
}  // namespace

bool ChipPageTest::connectManually(int attempts) {
    const uint8_t address = g_sxAddress;  // a failed attempt puts it back to 0
    for (int i = 0; i < attempts; ++i) {
        g_sxAddress = address;
        robot().click(page(), IDC_SX_CONNECT_MANUALLY);
        // Only a missed echo is worth another try; success and other failures, such as a port that
        // does not open, both end the loop, and the port flag tells them apart.
        if (!echoMissed()) break;
    }
    return g_sxPortOpen;
}

bool ChipPageTest::searchUntilFound(int attempts) {
    for (int i = 0; i < attempts; ++i) {
        searchAndWait();
        if (!echoMissed()) break;
    }
    return g_sxPortOpen;
}

}  // namespace chippagetest
