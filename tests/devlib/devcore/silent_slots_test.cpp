// Every operation-table slot that talks to a device, with the device silent: each gives the
// result its operation promises. A slot that answers 1 or 0 gives 0 with its text, never the
// transport's time-out code, which a caller testing for 0 would take for success; a slot whose
// operation passes on the failing command's result gives the time-out itself.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "sim/stations/radiodevice.h"
#include "tests/devlib/devcore/detectrig.h"

namespace {

using dctest::Station;

// One row of a table that run() works through. The slot name labels a failure, and result must
// match exactly. The text is compared as a prefix, and only when the call gave something other
// than DEV_OK, so a row that expects DEV_OK has its text unread.
struct SlotCase {
    const char* slot;
    // Holds a lambda without captures in the tables below, which is why the lambdas can name only
    // statics and static members of the fixture.
    std::function<int()> call;
    int result;
    const char* text;  // what the last-error text of a failure starts with; "" for any text
};

// The order within a test matters: attach the devices, open while they still answer so that the
// core lists them, take the handles, silence the devices, then run the table. Devices silenced
// before the open could not be detected, and there would be no handles to call the slots with.
class SilentSlots : public dctest::DetectRig {
  protected:
    // Silences the first so many devices of the bus, counted by their index in the order of
    // attaching and not by address. The radio test below builds its devices with 0, 2 and 3 and
    // passes 3, which covers the indexes 0, 1 and 2.
    static void silence(Station& s, int devices) {
        for (int i = 0; i < devices; ++i)
            s.bus.updateFaults(i, [](sim::StationFaults& f) { f.silent = true; });
    }
    // Calls the slots in the order of the rows, on the same devices and handles, so what one row
    // leaves behind is what the next one starts from. A row that fails is reported under its slot
    // name and the rest still run.
    void run(const std::vector<SlotCase>& cases) {
        for (const SlotCase& c : cases) {
            SCOPED_TRACE(c.slot);
            const int result = c.call();
            // Taken straight after the call, before anything else can touch the last-error text,
            // and then shown with whichever check fails.
            const std::string text = lastError();
            EXPECT_EQ(result, c.result) << text;
            // Success promises no text, so the text checks are left out. If the row expected a
            // failure, the comparison above has already reported it.
            if (result == DEV_OK) continue;
            // Needed beside the prefix check: an empty prefix matches an empty string too, so a
            // row with "" would otherwise pass without any error text at all.
            EXPECT_FALSE(text.empty());
            // With 0 as its last position, rfind can match only at the start of the text: it gives
            // 0 for a prefix and npos for anything else. What follows the prefix, such as a
            // device's name, is left open.
            EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
        }
    }
    // Gives the reprogram slots a file that exists and is well-formed Intel HEX, an address record
    // and the end record without any data, so that a failure to open the file is not what the row
    // measures.
    std::string firmwareFile() {
        const std::string path = files_.path() + "/firmware.hex";
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before the path is handed out. Binary mode keeps the line ends exactly as
        // written on every platform.
        std::ofstream(path, std::ios::binary) << ":020000040000FA\r\n:00000001FF\r\n";
        return path;
    }
    // Belongs to the fixture object, which GoogleTest makes anew for each test, so a path from an
    // earlier run must not be reused.
    tbtest::TempDir files_;
};

// The cases are plain functions, so what they use is kept in statics, set afresh in each run.
TEST_F(SilentSlots, StationDevicesAnswerEachSlotAsItsOperationPromises) {
    Station& s = attach(0, {sim::imuDevice(0, sim::imuStationDescriptor(0, 50, "IMU Station 2.0", true)),
                            sim::surmDevice(1), sim::hubDevice(2), sim::cameraDevice(3, 104)});
    // Comes before silence(): the handles taken below are made from what the devices answer here.
    ASSERT_EQ(open(-1, 0), 1) << lastError();
    // Assertions rather than expectations, because the handles at index 0 are taken further down
    // and a missing one would be passed on to the slots.
    ASSERT_EQ(list(CLASS_JOYSTICKS).handleCount, 1);
    // More than one URM handle is acceptable, since the table uses just the first.
    ASSERT_GE(list(CLASS_URMS).handleCount, 1);
    ASSERT_EQ(list(CLASS_HUBS).handleCount, 1);
    ASSERT_EQ(list(CLASS_CAMERAS).handleCount, 1);
    // Without bit 0x10 getInfo returns 1 and sends the hub nothing, so the silence would go
    // unnoticed and the getInfo row, which expects 0, would fail.
    list(CLASS_HUBS).devices[0]->hub.capability = 0x10;  // the hub reports its power state
    silence(s, 4);
    static ImuOps imu;
    static UrmOps urm;
    static JoystickOps joystick;
    static HubOps hub;
    static GenericOps generic;
    static CameraOps camera;
    devcoreGetImuOps(imu);
    devcoreGetUrmOps(urm);
    devcoreGetJoystickOps(joystick);
    devcoreGetHubOps(hub);
    devcoreGetGenericOps(generic);
    devcoreGetCameraOps(camera);
    // Declared and assigned in two steps on purpose: a static's initializer runs once in the
    // process, so a repeated run of the test would keep a handle from the earlier open. The other
    // handles and the firmware path follow the same pattern.
    static DeviceHandle* i;
    i = handle(CLASS_IMUS, 0);
    static DeviceHandle* u;
    u = handle(CLASS_URMS, 0);
    static DeviceHandle* j;
    j = handle(CLASS_JOYSTICKS, 0);
    static DeviceHandle* h;
    h = handle(CLASS_HUBS, 0);
    static DeviceHandle* c;
    c = handle(CLASS_CAMERAS, 0);
    static DeviceHandle* station;
    station = stationHandle(0);
    // Serves as source for the writing slots and as destination for the reading ones, so its
    // contents are not checked. The memory and NVRAM rows pass counts of 1, 2 or 4, which stay
    // within its 8 bytes.
    static uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    static std::string firmware;
    firmware = firmwareFile();
    // The expected result follows the operation, not the device or the kind of access: the IMU's
    // getMemory gives DEV_TIMEOUT but its getNvram 0, and the camera's getMemory gives 0 where the
    // hub's gives DEV_TIMEOUT. A new row therefore needs its value from the operation itself, not
    // from a neighbouring row.
    run({
        {"ImuOps setConfig",
         [] {
             ImuConfig k{};
             k.mode = DEVCORE_MODE_POLLED;
             k.sampleCount = 1;
             k.channelSelect = 1;
             return imu.setConfig(i, k);
         },
         0, ""},
        {"ImuOps getMemory", [] { return imu.getMemory(i, 0, 1, bytes); }, DEV_TIMEOUT,
         "Failed to get memory"},
        {"ImuOps setMemory", [] { return imu.setMemory(i, 40, 1, bytes); }, DEV_TIMEOUT,
         "Failed to set memory"},
        {"ImuOps getNvram", [] { return imu.getNvram(i, 0, 4, bytes); }, 0, "Failed to get NVRAM block"},
        {"ImuOps setNvram", [] { return imu.setNvram(i, 0, 4, bytes); }, 0, "Failed to set NVRAM block"},
        // A polled start nobody answered is a time-out, which its callers try again.
        {"ImuOps start", [] { return imu.start(i); }, DEV_TIMEOUT, ""},
        {"UrmOps start", [] { return urm.start(u, 0); }, DEV_TIMEOUT, ""},
        {"UrmOps startBeacons", [] { return urm.startBeacons(u, 0, reinterpret_cast<const int*>(bytes)); },
         DEV_TIMEOUT, ""},
        {"UrmOps getMemory", [] { return urm.getMemory(u, 0, 1, bytes); }, DEV_TIMEOUT,
         "Failed to get memory"},
        {"UrmOps setMemory", [] { return urm.setMemory(u, 40, 1, bytes); }, DEV_TIMEOUT,
         "Failed to set memory"},
        {"UrmOps getNvram", [] { return urm.getNvram(u, 0, 4, bytes); }, 0, "Failed to get NVRAM block"},
        {"UrmOps setNvram", [] { return urm.setNvram(u, 0, 4, bytes); }, 0, "Failed to set NVRAM block"},
        {"HubOps setBeacon, the LED mode of every hub", [] { return hub.setBeacon(-1, 1); }, 0,
         "Failed to set beacon LED mode"},
        {"HubOps getBeacons",
         [] {
             // The beacon calls take no handle. One hub is listed, as asserted above, so its
             // silence decides the result.
             int n = 0, ids[32] = {};
             return hub.getBeacons(&n, ids);
         },
         DEV_TIMEOUT, "Failed to get beacon status"},
        {"HubOps queryBeacons",
         [] {
             int n = 0, ids[32] = {};
             return hub.queryBeacons(&n, ids);
         },
         DEV_TIMEOUT, "Beacon query failed"},
        {"CameraOps setConfig",
         [] {
             CameraConfig k{};
             return camera.setConfig(c, k);
         },
         0, "Failed to set config"},
        // The start is sent without waiting; the read times out two seconds later.
        {"CameraOps start",
         [] {
             // Has to stay ahead of the read row, which waits for the outcome of this start.
             uint16_t w[1] = {};
             return camera.start(c, 1, 0, 0, w);
         },
         DEV_OK, ""},
        {"CameraOps read",
         [] {
             CameraData d{};
             int result = DEV_PENDING;
             // Polls as an application would, 1 ms apart. The limit of 3000 polls allows about 3
             // s, longer than the two seconds the read needs to time out; if it stayed pending,
             // the loop would end with DEV_PENDING and the row would fail instead of hanging.
             for (int poll = 0; poll < 3000 && result == DEV_PENDING; ++poll) {
                 result = camera.read(c, d);
                 if (result == DEV_PENDING) wait(0.001);
             }
             return result;
         },
         DEV_TIMEOUT, "Read timed out"},
        {"HubOps getInfo",
         [] {
             HubInfo k{};
             return hub.getInfo(h, k);
         },
         0, "Failed to get power status"},
        {"HubOps getConfig",
         [] {
             HubConfig k{};
             return hub.getConfig(h, k);
         },
         0, ""},
        {"HubOps setConfig",
         [] {
             HubConfig k{};
             return hub.setConfig(h, k);
         },
         0, ""},
        {"HubOps getMemory", [] { return hub.getMemory(h, 0, 1, bytes); }, DEV_TIMEOUT,
         "Failed to get memory"},
        {"HubOps setMemory", [] { return hub.setMemory(h, 40, 1, bytes); }, DEV_TIMEOUT,
         "Failed to set memory"},
        {"GenericOps getMemory", [] { return generic.getMemory(station, 0, 1, bytes); }, DEV_TIMEOUT,
         "Failed to get memory"},
        {"GenericOps setMemory", [] { return generic.setMemory(station, 40, 1, bytes); }, DEV_TIMEOUT,
         "Failed to set memory"},
        {"GenericOps getNvram", [] { return generic.getNvram(station, 0, 4, bytes); }, 0,
         "Failed to get NVRAM block"},
        {"GenericOps setNvram", [] { return generic.setNvram(station, 0, 4, bytes); }, 0,
         "Failed to set NVRAM block"},
        {"CameraOps getConfig",
         [] {
             CameraConfig k{};
             return camera.getConfig(c, k);
         },
         0, ""},
        {"CameraOps getMemory", [] { return camera.getMemory(c, 0, 1, bytes); }, 0, "Failed to get memory"},
        {"CameraOps setMemory", [] { return camera.setMemory(c, 40, 1, bytes); }, 0, "Failed to set memory"},
        {"CameraOps getMemory, a 16-bit register", [] { return camera.getMemory(c, 0x105, 2, bytes); }, 0,
         "Failed to get register"},
        {"CameraOps setMemory, a 16-bit register", [] { return camera.setMemory(c, 0x105, 2, bytes); }, 0,
         "Failed to set register"},
        {"CameraOps getNvram", [] { return camera.getNvram(c, 0, 4, bytes); }, 0,
         "Failed to get NVRAM block"},
        {"CameraOps setNvram", [] { return camera.setNvram(c, 0, 4, bytes); }, 0,
         "Failed to set NVRAM block"},
        {"CameraOps getImage",
         [] {
             int length = 0;
             return camera.getImage(c, 0, 0, 1280, 1024, 80, 1, 2, sizeof bytes, bytes, &length);
         },
         0, ""},
        {"CameraOps putImage", [] { return camera.putImage(c, bytes, sizeof bytes); }, 0, ""},
        {"CameraOps reprogram", [] { return camera.reprogram(c, firmware.c_str()); }, 0, ""},
        {"CameraOps getFactoryConfig",
         [] {
             CameraFactoryConfig k{};
             return camera.getFactoryConfig(c, k);
         },
         0, ""},
        {"CameraOps setFactoryConfig",
         [] {
             CameraFactoryConfig k{};
             return camera.setFactoryConfig(c, k);
         },
         0, ""},
        {"JoystickOps read",
         [] {
             // The slot takes an array of pointers to places, so a single joystick is read through
             // an array of one.
             JoystickData d{};
             JoystickData* out[1] = {&d};
             return joystick.read(j, out);
         },
         0, ""},
    });
}

// The same check for a chip attached by itself instead of through a station, with a joystick
// handle added to it by hand so that the button board's read is covered too.
TEST_F(SilentSlots, ChipDevicesAnswerEachSlotAsItsOperationPromises) {
    dctest::Chip& chip = attachChip(0, sim::vsdpChip(23, {}));
    ASSERT_EQ(open(-1, 0), 1) << lastError();
    ASSERT_EQ(list(CLASS_VSDP).handleCount, 1);
    // A button board on the chip, as the descriptor of such a station gives it.
    DeviceRecord* board = list(CLASS_VSDP).devices[0];
    board->joystick.inputWord = 1;
    // Added after the open, which fills the class lists, and while the chip still answers. The
    // joystick handle and the VSDP handle lead to the same DeviceRecord.
    devcoreAddHandle(&list(CLASS_JOYSTICKS), nullptr, board, DEVCORE_TYPE_JOYSTICK, 0, 0);
    // The chip has faults of its own type; silence() reaches only the devices on a station's bus.
    chip.chip.updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    static JoystickOps joystick;
    devcoreGetJoystickOps(joystick);
    static DeviceHandle* j;
    j = handle(CLASS_JOYSTICKS, 0);
    static VsdpOps vsdp;
    devcoreGetVsdpOps(vsdp);
    static DeviceHandle* v;
    v = handle(CLASS_VSDP, 0);
    static uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    static std::string firmware;
    firmware = firmwareFile();
    // The start comes first and the read second, so the read has an armed chip whose packets fail
    // to arrive.
    run({
        // A chip is armed without an answer to its start: nothing to time out.
        {"VsdpOps start", [] { return vsdp.start(v); }, DEV_OK, ""},
        // Pending while its missed-packet window is young; a window without a packet loses it.
        {"VsdpOps read",
         [] {
             VsdpData d{};
             VsdpData* out[1] = {&d};
             int result = DEV_PENDING;
             // The end is fixed once, when the loop begins, and the read is tried every 5 ms, some
             // 400 times at most. A read still pending after 2 s leaves DEV_PENDING, which fails
             // the row.
             for (const double end = timeutilNow() + 2.0; result == DEV_PENDING && timeutilNow() < end;
                  platform::sleepSeconds(0.005))
                 result = vsdp.read(v, out);
             return result;
         },
         0, "Device communication error for"},
        {"VsdpOps getConfig",
         [] {
             VsdpConfig k{};
             return vsdp.getConfig(v, k);
         },
         0, ""},
        {"VsdpOps setConfig",
         [] {
             // Filled in, unlike the zeroed structures of the neighbouring rows, because the
             // expected text is that of setting the data rate: the configuration has to get as far
             // as that step.
             VsdpConfig k{};
             k.packetType = 100;
             k.fieldWord = 0x3;  // the flags byte and the packet time
             k.rateDivisor = 10;
             return vsdp.setConfig(v, k);
         },
         0, "Failed to set data rate"},
        {"VsdpOps getFactoryConfig",
         [] {
             VsdpFactoryConfig k{};
             return vsdp.getFactoryConfig(v, k);
         },
         0, ""},
        {"VsdpOps setFactoryConfig",
         [] {
             VsdpFactoryConfig k{};
             return vsdp.setFactoryConfig(v, k);
         },
         0, ""},
        {"VsdpOps getCompassCal",
         [] {
             CompassCal k{};
             return vsdp.getCompassCal(v, k);
         },
         0, ""},
        {"VsdpOps setCompassCal",
         [] {
             CompassCal k{};
             return vsdp.setCompassCal(v, k);
         },
         0, ""},
        {"VsdpOps getMemory", [] { return vsdp.getMemory(v, 0, 1, bytes); }, DEV_TIMEOUT,
         "Failed to get memory"},
        {"VsdpOps setMemory", [] { return vsdp.setMemory(v, 40, 1, bytes); }, DEV_TIMEOUT,
         "Failed to set memory"},
        {"VsdpOps getNvram, the calibration blocks", [] { return vsdp.getNvram(v, 0, 4, bytes); }, 0,
         "Error"},
        {"VsdpOps setNvram, the calibration blocks", [] { return vsdp.setNvram(v, 0, 4, bytes); }, 0,
         "Error"},
        {"JoystickOps read, a button board",
         [] {
             JoystickData d{};
             JoystickData* out[1] = {&d};
             return joystick.read(j, out);
         },
         0, "Error checking button board"},
        {"VsdpOps reprogram", [] { return vsdp.reprogram(v, firmware.c_str()); }, 0, "Unable to set FW"},
    });
}

// A link needs three devices: the receiver, a transmitter and the device behind it, the last two
// built with the same number, 501.
TEST_F(SilentSlots, RadioLinksAnswerEachSlotAsItsOperationPromises) {
    Station& s =
        attach(0, {sim::receiverDevice(0), sim::transmitterDevice(2, 501), sim::linkedDevice(3, 501)});
    s.line->drainAtLineRate();
    ASSERT_EQ(open(0), 1) << lastError();
    static DeviceHandle* link;
    // Cleared in each run because it is static: a pointer left from an earlier run would let the
    // assertion below pass although no link was found.
    link = nullptr;
    ClassList& links = list(CLASS_LINKS);
    // Picks a handle that goes through a transmitter, whatever its place in the list; if several
    // do, the last one is taken.
    for (int k = 0; k < links.handleCount; ++k)
        if (links.handles[k].transmitter) link = &links.handles[k];
    ASSERT_NE(link, nullptr);
    // Three is the number of devices on the bus, the transmitter and the linked device included.
    silence(s, 3);
    static LinkOps ops;
    devcoreGetLinkOps(ops);
    // The port argument counts from 0 but the texts count from 1, so port 0 is reported as port 1.
    // The last row expects neither 0 nor the time-out but 97, which run() treats like any other
    // failure: some error text has to be there.
    run({
        {"LinkOps testLink", [] { return ops.testLink(link); }, 0, "Link test failed"},
        {"LinkOps getBattery",
         [] {
             int state = 0;
             double volts = 0;
             return ops.getBattery(link, &state, &volts);
         },
         0, ""},
        {"LinkOps getSignalStrength",
         [] {
             int rx = 0, tx = 0;
             return ops.getSignalStrength(link, &rx, &tx);
         },
         0, "Failed to get signal strength"},
        {"LinkOps setTransmitPower", [] { return ops.setTransmitPower(0, 50); }, 0,
         "Failed to set transmit power for port 1"},
        {"LinkOps setReceiveGain", [] { return ops.setReceiveGain(0, 50); }, 0,
         "Failed to set receive gain for port 1"},
        {"LinkOps setLinkSleep", [] { return ops.setLinkSleep(link, 1); }, 0, "Failed to put"},
        {"LinkOps setRadioChannel", [] { return ops.setRadioChannel(0, 5); }, 97, ""},
    });
}

}  // namespace
