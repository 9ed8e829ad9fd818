// Hub and delay-timer set-up and beacon selection, on the test clock with hand-made records on
// simulated hubs: the hub flags and capability, the delay correction, the beacon IDs and the
// hub commands they become.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "sim/stations/personalities.h"
#include "sim/stations/radiodevice.h"
#include "tests/devlib/devcore/devcorerig.h"

namespace {

using dctest::Bytes;
using dctest::Station;

class Beacons : public dctest::DevcoreRig {
  protected:
    // A hub of the type at the address on the port index, on a station of its own (made when
    // the port has none), with the registers given; its record in the hubs list.
    DeviceRecord* hub(int portIndex, int address, int type, int build,
                      std::vector<std::pair<uint8_t, uint8_t>> registers = {}) {
        sim::StationDeviceConfig c = sim::hubDevice(static_cast<uint8_t>(address), type);
        c.build = build;
        c.registers = registers;
        busOn(portIndex).addDevice(c);
        DeviceRecord* r = record(portIndex, address, type);
        r->build = build;
        devcoreAddToClass(&devcoreClass(CLASS_HUBS), r);
        return r;
    }
    sim::StationBus& busOn(int portIndex) {
        if (!stationOf_[portIndex]) stationOf_[portIndex] = &station(portIndex);
        return stationOf_[portIndex]->bus;
    }
    void SetUp() override {
        DevcoreRig::SetUp();
        devcoreInitClassLists();
    }
    void startAfresh() {
        DevcoreRig::startAfresh();
        devcoreInitClassLists();
        for (auto& s : stationOf_) s = nullptr;
    }
    // A receiver record of the radio version on the port, radio present or not.
    DeviceRecord* receiver(int portIndex, int version, bool present) {
        DeviceRecord* r = record(portIndex, 0, DEVCORE_TYPE_RECEIVER);
        r->radio.version = version;
        r->radio.present = present ? 1 : 0;
        return r;
    }
    DeviceRecord* tdel(int portIndex, int address, uint32_t picoseconds, uint16_t ownDelay) {
        sim::StationDeviceConfig c = sim::tdelDevice(static_cast<uint8_t>(address));
        c.registers = {
            {6, static_cast<uint8_t>(picoseconds)},       {7, static_cast<uint8_t>(picoseconds >> 8)},
            {8, static_cast<uint8_t>(picoseconds >> 16)}, {9, static_cast<uint8_t>(picoseconds >> 24)},
            {10, static_cast<uint8_t>(ownDelay)},         {11, static_cast<uint8_t>(ownDelay >> 8)}};
        tdelIndex_[portIndex] = busOn(portIndex).addDevice(c);
        DeviceRecord* r = record(portIndex, address, DEVCORE_TYPE_TDEL);
        devcoreAddToClass(&devcoreClass(CLASS_GENERICS), r);
        return r;
    }
    int tdelCount(int portIndex) {
        const auto regs = stationOf_[portIndex]->bus.registers(tdelIndex_[portIndex]);
        return regs[4] | (regs[5] << 8);
    }
    std::vector<Bytes> selections(int portIndex, int device) {
        return stationOf_[portIndex]->bus.selections(device);
    }

    // Afresh, a type 15 hub at address 1 of each build given (0: none) on ports 0, 1, ...; 32
    // indexes selected on each. Seconds it took on the test clock.
    double selectIndexes(const std::vector<int>& builds) {
        startAfresh();
        std::vector<int> ids;
        for (size_t p = 0; p < builds.size(); ++p) {
            const int portIndex = static_cast<int>(p);
            if (builds[p] != 0) hub(portIndex, 1, DEVCORE_TYPE_HUB2, builds[p]);
            for (int i = 0; i < 32 && builds[p] != 0; ++i) ids.push_back(1000 * (portIndex + 1) + i);
        }
        selectStart_ = now();
        EXPECT_EQ(devcoreSetBeaconIds(ids.data(), static_cast<int>(ids.size())), 1) << lastError();
        return now() - selectStart_;
    }
    // When each frame of the last selection reached the hub on the port, from its start.
    std::vector<double> frameTimes(int portIndex) {
        std::vector<double> times;
        for (const auto& f : frames(*stationOf_[portIndex])) times.push_back(f.time - selectStart_);
        return times;
    }

    Station* stationOf_[DEVCORE_PORTS] = {};
    double selectStart_ = 0;
    int tdelIndex_[DEVCORE_PORTS] = {};
};

TEST_F(Beacons, HubCapabilityAndFlags) {
    struct Case {
        const char* name;
        int build;
        int receiverVersion;  // 0: none on the port
        bool radio;
        uint8_t beaconStatus;
        int capability, flags;
    };
    const Case cases[] = {
        {"no receiver, build 50", 50, 0, false, 0, 31, 0x1},
        {"no receiver, build 49", 49, 0, false, 0, 15, 0x1},
        {"receiver with radio, newer beacons", 80, 31, true, 0x10, 7, 0x4 | 0x8 | 0x20},
        {"receiver without radio", 50, 31, false, 0, 0, 0x2},
        {"a newer-kind receiver counts as none", 50, 128, true, 0, 31, 0x1},
    };
    for (const Case& c : cases) {
        startAfresh();
        if (c.receiverVersion) receiver(2, c.receiverVersion, c.radio);
        DeviceRecord* h = hub(2, 1, DEVCORE_TYPE_HUB, c.build, {{10, c.beaconStatus}});
        EXPECT_EQ(devcoreSetupHub(h), 1) << c.name << ": " << lastError();
        EXPECT_EQ(h->hub.capability, c.capability) << c.name;
        EXPECT_EQ(h->hubFlags, c.flags) << c.name;
        // The default configuration: chirp pattern, volume and timer.
        const auto regs = stationOf_[2]->bus.registers(0);
        EXPECT_EQ(regs[11], 0x04) << c.name;
        EXPECT_EQ(regs[12], 0xC2) << c.name;
        EXPECT_EQ(regs[14], 3) << c.name;
        EXPECT_EQ(regs[13], 210) << c.name;
    }
}

TEST_F(Beacons, TwoStartOrdersOnOneSetUpConflict) {
    // A direct tracker beside a receiver with radio and newer beacons: start order 0x40.
    receiver(0, 31, true);
    record(0, 2, DEVCORE_TYPE_CORRIN);
    DeviceRecord* first = hub(0, 1, DEVCORE_TYPE_HUB, 70, {{8, 1}});
    EXPECT_EQ(devcoreSetupHub(first), 1) << lastError();
    EXPECT_EQ(first->hubFlags & 0xC0, 0x40);
    // The same beside a receiver without radio and no newer beacons: 0x80.
    receiver(1, 31, false);
    record(1, 2, DEVCORE_TYPE_CORRIN);
    DeviceRecord* second = hub(1, 1, DEVCORE_TYPE_HUB, 70);
    devcoreClearError();
    EXPECT_EQ(devcoreSetupHub(second), 0);
    EXPECT_EQ(lastError(), "Hub configuration is in conflict");
}

TEST_F(Beacons, DelayTimersEvenOutTheTriggerDelays) {
    // 10000 ps; own delays 0.0005 s and 0.0006 s, no radio: both brought to 0.0006 s.
    tdel(0, 1, 10000, 50000);
    tdel(1, 1, 10000, 60000);
    EXPECT_EQ(devcoreSetupDelayTimers(), 1) << lastError();
    EXPECT_EQ(tdelCount(0), 10000);
    EXPECT_EQ(tdelCount(1), 0);
    EXPECT_NEAR(g_devcore.acquisition.systemDelay, 0.0006 + 0.0001 / 2, 1e-12);
    EXPECT_TRUE(devcoreClass(CLASS_HUBS).flags & DEVCORE_HUBS_NO_PULSE_DELAY);
}

TEST_F(Beacons, ADelayTimerCountTooLargeIsClampedAndLogged) {
    // 1 ps per count: 0.0001 s would be 1e8 counts.
    tdel(0, 1, 1, 50000);
    tdel(1, 1, 10000, 60000);
    EXPECT_EQ(devcoreSetupDelayTimers(), 1) << lastError();
    EXPECT_EQ(tdelCount(0), 65535);
    EXPECT_NE(dctest::libraryLog().find("clamped to 65535"), std::string::npos);
    EXPECT_NEAR(g_devcore.acquisition.systemDelay, 0.0006 + 65535e-12 / 2, 1e-12);
}

TEST_F(Beacons, ADelayTimerWithoutResolutionFailsItsPort) {
    DeviceRecord* t = tdel(0, 1, 0, 50000);
    EXPECT_EQ(devcoreSetupDelayTimers(), 0);
    EXPECT_EQ(lastError(), "Failed to set delay timer for TDEL1-1");
    EXPECT_EQ(t->port->status, PORT_SETUP_FAILED);
    EXPECT_EQ(g_devcore.acquisition.systemDelay, 0);
}

TEST_F(Beacons, IdsNameTheirHubs) {
    // One type 9 hub on COM3 at address 1 beside a receiver with radio: IDs relative to it.
    receiver(2, 31, true);
    DeviceRecord* h = hub(2, 1, DEVCORE_TYPE_HUB, 80, {{10, 0x10}});
    ASSERT_EQ(devcoreSetupHub(h), 1) << lastError();
    uint8_t mask[3] = {};
    EXPECT_EQ(devcoreFindBeaconHub(10173, mask), h);
    EXPECT_EQ(mask[2], 0x10);  // bit 20
    int count = 0;
    int ids[DEVCORE_MAX_BEACONS];
    EXPECT_EQ(devcoreGetBeacons(&count, ids), 1) << lastError();
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ids[0], 10173);
    EXPECT_EQ(devcoreSetBeacon(10173, 1), 1) << lastError();
    EXPECT_EQ(selections(2, 0), std::vector<Bytes>({{0, 0, 0x10}}));

    EXPECT_EQ(devcoreSetBeacon(10174, 1), 0);  // unit 4 names no beacon
    EXPECT_EQ(lastError(), "Beacon 10174 not found");
    EXPECT_EQ(selections(2, 0).size(), 1u);
}

TEST_F(Beacons, AbsoluteIdsWithSeveralHubs) {
    g_devcore.open.firstPort = 2;
    DeviceRecord* far = hub(4, 1, DEVCORE_TYPE_HUB, 80);
    hub(5, 1, DEVCORE_TYPE_HUB, 80);
    EXPECT_EQ(devcoreFindBeaconHub(30273, nullptr), far);  // COM5, hub 2
    DeviceRecord* indexHub = hub(2, 2, DEVCORE_TYPE_HUB2, 80);
    uint8_t index = 0;
    EXPECT_EQ(devcoreFindIndexHub(1005, &index), indexHub);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(devcoreFindIndexHub(2005, &index), nullptr);
}

TEST_F(Beacons, IndexesGoFourToACommand) {
    DeviceRecord* h = hub(0, 1, DEVCORE_TYPE_HUB2, 80, {{8, 5}});
    ASSERT_EQ(devcoreSetupHub(h), 1) << lastError();
    EXPECT_EQ(h->hubFlags, 0x30);
    EXPECT_EQ(h->hub.capability, 23);
    const int five[] = {1001, 1002, 1003, 1004, 1005};
    EXPECT_EQ(devcoreSetBeaconIds(five, 5), 1) << lastError();
    EXPECT_EQ(selections(0, 0), std::vector<Bytes>({{1, 2, 3, 4}, {5, 0, 0, 0}}));

    std::vector<int> many(33);
    for (int i = 0; i < 33; ++i) many[static_cast<size_t>(i)] = 1001 + i;
    EXPECT_EQ(devcoreSetBeaconIds(many.data(), 33), 0);
    EXPECT_EQ(lastError(), "Too many beacons requested");
    EXPECT_EQ(selections(0, 0).size(), 2u);

    int count = 0;
    int ids[DEVCORE_MAX_BEACONS];
    EXPECT_EQ(devcoreGetBeacons(&count, ids), 1) << lastError();
    EXPECT_EQ(std::vector<int>(ids, ids + count), std::vector<int>({1001, 1002, 1003, 1004, 1005}));
}

// Hubs on several ports are selected side by side, one command outstanding on each port: 32
// indexes on each of four type 15 hubs take as long as on one hub alone, and every hub gets its
// eight commands whole and in order.
TEST_F(Beacons, HubsOnSeveralPortsAreSelectedSideBySide) {
    const double one = selectIndexes({80});
    const double four = selectIndexes({80, 80, 80, 80});
    for (int p = 0; p < 4; ++p) {
        std::vector<Bytes> expected;
        for (uint8_t i = 0; i < 32; i += 4)
            expected.push_back(
                {i, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 2), static_cast<uint8_t>(i + 3)});
        EXPECT_EQ(selections(p, 0), expected) << "COM" << p + 1;
    }
    EXPECT_NEAR(four, one, 1e-9);
}

// A hub of old firmware waits its gap after each reply before its next command; the hub on the
// other port goes on meanwhile as it would alone.
TEST_F(Beacons, AnOldHubsGapHoldsUpOnlyItsOwnPort) {
    selectIndexes({0, 80});
    const std::vector<double> alone = frameTimes(1);
    selectIndexes({19, 80});
    const std::vector<double> beside = frameTimes(1);
    ASSERT_EQ(beside.size(), 8u);
    ASSERT_EQ(alone.size(), 8u);
    for (size_t k = 0; k < 8; ++k) EXPECT_NEAR(beside[k], alone[k], 1e-9) << "command " << k;
    const std::vector<double> old = frameTimes(0);
    ASSERT_EQ(old.size(), 8u);
    // Seven characters of frame, the one-byte reply, then the gap of 0.1 ms.
    for (size_t k = 1; k < 8; ++k)
        EXPECT_NEAR(old[k] - old[k - 1], 8 * dctest::kCharTime + 0.0001, 1e-6) << "command " << k;
}

TEST_F(Beacons, FirstGenerationBeaconsGoAlone) {
    DeviceRecord* h = hub(0, 1, DEVCORE_TYPE_HUB, 80);
    receiver(0, 31, false);
    ASSERT_EQ(devcoreSetupHub(h), 1) << lastError();
    const int one[] = {12};
    EXPECT_EQ(devcoreSetBeaconIds(one, 1), 1) << lastError();
    EXPECT_EQ(selections(0, 0), std::vector<Bytes>({{12, 0, 128}}));
    const int two[] = {12, 10111};
    devcoreClearError();
    EXPECT_EQ(devcoreSetBeaconIds(two, 2), 0);
    EXPECT_EQ(lastError(), "Beacon 12 must be used alone");

    devcoreClass(CLASS_HUBS).flags |= 0x20;
    devcoreClearError();
    EXPECT_EQ(devcoreSetBeaconIds(one, 1), 0);
    EXPECT_EQ(lastError(), "Rev 1 beacon 12 can't be used with newer beacons");
    EXPECT_EQ(selections(0, 0).size(), 1u);
}

TEST_F(Beacons, BadCountsAndMissingHubs) {
    const int ids[] = {1001};
    devcoreClearError();
    EXPECT_EQ(devcoreSetBeaconIds(ids, 1), 0);
    EXPECT_EQ(lastError(), "No hubs available");
    int count = 0;
    int out[4];
    EXPECT_EQ(devcoreGetBeacons(&count, out), 1);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(devcoreSetBeaconIds(ids, 0), 1);

    hub(0, 1, DEVCORE_TYPE_HUB2, 80, {{8, 5}});
    devcoreClearError();
    EXPECT_EQ(devcoreSetBeaconIds(ids, 3360), 0);
    EXPECT_EQ(lastError(), "Illegal beacon count 3360");
    EXPECT_EQ(devcoreSetBeacon(1001, 0), 1);  // value 0: nothing sent
    EXPECT_TRUE(selections(0, 0).empty());
}

TEST_F(Beacons, QueryAndLedMode) {
    DeviceRecord* h = hub(0, 1, DEVCORE_TYPE_HUB, 80, {{10, 0x10}});
    ASSERT_EQ(devcoreSetupHub(h), 1) << lastError();  // no receiver: flag 0x1, IDs absolute
    const int ids[] = {10273};
    ASSERT_EQ(devcoreSetBeaconIds(ids, 1), 1) << lastError();
    int count = 0;
    int out[DEVCORE_MAX_BEACONS];
    EXPECT_EQ(devcoreQueryBeacons(&count, out), 1) << lastError();
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0], 10273);
    EXPECT_EQ(devcoreSetBeacon(-1, 2), 1) << lastError();
    EXPECT_EQ(stationOf_[0]->bus.registers(0)[4], 2);
}

}  // namespace
