// Link operations on a detected radio station, on the test clock: channel, power and gain,
// sleep and wake, battery, signal, link test and swap; and the link rules that need no device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "devlib/devutil.h"
#include "sim/stations/radiodevice.h"
#include "tests/devlib/devcore/detectrig.h"

namespace {

using dctest::Station;

// Checks the conversions from power, gain and raw signal to register values, then runs the link
// operations on a detected station with one receiver and two transmitters. The fixture opens the
// port for each test, keeps the handles of slots 2 and 4, and empties the frame log, so the frames
// counted later come from the test itself. Results are compared on three sides: return code and
// error text, the core's records and handles, and the registers or frames on the simulated bus.
// Steps within a test build on the state left by the earlier ones.
TEST(RadioRules, PowerGainAndSignalTables) {
    struct Case {
        int power, level;
    };
    for (const Case& c : {Case{1, 0}, Case{50, 15}, Case{100, 31}})
        EXPECT_EQ(devcoreTransmitPowerLevel(c.power), c.level) << c.power;
    EXPECT_EQ(devcoreAgcWord(100), 0);
    EXPECT_EQ(devcoreAgcWord(1), 2076);
    struct Signal {
        uint8_t raw;
        int db;
    };
    // Two different raw bytes, 0x20 and 0x0F, both give 0 dB, so the raw value can't be recovered
    // from the result. The bytes 0x05 and 0x90 come back in the sleep test as register contents.
    for (const Signal& c : {Signal{0x05, -10}, Signal{0x20, 0}, Signal{0x90, -99}, Signal{0x0F, 0}})
        EXPECT_EQ(devcoreSignalDb(c.raw), c.db) << int(c.raw);
}

class RadioLinks : public dctest::DetectRig {
  protected:
    // COM1: a kind-2048 receiver on channel 3 with transmitters at 2 (an IMU behind it) and 4.
    void SetUp() override {
        DetectRig::SetUp();
        // Bus calls take the position in this list, not the address: 0 is the receiver, 1 the
        // transmitter at 2, 2 the IMU behind it, 3 the transmitter at 4. Reordering the list would
        // break the indices used in the tests.
        s_ = &attach(0, {sim::receiverDevice(0), sim::transmitterDevice(2, 501), sim::linkedDevice(3, 501),
                         sim::transmitterDevice(4, 502)});
        s_->line->drainAtLineRate();  // the wake-up's burst then keeps to the line
        ASSERT_EQ(open(0), 1) << lastError();
        a_ = linkAt(2);
        b_ = linkAt(4);
        // The tests dereference both handles and their transmitters without further checks, so
        // set-up stops here if detection missed one.
        ASSERT_TRUE(a_ && a_->transmitter && b_ && b_->transmitter);
        s_->bus.clearFrames();
    }
    // Finds a link by its current slot, skipping handles without a record, and returns null when
    // none matches. A swap changes the slots, so afterwards the same argument would find the other
    // handle.
    static DeviceHandle* linkAt(uint8_t slot) {
        ClassList& links = devcoreClass(CLASS_LINKS);
        for (int i = 0; i < links.handleCount; ++i)
            if (links.handles[i].linkSlot == slot && links.handles[i].record) return &links.handles[i];
        return nullptr;
    }
    size_t framesSent() { return frames(*s_).size(); }

    // Borrowed pointers: the handles are entries in the core's class list, not copies, so they
    // show each operation's effect directly.
    Station* s_ = nullptr;
    DeviceHandle* a_ = nullptr;
    DeviceHandle* b_ = nullptr;
};

TEST_F(RadioLinks, BadInputSendsNothing) {
    struct Case {
        const char* name;
        // A plain function pointer accepts only lambdas without captures, which is why the foreign
        // handle below is a static variable.
        int (*call)();
        const char* text;
    };
    static DeviceHandle* other = nullptr;
    // Assigned apart from the declaration because a static initializer runs once, while the handle
    // must be the one from the current set-up.
    other = &devcoreClass(CLASS_IMUS).handles[0];
    const Case cases[] = {
        {"another class's handle", [] { return devcoreTestLink(other); },
         "Can't get link status with supplied handle"},
        {"power 0", [] { return devcoreSetPortTxPower(0, 0); },
         "Failed to set transmit power for port 1: Power must be 1-100"},
        {"power 101", [] { return devcoreSetPortTxPower(0, 101); },
         "Failed to set transmit power for port 1: Power must be 1-100"},
        {"gain 0", [] { return devcoreSetPortRxGain(0, 0); },
         "Failed to set receive gain for port 1: Gain must be 1-100"},
        {"gain 101", [] { return devcoreSetPortRxGain(0, 101); },
         "Failed to set receive gain for port 1: Gain must be 1-100"},
        {"channel 16", [] { return devcoreSetPortChannel(0, 16); },
         "Error changing channel for port 1: Channel must be 0-15"},
        {"no receiver", [] { return devcoreSetPortChannel(1, 3); },
         "Error changing channel for port 2: No suitable receiver found on port 2"},
        {"free channels of another kind",
         [] {
             int channels[16], count = 0;
             return devcoreFreeChannels(1024, channels, &count, nullptr);
         },
         "Illegal radio type specified"},
    };
    // The error is cleared per case so that an old text can't pass for a new one. The frame log is
    // not cleared, so one stray frame also fails the cases after it.
    for (const Case& c : cases) {
        devcoreClearError();
        EXPECT_EQ(c.call(), 0) << c.name;
        EXPECT_EQ(lastError(), c.text) << c.name;
        EXPECT_EQ(framesSent(), 0u) << c.name;
    }
}

TEST_F(RadioLinks, AChannelChangeIsVerifiedOrReportedNotFollowed) {
    EXPECT_EQ(devcoreSetPortChannel(0, 9), 1) << lastError();
    // The receiver keeps its channel in register 8, the transmitters in register 7; all three must
    // have moved.
    EXPECT_EQ(s_->bus.registers(0)[8], 9);
    EXPECT_EQ(s_->bus.registers(1)[7], 9);
    EXPECT_EQ(s_->bus.registers(3)[7], 9);
    EXPECT_EQ(a_->link.radioChannel, 9);

    // A transmitter that does not follow (it went silent) fails the verification.
    s_->bus.updateFaults(1, [](sim::StationFaults& f) { f.silent = true; });
    // The failure is found after the receiver has moved: the call returns 97 rather than 1, and
    // the receiver stays on channel 11 instead of going back to 9.
    EXPECT_EQ(devcoreSetPortChannel(0, 11), 97);
    EXPECT_EQ(lastError().rfind("Error changing channel for port 1", 0), 0u) << lastError();
    EXPECT_EQ(s_->bus.registers(0)[8], 11);
}

TEST_F(RadioLinks, PowerAndGainReachTheReceiverAndTransmitters) {
    EXPECT_EQ(devcoreSetPortTxPower(0, 50), 1) << lastError();
    // The power level sits in the low five bits of the 16-bit value at 21, so the mask leaves the
    // other bits out. Power 50 gives level 15, as in the table test.
    EXPECT_EQ(s_->bus.register16(0, 21) & 0x1F, 15);
    EXPECT_EQ(s_->bus.register16(1, 21) & 0x1F, 15);
    EXPECT_EQ(devcoreSetPortRxGain(0, 1), 1) << lastError();
    EXPECT_EQ(s_->bus.register16(0, 35), 2076);
    EXPECT_EQ(s_->bus.register16(3, 35), 2076);

    // A start restores what it set: power below full and a manual gain.
    s_->bus.clearFrames();
    EXPECT_EQ(devcoreRestoreTxRegisters(a_->transmitter), 1);
    int writes = 0;
    for (const auto& b : frameBytes(*s_))
        if (b[0] == DEVCORE_LINKED_START && (b[2] & 0x0F) == 10) ++writes;
    EXPECT_EQ(writes, 2);
}

TEST_F(RadioLinks, SleepSilencesUntilWakeAndBatteryAndSignalAreRead) {
    EXPECT_EQ(devcoreSetLinkSleep(a_, 1), 1) << lastError();
    EXPECT_TRUE(s_->bus.asleep(1));
    EXPECT_EQ(a_->transmitter->linkState, -1);
    EXPECT_EQ(devcoreActiveReply(*a_->transmitter->partner).state, READ_ASLEEP);
    // Command 7 and the transmitters' sleep code, then the link ID.
    const DevcoreGuardCodes codes = devcoreGuardCodes();
    bool sleepSent = false;
    // The low half of the third byte is the command. In these ten bytes the code fills positions 3
    // to 6 and the link ID 7 and 8. The result is assigned, not accumulated, so the last matching
    // frame decides.
    for (const auto& b : frameBytes(*s_))
        if (b.size() == 10 && (b[2] & 0x0F) == 7)
            sleepSent = std::equal(codes.sleepCode, codes.sleepCode + 4, b.begin() + 3);
    EXPECT_TRUE(sleepSent);

    EXPECT_EQ(devcoreSetLinkSleep(a_, 0), 1) << lastError();
    EXPECT_FALSE(s_->bus.asleep(1));
    EXPECT_EQ(devcoreActiveReply(*a_->transmitter).state, READ_ARMED);

    s_->bus.setRegister(1, 40, 0);
    s_->bus.setRegister(1, 41, 100);
    int state = -1;
    double volts = 0;
    EXPECT_EQ(devcoreGetBattery(a_, &state, &volts), 1) << lastError();
    EXPECT_EQ(state, 2);
    // The raw reading of 100 is scaled by 0.0702, giving 7.02 volts.
    EXPECT_NEAR(volts, 100 * 0.0702, 1e-9);

    // The receiver's register 6 supplies rx and the transmitter's supplies tx; different values
    // reveal a mix-up of the two.
    s_->bus.setRegister(0, 6, 0x05);
    s_->bus.setRegister(1, 6, 0x90);
    int rx = 0, tx = 0;
    EXPECT_EQ(devcoreGetSignalStrength(a_, &rx, &tx), 1) << lastError();
    EXPECT_EQ(rx, -10);
    EXPECT_EQ(tx, -99);
    EXPECT_EQ(devcoreTestLink(a_), 1) << lastError();
}

TEST_F(RadioLinks, SwapExchangesAddressesAndChannelsAndPrunesCacheFiles) {
    DeviceRecord* ta = a_->transmitter;
    DeviceRecord* tb = b_->transmitter;
    // A stale group naming the first transmitter at a place it leaves.
    uint8_t record[32] = {0xF5, 0x01};  // link ID 501
    // The file number is the slot plus one, so rf03.ini belongs to slot 2, which the first
    // transmitter is about to leave. The ID is stored low byte first: 0xF5, 0x01 is 0x01F5, or
    // 501.
    devutilWriteHexBytes("rf03.ini", 32, record);
    EXPECT_EQ(devcoreSwapLinks(a_, b_), 1) << lastError();
    EXPECT_EQ(a_->linkSlot, 4);
    EXPECT_EQ(b_->linkSlot, 2);
    // The handle stays with its transmitter and takes the new slot, so a_ still leads to the same
    // record after the swap.
    EXPECT_EQ(a_->transmitter, ta);
    EXPECT_EQ(ta->frame.address, 4);
    EXPECT_EQ(tb->frame.address, 2);
    EXPECT_EQ(s_->bus.address(1), 4);
    EXPECT_EQ(s_->bus.address(3), 2);
    // The device behind a transmitter sits one address above it, so it moves from 3 to 5 along
    // with its transmitter.
    EXPECT_EQ(ta->partner->frame.address, 5);
    EXPECT_EQ(s_->bus.registers(0)[8], 3);  // the receiver back on its channel
    FILE* f = std::fopen("rf03.ini", "r");
    EXPECT_EQ(f, nullptr);
    if (f) std::fclose(f);

    // Detaching a transmitter leaves its link without one.
    EXPECT_EQ(devcoreSwapLinks(b_, nullptr), 1) << lastError();
    EXPECT_EQ(b_->transmitter, nullptr);
    EXPECT_EQ(b_->link.status, 2);
    // Detaching is not repeatable: with no transmitter left, the second call returns 0 and sets
    // the error text.
    EXPECT_EQ(devcoreSwapLinks(b_, nullptr), 0);
    EXPECT_EQ(lastError(), "Link has no transmitter");
}

TEST_F(RadioLinks, LinkInfoStatusesTellWhatALinkLacks) {
    // The handle is a copy, so clearing its pointers leaves the real link alone. The transmitter
    // record behind it is shared, which is why its partner and link ID are saved and put back.
    DeviceHandle probe = *a_;
    struct Case {
        const char* name;
        bool receiver, transmitter, partner;
        uint16_t linkId;
        int status;
    };
    DeviceRecord* tx = a_->transmitter;
    DeviceRecord* partner = tx->partner;
    const uint16_t id = tx->frame.linkId;
    // Without a partner the link ID decides the status: 0 gives 4, while 501 gives 5.
    for (const Case& c :
         {Case{"ok", true, true, true, 501, 0}, Case{"empty", false, false, false, 0, 1},
          Case{"no transmitter", true, false, false, 0, 2}, Case{"no receiver", false, true, true, 501, 3},
          Case{"no partner, no ID", true, true, false, 0, 4},
          Case{"no partner", true, true, false, 501, 5}}) {
        probe.record = c.receiver ? a_->record : nullptr;
        probe.transmitter = c.transmitter ? tx : nullptr;
        tx->partner = c.partner ? partner : nullptr;
        tx->frame.linkId = c.linkId;
        devcoreFillLinkInfo(&probe);
        EXPECT_EQ(probe.link.status, c.status) << c.name;
    }
    tx->partner = partner;
    tx->frame.linkId = id;
}

}  // namespace
