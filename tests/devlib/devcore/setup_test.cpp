// Station set-up after detection, on the test clock: what a descriptor (or its absence) makes of
// a station's status and its devices, and the Bluetooth descriptor cache.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "sim/stations/descriptorbuilder.h"
#include "tests/devlib/devcore/detectrig.h"

namespace {

using dctest::Station;
using sim::Bytes;

// An IMU station descriptor with the device list given (the IMU at 0 first), each entry's
// section a plain one of its type.
Bytes listing(const std::vector<std::pair<int, int>>& entries, const std::string& name = "IMU Station 2.0") {
    Descriptor d;
    d.header(0).stationType(50, name);
    for (const auto& [type, address] : entries) d.entry(type, address);
    // The sections follow in the order of the list, so this loop runs over the same entries again.
    // Type 1, the IMU, gets an item of its own; the others have an empty section.
    for (const auto& entry : entries) {
        d.start();
        if (entry.first == 1) d.item16(16, {100, 200, 300});
        d.endNoMap();
    }
    return sim::sealDescriptor(d.data());
}

// Tests describe a bench of simulated devices, open the library on it and read the outcome from
// stationStatus, the class lists and the device's registers. Everything about the devices,
// descriptor included, must be in place before open, since detection and set-up both run inside
// it.
class DevcoreSetup : public dctest::DetectRig {
  protected:
    // One IMU station on COM1 with the descriptor in its NVRAM at 512; its station status.
    int statusWith(const Bytes& descriptor, std::vector<sim::StationDeviceConfig> more = {}) {
        // Starting afresh lets a test call this again and again without devices of the last call
        // on the line.
        startAfresh();
        std::vector<sim::StationDeviceConfig> devices = {sim::imuDevice(0, descriptor)};
        devices.insert(devices.end(), more.begin(), more.end());
        attach(0, devices);
        // The result of open is not checked, as many callers want a station that fails; they judge
        // by the status.
        open(-1, 0);
        return stationStatus[0];
    }
};

TEST_F(DevcoreSetup, TheDescriptorDecidesTheStationStatus) {
    Bytes badSum = sim::imuStationDescriptor(0);
    // Flipping one bit changes the byte by 1, so the sum that sealing had brought to 0 is off
    // while the header stays readable.
    badSum[20] ^= 0x01;
    Bytes noHeader = sim::imuStationDescriptor(0);
    // The sum is not sealed again after this change, yet the status expected is that of a missing
    // descriptor and not of a bad one: without the header the bytes do not count as a descriptor
    // at all.
    noHeader[0] = 0xBE;
    noHeader[1] = 0xEF;
    Descriptor shortOne;
    shortOne.header(0).stationType(50, "IMUStation 2").entry(1, 0).start().endNoMap();
    struct Case {
        const char* name;
        Bytes descriptor;
        std::vector<sim::StationDeviceConfig> more;
        int status;
    };
    // In the entries 1 is an IMU, 2 a URM, 16 a transmitter and 19 a PSEC, each with its address.
    // What is missing matters by type: an absent URM, or a PSEC at address 1, makes the station
    // incomplete, while an absent transmitter does not. A PSEC at address 2 is made up by the
    // set-up, see the next test, so the case of six devices fails for its number of entries and
    // not for absent devices.
    const Case cases[] = {
        {"a good descriptor", sim::imuStationDescriptor(0), {}, STATION_OK},
        {"bytes that do not sum to 0", badSum, {}, STATION_BAD_DESCRIPTOR},
        {"no header", noHeader, {}, STATION_NO_DESCRIPTOR},
        {"version 1.5", sim::imuStationDescriptor(0, 50, "IMU Station 1.5"), {}, STATION_BAD_DESCRIPTOR},
        {"a name too short for a version",
         sim::imuStationDescriptor(0, 50, "IMU 2.0"),
         {},
         STATION_BAD_DESCRIPTOR},
        {"a listed URM that is not there", listing({{1, 0}, {2, 5}}), {}, STATION_DEVICE_MISSING},
        {"a listed URM, a type the set-up does not handle",
         listing({{1, 0}, {2, 4}}),
         {sim::urmDevice(4)},
         STATION_BAD_DESCRIPTOR},
        {"a PSEC at address 1 that is not there", listing({{1, 0}, {19, 1}}), {}, STATION_DEVICE_MISSING},
        {"a transmitter a direct station lacks", listing({{1, 0}, {16, 9}}), {}, STATION_OK},
        {"six devices",
         listing({{1, 0}, {19, 2}, {19, 3}, {19, 4}, {19, 5}, {19, 6}}),
         {},
         STATION_BAD_DESCRIPTOR},
        {"a descriptor of 28 bytes or fewer", sim::sealDescriptor(shortOne.data()), {}, STATION_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusWith(c.descriptor, c.more), c.status) << lastError();
    }
}

TEST_F(DevcoreSetup, AListedPsecThatIsNotThereIsMade) {
    // No PSEC is attached at address 2; the descriptor's entry alone leads to the record and its
    // handle.
    ASSERT_EQ(statusWith(listing({{1, 0}, {19, 2}})), STATION_OK) << lastError();
    ClassList& psecs = list(CLASS_PSECS);
    ASSERT_EQ(psecs.deviceCount, 1);
    // The number before the dash is the slot counted from 1, the one after it the address: slot 0
    // and address 2 give PSEC1-2.
    EXPECT_STREQ(psecs.devices[0]->name, "PSEC1-2");
    EXPECT_EQ(psecs.handleCount, 1);
    PsecInfo info{};
    ASSERT_EQ(devcorePsecGetInfo(&psecs.handles[0], info), 1) << lastError();
    EXPECT_EQ(info.header.stationNumber, 0);
    EXPECT_EQ(info.duplex, 0);
}

TEST_F(DevcoreSetup, TheSecondPlaceHoldsTheDescriptorToo) {
    startAfresh();
    // The last argument moves the descriptor from 512 to 1536 in the NVRAM. The search has to go
    // on to this place when the first one holds none.
    attach(0, {sim::imuDevice(0, sim::imuStationDescriptor(0), 1536)});
    ASSERT_EQ(open(-1, 0), 1);
    EXPECT_EQ(stationStatus[0], STATION_OK) << lastError();
}

TEST_F(DevcoreSetup, WithoutDescriptorsTheDevicesGetDefaults) {
    attach(0, {sim::imuDevice(0), sim::cameraDevice(4, 103)});
    attach(1, {sim::corrinDevice(0)});
    sim::StrixelConfig chip = sim::vsdpChip(23, {});
    attachChip(2, chip);
    ASSERT_EQ(open(-1, 0), 1);
    const ClassList& imus = list(CLASS_IMUS);
    // One IMU and one Corrin tracker: the tracker is listed among the IMUs too. It was attached to
    // the later slot and so is the second entry, which the checks below rely on.
    ASSERT_EQ(imus.deviceCount, 2);
    EXPECT_EQ(imus.devices[0]->stationType, 7);
    EXPECT_EQ(imus.devices[1]->stationType, 99);
    ASSERT_EQ(list(CLASS_CAMERAS).deviceCount, 1);
    EXPECT_EQ(list(CLASS_CAMERAS).devices[0]->stationType, 0);
    ASSERT_EQ(list(CLASS_VSDP).deviceCount, 1);
    EXPECT_EQ(list(CLASS_VSDP).devices[0]->frame.type, 23);
    EXPECT_EQ(list(CLASS_VSDP).devices[0]->stationType, 0);
    EXPECT_EQ(stationStatus[0], STATION_NO_DESCRIPTOR) << "the IMU's own station";
    EXPECT_EQ(stationStatus[4], STATION_NO_DESCRIPTOR);

    // The IMU's timing in seconds per count, and its temperature scale.
    const ImuInfo& imu = imus.devices[0]->imu;
    EXPECT_DOUBLE_EQ(imu.tickPeriod, 1e-7);
    // The read period register counts in this unit, so a wrong default would give a wrong rate in
    // the pushed mode, as the next test shows with 55 counts.
    EXPECT_DOUBLE_EQ(imu.readPeriodUnit, 1e-4);
    EXPECT_DOUBLE_EQ(imu.temperatureScale, 0.009521484375);
    EXPECT_DOUBLE_EQ(imu.temperatureOffset, -287.4999694824219);
    // The Corrin tracker's URM parts: the clock, the fields after it and the delay corrected
    // for no hubs.
    const DeviceRecord* corrin = imus.devices[1];
    // Both URM parts live in the tracker's one record, as urm[0] and urm[1], while their sub-unit
    // numbers start at 1. That one record accounts for the two handles in the URM list below.
    for (int sub = 0; sub < 2; ++sub) {
        const UrmInfo& urm = corrin->urm[sub];
        EXPECT_DOUBLE_EQ(urm.timing[0], 2500000.0);
        EXPECT_DOUBLE_EQ(urm.timing[1], 0.0000512);
        EXPECT_DOUBLE_EQ(urm.timing[2], 0.000365 + 0.000415);
        EXPECT_DOUBLE_EQ(urm.timing[3], -0.00015);
        EXPECT_DOUBLE_EQ(urm.timing[4], 0.00015);
        EXPECT_EQ(urm.valueA, 1);
        EXPECT_EQ(urm.subUnit, sub + 1);
    }
    EXPECT_EQ(list(CLASS_URMS).handleCount, 2);
    EXPECT_TRUE(list(CLASS_CORRIN).flags & 0x100000);
}

// The application puts every IMU of the bench into the pushed mode at its default rate and back,
// as it reads their configurations; an IMU without a descriptor must take that too.
TEST_F(DevcoreSetup, AnImuWithoutADescriptorTakesThePushedModeAndComesBack) {
    Station& s = attach(0, {sim::imuDevice(0)});
    ASSERT_EQ(open(-1, 0), 1);
    ImuOps ops;
    devcoreGetImuOps(ops);
    DeviceHandle* imu = handle(CLASS_IMUS, 0);
    ImuConfig config{};
    // The configuration is read first so that setConfig gets the device's present values with the
    // mode alone changed.
    ASSERT_EQ(ops.getConfig(imu, config), 1);
    config.mode = 2;
    ASSERT_EQ(ops.setConfig(imu, config), 1) << ops.lastError();
    // 1/180 s is 55.56 counts of 1e-4 s, and the count is cut off, not rounded to 56.
    EXPECT_EQ(s.bus.registers(0)[5], 55) << "1/180 s in counts of 1e-4 s";
    EXPECT_EQ(list(CLASS_IMUS).outputMode, 2);
    config.mode = 0;
    ASSERT_EQ(ops.setConfig(imu, config), 1) << ops.lastError();
    // Going back to mode 0 must clear the period, which otherwise would keep its 55 from the
    // pushed mode.
    EXPECT_EQ(s.bus.registers(0)[5], 0);
}

TEST_F(DevcoreSetup, ACameraBesideAnIdentifiedStationIsIgnored) {
    // The descriptor lists the IMU and not the camera at address 4. The camera is reported through
    // the status but keeps its record, which is why its defaults can be read below.
    ASSERT_EQ(statusWith(sim::imuStationDescriptor(0), {sim::cameraDevice(4, 99)}), STATION_DEVICE_IGNORED);
    const CameraInfo& camera = list(CLASS_CAMERAS).devices[0]->camera;
    // Build 99 is the highest that still gets these defaults.
    EXPECT_EQ(camera.pixels1, 640) << "builds below 100";
    EXPECT_EQ(camera.highSpeed, 0);
}

TEST_F(DevcoreSetup, OldStationTypesLoseTheTimeStampAndTheTemperature) {
    struct Case {
        int build;
        int stationType;
        uint8_t expected;
    };
    // The descriptor requests every sensor item and the time stamp: register 9 is 0x1F with
    // the temperature item (538) added to the list.
    const Case cases[] = {{43, 61, 0x1F}, {44, 61, 0x3F}, {43, 50, 0x3F}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "build " << c.build << " station type " << c.stationType);
        startAfresh();
        Descriptor d;
        // Item 22 carries the sample count 4, which set-up writes to register 6. It is checked
        // below to show that the rest of the descriptor is still applied when an item is dropped.
        d.header(0).stationType(c.stationType, "IMU Station 2.0").entry(1, 0).start().item(22, {4});
        d.endWithMap({0x211, 0x212, 0x213, 0x214, 0x215, 0x216, 0x217, 0x218, 0x219, 0x21A, 0x21E});
        sim::StationDeviceConfig imu = sim::imuDevice(0, sim::sealDescriptor(d.data()));
        // The build belongs to the simulated device and has to be set before attach, since the
        // library reads it during detection.
        imu.build = c.build;
        Station& s = attach(0, {imu});
        ASSERT_EQ(open(-1, 0), 1);
        EXPECT_EQ(stationStatus[0], STATION_OK) << lastError();
        EXPECT_EQ(s.bus.registers(0)[9], c.expected);
        EXPECT_EQ(s.bus.registers(0)[6], 4) << "the descriptor's sample count";
    }
}

TEST_F(DevcoreSetup, ACorrinTrackerWithFiftyItemsHasNoRoomForItsTimeStamp) {
    // The same item fifty times over: repeated items are not merged, so fifty of them fill the
    // list.
    std::vector<uint16_t> items(50, 0x211);
    startAfresh();
    attach(0, {sim::corrinDevice(0, sim::corrinStationDescriptor(0, 90, items))});
    open(-1, 0);
    EXPECT_EQ(stationStatus[0], STATION_SETUP_FAILED);
    EXPECT_NE(std::string(devcoreLastError()).find("Too many map items for CRN1-0"), std::string::npos);

    // With 49 items the time stamp added by the set-up takes the fiftieth and last place, index
    // 49. With 50 it would be the fifty-first, and the whole set-up fails rather than leaving it
    // out.
    items.resize(49);
    startAfresh();
    attach(0, {sim::corrinDevice(0, sim::corrinStationDescriptor(0, 90, items))});
    open(-1, 0);
    EXPECT_EQ(stationStatus[0], STATION_OK) << lastError();
    const DeviceRecord* r = list(CLASS_CORRIN).devices[0];
    EXPECT_EQ(r->requestedItemCount, 50);
    EXPECT_EQ(r->requestedItems[49], 542);
}

TEST_F(DevcoreSetup, ACorrinDescriptorGivesBothSubUnitsAndTheJoystick) {
    attach(0, {sim::corrinDevice(0, sim::corrinStationDescriptor(0))});
    ASSERT_EQ(open(-1, 0), 1);
    ASSERT_EQ(stationStatus[0], STATION_OK) << lastError();
    UrmOps ops;
    devcoreGetUrmOps(ops);
    // getHandles gets no size, so the count must be known to fit the array of two before the call.
    ASSERT_EQ(ops.count, 2);
    DeviceHandle* handles[2] = {};
    ops.getHandles(handles);
    for (int i = 0; i < 2; ++i) {
        UrmInfo info{};
        ASSERT_EQ(ops.getInfo(handles[i], info), 1) << lastError();
        EXPECT_EQ(info.header.word, i + 1);
        EXPECT_EQ(info.subUnit, i + 1);
        EXPECT_EQ(info.header.classType, DEVCORE_TYPE_SURM);
        // The descriptor's value; without a descriptor the same field is 1, as the test of the
        // defaults shows.
        EXPECT_EQ(info.valueA, 7);
        EXPECT_EQ(info.microphone[1].present, 1);
        EXPECT_DOUBLE_EQ(info.timing[0], 2500000.0);
        EXPECT_DOUBLE_EQ(info.timing[2], 0.000365 + 0.000415);
    }
    JoystickOps joystick;
    devcoreGetJoystickOps(joystick);
    // The joystick is a further class on the same tracker with one handle, next to the two of the
    // URM parts.
    ASSERT_EQ(joystick.count, 1);
    DeviceHandle* j[1] = {};
    joystick.getHandles(j);
    JoystickInfo info{};
    ASSERT_EQ(joystick.getInfo(j[0], info), 1);
    EXPECT_EQ(info.header.word, 6);
    EXPECT_EQ(info.inputWord, 1);
    EXPECT_TRUE(list(CLASS_CORRIN).flags & 0x8000);
}

// Two Bluetooth stations of one station type share one cache file.
TEST_F(DevcoreSetup, TheBluetoothCacheServesAnUnchangedDescriptor) {
    sim::StationBusConfig module;
    module.bluetoothModule = true;
    const Bytes first = sim::imuStationDescriptor(0, 50, "IMU Station 2.0", true);
    const Bytes second = sim::imuStationDescriptor(0, 50, "IMU Station 2.1");
    // Each run starts the library anew but leaves the cache directory alone, so a run finds the
    // file that the one before it left. The order of the four runs below is therefore part of the
    // test.
    auto run = [&](const Bytes& descriptor) {
        startAfresh();
        Station& s = attach(0, {sim::imuDevice(0, descriptor)}, DEVCORE_PORT_BLUETOOTH, true, module);
        EXPECT_EQ(open(-1, 0), 1);
        EXPECT_EQ(stationStatus[0], STATION_OK) << lastError();
        // NVRAM bytes read for the descriptor (the calibration image is not read here).
        return nvramBytesRead(s);
    };
    const int whole = static_cast<int>(first.size());
    EXPECT_EQ(run(first), whole) << "nothing cached yet";
    // The file name holds the station type, 50, and nothing of the station itself, so both
    // descriptors lead to this path.
    const std::string path = cacheDir_.path() + "/tollbench/vtcore50.dsc";
    std::ifstream cached(path);
    EXPECT_TRUE(cached.good()) << path;
    // 28 + 1 bytes are enough to accept the cached copy, and the rest comes from the file.
    EXPECT_EQ(run(first), 29) << "the first 28 bytes and the last one";
    EXPECT_NE(dctest::libraryLog().find("Loaded cached descriptor: " + path), std::string::npos);
    // A miss reads the last byte to compare, then the rest.
    EXPECT_EQ(run(second), static_cast<int>(second.size()) + 1) << "another name of the type";
    // The miss before this replaced the file, so the first station no longer matches and pays the
    // extra byte too.
    EXPECT_EQ(run(first), whole + 1) << "the file now holds the other station's";
}

}  // namespace
