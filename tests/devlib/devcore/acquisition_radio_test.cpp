// Starts of IMUs behind radio transmitters, on the test clock with a detected radio station: the
// global start through the receiver, the transmitters' scheduling registers and restore table,
// and the start of a transmit-scheduled IMU through its transmitter.
#include <algorithm>
#include <array>
#include <vector>

#include "sim/stations/personalities.h"
#include "sim/stations/radiodevice.h"
#include "tests/devlib/devcore/detectrig.h"

namespace dctest {
namespace {

// Runs the driver's calls against one simulated station on port 0 and checks them from two sides:
// what the reads hand back, and which frames and register values the simulated bus ends up with.
// Both fixtures attach the devices before opening the port, then give the driver's records the
// read period unit of the simulated devices, so that both sides work out the same periods. A test
// typically sets a mode with devcoreImuSetConfig or keeps the polled default, starts, reads, and
// counts linked frames. Those counts depend on the frame log being cleared after the set-up
// traffic.
constexpr double kReadPeriodUnit = 1.0 / 1800;

// An IMU station's device behind the transmitter at address - 1, reading the scenario.
sim::StationDeviceConfig imuBehind(uint8_t address, uint16_t linkId) {
    // The link ID is what pairs the IMU with its transmitter, so it must equal the ID given to
    // transmitterDevice: 501 for transmitter 2 and IMU 3, 502 for transmitter 4 and IMU 5.
    sim::StationDeviceConfig c = sim::imuDevice(address, sim::imuStationDescriptor(address));
    c.linkKind = DEVCORE_RADIO_2048;
    c.linkId = linkId;
    c.acquisition = true;
    c.scenario.items = {529, 530, 531, 532, 533, 534, 535, 536, 537, 542};
    c.scenario.readPeriodUnit = kReadPeriodUnit;
    return c;
}

// The bus calls take a device's place in the attach list, not its address: 0 is the receiver, 1
// transmitter 2, 2 IMU 3, 3 transmitter 4 and 4 IMU 5. Changing the order of the list in SetUp
// breaks each registers, restoreTable and updateFaults call below.
class AcquisitionRadio : public DetectRig {
  protected:
    // COM1: a kind-2048 receiver on channel 3, IMUs behind transmitters 2 and 4 (the port shared).
    void SetUp() override {
        DetectRig::SetUp();
        s_ = &attach(0, {sim::receiverDevice(0), sim::transmitterDevice(2, 501), imuBehind(3, 501),
                         sim::transmitterDevice(4, 502), imuBehind(5, 502)});
        // ASSERT in SetUp keeps the test body from running on a station that was not found as
        // expected.
        ASSERT_EQ(open(0, DEVCORE_OPEN_NO_WAKE), 1) << lastError();
        ClassList& imus = list(CLASS_IMUS);
        ASSERT_EQ(imus.deviceCount, 2);
        // Must match the unit in imuBehind; the schedule test divides the IMU's period by this
        // same unit.
        for (int i = 0; i < imus.deviceCount; ++i) imus.devices[i]->imu.readPeriodUnit = kReadPeriodUnit;
        ASSERT_TRUE(port(0)->shared);
        // Drops the frames of the opening, so that a test that clears nothing itself still counts
        // just its own.
        s_->bus.clearFrames();
    }
    // The linked frames with the command code sent to the address.
    int linkedCommands(int address, int code) {
        int n = 0;
        // The third byte of a linked frame carries the address in its high half and the command in
        // its low half: a start (5) to IMU 3 is 0x35, and one to the global address 15 is 0xF5.
        for (const auto& f : frames(*s_))
            if (f.bytes[0] == 0xB4 && f.bytes[2] == ((address << 4) | code)) ++n;
        return n;
    }
    // Joins two neighbouring registers, high byte first: 0x02 at the lower number and 0x10 after
    // it give 528.
    static uint16_t word(const std::array<uint8_t, 256>& regs, int at) {
        return static_cast<uint16_t>((regs[static_cast<size_t>(at)] << 8) |
                                     regs[static_cast<size_t>(at) + 1]);
    }

    Station* s_ = nullptr;
};

// With no configuration set, the IMUs stay polled, yet a start alone must bring the sample. Hence
// the count of start commands rises with the cycles while the count of read commands (6) stays at
// zero.
TEST_F(AcquisitionRadio, APolledReadOfALinkedImuWaitsForTheSampleItSendsUnasked) {
    ASSERT_EQ(list(CLASS_IMUS).outputMode, DEVCORE_MODE_POLLED);
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
        ImuData out[2] = {};
        ASSERT_EQ(readImus(out, 2), 1) << cycle << " " << lastError();
        EXPECT_EQ(out[0].words[0], 100 * 16);
        EXPECT_EQ(out[1].words[0], 100 * 16);
    }
    // Three cycles make three starts, each addressed to the IMU itself and not to its transmitter.
    EXPECT_EQ(linkedCommands(3, 5), 3);
    EXPECT_EQ(linkedCommands(3, 6) + linkedCommands(5, 6), 0) << "no read command over the radio";

    // A sample lost on the way is asked for on the retry.
    s_->bus.updateFaults(2, [](sim::StationFaults& f) { f.dropReply = 2; });
    // The faulty device is IMU 3, at place 2. Its first reply answers the start, so dropping the
    // second loses the sample and leaves the start good; exactly one read command must then fetch
    // it.
    s_->bus.clearFrames();
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    ImuData out[2] = {};
    ASSERT_EQ(readImus(out, 2), 1) << lastError();
    EXPECT_EQ(linkedCommands(3, 6), 1);
    EXPECT_EQ(out[0].words[0], 100 * 16);
}

// Three samples make up a cycle, and devcoreImuStart is called before each of them. The first call
// sends the global start; the two mid-cycle calls must succeed without sending anything.
TEST_F(AcquisitionRadio, ASynchronousStartGoesOnceThroughTheReceiverToBothTransmitters) {
    ImuConfig c = imuConfig(3, 60);
    ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    ASSERT_EQ(list(CLASS_IMUS).outputMode, DEVCORE_MODE_SYNC_PUSH);
    for (int cycle = 0; cycle < 2; ++cycle) {
        // Cleared for each cycle, so that the expected count is one and not a running total.
        s_->bus.clearFrames();
        ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
        for (int i = 0; i < 3; ++i) {
            ImuData out[2] = {};
            ASSERT_EQ(readImus(out, 2), 1) << cycle << "/" << i << " " << lastError();
            EXPECT_EQ(out[0].words[0], 100 * 16);
            EXPECT_EQ(out[1].words[0], 100 * 16);
            // No start follows the third read, because it would open the next cycle and add a
            // second global start to this count.
            if (i < 2) {
                ASSERT_EQ(devcoreImuStart(nullptr), 1) << "mid-cycle";
            }
        }
        EXPECT_EQ(linkedCommands(15, 5), 1) << "one global start a cycle";
        EXPECT_EQ(linkedCommands(3, 5) + linkedCommands(5, 5), 0) << "no start of its own";
    }
}

// Recomputes the expected schedule from the period the driver chose and compares it with the
// simulated registers, then checks that both IMUs deliver when the starts go to the transmitters'
// addresses.
TEST_F(AcquisitionRadio, AutomaticModeSchedulesTheTransmittersAndStartsThroughThem) {
    ImuConfig c = imuConfig(1, 60);
    ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    ClassList& imus = list(CLASS_IMUS);
    EXPECT_TRUE(imus.flags & DEVCORE_IMUS_PUSH_RECEIVERS);
    EXPECT_EQ(imus.outputMode, DEVCORE_MODE_ASYNC_PUSH) << "the transmitters send on their own schedule";
    const DeviceRecord* imu = imus.devices[0];
    const double period = imu->acq.period;
    // One count of the schedule registers lasts 17 * 32 ns = 544 ns.
    const double resolution = 17 * 32e-9;
    // Copies taken right after the configuration, before the start can change anything on the bus.
    const auto t2 = s_->bus.registers(1), t4 = s_->bus.registers(3), rx = s_->bus.registers(0);
    EXPECT_EQ(t2[14], 3) << "repeat count = read count";
    // The transmitter's period is the IMU's shortened by the factor 1.217 and cut to whole counts.
    // A period of 1/60 s would be 30637 counts for the receiver and 25174 for the transmitter.
    EXPECT_EQ(word(t2, 15), static_cast<int>(period / resolution / 1.217));
    // Two transmitters share the period, so the second begins half of it later, but no sooner than
    // 1.5 ms, which is 2757 counts. With a register value of 25174 the half wins and the slot is
    // 12587.
    const int slot = static_cast<int>(std::max(word(t2, 15) / 2.0, 0.0015 / resolution));
    EXPECT_EQ(word(t2, 17), 0) << "the first slot";
    EXPECT_EQ(word(t4, 17), slot) << "the second slot";
    EXPECT_EQ(rx[14], 3);
    EXPECT_EQ(word(rx, 15), static_cast<int>(period / resolution)) << "a receiver of build 31 and later";
    // The period is cut to whole units before the division and cut again after it, and the order
    // matters: 30.9 units become 30 and then 24, while a single division would give 25.
    EXPECT_EQ(s_->bus.registers(2)[5], static_cast<int>(static_cast<int>(period / kReadPeriodUnit) / 1.217));

    s_->bus.clearFrames();
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    // Commands 0x25 and 0x45 are expected, and none to the IMUs at 3 and 5.
    EXPECT_EQ(linkedCommands(2, 5), 1) << "the start goes to the IMU's transmitter";
    EXPECT_EQ(linkedCommands(4, 5), 1);
    EXPECT_EQ(linkedCommands(3, 5) + linkedCommands(5, 5), 0);
    int samples[2] = {};
    // The two IMUs answer in different slots, so a successful read need not hold a sample of both.
    // Each is counted separately, and half of the twelve reads is enough. The buffer is new in
    // each pass, so an old sample cannot be counted twice.
    for (int i = 0; i < 12; ++i) {
        ImuData out[2] = {};
        ASSERT_EQ(readImus(out, 2), 1) << i << " " << lastError();
        for (int k = 0; k < 2; ++k)
            if (out[k].words[0] == 100 * 16) ++samples[k];
    }
    EXPECT_GE(samples[0], 6) << "each IMU's replies arrive in its transmitter's slot";
    EXPECT_GE(samples[1], 6);
}

TEST_F(AcquisitionRadio, AsynchronousPushThroughTheTransmittersCarriesTheirBatteryReports) {
    ImuConfig c = imuConfig(2, 180);
    ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    // A zero period register sets this mode apart from the automatic one, although the starts take
    // the same way through the transmitters.
    EXPECT_EQ(word(s_->bus.registers(1), 15), 0) << "no schedule of its own";
    s_->bus.clearFrames();
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << lastError();
    EXPECT_EQ(linkedCommands(2, 5), 1) << "the start goes to the IMU's transmitter";
    EXPECT_EQ(linkedCommands(4, 5), 1);
    // 1.2 s at 180 Hz would give about 216 samples; the limit of 150 leaves room for the start-up
    // and for losses. A pending read is accepted, a failed one ends the test.
    const double until = now() + 1.2;
    int samples = 0;
    while (now() < until) {
        ImuData out[2] = {};
        ASSERT_NE(readImus(out, 2), 0) << lastError();
        if (out[0].words[0] == 100 * 16) ++samples;
    }
    EXPECT_GT(samples, 150) << "180 a second";
    // Looks up the handle of transmitter 2 by its link slot, passing over handles that have no
    // record.
    DeviceHandle* link = nullptr;
    ClassList& links = list(CLASS_LINKS);
    for (int i = 0; i < links.handleCount; ++i)
        if (links.handles[i].linkSlot == 2 && links.handles[i].record) link = &links.handles[i];
    ASSERT_NE(link, nullptr);
    // The battery call must find its answer in what was pushed during the loop above. A question
    // to the transmitter would show up after this as command 12, the byte 0x2C.
    s_->bus.clearFrames();
    int battery = 0;
    double voltage = 0;
    ASSERT_EQ(devcoreGetBattery(link, &battery, &voltage), 1) << lastError();
    EXPECT_EQ(battery, 2) << "status byte 0";
    EXPECT_GT(voltage, 0);
    EXPECT_EQ(linkedCommands(2, 12), 0) << "taken from the pushed report, nothing asked";
}

TEST_F(AcquisitionRadio, ASynchronousRequestOnTheSharedPortWritesTheRestoreTable) {
    ImuConfig c = imuConfig(3, 60);
    ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    const DeviceRecord* imu = list(CLASS_IMUS).devices[0];
    const auto t2 = s_->bus.registers(1);
    // Twice the read count, where the automatic mode uses the read count itself: three reads give
    // 6 in place of 3.
    EXPECT_EQ(t2[14], 2 * imu->acq.readCount) << "each reply sent twice";
    const std::vector<std::array<uint8_t, 3>> rrt = s_->bus.restoreTable(1);
    ASSERT_EQ(rrt.size(), 11u);
    const uint8_t tx = DEVCORE_TYPE_TRANSMITTER, dev = DEVCORE_TYPE_IMU;
    // Each entry is a device type, a register number and a value. The vectors are compared in
    // order, so the transmitter's six entries must come before the IMU's five. The transmitter's
    // values are read back from its own registers, so the table has to agree with what was written
    // there.
    const std::vector<std::array<uint8_t, 3>> expected = {{tx, 4, t2[4]},
                                                          {tx, 14, t2[14]},
                                                          {tx, 15, t2[15]},
                                                          {tx, 16, t2[16]},
                                                          {tx, 17, t2[17]},
                                                          {tx, 18, t2[18]},
                                                          {dev, 7, 3},
                                                          {dev, 5, imu->acq.readPeriodByte},
                                                          {dev, 6, 16},
                                                          {dev, 9, imu->acq.channelSelect},
                                                          {dev, 4, imu->acq.control}};
    EXPECT_EQ(rrt, expected);
}

}  // namespace
}  // namespace dctest

namespace dctest {
namespace {

// Corrin trackers behind transmitters 2, 4 and 6 of one receiver.
class CorrinRadio : public DetectRig {
  protected:
    // Each pass adds a transmitter and then the tracker one address above it, joined by a link ID
    // of 700 plus the transmitter's address: 702 joins 2 and 3, 704 joins 4 and 5, 706 joins 6 and
    // 7.
    void SetUp() override {
        DetectRig::SetUp();
        std::vector<sim::StationDeviceConfig> devices = {sim::receiverDevice(0)};
        for (uint8_t address : {2, 4, 6}) {
            const uint16_t linkId = static_cast<uint16_t>(700 + address);
            devices.push_back(sim::transmitterDevice(address, linkId));
            sim::StationDeviceConfig c = sim::corrinDevice(static_cast<uint8_t>(address + 1),
                                                           sim::corrinStationDescriptor(address + 1));
            c.linkKind = DEVCORE_RADIO_2048;
            c.linkId = linkId;
            c.acquisition = true;
            c.scenario.items = {529, 530, 531, 532, 533, 534, 535, 536, 537};
            c.scenario.urmItems = {550, 551, 297};
            c.scenario.readPeriodUnit = kReadPeriodUnit;
            devices.push_back(c);
        }
        s_ = &attach(0, devices);
        ASSERT_EQ(open(0, DEVCORE_OPEN_NO_WAKE), 1) << lastError();
        ASSERT_EQ(list(CLASS_CORRIN).deviceCount, 3);
        // Goes over the whole record list, so the radio devices' records get the unit as well as
        // the trackers'.
        for (int i = 0; i < g_devcore.deviceCount; ++i)
            g_devcore.records[i].imu.readPeriodUnit = kReadPeriodUnit;
    }
    Station* s_ = nullptr;
};

TEST_F(CorrinRadio, AGlobalUrmStartPacksTheEntriesOfTransmitters2And4AndStarts6ByItself) {
    ImuConfig c{};
    c.mode = 3;
    c.sampleCount = 16;
    c.channelSelect = 0x01FF;
    c.rate = 0;  // the mode's default period
    ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    // The IMU configuration also decides how the URMs report; without this mode the start below
    // would not go out as a global one.
    ASSERT_EQ(list(CLASS_URMS).outputMode, DEVCORE_MODE_SYNC_PUSH);
    s_->bus.clearFrames();
    ASSERT_EQ(devcoreUrmStart(nullptr, 0), 1) << lastError();
    std::vector<Bytes> global, alone;
    for (const auto& f : frames(*s_)) {
        // Keeps linked frames with command 15 and sorts them by address: 0xFF is the packed global
        // start, 0x7F the start of the tracker at address 7, behind transmitter 6.
        if (f.bytes[0] != 0xB4 || (f.bytes[2] & 0x0F) != 15) continue;
        if ((f.bytes[2] >> 4) == 15) global.push_back(f.bytes);
        if ((f.bytes[2] >> 4) == 7) alone.push_back(f.bytes);
    }
    ASSERT_EQ(global.size(), 1u);
    const Bytes& g = global[0];
    // 0xB4, length, 0xFF, then an entry of 7 bytes for each of the first two transmitters.
    ASSERT_EQ(g.size(), 3u + 14u + 1u);
    // The entries begin at bytes 3 and 10. Bytes 5 and 6 of each hold the link ID, high byte
    // first, and must read 702 and then 704.
    for (int k = 0; k < 2; ++k) {
        const uint8_t* e = g.data() + 3 + 7 * k;
        EXPECT_EQ(e[0], 7);
        EXPECT_EQ(e[4], 1) << "the first start counter";
        EXPECT_EQ((e[5] << 8) | e[6], 702 + 2 * k) << "the link ID of the tracker behind";
    }
    EXPECT_EQ(alone.size(), 1u) << "the third tracker started by itself";
}

}  // namespace
}  // namespace dctest
