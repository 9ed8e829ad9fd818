// Search and Connect on the chip page: ports, baud rates, addresses and the acceptance rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "app/connection/StationTables.h"
#include "app/shared/AppGlobals.h"
#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "tests/chiptools/page/ChipPageFixture.h"

namespace chippagetest {
namespace {

constexpr const char* kNotFound = "No Strixel Detected...";

sim::StrixelConfig chipAt(uint8_t address, int baudDivisor) {
    sim::StrixelConfig cfg;
    cfg.address = address;
    cfg.baudDivisor = baudDivisor;
    return cfg;
}

class Search : public ChipPageTest {};

TEST_F(Search, ScanAllAddressesFindsAChipAtAddressFive) {
    addChip(3, chipAt(5, 4));  // COM3, 230400
    openPage();
    robot().check(page(), IDC_SX_SCAN_ALL_ADDRESSES, true);
    ASSERT_TRUE(searchUntilFound());

    EXPECT_EQ(g_sxAddress, 5);
    EXPECT_EQ(g_sxPort, 2);
    EXPECT_EQ(g_sxBaudRate, 230400);
    auto& ports = page().combo(IDC_SX_COMM_PORT);
    auto& rates = page().combo(IDC_SX_BAUD_RATE);
    EXPECT_EQ(ports.itemText(ports.curSel()), "3");
    EXPECT_EQ(rates.itemText(rates.curSel()), "230400");
    EXPECT_EQ(line(0), "Connection: \tSuccess");
    EXPECT_EQ(line(8), "Port Number: \t3");
    EXPECT_EQ(line(9), "Baud Rate: \t230400");
    EXPECT_TRUE(page().control(IDC_SX_SHOW_REGISTERS).isEnabled());
}

TEST_F(Search, WithoutScanOnlyAddressZeroIsTried) {
    addChip(3, chipAt(5, 4));
    openPage();
    searchAndWait();
    EXPECT_FALSE(g_sxPortOpen);
    EXPECT_EQ(g_sxAddress, 0);
    EXPECT_EQ(line(3), kNotFound);
    // The lists show the last try.
    auto& rates = page().combo(IDC_SX_BAUD_RATE);
    EXPECT_EQ(rates.curSel(), 4);
    EXPECT_EQ(g_sxBaudRate, 921600);
}

TEST_F(Search, ConnectManuallyAfterASearchPingsTheFoundAddress) {
    auto& chip = addChip(3, chipAt(5, 4));
    openPage();
    robot().check(page(), IDC_SX_SCAN_ALL_ADDRESSES, true);
    ASSERT_TRUE(searchUntilFound());

    chip.chip().clearFramesReceived();
    robot().click(page(), IDC_SX_CONNECT_MANUALLY);
    ASSERT_TRUE(waitUntil([&] { return !chip.chip().framesReceived().empty(); }, 5000));
    const auto frames = FramesOf(chip);
    EXPECT_EQ(frames.front(), (std::vector<uint8_t>{0xA5, 0x50, 0x0B}));
}

// Several ports: one silent, one sending noise, the chip on the last at its highest speed.
TEST_F(Search, SearchOverSilentNoisyAndChipPorts) {
    addLine(1);
    auto& noisy = addLine(2);
    addChip(3, chipAt(0, 1));  // 921600: the last try of all
    openPage();

    std::atomic<bool> searching{true};
    std::atomic<int> highestProgress{0};
    std::thread noise([&] {
        while (searching) {
            noisy.write(std::string(64, '\x55'), 0.5);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    std::thread watcher([&] {
        while (searching) {
            highestProgress = std::max(highestProgress.load(), page().progress(IDC_SX_PROGRESS).pos());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    searchUntilFound();
    searching = false;
    noise.join();
    watcher.join();

    EXPECT_TRUE(g_sxPortOpen);
    EXPECT_EQ(g_sxPort, 2);
    EXPECT_EQ(g_sxBaudRate, 921600);
    EXPECT_GT(highestProgress.load(), 0) << "the bar moves with the failed tries";
    EXPECT_EQ(page().progress(IDC_SX_PROGRESS).pos(), 0) << "and is back at 0 at the end";
    EXPECT_TRUE(page().isWindowEnabled());

    // From "Searching..." to the report, every update came from a disabled page.
    const auto all = updates();
    const auto enabled = hostPageEnabledAtUpdates();
    size_t first = all.size();
    for (size_t i = 0; i < all.size() && first == all.size(); ++i)
        if (all[i][1] == "Searching...") first = i;
    ASSERT_LT(first, all.size());
    EXPECT_TRUE(all[first][0].empty()) << "the lines were cleared first";
    for (size_t i = first; i < all.size(); ++i) EXPECT_FALSE(enabled[i]) << "update " << i;
    EXPECT_EQ(all.back()[0], "Connection: \tSuccess");
    EXPECT_EQ(all.back()[1], "Device Type: \tStrixel");
}

// Pings per address on a silent line: two per try, one try per baud rate.
std::map<int, int> pingsByAddress(tbtest::PtyPair& line) {
    const std::string sent = line.readUntilQuiet(0.2, 5.0);
    std::map<int, int> pings;
    for (size_t i = 0; i + 2 < sent.size(); i += 3) {
        EXPECT_EQ(static_cast<uint8_t>(sent[i]), 0xA5) << "byte " << i;
        pings[static_cast<uint8_t>(sent[i + 1]) >> 4]++;
    }
    return pings;
}

TEST_F(Search, OnePortGivesFiveTriesPerAddress) {
    auto& silent = addLine(1);
    openPage();
    searchAndWait();
    EXPECT_EQ(line(3), kNotFound);
    EXPECT_EQ(pingsByAddress(silent), (std::map<int, int>{{0, 10}}));

    robot().check(page(), IDC_SX_SCAN_ALL_ADDRESSES, true);
    searchAndWait();
    std::map<int, int> expected;
    for (int a = 0; a < 8; ++a) expected[a] = 10;
    EXPECT_EQ(pingsByAddress(silent), expected);
}

TEST_F(Search, StationsWithoutAVsdpDeviceAcceptNoPort) {
    addChip(2);
    g_totalDevices = 3;  // the standard mode found stations, none of them chip-based
    openPage();
    searchAndWait();
    EXPECT_FALSE(g_sxPortOpen);
    EXPECT_EQ(line(3), kNotFound);
}

TEST_F(Search, StationsWithAVsdpDeviceAcceptOnlyItsPort) {
    addChip(2);
    g_totalDevices = 1;
    g_vsdpOps.count = 1;
    g_vsdpInfo[0].header.stationSlot = 1;  // COM2
    openPage();
    EXPECT_TRUE(searchUntilFound());
    EXPECT_EQ(g_sxPort, 1);
}

TEST_F(Search, NoPortsGivesTheInstallBox) {
    openPage();  // the init fills the list: no port opens
    const auto shown = boxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().caption, "No COMM Ports Detected");
    EXPECT_EQ(shown.back().text, "Please install communication port(s) and restart the application.");
    EXPECT_EQ(page().combo(IDC_SX_COMM_PORT).count(), 0);
}

// Closing the main dialog ends the program: a search in the slow mode over eight silent ports
// at every address would take minutes, but stops after the try it is in, and no port is pinged
// once the window has gone.
TEST_F(Search, ClosingDuringASearchEndsItBetweenTriesAndLeavesThePortsAlone) {
    std::vector<tbtest::PtyPair*> lines;
    for (int com = 1; com <= 8; ++com) lines.push_back(&addLine(com));
    g_sxSlowMode = true;  // 2 s a try
    openPage();
    robot().check(page(), IDC_SX_SCAN_ALL_ADDRESSES, true);
    robot().click(page(), IDC_SX_SEARCH_AND_CONNECT);
    ASSERT_TRUE(waitUntil([&] { return !lines[0]->readUntilQuiet(0.05, 5.0).empty(); }, 10000))
        << "the search pings COM1";
    EXPECT_LT(closeHost(), 10.0) << "one try of about 2 s, not the whole search";
    EXPECT_FALSE(g_sxPortOpen);
    for (auto* l : lines) l->readUntilQuiet(0.05, 1.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i]->readUntilQuiet(0.05, 0.2), "") << "COM" << i + 1 << " pinged after the close";
}

}  // namespace
}  // namespace chippagetest
