// Re-detection of one port in place, on the test clock: devices that their set-up moved to a
// faster line are found again, with the records, handles and radio cache files they had.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "sim/stations/radiodevice.h"
#include "tests/devlib/devcore/detectrig.h"

namespace {

using dctest::Station;

constexpr uint16_t kLinkId = 701;

class RedetectInPlace : public dctest::DetectRig {
  protected:
    // A newer-kind receiver on port 0 with a transmitter at 2 and an IMU behind it.
    Station& radioStation() {
        Station& s = attach(
            0, {sim::receiverDevice(0), sim::transmitterDevice(2, kLinkId), sim::linkedDevice(3, kLinkId)});
        s.line->drainAtLineRate();
        return s;
    }

    // What the application holds of a list: its devices, and each handle's record, transmitter,
    // class and sub-unit (the handles themselves are the list's slots).
    using HandleView = std::tuple<const DeviceRecord*, const DeviceRecord*, int, int>;
    struct ListView {
        std::vector<const DeviceRecord*> devices;
        std::vector<HandleView> handles;
        bool operator==(const ListView&) const = default;
    };
    static std::vector<ListView> held() {
        std::vector<ListView> out;
        for (const ClassList& list : g_devcore.classes) {
            ListView view{{list.devices, list.devices + list.deviceCount}, {}};
            for (int i = 0; i < list.handleCount; ++i) {
                const DeviceHandle& h = list.handles[i];
                view.handles.emplace_back(h.record, h.transmitter, h.classType, h.subUnit);
            }
            out.push_back(view);
        }
        return out;
    }

    // Port 0 detected again in place (the range of the last open kept): found as it was, at the
    // speed its set-up gave it, its records, handles, station status and radio cache file kept.
    void expectFoundAgain(const char* cacheFile) {
        ASSERT_EQ(portStatus[0], PORT_DEVICES_FOUND) << lastError();
        const int baud = port(0)->baud;
        ASSERT_NE(baud, 115200) << "the set-up raised the line";
        const int records = g_devcore.deviceCount;
        const auto before = held();
        const std::vector<int> stations(stationStatus, stationStatus + DEVCORE_STATION_COUNT);
        const std::string cache = cacheFile ? work_.read(cacheFile) : "";
        if (cacheFile) {
            ASSERT_FALSE(cache.empty()) << cacheFile;
        }

        ASSERT_EQ(open(0, DEVCORE_OPEN_REDETECT), 1) << lastError();
        EXPECT_EQ(portStatus[0], PORT_DEVICES_FOUND);
        EXPECT_TRUE(port(0)->open);
        EXPECT_EQ(port(0)->baud, baud) << "raised again by its set-up";
        EXPECT_EQ(g_devcore.deviceCount, records);
        EXPECT_EQ(held(), before);
        EXPECT_EQ(std::vector<int>(stationStatus, stationStatus + DEVCORE_STATION_COUNT), stations);
        if (cacheFile) {
            EXPECT_EQ(work_.read(cacheFile), cache) << cacheFile;
        }
    }
};

// On the board a receiver is switched to 230400 and the board writes its IMU's cache record.
TEST_F(RedetectInPlace, ABoardReceiverAt230400IsFoundAgain) {
    work_.write("hardware.cfg", "#SDP\nsdpPortSignal = 6\n");
    radioStation();
    ASSERT_EQ(open(-2, 0), 1) << lastError();
    ASSERT_EQ(list(CLASS_IMUS).deviceCount, 1);
    expectFoundAgain("rf03.ini");
}

// A Tamblin whose descriptor asks for 1000 samples a second of packet type 4: 241500 bits a
// second, so its set-up puts it and the port at 460800.
TEST_F(RedetectInPlace, AChipStationAt460800IsFoundAgain) {
    attachChip(0, sim::vsdpChip(23, sim::vsdpStationDescriptor(0, 23, 4, 1)));
    ASSERT_EQ(open(-1, 0), 1) << lastError();
    ASSERT_EQ(port(0)->baud, 460800);
    ASSERT_EQ(stationStatus[0], STATION_OK);
    expectFoundAgain(nullptr);
}

// A silent IMU behind the receiver, known from its cache record alone, is rebuilt from it again.
TEST_F(RedetectInPlace, AReceiverAt230400KeepsTheCacheOfASilentDevice) {
    attach(0, {sim::receiverDevice(0)}).line->drainAtLineRate();
    cacheRecord(3, kLinkId);
    ASSERT_EQ(open(-1, 0), 1) << lastError();
    const ClassList& imus = list(CLASS_IMUS);
    ASSERT_EQ(imus.deviceCount, 1);
    ASSERT_TRUE(imus.devices[0]->fromCache);
    expectFoundAgain("rf03.ini");
    EXPECT_TRUE(imus.devices[0]->fromCache);
}

// Port 0 detected again in place while port 1's devices run above 115200: only port 0's chip is
// put back to 115200 for the probe; port 1's device, of each kind a restore would slow, keeps
// running at its speed and is read at it after.
TEST_F(RedetectInPlace, AnotherPortsDevicesKeepTheirSpeed) {
    struct Case {
        const char* name;
        std::function<void()> attachPort1;
        int baud;
    } cases[] = {
        {"a chip station", [&] { attachChip(1, sim::vsdpChip(23, sim::vsdpStationDescriptor(0, 23, 4, 1))); },
         460800},
        {"a radio receiver", [&] { attach(1, {sim::receiverDevice(0)}).line->drainAtLineRate(); }, 230400},
        {"a camera found at its speed",
         [&] {
             sim::StationDeviceConfig camera = sim::cameraDevice(0, 104);
             camera.baud = 230400;
             attach(1, {camera});
         },
         230400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        dctest::Chip& mine = attachChip(0, sim::vsdpChip(23, sim::vsdpStationDescriptor(0, 23, 4, 1)));
        c.attachPort1();
        ASSERT_EQ(open(-1, 0), 1) << lastError();
        ASSERT_EQ(port(0)->baud, 460800);
        ASSERT_EQ(port(1)->baud, c.baud);
        DeviceRecord* other = nullptr;
        for (int i = 0; i < g_devcore.deviceCount; ++i)
            if (g_devcore.records[i].port == port(1)) other = &g_devcore.records[i];
        ASSERT_NE(other, nullptr);
        const int type = other->frame.type;
        const int records = g_devcore.deviceCount;
        mine.chip.clearFramesReceived();

        ASSERT_EQ(open(0, DEVCORE_OPEN_REDETECT), 1) << lastError();
        EXPECT_EQ(portStatus[0], PORT_DEVICES_FOUND);
        EXPECT_EQ(port(0)->baud, 460800) << "raised again by its set-up";
        bool putBack = false;
        for (const auto& f : mine.chip.framesReceived())
            if (f.hostBaud == 115200) putBack = true;
        EXPECT_TRUE(putBack) << "port 0's chip heard the probe at 115200";

        EXPECT_EQ(g_devcore.deviceCount, records);
        EXPECT_EQ(portStatus[1], PORT_DEVICES_FOUND);
        EXPECT_TRUE(port(1)->open);
        EXPECT_EQ(port(1)->baud, c.baud) << "port 1 left at its speed";
        uint8_t read = 0;
        EXPECT_EQ(devcoreGetMemoryBlock(other, 0, 1, &read), 1) << "read at its speed: " << lastError();
        EXPECT_EQ(read, type);
    }
}

}  // namespace
