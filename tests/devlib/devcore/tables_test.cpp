// The operation tables, the info records they copy, NVRAM blocks, the sync inputs and the raw
// command, on the test clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "tests/devlib/devcore/detectrig.h"

namespace {

using dctest::Bytes;
using dctest::Station;

// Adds nothing to the rig but a suite name; every test attaches its own devices and opens the core
// itself.
class DevcoreTables : public dctest::DetectRig {};

// A table is a copy filled at the time of the call. Code that keeps one across an open has to
// fetch it again to see the new count.
TEST_F(DevcoreTables, ACountIsTheClassAtTheTimeTheTableWasFilled) {
    ImuOps before;
    EXPECT_EQ(devcoreGetImuOps(before).count, 0);
    attach(0, {sim::imuDevice(0), sim::imuDevice(1), sim::imuDevice(2)});
    ASSERT_EQ(open(-1, 0), 1);
    EXPECT_EQ(before.count, 0) << "a copy does not follow the open";
    ImuOps after;
    devcoreGetImuOps(after);
    EXPECT_EQ(after.count, 3);
    // One place more than the three IMUs need. The slot writes pointers into the class list, not
    // copies of the handles, which the comparison of addresses below relies on.
    DeviceHandle* handles[4] = {};
    EXPECT_EQ(after.getHandles(handles), 3);
    EXPECT_EQ(handles[2], &list(CLASS_IMUS).handles[2]);
}

// Spare slots are filled with a callable function, so calling one needs no test for null.
TEST_F(DevcoreTables, TheDoNothingSlotsReturnOne) {
    ImuOps imu;
    UrmOps urm;
    JoystickOps joystick;
    GenericOps generic;
    devcoreGetImuOps(imu);
    devcoreGetUrmOps(urm);
    devcoreGetJoystickOps(joystick);
    devcoreGetGenericOps(generic);
    for (OpsSpare spare : {imu.spare1, imu.spare2, urm.spare1, urm.spare2, urm.spare3, urm.spare4,
                           joystick.spare1, joystick.spare2, generic.spare1})
        EXPECT_EQ(spare(), 1);
    EXPECT_EQ(joystick.start(nullptr), 1);
    // Points at memory that holds no DeviceHandle. Getting 1 for it, as for null, shows that the
    // start does not judge its argument; a check of the handle would have refused it.
    DeviceHandle* forged = reinterpret_cast<DeviceHandle*>(&imu);
    EXPECT_EQ(joystick.start(forged), 1);
}

TEST_F(DevcoreTables, TheSyncSourceTakesOneToThree) {
    SyncOps sync;
    devcoreGetSyncOps(sync);
    // The values just outside the range on either side, 1 to 3 being legal.
    for (int bad : {0, 4}) {
        // Keeps the text of the first refusal from passing for that of the second.
        devcoreClearError();
        int source = bad;
        EXPECT_EQ(sync.setSyncSource(source), 0);
        EXPECT_EQ(lastError(), "Illegal sync input source " + std::to_string(bad));
    }
    int source = 2;
    EXPECT_EQ(sync.setSyncSource(source), 1);
    int now = 0;
    EXPECT_EQ(sync.getSyncSource(now), 1);
    EXPECT_EQ(now, 2);
    // Starts at a value other than the expected one, so the 0 below must have been written by the
    // call.
    int level = 7;
    EXPECT_EQ(sync.readSync(level), 1) << "outside board mode";
    EXPECT_EQ(level, 0);
    EXPECT_EQ(sync.setSync(), 1);
}

TEST_F(DevcoreTables, ARawCommandToASilentDeviceMakesOneAttempt) {
    Station& s = attach(0, {sim::imuDevice(0)});
    ASSERT_EQ(open(-1, 0), 1);
    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
    // Drops the frames of the open, so the count below is that of the command alone.
    s.bus.clearFrames();
    const uint8_t command[2] = {1, 0};
    uint8_t reply[1] = {};
    const double start = now();
    // The time-out becomes 0 here, unlike in the slots that hand DEV_TIMEOUT on; the reason is
    // found in the text alone.
    EXPECT_EQ(devcoreIssueCommand(handle(CLASS_IMUS, 0), command, 2, reply, 1), 0);
    // The prefix breaks off inside the number, whose remaining digits may vary.
    EXPECT_EQ(lastError().rfind("Failed to issue command to IMU1-0: Reply timed out for IMU1-0 (5", 0), 0u)
        << lastError();
    EXPECT_EQ(frames(s).size(), 1u);
    // One reply time-out, 0.05 s, with 2 ms of tolerance. A second attempt would bring it to about
    // 0.1 s.
    EXPECT_NEAR(now() - start, 0.05, 0.002);
    // The switch is shared by the whole core, so a command that makes a single attempt must not
    // leave retries turned off for the calls after it.
    EXPECT_EQ(g_devcore.switches.retry, 1);

    // The device answers again, and the same command now goes through a handle of the generic
    // class, which the call accepts as well.
    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = false; });
    EXPECT_EQ(devcoreIssueCommand(handle(CLASS_GENERICS, 0), command, 2, reply, 1), 1) << lastError();
    EXPECT_EQ(reply[0], DEVCORE_TYPE_IMU);
    EXPECT_EQ(devcoreIssueCommand(nullptr, command, 2, reply, 1), 0);
    EXPECT_EQ(lastError(), "Can't issue command with supplied handle: Null device handle");
}

// The class type in the header is the handle's and not the device's: the device here is an IMU,
// yet its station handle reports DEVCORE_TYPE_STATION.
TEST_F(DevcoreTables, GetInfoCopiesTheClassAreaWithTheHandlesClassType) {
    attach(0, {sim::imuDevice(0, sim::imuStationDescriptor(0)), sim::hubDevice(1)});
    ASSERT_EQ(open(-1, 0), 1);
    GenericOps generic;
    devcoreGetGenericOps(generic);
    DeviceHandle* station = stationHandle(0);
    ASSERT_NE(station, nullptr);
    GenericInfo info{};
    ASSERT_EQ(generic.getInfo(station, info), 1);
    EXPECT_EQ(info.header.word, 5);
    EXPECT_EQ(info.header.classType, DEVCORE_TYPE_STATION);
    EXPECT_EQ(info.header.firmwareBuild, 50);

    // A hub whose capability byte lacks 0x10 has no power state and is not asked.
    HubOps hub;
    devcoreGetHubOps(hub);
    Station& s = *stations_.back();
    list(CLASS_HUBS).devices[0]->hub.capability = 0;  // the set-up gave this hub 31
    // Must come right before the call, so that an empty frame list proves the hub was not asked.
    s.bus.clearFrames();
    HubInfo hubInfo{};
    // A value the hub never gives here, so the 0 expected below shows that the call overwrites the
    // field even when it asks nothing.
    hubInfo.powerState = 9;
    ASSERT_EQ(hub.getInfo(handle(CLASS_HUBS, 0), hubInfo), 1);
    EXPECT_EQ(hubInfo.powerState, 0);
    EXPECT_TRUE(frames(s).empty());
    // With the bit, register 16 tells.
    list(CLASS_HUBS).devices[0]->hub.capability = 0x10;
    ASSERT_EQ(hub.getInfo(handle(CLASS_HUBS, 0), hubInfo), 1) << lastError();
    EXPECT_EQ(hubInfo.powerState, 1);

    // The link state is that of the moment of the call.
    ImuOps imu;
    devcoreGetImuOps(imu);
    // Changed after the open; seeing 42 in the copy means the value was read during the call and
    // not kept from detection.
    list(CLASS_IMUS).devices[0]->linkState = 42;
    ImuInfo imuInfo{};
    ASSERT_EQ(imu.getInfo(handle(CLASS_IMUS, 0), imuInfo), 1);
    EXPECT_EQ(imuInfo.header.linkState, 42);

    // One getInfo function and the text with which it refuses a handle of another class. The
    // lambdas hide the different info types behind one signature.
    struct Wrong {
        const char* name;
        int (*call)(DeviceHandle*);
        const char* text;
    };
    const Wrong wrong[] = {
        {"IMU",
         [](DeviceHandle* h) {
             ImuInfo i;
             return devcoreImuGetInfo(h, i);
         },
         "Can't get IMU info with supplied handle"},
        {"URM",
         [](DeviceHandle* h) {
             UrmInfo i;
             return devcoreUrmGetInfo(h, i);
         },
         "Can't get URM info with supplied handle"},
        {"camera",
         [](DeviceHandle* h) {
             CameraInfo i;
             return devcoreCameraGetInfo(h, i);
         },
         "Can't get camera info with supplied handle"},
        {"VSDP",
         [](DeviceHandle* h) {
             VsdpInfo i;
             return devcoreVsdpGetInfo(h, i);
         },
         "Can't get VSDP info with supplied handle"},
        {"link",
         [](DeviceHandle* h) {
             LinkInfo i;
             return devcoreLinkGetInfo(h, i);
         },
         "Can't get link info with supplied handle"},
    };
    for (const Wrong& w : wrong) {
        SCOPED_TRACE(w.name);
        // A valid handle of the wrong class gets the bare text, compared in full; null gets the
        // same text with its own ending.
        EXPECT_EQ(w.call(handle(CLASS_HUBS, 0)), 0);
        EXPECT_EQ(lastError(), w.text);
        EXPECT_EQ(w.call(nullptr), 0);
        EXPECT_EQ(lastError(), std::string(w.text) + ": Null device handle");
    }
}

// Battery and signal of a link, from its transmitter's status bytes.
TEST_F(DevcoreTables, ALinkShowsBatteryAndSignalInPerCent) {
    attach(0, {sim::imuDevice(0)});
    ASSERT_EQ(open(-1, 0), 1);
    // The radio's records are made by hand after the open, as the bus holds just an IMU. The
    // values come from the fields set here and not from a device.
    DeviceRecord* tx = record(0, 2, DEVCORE_TYPE_TRANSMITTER, DEVCORE_RADIO_2048);
    // The lowest build shown to report its battery; 44, tried at the end, does not.
    tx->build = 45;
    DeviceRecord* partner = record(0, 3, DEVCORE_TYPE_IMU, DEVCORE_RADIO_2048);
    tx->partner = partner;
    partner->linkState = 70;
    DeviceHandle* link = devcoreAddHandle(&list(CLASS_LINKS), tx, record(0, 1, DEVCORE_TYPE_RECEIVER),
                                          DEVCORE_TYPE_LINK, 0, 2);
    struct Case {
        uint8_t battery, status0, status1;
        int batteryPercent, signalPercent;
    };
    // The battery values fit 1 + 99 * b / 31, rounded, with b the low 5 bits: 0xE0 | 15 is 0xEF, b
    // is 15, 48.9 gives 49; b of 1 gives 4.19, so 4. An empty battery thus shows 1 and not 0. The
    // first and last rows tell a missing signal reading, 100, from a reading of zero, 0.
    const Case cases[] = {
        {31, 0x00, 0x00, 100, 100},  // no signal reading: 100
        {0, 0x00, 0x00, 1, 100},
        {0xE0 | 15, 0xF0, 0x0F, 49, 99},  // only the low 5 bits of the battery; w = 127
        {1, 0x00, 0x08, 4, 0},
    };
    for (const Case& c : cases) {
        tx->radio.battery = c.battery;
        tx->radio.status[0] = c.status0;
        tx->radio.status[1] = c.status1;
        LinkInfo info{};
        ASSERT_EQ(devcoreLinkGetInfo(link, info), 1) << lastError();
        EXPECT_EQ(info.batteryPercent, c.batteryPercent) << int{c.battery};
        EXPECT_EQ(info.signalPercent, c.signalPercent);
        EXPECT_EQ(info.header.linkState, 70) << "the partner's link state";
        EXPECT_EQ(info.header.classType, DEVCORE_TYPE_LINK);
    }
    // The battery byte would make 100 if it were used. Both the caller's structure and the link's
    // own area hold -5, so -5 afterwards means that no percentage was worked out.
    tx->build = 44;
    tx->radio.battery = 31;
    LinkInfo old{};
    old.batteryPercent = -5;
    link->link.batteryPercent = -5;
    ASSERT_EQ(devcoreLinkGetInfo(link, old), 1);
    EXPECT_EQ(old.batteryPercent, -5) << "an old transmitter reports none";
}

TEST_F(DevcoreTables, NvramWritesGoInPiecesWithinEightByteRows) {
    Station& s = attach(0, {sim::imuDevice(0)});
    ASSERT_EQ(open(-1, 0), 1);
    s.bus.clearFrames();
    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ImuOps ops;
    devcoreGetImuOps(ops);
    // Bytes 6 to 15: the first piece stops at the row's end, 6 + 2 = 8, and the next row goes in
    // two pieces of 4, at 8 and 12.
    ASSERT_EQ(ops.setNvram(handle(CLASS_IMUS, 0), 6, 10, data), 1) << lastError();
    std::vector<std::pair<int, int>> pieces;  // address, count
    int enables = 0;
    for (const auto& f : frames(s)) {
        // The low four bits of the second byte are the command: 4 writes NVRAM, with the address
        // low byte first and then the count; 2 writes a register, its number followed by the
        // value.
        const int code = f.bytes[1] & 0x0F;
        if (code == 4) pieces.push_back({f.bytes[2] | f.bytes[3] << 8, f.bytes[4]});
        if (code == 2 && f.bytes[2] == 4 && f.bytes[3] == 0x10) ++enables;
    }
    EXPECT_EQ(pieces, (std::vector<std::pair<int, int>>{{6, 2}, {8, 4}, {12, 4}}));
    EXPECT_EQ(enables, 3) << "register 4 with the write enable before each piece";
    const Bytes nvram = s.bus.nvram(0);
    EXPECT_EQ(Bytes(nvram.begin() + 6, nvram.begin() + 16), Bytes(data, data + 10));
    EXPECT_EQ(s.bus.refusedNvramWrites(0), 0);

    // A station handle reads 512 further on.
    Bytes back(4);
    ASSERT_EQ(ops.getNvram(handle(CLASS_IMUS, 0), 512, 4, back.data()), 1);
    Bytes viaStation(4);
    ASSERT_EQ(devcoreGetNvram(stationHandle(0), 0, 4, viaStation.data()), 1);
    EXPECT_EQ(viaStation, Bytes(back.begin(), back.begin() + 4));
}

TEST_F(DevcoreTables, NvramBlocksAreCheckedAndCamerasSaveThem) {
    Station& s = attach(0, {sim::imuDevice(0), sim::cameraDevice(1, 104)});
    ASSERT_EQ(open(-1, 0), 1);
    DeviceRecord* imu = list(CLASS_IMUS).devices[0];
    uint8_t b[4] = {};
    EXPECT_EQ(devcoreReadNvramBlock(imu, 0, 0, b), 0);
    EXPECT_EQ(lastError(), "Illegal NVRAM block size");
    devcoreClearError();
    // The block would end at 2046 + 4 = 2050. Both this and the empty block are refused with 0 and
    // a text of their own.
    EXPECT_EQ(devcoreReadNvramBlock(imu, 2046, 4, b), 0);
    EXPECT_EQ(lastError(), "NVRAM block out of range for IMU1-0");
    devcoreClearError();
    EXPECT_EQ(devcoreGetNvram(nullptr, 0, 4, b), 0);
    EXPECT_EQ(lastError(), "Can't get NVRAM with supplied handle: Null device handle");

    DeviceRecord* camera = list(CLASS_CAMERAS).devices[0];
    // Set by hand so that the range check has a size in which 100 + 2 fits.
    camera->nvramSize = 2048;
    s.bus.clearFrames();
    const uint8_t data[2] = {0x5A, 0xA5};
    ASSERT_EQ(devcoreWriteNvramBlock(camera, 100, 2, data), 1) << lastError();
    // The camera, device 1 on the bus, is told to save once after the write.
    EXPECT_EQ(s.bus.nvramSaves(1), 1u);
    bool enable = false;
    for (const auto& f : frames(s))
        if ((f.bytes[1] & 0x0F) == 2 && f.bytes[2] == 4 && f.bytes[3] == 0x02) enable = true;
    EXPECT_TRUE(enable) << "a camera's write enable is 0x02";
}

TEST_F(DevcoreTables, AnNvramWriteThatIsNotTakenIsTriedThreeTimes) {
    Station& s = attach(0, {sim::imuDevice(0)});
    ASSERT_EQ(open(-1, 0), 1);
    s.bus.clearFrames();
    // The enable's reply is the first and passes; the second is lost, so the device has taken the
    // write but the core does not know it and sends the piece again.
    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.dropReply = 2; });  // the first piece's echo
    const uint8_t data[1] = {7};
    ASSERT_EQ(devcoreWriteNvramBlock(list(CLASS_IMUS).devices[0], 20, 1, data), 1) << lastError();
    int writes = 0;
    for (const auto& f : frames(s)) writes += (f.bytes[1] & 0x0F) == 4;
    EXPECT_EQ(writes, 2) << "no transport retries: the piece's own attempt";

    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
    s.bus.clearFrames();
    // The block function hands on the time-out itself, whereas the setNvram slots of the IMU and
    // others turn it into 0. A caller of this function must not test for 0 alone.
    EXPECT_EQ(devcoreWriteNvramBlock(list(CLASS_IMUS).devices[0], 20, 1, data), DEV_TIMEOUT);
    // An attempt begins with the write enable and goes no further when that is not answered, so
    // three attempts leave three frames and no write.
    EXPECT_EQ(frames(s).size(), 3u) << "three enables, none answered";
    EXPECT_NE(std::string(devcoreLastError()).find("Failed to set NVRAM block at 20 for IMU1-0"),
              std::string::npos);
}

}  // namespace
