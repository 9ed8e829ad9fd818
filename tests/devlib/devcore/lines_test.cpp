// The lines of a port: trigger, power by DTR or the board's pins, flush and speed; the URM
// window and channel.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devlib/gpio.h"
#include "tests/devlib/devcore/devcorerig.h"

namespace {

using dctest::device;

// Lists the line changes logged from index from on, as "RTS+" for raised and "DTR-" for dropped.
// Callers note the log's size beforehand, so what opening a port did to its lines stays out; a
// from at the end of the log gives an empty list.
std::vector<std::string> changesSince(const sim::StationBus& bus, size_t from) {
    std::vector<std::string> out;
    const auto log = bus.lineLog();
    for (size_t i = from; i < log.size(); ++i) out.push_back(log[i].line + (log[i].on ? "+" : "-"));
    return out;
}

class Lines : public dctest::DevcoreRig {};

TEST_F(Lines, TheTriggerReachesOnlyOpenPortsThatUseIt) {
    dctest::Station& a = station(0);
    dctest::Station& b = station(1);
    dctest::Station& c = station(2);
    port(1)->triggerEnabled = 0;
    devcoreClosePort(port(2));
    // The sizes are taken after the opens and the close, so that only the trigger calls below can
    // add entries.
    const size_t fa = a.bus.lineLog().size(), fb = b.bus.lineLog().size(), fc = c.bus.lineLog().size();
    EXPECT_EQ(devcoreSetTrigger(nullptr, 1), 1) << lastError();
    EXPECT_EQ(changesSince(a.bus, fa), std::vector<std::string>{"RTS+"});
    EXPECT_TRUE(changesSince(b.bus, fb).empty());
    EXPECT_TRUE(changesSince(c.bus, fc).empty());

    // The result is 1 although nothing is sent: a port with its trigger disabled is passed over,
    // not failed.
    EXPECT_EQ(devcoreSetTrigger(port(1), 0), 1) << "a port given alone, but only when it uses its trigger";
    EXPECT_TRUE(changesSince(b.bus, fb).empty());
    EXPECT_EQ(devcoreSetTrigger(port(0), 0), 1);
    EXPECT_EQ(changesSince(a.bus, fa), (std::vector<std::string>{"RTS+", "RTS-"}));

    // In board mode the trigger is the sync port's.
    g_devcore.open.boardMode = 1;
    // syncPort is a port index like those of port(), so 1 is COM2, the line of station b.
    g_devcore.open.syncPort = 1;
    port(1)->triggerEnabled = 1;
    EXPECT_EQ(devcoreSetTrigger(nullptr, 1), 1);
    // Station a still shows just its two earlier changes, though its own trigger is enabled: with
    // no port given, board mode does not go through the open ports.
    EXPECT_EQ(changesSince(a.bus, fa), (std::vector<std::string>{"RTS+", "RTS-"}));
    EXPECT_EQ(changesSince(b.bus, fb), std::vector<std::string>{"RTS+"});
}

TEST_F(Lines, ATriggerThatCannotBeSetIsReported) {
    // Without a line peer the port opens, but setting RTS on it fails, which gives the error text
    // its innermost part.
    station(0, DEVCORE_PORT_PLAIN, false);
    EXPECT_EQ(devcoreSetTrigger(nullptr, 1), 0);
    EXPECT_EQ(
        lastError(),
        "Error asserting trigger for COM1 (Error setting RTS for COM1 (Inappropriate ioctl for device))");
    // Cleared so that the next text can come from the toggle alone, which puts its own prefix
    // before the message of the failed set.
    devcoreClearError();
    EXPECT_EQ(devcoreToggleTrigger(port(0)), 0);
    EXPECT_EQ(lastError(),
              "Error toggling trigger: Error asserting trigger for COM1 (Error setting RTS for COM1 "
              "(Inappropriate ioctl for device))");
}

// The pulse is measured between the two log entries on the test clock, so the tolerance can be as
// tight as 1e-12 s.
TEST_F(Lines, ATriggerPulseIs120Microseconds) {
    dctest::Station& s = station(0);
    const size_t from = s.bus.lineLog().size();
    EXPECT_EQ(devcoreToggleTrigger(nullptr), 1);
    const auto log = s.bus.lineLog();
    ASSERT_EQ(log.size(), from + 2);
    EXPECT_EQ(log[from].line, "RTS");
    EXPECT_TRUE(log[from].on);
    EXPECT_FALSE(log[from + 1].on);
    EXPECT_NEAR(log[from + 1].time - log[from].time, 0.00012, 1e-12);
}

TEST_F(Lines, ABoardWithoutTriggerLineRefusesTriggerCalls) {
    station(0);
    // Hardware 2 without a sync port has no trigger, so both calls fail, with a short text that
    // names no port.
    g_devcore.open.sdpHardware = 2;
    EXPECT_EQ(devcoreSetTrigger(port(0), 1), 0);
    EXPECT_EQ(lastError(), "Error setting trigger");
    devcoreClearError();
    EXPECT_EQ(devcoreToggleTrigger(nullptr), 0);
    EXPECT_EQ(lastError(), "Error toggling trigger");
    // Index 0 is a real sync port, COM1, and does not mean "none"; setting it is enough to make
    // the same call succeed.
    g_devcore.open.syncPort = 0;
    EXPECT_EQ(devcoreSetTrigger(port(0), 1), 1) << "with a sync port the trigger is its RTS";
}

TEST_F(Lines, PowerIsDtrExceptOnBluetoothAndInvertedOnTheBoardsFifthPort) {
    struct Case {
        const char* what;
        int index;
        int kind;
        int boardMode;
        int on;
        std::vector<std::string> changes;
        // Seconds the call itself takes on the test clock.
        double waited;
    };
    // Both "off" and "on" start from a freshly opened port and both expect an entry, so the log
    // also records a setting that leaves DTR at the level it had. An inverted port shows DTR- for
    // on and DTR+ for off, and needs all three: index 4, board mode and a plain port.
    const Case cases[] = {
        {"off", 0, DEVCORE_PORT_PLAIN, 0, 0, {"DTR-"}, 0},
        {"on", 0, DEVCORE_PORT_PLAIN, 0, 1, {"DTR+"}, 0},
        {"Bluetooth: nothing", 0, DEVCORE_PORT_BLUETOOTH, 0, 0, {}, 0},
        {"board, fifth port, on: inverted after 3 s", 4, DEVCORE_PORT_PLAIN, 1, 1, {"DTR-"}, 3.0},
        {"board, fifth port, off: inverted", 4, DEVCORE_PORT_PLAIN, 1, 0, {"DTR+"}, 0},
        {"board, fifth port on a USB bridge", 4, DEVCORE_PORT_USB_BRIDGE, 1, 1, {"DTR+"}, 0},
        {"board, fifth port on the PCI card", 4, DEVCORE_PORT_PCI3, 1, 1, {"DTR+"}, 0},
        {"fifth port outside board mode", 4, DEVCORE_PORT_PLAIN, 0, 1, {"DTR+"}, 0},
        {"board, another port", 3, DEVCORE_PORT_PLAIN, 1, 1, {"DTR+"}, 0},
    };
    for (const Case& c : cases) {
        // Has to come before station(): it drops the last case's station and puts the core, board
        // mode included, back to its start.
        startAfresh();
        dctest::Station& s = station(c.index, c.kind);
        // Set after the port is opened, so the opening runs alike in each case and board mode
        // bears on devcoreSetPower alone.
        g_devcore.open.boardMode = c.boardMode;
        const size_t from = s.bus.lineLog().size();
        const double start = now();
        EXPECT_EQ(devcoreSetPower(port(c.index), c.on), 1) << c.what << ": " << lastError();
        EXPECT_EQ(changesSince(s.bus, from), c.changes) << c.what;
        EXPECT_NEAR(now() - start, c.waited, 1e-9) << c.what;
    }
}

TEST_F(Lines, DtrPowersTheStation) {
    dctest::Station& s = station(0);
    s.bus.addDevice(device(0));
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    ASSERT_EQ(devcoreSetPower(port(0), 0), 1);
    EXPECT_FALSE(s.bus.powered());
    uint8_t value = 0;
    // With no retries the silent station costs a single time-out.
    g_devcore.switches.retry = 0;
    EXPECT_EQ(devcoreGetMemoryBlock(r, 0, 1, &value), DEV_TIMEOUT) << "silent while off";
    ASSERT_EQ(devcoreSetPower(port(0), 1), 1);
    wait(0.005);  // the station boots
    EXPECT_EQ(devcoreGetMemoryBlock(r, 0, 1, &value), 1) << lastError();
    // The byte at address 0 of the device's memory is its type, so the right value shows that the
    // station itself answered.
    EXPECT_EQ(value, DEVCORE_TYPE_IMU);

    devcoreClosePort(port(0));
    EXPECT_FALSE(s.bus.powered()) << "closing powers the devices off";
    EXPECT_EQ(port(0)->open, 0);
    // Closing a port that is already closed leaves it closed.
    devcoreClosePort(port(0));
    EXPECT_EQ(port(0)->open, 0);
}

class BoardPower : public dctest::DevcoreRig {
  protected:
    // The base set-up resets the library, so it runs before the values written to g_devcore here.
    // The root and the pin folders must be in place before gpioOpen, which then works in the
    // temporary folder and not on the machine's own pins.
    void SetUp() override {
        DevcoreRig::SetUp();
        gpioResetForTests();
        gpioSetSysfsRoot(sys_.path().c_str());
        sys_.write("kernel/debug/omap_mux/.keep", "");
        sys_.write("class/gpio/export", "");
        for (int g :
             {87, 81, 80, 9, 8, 76, 89, 77, 75, 61, 32, 33, 86, 62, 37, 46, 88, 73, 26, 27, 65, 44, 39})
            std::filesystem::create_directories(sys_.file("class/gpio/gpio" + std::to_string(g)));
        sys_.write("class/gpio/gpio44/value", "0\n");
        sys_.write("class/gpio/gpio39/value", "0\n");
        work_.write("hardware.cfg", "#SDP\nsdpHardware = 2\n");
        ASSERT_EQ(gpioOpen(), 1) << gpioLastError();
        g_devcore.open.sdpHardware = 2;
        g_devcore.open.boardMode = 1;
        g_devcore.open.portsPerUnit = 1;
    }
    void TearDown() override {
        // The GPIO state is reset while its folder still exists, and the root is put back so that
        // later tests do not find a deleted folder.
        gpioResetForTests();
        gpioSetSysfsRoot(nullptr);
        DevcoreRig::TearDown();
    }
    std::string value(int gpio) { return sys_.read("class/gpio/gpio" + std::to_string(gpio) + "/value"); }

    tbtest::TempDir sys_;
};

// No port is opened here: on this hardware power goes through the pins and needs no serial line.
// The slot picks a mask of pins, which are switched together.
TEST_F(BoardPower, ThePortsSlotChoosesItsPins) {
    // Slot 0 is pins 0x1 (GPIO 81) and 0x10000 (GPIO 33).
    ASSERT_EQ(devcoreSetPower(port(0), 1), 1) << lastError();
    EXPECT_EQ(value(81), "1");
    EXPECT_EQ(value(33), "1");
    ASSERT_EQ(devcoreSetPower(port(0), 0), 1);
    EXPECT_EQ(value(81), "0");
    EXPECT_EQ(value(33), "0");

    // Slot 4 (0x400020: GPIO 73 and 89) switches 0x180 (GPIO 77 and 75) off with it.
    ASSERT_EQ(gpioSetOutputs(0x180, 0x180), 1);
    // Index 4 in board mode is the port whose DTR is inverted on other hardware; here the pins
    // decide, and on writes 1 without inversion.
    ASSERT_EQ(devcoreSetPower(port(4), 1), 1);
    EXPECT_EQ(value(73), "1");
    EXPECT_EQ(value(89), "1");
    EXPECT_EQ(value(77), "1") << "on leaves 0x180 alone";
    ASSERT_EQ(devcoreSetPower(port(4), 0), 1);
    for (int g : {73, 89, 77, 75}) EXPECT_EQ(value(g), "0") << g;

    // No pin beyond slot 5, nor before the range.
    const std::string before = value(81);
    EXPECT_EQ(devcoreSetPower(port(6), 1), 1);
    // The slot is counted from firstPort, so port 1 now has slot -1. Like slot 6 above, it has no
    // pins, and the call succeeds without switching any.
    g_devcore.open.firstPort = 2;
    EXPECT_EQ(devcoreSetPower(port(1), 1), 1);
    EXPECT_EQ(value(81), before);
}

TEST_F(BoardPower, MorePortsPerUnitUseTheSecondTable) {
    // From two ports per unit on, the slots map to other pins: slot 5 now drives GPIO 76, and slot
    // 2 has none, which counts as success.
    g_devcore.open.portsPerUnit = 2;
    const std::string before9 = value(9), before76 = value(76);
    EXPECT_EQ(devcoreSetPower(port(2), 1), 1) << "slot 2 has no pin there";
    EXPECT_EQ(value(9), before9);
    ASSERT_EQ(devcoreSetPower(port(5), 1), 1);
    EXPECT_EQ(value(76), "1") << "0x100010: pin 0x10";
    (void)before76;
}

TEST_F(BoardPower, AFailedPinIsReported) {
    // The failure keeps the GPIO layer's own text in parentheses after the port's name.
    gpioResetForTests();  // the interface is not open any more
    EXPECT_EQ(devcoreSetPower(port(0), 1), 0);
    EXPECT_EQ(lastError(), "Error setting power for COM1 (GPIO interface not open)");
}

TEST_F(Lines, FlushAndSpeed) {
    dctest::Station& s = station(0);
    const int dev = s.bus.addDevice(device(0));
    // The stray bytes give the flush something to discard once the command is sent and the wait
    // has let them arrive.
    s.bus.updateFaults(dev, [](sim::StationFaults& f) { f.strayBytes = {1, 2, 3}; });
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    const uint8_t ping[1] = {0};
    ASSERT_EQ(devcoreSendCommand(r, ping, 1, -1, 0.05), 1);
    wait(0.01);
    // Set by hand, as no read has left bytes in the core; the flush must clear this count as well
    // as the serial input.
    port(0)->held = 5;
    EXPECT_EQ(devcoreFlushPort(port(0)), 1);
    EXPECT_EQ(port(0)->held, 0);
    int waiting = -1;
    ASSERT_EQ(serutilRxCount(0, &waiting), 1);
    EXPECT_EQ(waiting, 0);

    const double start = now();
    // The change takes 50 ms on the test clock. The character time must follow the speed, at ten
    // bits a character.
    EXPECT_EQ(devcoreSetPortSpeed(port(0), 230400), 1);
    EXPECT_NEAR(now() - start, 0.05, 1e-9);
    EXPECT_EQ(port(0)->baud, 230400);
    EXPECT_DOUBLE_EQ(port(0)->charTime, 10.0 / 230400);
    // A refused speed leaves the old one in force and sets no error text, so a caller has just the
    // result to go by.
    EXPECT_EQ(devcoreSetPortSpeed(port(0), 0), 0) << "no speed, no text";
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(port(0)->baud, 230400);

    devcoreClosePort(port(0));
    EXPECT_EQ(devcoreFlushPort(port(0)), 0);
    EXPECT_EQ(lastError(), "Failed to flush COM1 (serutilRxFlush: COM1 is not open)");
}

class UrmWindow : public dctest::DevcoreRig {
  protected:
    void SetUp() override {
        DevcoreRig::SetUp();
        // The lists must exist before urm() adds to them, and a core reset calls for them to be
        // set up again.
        devcoreInitClassLists();
    }
    // A URM whose window unit is 128 us, delay 365 us, corrections -150 and +150 us.
    DeviceRecord* urm(int mode = 0, double period = 0.01, int sampleCount = 3, int linkKind = 0,
                      int build = 50) {
        // The number of records so far serves as the address, so a second URM on the port gets
        // another one. The port stays closed, since the window is computed without traffic.
        DeviceRecord* r = record(0, static_cast<int>(g_devcore.deviceCount), DEVCORE_TYPE_URM, linkKind);
        // timing[1] is the length of a tick, [2] the delay added to both ends, [3] the correction
        // of the start and [4] that of the end, all in seconds.
        r->urm[0].timing[1] = 0.000128;
        r->urm[0].timing[2] = 0.000365;
        r->urm[0].timing[3] = -0.00015;
        r->urm[0].timing[4] = 0.00015;
        // In these tests 0 is a polled URM and 2 a pushed one, which have different latest ends.
        r->modeWord = mode;
        r->acq.period = period;
        r->acq.sampleCount = sampleCount;
        r->build = build;
        devcoreAddToClass(&devcoreClass(CLASS_URMS), r);
        return r;
    }
};

TEST_F(UrmWindow, TheWindowInTicks) {
    struct Case {
        const char* what;
        int mode;
        int sampleCount;
        int linkKind;
        int build;
        double start, length;
        int s, l, longWindow;
    };
    // Ends are rounded down to ticks. Polled: (0.001 + 0.000365 - 0.00015) / 0.000128 = 9.49 gives
    // 9, (0.005 + 0.000365 + 0.00015) / 0.000128 = 43.09 gives 43, so the length is 34. Pushed,
    // the latest end is (samples - 1) periods: 0.02 / 0.000128 gives 156. Half a period is 0.005 /
    // 0.000128, or 39. With no samples the latest end would be negative, so start and length are
    // both 0.
    const Case cases[] = {
        {"polled", 0, 3, 0, 50, 0.001, 0.004, 9, 34, 0},
        {"starting before 0 starts at tick 0", 0, 3, 0, 50, -0.002, 0.004, 0, 32, 0},
        {"starting after the latest start (164) starts there", 0, 3, 0, 50, 0.03, 0.004, 164, 0, 0},
        {"a long polled window ends at the latest end", 0, 3, 0, 50, 0, 0.05, 1, 163, 0},
        {"pushed, long: ends by the last sample (156)", 2, 3, 0, 50, 0, 0.03, 1, 155, 1},
        {"pushed, short: at most half a period", 2, 3, 0, 50, 0.001, 0.02, 9, 39, 1},
        {"pushed, within a period", 2, 3, 0, 50, 0.001, 0.004, 9, 34, 0},
        {"radio 2048 from build 71: at most 193", 2, 5, DEVCORE_RADIO_2048, 71, 0, 0.05, 1, 193, 1},
        {"radio 2048 before build 71", 2, 5, DEVCORE_RADIO_2048, 70, 0, 0.05, 1, 255, 1},
        {"radio 4096: at most 225", 2, 5, DEVCORE_RADIO_4096, 50, 0, 0.05, 1, 225, 1},
        {"no samples: nothing below 0", 2, 0, 0, 50, 0.001, 0.03, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Each case needs a URM without a window, alone in the list: a second window would be
        // merged with the first, and the null handle reaches every URM in the class.
        devcoreResetForTests();
        devcoreInitClassLists();
        DeviceRecord* r = urm(c.mode, 0.01, c.sampleCount, c.linkKind, c.build);
        EXPECT_EQ(devcoreSetUrmWindow(nullptr, c.start, c.length), 1) << c.what;
        EXPECT_EQ(r->urmWindow.set, 1) << c.what;
        EXPECT_EQ(r->urmWindow.start, c.s) << c.what;
        EXPECT_EQ(r->urmWindow.length, c.l) << c.what;
        EXPECT_EQ(r->urmWindow.longWindow, c.longWindow) << c.what;
    }
}

// Only the start and the length are bytes: a window may end past tick 255, up to the latest end.
TEST_F(UrmWindow, AWindowMayEndPastTick255) {
    struct Case {
        const char* what;
        int mode;
        double tick;
        int sampleCount;
        double start, length;  // ticks
        int s, l;
    };
    // The pushed ends are 3 * 128 = 384 and 2 * 128 = 256 ticks. The polled end, 344 ticks of
    // 1/16384 s, is just under 21 ms, as are the 164 ticks of 128 us above, though the IMU periods
    // differ. The delay adds 8: start 200 becomes 208, and 344 - 208 leaves 136. In the last case
    // 308 is held to 255, and 384 - 255 leaves 129.
    const Case cases[] = {
        {"pushed, latest end 384", 2, 1.0 / 8192, 4, 100, 200, 108, 200},
        {"pushed, latest end 256: cut there", 2, 1.0 / 8192, 3, 100, 200, 108, 148},
        {"polled, latest end 344", 0, 1.0 / 16384, 3, 200, 100, 208, 100},
        {"polled, cut at the latest end 344", 0, 1.0 / 16384, 3, 200, 200, 208, 136},
        {"pushed, starting past 255 starts at 255", 2, 1.0 / 8192, 4, 300, 200, 255, 129},
    };
    for (const Case& c : cases) {
        devcoreResetForTests();
        devcoreInitClassLists();
        // Delay 8 ticks, no corrections, an IMU period of 128 ticks of 1/8192 s.
        DeviceRecord* r = urm(c.mode, 128.0 / 8192, c.sampleCount);
        // Times are multiples of a power-of-two tick, so they divide out exactly and no rounding
        // can shift an expected value.
        r->urm[0].timing[1] = c.tick;
        r->urm[0].timing[2] = 8 * c.tick;
        r->urm[0].timing[3] = 0;
        r->urm[0].timing[4] = 0;
        EXPECT_EQ(devcoreSetUrmWindow(r, c.start * c.tick, c.length * c.tick), 1) << c.what;
        EXPECT_EQ(r->urmWindow.start, c.s) << c.what;
        EXPECT_EQ(r->urmWindow.length, c.l) << c.what;
    }
}

TEST_F(UrmWindow, TwoWindowsBeforeAStartGiveTheirUnion) {
    DeviceRecord* r = urm();
    ASSERT_EQ(devcoreSetUrmWindow(r, 0.001, 0.004), 1);  // ticks 9..43
    ASSERT_EQ(devcoreSetUrmWindow(r, 0.008, 0.002), 1);  // ticks 64..82
    // The union runs from the earlier start, 9, to the later end, 82, and so takes in the gap
    // between ticks 43 and 64.
    EXPECT_EQ(r->urmWindow.start, 9);
    EXPECT_EQ(r->urmWindow.length, 73);
    ASSERT_EQ(devcoreSetUrmWindow(r, 0.002, 0.001), 1) << "inside: no change";
    EXPECT_EQ(r->urmWindow.start, 9);
    EXPECT_EQ(r->urmWindow.length, 73);
}

TEST_F(UrmWindow, TheSystemDelayMovesTheWindow) {
    DeviceRecord* r = urm();
    // The delay shifts both ends, 9 to 19 and 43 to 53, so the length stays 34.
    g_devcore.acquisition.systemDelay = 0.00128;  // ten ticks
    ASSERT_EQ(devcoreSetUrmWindow(r, 0.001, 0.004), 1);
    EXPECT_EQ(r->urmWindow.start, 19);
    EXPECT_EQ(r->urmWindow.length, 34);
}

TEST_F(UrmWindow, AUrmWithoutTickKeepsItsWindow) {
    DeviceRecord* r = urm();
    DeviceRecord* other = urm();
    // A tick of 0 cannot be divided by, so this URM is skipped with a line in the log; the call
    // still returns 1 and goes on to the next.
    r->urm[0].timing[1] = 0;
    EXPECT_EQ(devcoreSetUrmWindow(nullptr, 0.001, 0.004), 1);
    EXPECT_EQ(r->urmWindow.set, 0);
    EXPECT_EQ(other->urmWindow.set, 1) << "the others get theirs";
    EXPECT_NE(work_.read("vtcore.log").find("URM window of URM1-0 not set: no tick"), std::string::npos);
}

TEST_F(UrmWindow, NoUrmsNoWindow) {
    // The lists are set up but empty, and that is an error, not a success with nothing to do.
    EXPECT_EQ(devcoreSetUrmWindow(nullptr, 0, 0.004), 0);
    EXPECT_EQ(lastError(), "Failed to get device list for URMs: No devices available");
    devcoreClearError();
    EXPECT_EQ(devcoreSetUrmChannel(nullptr, 0, 3), 0);
    EXPECT_EQ(lastError(), "Failed to get device list for URMs: No devices available");
}

TEST_F(UrmWindow, TheChannelBySubUnit) {
    DeviceRecord* a = urm();
    DeviceRecord* b = urm();
    ClassList& urms = devcoreClass(CLASS_URMS);
    // Both handles share the record of a: sub-unit 1 sets channelA, sub-unit 2 channelB, and
    // neither touches the other's. A null handle sets both channels on each URM.
    DeviceHandle* sub1 = devcoreAddHandle(&urms, nullptr, a, DEVCORE_TYPE_SURM, 1, 0);
    DeviceHandle* sub2 = devcoreAddHandle(&urms, nullptr, a, DEVCORE_TYPE_SURM, 2, 0);
    ASSERT_EQ(devcoreUrmSetChannel(sub2, 7), 1);
    EXPECT_EQ(a->urmWindow.channelA, 0);
    EXPECT_EQ(a->urmWindow.channelB, 7);
    ASSERT_EQ(devcoreUrmSetChannel(sub1, 5), 1);
    EXPECT_EQ(a->urmWindow.channelA, 5);
    EXPECT_EQ(a->urmWindow.channelB, 7);
    EXPECT_EQ(b->urmWindow.channelA, 0);
    ASSERT_EQ(devcoreUrmSetChannel(nullptr, 9), 1);
    for (DeviceRecord* r : {a, b}) {
        EXPECT_EQ(r->urmWindow.channelA, 9);
        EXPECT_EQ(r->urmWindow.channelB, 9);
    }
    // The window, unlike the channel, belongs to the whole device, so a sub-unit's handle sets the
    // one its sibling shares.
    ASSERT_EQ(devcoreUrmSetWindow(sub2, 0.001, 0.004), 1);
    EXPECT_EQ(a->urmWindow.set, 1);
    EXPECT_EQ(b->urmWindow.set, 0) << "the handle's device alone";
}

}  // namespace
