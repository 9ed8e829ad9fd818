// Finding the stations on the test clock: the open over every port, what each port's status
// says, the probe at its speeds and addresses, the open's arguments and re-detection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "tests/devlib/devcore/detectrig.h"

namespace {

using dctest::Station;
using sim::Bytes;

// The tests attach simulated stations to port slots, call open() and then compare the port and
// station statuses with the records and class lists. Slots count from 0, so slot 0 is COM1. Tests
// that run several cases call startAfresh() before each one, so that nothing found earlier is left
// over.
class DevcoreDetect : public dctest::DetectRig {
  protected:
    static double lastPowerOn(Station& s) { return dctest::lastPowerOn(s.bus); }
    // Addresses the host pinged on the station.
    static std::vector<int> pinged(Station& s) {
        std::vector<int> out;
        for (const auto& f : frames(s))
            if (f.bytes.size() == 3 && (f.bytes[1] & 0x0F) == 0) out.push_back(f.bytes[1] >> 4);
        return out;
    }
};

// COM1 an IMU station, COM2 hubs at 0-2 and an IMU at 3, COM3 a Corrin tracker, COM4 a camera,
// COM5 the chip, COM6 an IMU on a USB bridge, COM7 nothing, COM8 taken by another program.
TEST_F(DevcoreDetect, TheMainRoadFindsEveryStation) {
    Station& imu = attach(0, {sim::imuDevice(0, sim::imuStationDescriptor(0))});
    attach(1, {sim::hubDevice(0), sim::hubDevice(1), sim::hubDevice(2),
               sim::imuDevice(3, sim::imuStationDescriptor(3))});
    attach(2, {sim::corrinDevice(0, sim::corrinStationDescriptor(0))});
    Station& cameraPort = attach(3, {sim::cameraDevice(0, 104)});
    attachChip(4, sim::vsdpChip(22, sim::vsdpStationDescriptor(0)));
    Station& bridge = attach(5, {sim::imuDevice(0, sim::imuStationDescriptor(0))}, DEVCORE_PORT_USB_BRIDGE);
    attach(6, {});
    attach(7, {});
    // The test itself takes this port, so the library's own open of it fails and its status is 2,
    // the same as for the ports from slot 8 on that have nothing attached.
    ASSERT_EQ(serutilOpen(7, 115200, 0), 1);  // another program holds COM8

    ASSERT_EQ(open(-1, 0), 1) << lastError();
    std::vector<int> expected = {1, 1, 1, 1, 1, 1, 4, 2};
    expected.resize(32, 2);
    EXPECT_EQ(ports(32), expected);
    // Station numbers step by four for each port: COM1 is 0, COM2 is 4, COM5 is 16 and COM6 is 20.
    // COM4, with its camera, is station 12.
    for (int n : {0, 4, 8, 16, 20}) EXPECT_EQ(stationStatus[n], STATION_OK) << "station " << n;
    EXPECT_EQ(stationStatus[12], STATION_NO_DESCRIPTOR) << "a camera alone";

    ImuOps imuOps;
    devcoreGetImuOps(imuOps);
    EXPECT_EQ(imuOps.count, 4);  // COM1, COM2, the Corrin tracker, COM6
    HubOps hubOps;
    EXPECT_EQ(devcoreGetHubOps(hubOps).count, 3);
    CameraOps cameraOps;
    EXPECT_EQ(devcoreGetCameraOps(cameraOps).count, 1);
    VsdpOps vsdpOps;
    EXPECT_EQ(devcoreGetVsdpOps(vsdpOps).count, 1);
    UrmOps urmOps;
    EXPECT_EQ(devcoreGetUrmOps(urmOps).count, 2) << "the Corrin tracker's two sub-units";
    JoystickOps joystickOps;
    EXPECT_EQ(devcoreGetJoystickOps(joystickOps).count, 1);
    GenericOps genericOps;
    EXPECT_EQ(devcoreGetGenericOps(genericOps).count, 5) << "five station handles";
    LinkOps linkOps;
    EXPECT_EQ(devcoreGetLinkOps(linkOps).count, 0);
    PsecOps psecOps;
    EXPECT_EQ(devcoreGetPsecOps(psecOps).count, 0);

    DeviceHandle* imus[8] = {};
    ASSERT_EQ(imuOps.getHandles(imus), 4);
    ImuInfo info{};
    ASSERT_EQ(imuOps.getInfo(imus[0], info), 1) << lastError();
    // stationSlot counts ports and is not the station number used above: the chip on COM5 has slot
    // 4 but its status stands at index 16.
    EXPECT_EQ(info.header.stationSlot, 0);
    EXPECT_EQ(info.header.stationTypeCode, 50);
    EXPECT_STREQ(info.header.stationTypeText, "IMU Station 2.0");
    EXPECT_DOUBLE_EQ(info.tipOffset[2], 0.25);
    const Bytes image = sim::imuCalibrationImage();
    Bytes read(image.size());
    // The calibration image is read back over the line in full, which proves that the handle works
    // for real exchanges and not just for values kept from detection.
    ASSERT_EQ(imuOps.getNvram(imus[0], 0, static_cast<int>(read.size()), read.data()), 1) << lastError();
    EXPECT_EQ(read, image);
    ImuInfo bridged{};
    // Handles follow the port order, so the fourth IMU is the one on the USB bridge at COM6.
    ASSERT_EQ(imuOps.getInfo(imus[3], bridged), 1);
    EXPECT_EQ(bridged.header.portKind, DEVCORE_PORT_USB_BRIDGE);

    VsdpInfo chip{};
    DeviceHandle* vsdp[2] = {};
    ASSERT_EQ(vsdpOps.getHandles(vsdp), 1);
    ASSERT_EQ(vsdpOps.getInfo(vsdp[0], chip), 1) << lastError();
    EXPECT_EQ(chip.header.stationSlot, 4);
    EXPECT_EQ(chip.valueA, 3) << "packet type from the descriptor";
    CameraInfo camera{};
    DeviceHandle* cameras[2] = {};
    cameraOps.getHandles(cameras);
    ASSERT_EQ(cameraOps.getInfo(cameras[0], camera), 1);
    EXPECT_EQ(camera.imagerType, 20);
    EXPECT_EQ(camera.pixels1, 640);
    EXPECT_EQ(camera.highSpeed, 1);

    // The bridge port is pinged only 0.7 s after its power-on.
    ASSERT_FALSE(frames(bridge).empty());
    EXPECT_GE(frames(bridge).front().time - lastPowerOn(bridge), 0.7);
    // A plain port gets its first ping within 10 ms of power-on, in contrast to the wait on the
    // bridge.
    EXPECT_LT(frames(imu).front().time - lastPowerOn(imu), 0.01);

    // The time is taken before the close, for the check on the pause before the next power-on.
    const double closed = now();
    EXPECT_EQ(devcoreCloseAll(), 0);
    EXPECT_EQ(cameraPort.bus.registers(0)[8], 8) << "the camera back at 115200";
    // The last station is left out here, and its port in the next loop, because COM8 is held by
    // the test's own open and not by the library.
    for (size_t i = 0; i + 1 < stations_.size(); ++i) EXPECT_TRUE(dctest::dtrLow(stations_[i]->bus)) << i;
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(g_devcore.ports[i].open) << "COM" << i + 1;
    // The operations table and the handle outlive the close. Using them then fails with a message
    // and does not return old data.
    EXPECT_EQ(imuOps.getInfo(imus[0], info), 0);
    EXPECT_EQ(lastError(), "Can't get IMU info with supplied handle: No devices available");

    // A second open finds the same, powering the first port a second after the close.
    ASSERT_EQ(open(-1, 0), 1) << lastError();
    EXPECT_EQ(ports(8), std::vector<int>(expected.begin(), expected.begin() + 8));
    EXPECT_GE(lastPowerOn(imu) - closed, 1.0);
    EXPECT_EQ(devcoreGetImuOps(imuOps).count, 4);
}

TEST_F(DevcoreDetect, NothingAnywhereClosesEverything) {
    attach(0, {});
    // Without a line peer the port opens but its control lines can't be set, which gets a status
    // of its own, apart from a port where nothing answers.
    attach(1, {sim::imuDevice(0)}, DEVCORE_PORT_PLAIN, false);  // no line peer: the trigger fails
    EXPECT_EQ(open(-1, 0), 0);
    EXPECT_EQ(portStatus[0], PORT_NOTHING_FOUND);
    EXPECT_EQ(portStatus[1], PORT_LINE_FAILED);
    for (int i = 2; i < 32; ++i) EXPECT_EQ(portStatus[i], PORT_CANNOT_OPEN);
    // With nothing found the open keeps no port, not even slot 0, which did open and was probed.
    for (const StationPort& p : g_devcore.ports) EXPECT_FALSE(p.open);
}

struct SpeedCase {
    const char* name;
    int deviceBaud;
    unsigned flags;
    int status;
    // Zero means that nothing is found, and the speed is then not checked.
    int portBaud;  // where the port stays when found
};

TEST_F(DevcoreDetect, DevicesAreFoundAtTheSpeedsTheOpenTries) {
    const SpeedCase cases[] = {
        {"115200", 115200, 0, PORT_DEVICES_FOUND, 115200},
        {"230400 is always tried", 230400, 0, PORT_DEVICES_FOUND, 230400},
        {"460800 only on request", 460800, 0, PORT_NOTHING_FOUND, 0},
        {"460800 with flag 0x100", 460800, DEVCORE_OPEN_MORE_SPEEDS, PORT_DEVICES_FOUND, 460800},
        {"38400 last of all", 38400, DEVCORE_OPEN_MORE_SPEEDS, PORT_DEVICES_FOUND, 38400},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        sim::StationDeviceConfig d = sim::imuDevice(0, sim::imuStationDescriptor(0));
        d.baud = c.deviceBaud;
        attach(0, {d});
        // The result is not checked here because one of the cases is meant to find nothing; the
        // port status tells the cases apart.
        open(-1, c.flags);
        EXPECT_EQ(portStatus[0], c.status);
        if (c.portBaud) {
            EXPECT_EQ(g_devcore.ports[0].baud, c.portBaud);
        }
    }
}

struct ProbeCase {
    const char* name;
    std::vector<sim::StationDeviceConfig> devices;
    std::vector<std::string> names;  // the records found, in order
};

TEST_F(DevcoreDetect, TheProbeFindsTheAddressesAndChainsOfHubs) {
    auto silentType = sim::imuDevice(1);
    // The names give the port counted from 1 and then the address, so IMU1-2 is address 2 on COM1.
    // In the third case the hub at address 6 is missing from the expected names: the chain has
    // ended before it, while the devices at 3 and 4 are still found.
    const ProbeCase cases[] = {
        {"an IMU at 2", {sim::imuDevice(2)}, {"IMU1-2"}},
        {"hubs chained to 6",
         {sim::hubDevice(0), sim::hubDevice(1), sim::hubDevice(2, 15), sim::hubDevice(3), sim::hubDevice(4),
          sim::hubDevice(5), sim::hubDevice(6)},
         {"HUB1-0", "HUB1-1", "HUB1-2", "HUB1-3", "HUB1-4", "HUB1-5", "HUB1-6"}},
        {"a chain ends at the first device that is no hub",
         {sim::hubDevice(0), sim::hubDevice(1), sim::imuDevice(3), sim::tdelDevice(4), sim::hubDevice(6)},
         {"HUB1-0", "HUB1-1", "IMU1-3", "TDEL1-4"}},
        {"SURMs: an odd address is sub-unit 2",
         {sim::surmDevice(2), sim::surmDevice(3)},
         {"SURM1-2", "SURM1-3"}},
        {"other types",
         {sim::urmDevice(0), sim::dioDevice(1), sim::unknownDevice(2)},
         {"URM1-0", "DIO1-1", "UNK1-2"}},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        attach(0, c.devices);
        open(0, 0);
        std::vector<std::string> found;
        // Records are read in the order in which they were taken, so this checks the order of
        // discovery as well as the set of devices.
        for (int i = 0; i < g_devcore.deviceCount; ++i) found.push_back(g_devcore.records[i].name);
        EXPECT_EQ(found, c.names);
    }
    // The SURM handles carry their sub-units.
    startAfresh();
    // The second port is used this time, so the names begin with SURM2. Address 2 becomes sub-unit
    // 1 and address 3 sub-unit 2.
    attach(1, {sim::surmDevice(2), sim::surmDevice(3)});
    open(-1, 0);
    ASSERT_EQ(list(CLASS_URMS).handleCount, 2);
    EXPECT_STREQ(list(CLASS_URMS).handles[1].record->name, "SURM2-3");
    EXPECT_EQ(list(CLASS_URMS).handles[1].subUnit, 2);
    EXPECT_EQ(list(CLASS_URMS).handles[0].subUnit, 1);
}

TEST_F(DevcoreDetect, ADeviceThatPingsButHidesItsTypeIsGivenBack) {
    sim::StationDeviceConfig d = sim::imuDevice(0);
    Station& s = attach(0, {d});
    // The device still answers pings, but a read of register 0, which holds its type, gets no
    // reply. A record has been taken for it by then and must be returned.
    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.silentRegister = 0; });
    EXPECT_EQ(open(0, 0), 0);
    EXPECT_EQ(portStatus[0], PORT_NOTHING_FOUND);
    EXPECT_EQ(g_devcore.deviceCount, 0) << "the record went back to the pool";
}

TEST_F(DevcoreDetect, AnOldImuCountsTheMemoryPast1024) {
    attach(0, {sim::oldImuDevice(0, sim::imuStationDescriptor(0), 1536)});
    ASSERT_EQ(open(0, 0), 1) << lastError();
    // The size matters for the next check: a descriptor at 1536 lies past the first 1024 bytes and
    // can be read only if the larger memory was recognised.
    EXPECT_EQ(g_devcore.records[0].nvramSize, 2048);
    EXPECT_EQ(stationStatus[0], STATION_OK) << "its descriptor at 1536 is read";
}

TEST_F(DevcoreDetect, ADeviceStillBootingIsMissed) {
    sim::StationBusConfig slow;
    // With the power off at the start, the boot time runs from the power-on that the open makes.
    // The first ping comes within about 10 ms, so a boot of 5 ms is over by then and one of 500 ms
    // is not.
    slow.poweredAtStart = false;
    slow.bootSeconds = 0.5;
    sim::StationBusConfig quick = slow;
    quick.bootSeconds = 0.005;
    attach(0, {sim::imuDevice(0)}, DEVCORE_PORT_PLAIN, true, slow);
    attach(1, {sim::imuDevice(0)}, DEVCORE_PORT_PLAIN, true, quick);
    open(-1, 0);
    EXPECT_EQ(portStatus[0], PORT_NOTHING_FOUND);
    EXPECT_EQ(portStatus[1], PORT_DEVICES_FOUND);
}

TEST_F(DevcoreDetect, ABluetoothPortGoesFastAndIsProbedAtAddressZeroAlone) {
    sim::StationBusConfig module;
    module.bluetoothModule = true;
    // The second IMU at address 1 is there to be missed: only one ping, to address 0, may go out,
    // and only one record may be made.
    Station& s = attach(0, {sim::imuDevice(0, sim::imuStationDescriptor(0)), sim::imuDevice(1)},
                        DEVCORE_PORT_BLUETOOTH, true, module);
    ASSERT_EQ(open(0, 0), 1) << lastError();
    EXPECT_TRUE(s.bus.bluetoothFastMode());
    EXPECT_EQ(pinged(s), std::vector<int>{0});
    EXPECT_EQ(g_devcore.deviceCount, 1);
    EXPECT_DOUBLE_EQ(g_devcore.records[0].replyTimeout, 1.0) << "0.05 s times 20 on Bluetooth";
    // The fast-mode command leaves 0.7 s before the first ping.
    EXPECT_GE(frames(s).front().time - lastPowerOn(s), 0.7);
}

TEST_F(DevcoreDetect, TheArgumentsAreCheckedFirst) {
    struct Case {
        const char* name;
        int option;
        unsigned flags;
        const char* error;
    };
    // Port 32 is refused in two ways. Without re-detection it is an unknown option; with it, the
    // number is checked against the range kept from the last open, and the message differs.
    const Case cases[] = {
        {"port option -3", -3, 0, "Unsupported port option specified"},
        {"port 32", 32, 0, "Unsupported port option specified"},
        {"port 32 of the kept range", 32, DEVCORE_OPEN_REDETECT, "Invalid port number specified"},
        {"full detect of one port", 5, DEVCORE_OPEN_FULL_DETECT,
         "Full detect not supported when opening single port"},
    };
    Station& s = attach(0, {sim::imuDevice(0)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open(c.option, c.flags), 0);
        EXPECT_EQ(lastError(), c.error);
    }
    // An empty frame list shows that the refusals come before any traffic on the line.
    EXPECT_TRUE(frames(s).empty()) << "nothing scanned";
    // -3 with re-detection scans the kept range like -1 with it: closed ports stay closed.
    EXPECT_EQ(open(-3, DEVCORE_OPEN_REDETECT), 0);
    EXPECT_EQ(portStatus[0], PORT_NOTHING_FOUND);
    EXPECT_TRUE(frames(s).empty());
}

TEST_F(DevcoreDetect, APortNumberPastTheKeptRangeIsRefused) {
    // A board range that starts at port 8, kept by re-detection: port 24 would be slot 32.
    work_.write("hardware.cfg", "#SDP\nsdpPortFirst = 8\nsdpPortLast = 15\n");
    attach(8, {sim::imuDevice(0)});
    open(-2, 0);
    EXPECT_EQ(g_devcore.open.firstPort, 8);
    EXPECT_EQ(open(24, DEVCORE_OPEN_REDETECT), 0);
    EXPECT_EQ(lastError(), "Invalid port number specified");
    // The result of this open is left unchecked, since nothing is attached at port 23; only the
    // message matters.
    open(23, DEVCORE_OPEN_REDETECT);
    EXPECT_NE(lastError(), "Invalid port number specified") << "slot 31 is allowed";
}

TEST_F(DevcoreDetect, AnOpenPortIsNotProbedAgainWithoutRedetection) {
    Station& s = attach(3, {sim::imuDevice(0, sim::imuStationDescriptor(0))});
    ASSERT_EQ(open(-1, 0), 1);
    const std::vector<int> before = ports(32);
    const size_t framesBefore = frames(s).size();
    // The entry is spoiled on purpose. The second open has to write it again from what it already
    // knows, since the unchanged frame count shows that it sent nothing.
    portStatus[3] = -1;
    EXPECT_EQ(open(3, 0), 1);
    EXPECT_EQ(ports(32), before);
    EXPECT_EQ(frames(s).size(), framesBefore);
}

TEST_F(DevcoreDetect, RedetectionKeepsTheHandlesValid) {
    attach(0, {sim::imuDevice(0, sim::imuStationDescriptor(0))});
    attach(1, {sim::imuDevice(0, sim::imuStationDescriptor(0))});
    ASSERT_EQ(open(-1, 0), 1);
    ImuOps ops;
    devcoreGetImuOps(ops);
    DeviceHandle* handles[4] = {};
    ASSERT_EQ(ops.getHandles(handles), 2);
    const int records = g_devcore.deviceCount;
    // Only the second port is detected again, yet both handles must stay at the same addresses,
    // because callers hold these pointers across a re-detection. The unchanged record count shows
    // that the old record is not left beside a new one.
    ASSERT_EQ(open(1, DEVCORE_OPEN_REDETECT), 1) << lastError();
    EXPECT_EQ(g_devcore.deviceCount, records);
    DeviceHandle* again[4] = {};
    ASSERT_EQ(devcoreGetImuOps(ops).getHandles(again), 2);
    EXPECT_EQ(again[0], handles[0]);
    EXPECT_EQ(again[1], handles[1]);
    ImuInfo info{};
    EXPECT_EQ(ops.getInfo(handles[1], info), 1) << lastError();
    EXPECT_EQ(info.header.stationSlot, 1);
}

// Putting the devices back brings a camera found at 230400 to 115200; the port kept open for the
// re-detection follows it there before the probe.
TEST_F(DevcoreDetect, RedetectionProbesAnOpenPortAt115200Again) {
    sim::StationDeviceConfig camera = sim::cameraDevice(0, 104);
    camera.baud = 230400;
    Station& s = attach(0, {camera});
    ASSERT_EQ(open(-1, 0), 1) << lastError();
    ASSERT_EQ(g_devcore.ports[0].baud, 230400) << "found at the second speed";

    // Clearing the frames here leaves only the pings of the second open for the speed check below.
    s.bus.clearFrames();
    ASSERT_EQ(open(-1, DEVCORE_OPEN_REDETECT), 1) << lastError();
    EXPECT_EQ(portStatus[0], PORT_DEVICES_FOUND);
    EXPECT_EQ(s.bus.deviceBaud(0), 115200) << "put back";
    EXPECT_EQ(g_devcore.ports[0].baud, 115200);
    EXPECT_EQ(list(CLASS_CAMERAS).deviceCount, 1);
    std::vector<int> pingSpeeds;
    for (const auto& f : frames(s))
        if (f.bytes.size() == 3 && (f.bytes[1] & 0x0F) == 0) pingSpeeds.push_back(f.hostBaud);
    ASSERT_FALSE(pingSpeeds.empty());
    // The first ping decides: it must already go out at 115200, as the camera has been put back to
    // that speed and would not understand the port's old 230400.
    EXPECT_EQ(pingSpeeds.front(), 115200);
}

TEST_F(DevcoreDetect, APortAddedToADetectionLeavesTheOthersAsTheyWere) {
    attach(0, {sim::imuDevice(0, sim::imuStationDescriptor(0, 50, "IMU Station 2.0", true))});
    attach(1, {sim::imuDevice(0, sim::imuStationDescriptor(0, 50, "IMU Station 2.0", true))});
    ASSERT_EQ(open(0, 0), 1);
    ASSERT_EQ(list(CLASS_JOYSTICKS).handleCount, 1);
    // This opens another single port without re-detection, so the handles from the first open must
    // stay while the new station's are added. With four stations to a port, the new one has its
    // status at index 4.
    ASSERT_EQ(open(1, 0), 1) << lastError();
    EXPECT_EQ(list(CLASS_IMUS).handleCount, 2);
    EXPECT_EQ(list(CLASS_JOYSTICKS).handleCount, 2) << "one joystick per station";
    EXPECT_EQ(stationStatus[0], STATION_OK);
    EXPECT_EQ(stationStatus[4], STATION_OK);
}

TEST_F(DevcoreDetect, FlagsSetTheTimingMultiplierAndThePortsPerUnit) {
    struct Case {
        unsigned flags;
        int multiplier;
        int perUnit;
    };
    // The multiplier starts at bit 16: zero gives 1 and 100 is cut to 50, while the Bluetooth
    // search flag alone gives 2. The ports per unit start at bit 24: 2 is accepted, while 0 and 9
    // both give 4.
    const Case cases[] = {
        {0, 1, 4},        {100u << 16, 50, 4}, {DEVCORE_OPEN_BLUETOOTH_SEARCH, 2, 4},
        {2u << 24, 1, 2}, {9u << 24, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        startAfresh();
        // The station sits on the second port because its number is then 1 times the ports per
        // unit, 4 or 2. On the first port it would be 0 in every case and show nothing.
        attach(1, {sim::imuDevice(0, sim::imuStationDescriptor(0))});
        ASSERT_EQ(open(-1, c.flags), 1);
        EXPECT_EQ(g_devcore.switches.timingMultiplier, c.multiplier);
        EXPECT_EQ(g_devcore.open.portsPerUnit, c.perUnit);
        EXPECT_EQ(stationStatus[c.perUnit], STATION_OK) << "the station number steps by the ports per unit";
    }
}

}  // namespace
