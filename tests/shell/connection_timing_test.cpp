// The standard mode's station connection over simulated stations on pseudo-terminals: the
// search, the chooser, each station's page and information, Disconnect, the searches that find
// little or nothing, and the reconnection. What the search finds hangs on the stations answering
// within the device core's reply windows, so these are timing tests.
#include <algorithm>

#include "app/shared/AppMessages.h"
#include "app/shared/Stations.h"
#include "chiptools/common/ChipGlobals.h"
#include "devlib/calfile.h"
#include "platform/sysfsprobe.h"
#include "stations/pages/TAB_IMU.h"
#include "tests/shell/StandardModeFixture.h"

namespace {
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The reference value is the byte sum without the final byte. The image must not be empty, since a
// size of 0 would hand calfileByteSum a length of -1.
uint8_t sumOfAllButLast(const tbtest::CalBytes& image) {
    return calfileByteSum(image.data(), static_cast<int>(image.size()) - 1);
}
}  // namespace

class ConnectionTest : public StandardModeFixture {};

// One connection serves four choices in turn. The Strixel has to come last: choosing it closes the
// device library, zeroes the device count and turns Select off, so no further station could be
// picked without a new search.
TEST_F(ConnectionTest, FourStationsAreListedAndEachGetsItsPageAndInformation) {
    const auto tb3 = tbtest::StationBench::imuImage(12, 1111);
    const auto brindle = tbtest::StationBench::imuImage(12, 2222);
    bench.addImu(1, 62, tb3);
    bench.addImu(2, 100, brindle);
    bench.addCamera(3, 104, tbtest::StationBench::cameraBlock(3333));
    bench.addStrixel(4);
    open();
    session.robot().click(*dlg, IDC_CONNECT);
    EXPECT_EQ(line(0), "Connection: Searching...");

    DLG_DeviceSelection* c = chooser();
    ASSERT_NE(c, nullptr);
    // The second argument of addImu decides the family shown: 62 is listed as TB3 and 100 as
    // Brindle. Rows follow the port numbers, so row n of the chooser is port n + 1 here.
    EXPECT_EQ(chooserRows(*c),
              (std::vector<std::string>{"PORT 01: IMU - (TB3)", "PORT 02: IMU - (Brindle)",
                                        "PORT 03: Camera - (Unknown)", "PORT 04: Strixel - (Unknown)"}));
    EXPECT_EQ(line(1), "CONNECTION STATUS: Connected Successfully.");
    // Each IMU's checksum is that of its own image, read raw.
    EXPECT_EQ(g_calibrationChecksum[0], sumOfAllButLast(tb3));
    EXPECT_EQ(g_calibrationChecksum[1], sumOfAllButLast(brindle));
    // The images differ in their serials. If their sums happened to agree, the two checks above
    // would also pass with the slots swapped, so the test insists that they differ.
    EXPECT_NE(g_calibrationChecksum[0], g_calibrationChecksum[1]);
    EXPECT_EQ(g_calImageSizes[0], static_cast<int>(tb3.size()));
    EXPECT_EQ(g_imuCalRecords[0].serial, 1111u);
    EXPECT_EQ(g_imuCalRecords[1].serial, 2222u);
    // The camera sits on port 3 yet its record is in slot 0, so this array is not indexed by port.
    EXPECT_EQ(g_cameraCalRecords[0].serial, 3333u);

    choose(*c, 0);
    EXPECT_EQ(activePage(), &dlg->m_imuPage);
    EXPECT_TRUE(g_familyTb3.load());
    EXPECT_EQ(caption(IDC_CONNECT), "Disconnect");
    for (int id : {IDC_CONNECT, IDC_SELECT, IDC_SHOW_INFO}) EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(IDC_CANCEL_TESTS));
    EXPECT_EQ(line(0), "Connection: \tSuccess");
    EXPECT_EQ(line(1), "Device Type: \tInertial Measurement Unit");
    EXPECT_EQ(line(7), "Station Type: TAMBLIN 3");
    EXPECT_EQ(line(9), "Port Number: 1");
    EXPECT_EQ(line(5), "Serial Number: 1111");
    EXPECT_EQ(line(10), "Temperature: 30 Degrees Celsius");
    EXPECT_EQ(g_connectionState.load(), 2);

    session.robot().click(*dlg, IDC_SELECT);
    c = chooser();
    ASSERT_NE(c, nullptr);
    choose(*c, 1);
    EXPECT_EQ(activePage(), &dlg->m_brindlePage);
    // The count stays at two after the second choice, so the first station's page was taken out
    // rather than kept. After a disconnect one page is left, the blank one.
    EXPECT_EQ(onUi([&] { return dlg->m_pageArea.pageCount(); }), 2);
    EXPECT_EQ(line(7), "Station Type: VT-310 BRINDLE");
    EXPECT_EQ(line(9), "Port Number: 2");
    EXPECT_EQ(line(10), "URMs Present (Ultrasonic Receiver Modules): 0");
    EXPECT_EQ(line(11), "Joysticks Present: 0");

    session.robot().click(*dlg, IDC_SELECT);
    c = chooser();
    ASSERT_NE(c, nullptr);
    choose(*c, 2);
    EXPECT_EQ(activePage(), &dlg->m_lumo2Page);
    EXPECT_EQ(g_selectedClass.load(), kClassCamera);
    EXPECT_EQ(line(1), "Device Type: \tCamera");
    EXPECT_EQ(line(3), "");
    EXPECT_EQ(line(4), "Device Version: 104");
    EXPECT_EQ(line(6), "Serial Number: 3333");
    EXPECT_EQ(line(7), "Port Number: 3");

    session.robot().click(*dlg, IDC_SELECT);
    c = chooser();
    ASSERT_NE(c, nullptr);
    choose(*c, 3);
    // The library let the chip go, and the chip page opened its port.
    EXPECT_EQ(activePage(), &dlg->m_strixelPage);
    // A result of 0 for a handle that belonged to a connected IMU shows that the library is
    // closed, not merely that the chip's own port was released.
    EXPECT_EQ(g_imuOps.getInfo(g_imuHandles[0], g_imuInfo[0]), 0);
    EXPECT_TRUE(g_sxPortOpen.load());
    // This port number counts from 0: the station listed as PORT 04 and reported as "Port Number:
    // 4" is 3 here.
    EXPECT_EQ(g_sxPort.load(), 3);
    EXPECT_EQ(caption(IDC_CONNECT), "Connect");
    EXPECT_FALSE(enabled(IDC_SELECT));
    EXPECT_EQ(g_totalDevices.load(), 0);
    // State 4 with a device count of 0 is also what a plain disconnect leaves, which is why the
    // button reads "Connect" although a station page is showing.
    EXPECT_EQ(g_connectionState.load(), 4);
    EXPECT_EQ(line(1), "Device Type: \tStrixel");
    EXPECT_EQ(line(6), "Serial Number: N/A");
    EXPECT_EQ(line(7), "Port Number: 4");
}

TEST_F(ConnectionTest, ConnectWhileConnectedDisconnects) {
    bench.addImu(1, 62, tbtest::StationBench::imuImage(12, 5));
    open();
    session.robot().click(*dlg, IDC_CONNECT);
    DLG_DeviceSelection* c = chooser();
    ASSERT_NE(c, nullptr);
    choose(*c, 0);
    // The same button connects and disconnects. Without this check the next click might start a
    // search, and the expectations below would fail for a misleading reason.
    ASSERT_EQ(caption(IDC_CONNECT), "Disconnect");

    session.robot().click(*dlg, IDC_CONNECT);
    // Disconnecting leaves 2 here, whereas a search whose chooser was escaped leaves 1.
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(caption(IDC_CONNECT), "Connect");
    EXPECT_TRUE(enabled(IDC_CONNECT));
    for (int id : {IDC_SELECT, IDC_TEST_LOG, IDC_SHOW_INFO, IDC_CANCEL_TESTS})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(onUi([&] { return dlg->m_pageArea.pageCount(); }), 1);
    EXPECT_EQ(activePage(), &dlg->m_blankPage);
    EXPECT_EQ(line(0), "CONNECTION DETAILS: N/A");
    EXPECT_EQ(line(1), "CONNECTION STATUS: N/A");
    EXPECT_EQ(g_connectionState.load(), 4);
    EXPECT_EQ(g_totalDevices.load(), 0);
    // The value -99 keeps "no search result" apart from 0, which is what a search that found
    // nothing stores.
    EXPECT_EQ(g_connectResult.load(), -99);
    EXPECT_EQ(g_imuOps.getInfo(g_imuHandles[0], g_imuInfo[0]), 0);  // the library is closed
}

TEST_F(ConnectionTest, ASearchThatFindsNothingSaysSoAndLeavesConnectOn) {
    open();
    connectAndWaitForTheEnd();
    const std::string text = statusText();
    EXPECT_TRUE(contains(text, "Connection: No devices found.")) << text;
    EXPECT_TRUE(contains(text, "CONNECTION STATUS: Autodetect Failed")) << text;
    EXPECT_TRUE(contains(text, "ATTENTION:  No Devices Detected!")) << text;
    EXPECT_TRUE(contains(text, "device tab to the right for system-specific tests.")) << text;
    EXPECT_TRUE(enabled(IDC_CONNECT));
    // Show Info stays off when there are no devices at all. In the poll test, two devices without
    // a station are enough to turn it on.
    EXPECT_FALSE(enabled(IDC_SHOW_INFO));
    EXPECT_EQ(g_connectResult.load(), 0);
    EXPECT_EQ(activePage(), &dlg->m_blankPage);
    EXPECT_TRUE(onUi([&] { return dlg->m_blankPage.isWindowEnabled(); }));
}

TEST_F(ConnectionTest, AnEscapedChooserLeavesNoPageAndConnectOn) {
    bench.addImu(1, 62, tbtest::StationBench::imuImage(12, 5));
    open();
    session.robot().click(*dlg, IDC_CONNECT);
    // This must be read straight after the click. chooser() waits for the search to get as far as
    // its dialog, and by then the moment to see the page disabled may have passed.
    EXPECT_FALSE(
        onUi([&] { return dlg->m_blankPage.isWindowEnabled(); }));  // not while the search has the ports
    DLG_DeviceSelection* c = chooser();
    ASSERT_NE(c, nullptr);
    session.robot().pressEscape(*c);
    session.robot().settle();
    EXPECT_EQ(state(), 1);
    EXPECT_TRUE(enabled(IDC_CONNECT));
    // The station found remains available after Escape, so Select stays on and the user need not
    // search again.
    EXPECT_TRUE(enabled(IDC_SELECT));
    EXPECT_EQ(activePage(), &dlg->m_blankPage);
    EXPECT_TRUE(onUi([&] { return dlg->m_blankPage.isWindowEnabled(); }));
}

TEST_F(ConnectionTest, AnImuWithoutAnImageStopsTheReadingAndTheNextKeepsItsOlderRecord) {
    bench.addImu(1, 62, tbtest::StationBench::noImage());
    bench.addImu(2, 62, tbtest::StationBench::imuImage(12, 77));
    // 4242 differs both from 0 and from the 77 in the second station's image, so the check below
    // can tell a kept record from a cleared or a freshly read one.
    g_imuCalRecords[1].serial = 4242;  // what an earlier search left
    open();
    session.robot().click(*dlg, IDC_CONNECT);
    DLG_DeviceSelection* c = chooser();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(g_calImageSizes[0], 0);
    // The second IMU has a good image, but the reading stopped at the first, so its size is 0 as
    // well.
    EXPECT_EQ(g_calImageSizes[1], 0);
    EXPECT_EQ(g_imuCalRecords[1].serial, 4242u);
    EXPECT_FALSE(g_imuCalParsed[0]);
    choose(*c, 0);
    EXPECT_EQ(line(5), "Serial Number: 0");
}

TEST_F(ConnectionTest, ACameraOfVersion101OrOlderIsRefused) {
    bench.addCamera(1, 101, tbtest::StationBench::cameraBlock(9));
    open();
    session.robot().click(*dlg, IDC_CONNECT);
    DLG_DeviceSelection* c = chooser();
    ASSERT_NE(c, nullptr);
    // An old camera is still found and listed. The refusal comes when it is chosen.
    ASSERT_EQ(chooserRows(*c), (std::vector<std::string>{"PORT 01: Camera - (Unknown)"}));
    choose(*c, 0);
    EXPECT_EQ(line(3), "ERROR: Camera version not supported.  Please upgrade firmware.");
    EXPECT_EQ(line(4), "Device Version: 101");
    EXPECT_EQ(g_testStatus.load(), 0);
}

TEST_F(ConnectionTest, AFreshSearchJudgesItsStationAfreshAndWarnsOfAnUnsupportedOne) {
    bench.addImu(1, 62, tbtest::StationBench::imuImage(12, 5));
    bench.addImu(2, 20, tbtest::StationBench::imuImage(12, 6));
    open();
    session.robot().click(*dlg, IDC_CONNECT);
    DLG_DeviceSelection* c = chooser();
    ASSERT_NE(c, nullptr);
    choose(*c, 0);
    // The supported station draws no warning, so the one expected later must come from the second
    // choice.
    EXPECT_EQ(line(3), "");
    session.robot().click(*dlg, IDC_CONNECT);  // disconnects
    session.robot().click(*dlg, IDC_CONNECT);  // and searches again
    c = chooser();
    ASSERT_NE(c, nullptr);
    choose(*c, 1);
    EXPECT_EQ(activePage(), &dlg->m_blankPage);  // type 20 gets no page
    EXPECT_EQ(line(3), "WARNING: Unsupported Device Detected");
    EXPECT_EQ(line(7), "Station Type: Unsupported Device (Lumo 1)");
    EXPECT_EQ(line(25), "An unsupported device has been detected.");
    EXPECT_EQ(line(26), "Please verify device compatability / bluetooth configuration.");
    // An unsupported station gets no page but stays connected, so the button still offers
    // Disconnect.
    EXPECT_EQ(caption(IDC_CONNECT), "Disconnect");
    EXPECT_TRUE(enabled(IDC_CONNECT));
}

namespace {
// Records whether the search's worker had stored its result when the library was closed.
class WatchingLibrary : public DeviceLibrary {
  public:
    void closeAll() override {
        // The result is noted before the base class closes anything, so the entry shows how far
        // the search had come when the close was requested.
        resultsAtClose.push_back(g_connectResult.load());
        DeviceLibrary::closeAll();
    }
    std::vector<int> resultsAtClose;
};
}  // namespace

TEST_F(ConnectionTest, EnterDuringASearchClosesTheLibraryOnlyOnceTheSearchEnded) {
    bench.addImu(1, 62, tbtest::StationBench::imuImage(12, 5));
    WatchingLibrary library;
    setDeviceLibrary(&library);
    open();
    session.robot().click(*dlg, IDC_CONNECT);
    // Enter follows the click without waiting for the chooser, so it arrives while the search is
    // under way.
    session.robot().pressEnter(*dlg);
    ASSERT_TRUE(session.robot().waitUntil([this] { return session.finished(); }));
    EXPECT_EQ(result, ui::IDOK);
    ASSERT_EQ(library.resultsAtClose.size(), 2u);
    // The first close already saw the stored result 1. A close that overtook the worker would have
    // recorded the value from before the search finished.
    EXPECT_EQ(library.resultsAtClose[0], 1);
}

namespace {
// Makes the terminal behind path hang off a USB-UART bridge in a sysfs of the test's own.
void fakeBridge(const tbtest::TempDir& sys, const std::string& path) {
    namespace fs = std::filesystem;
    // The path is resolved through any symbolic links first, because the sysfs entry is named
    // after the real terminal: "/dev/pts/7" gives the name "7" and the entry class/tty/7.
    const std::string node = fs::canonical(path).string();
    const std::string name = node.substr(node.rfind('/') + 1);
    sys.write("devices/usb1/1-2/idVendor", "10c4\n");
    sys.write("devices/usb1/1-2/idProduct", "ea60\n");
    fs::create_directories(sys.file("devices/usb1/1-2/1-2:1.0"));
    fs::create_directories(sys.file("class/tty/" + name));
    // The link target is relative to class/tty/<name>, so three steps up reach the root of the
    // temporary tree. It names the interface directory, and the vendor and product files lie one
    // level above it.
    fs::create_directory_symlink("../../../devices/usb1/1-2/1-2:1.0",
                                 sys.file("class/tty/" + name + "/device"));
}
}  // namespace

TEST_F(ConnectionTest, ReinitialisingSaysWhatToDoByTheKindOfPortAndSearchesAgain) {
    struct Case {
        bool bridge;
        std::vector<std::pair<std::string, std::string>> boxes;  // caption, text
    };
    const Case cases[] = {
        {false,
         {{"Power Cycle", "Please cycle the power to the device."},
          {"Restarting", "Tollbench will now reinitialize the Device"}}},
        {true, {{"Restarting", "Tollbench will now reinitialize the USB Device"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bridge ? "USB bridge" : "serial port");
        tbtest::StationBench stations;
        tbtest::TempDir sys;
        sim::PtyStation& imu = stations.addImu(1, 62, tbtest::StationBench::imuImage(12, 5));
        if (k.bridge) fakeBridge(sys, imu.path());
        // The root is redirected in the serial case too. Its tree is empty, so the result does not
        // depend on the sysfs of the machine running the test.
        platform::setSysfsRoot(sys.path());
        ui::headless::Session ui;
        auto main = std::make_unique<DLG_tollbenchDlg>(0);
        // Message boxes are answered at once, otherwise the reinitialisation would wait at its
        // first box.
        ui.robot().setAutoAnswer(ui::IDOK);
        ui.start([&] { main->doModal(); });
        ASSERT_TRUE(ui.robot().waitUntil([&] { return main->isCreated(); }));
        g_sxSlowMode = true;
        ui.robot().click(*main, IDC_CONNECT);
        auto waitForChooser = [&] {
            DLG_DeviceSelection* found = nullptr;
            ui.robot().waitUntil([&] {
                // The cast gives null while another window is innermost, so polling goes on until
                // the chooser itself is up. On a timeout the caller gets null.
                found = ui.onUi(
                    [&] { return dynamic_cast<DLG_DeviceSelection*>(ui.context().innermostModalWindow()); });
                return found != nullptr;
            });
            return found;
        };
        DLG_DeviceSelection* c = waitForChooser();
        ASSERT_NE(c, nullptr);
        ui.robot().click(*c, ui::IDOK);
        ui.robot().settle();
        // Boxes shown so far are counted so that just the new ones are compared: two for the
        // serial port, one for the bridge.
        const size_t before = ui.record().messageBoxes.size();
        ui.onUi([&] { main->sendMessage(WM_APP_REINIT_DEVICE, 0, 0); });
        const auto boxes = ui.record().messageBoxes;
        ASSERT_EQ(boxes.size(), before + k.boxes.size());
        for (size_t i = 0; i < k.boxes.size(); ++i) {
            EXPECT_EQ(boxes[before + i].caption, k.boxes[i].first);
            EXPECT_EQ(boxes[before + i].text, k.boxes[i].second);
        }
        EXPECT_TRUE(ui.onUi([&] { return main->isWindowEnabled(); }));
        // The reconnection is a new search.
        c = waitForChooser();
        ASSERT_NE(c, nullptr);
        ui.robot().pressEscape(*c);
        // The chooser was escaped first because it runs inside the main dialog's modal loop. The
        // wait that follows lets that loop end before main is destroyed with this pass of the
        // loop.
        ui.onUi([&] { main->endDialog(ui::IDCANCEL); });
        ui.robot().waitUntil([&] { return ui.finished(); });
        platform::setSysfsRoot("");
    }
}
