// Radio devices found by detection, on the test clock: a receiver of the newer kind with its
// transmitters and the devices behind them, the partner of an older receiver, and the link
// operations on what was found.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "sim/stations/radiodevice.h"
#include "tests/devlib/devcore/detectrig.h"
#include "tests/support/plantedentry.h"

namespace {

using dctest::Station;

constexpr uint16_t kIdA = 501;
constexpr uint16_t kIdB = 502;
constexpr uint16_t kIdSilent = 503;

class RadioDetect : public dctest::DetectRig {
  protected:
    // COM1: a kind-2048 receiver at 0 on channel 3; transmitters at 2 (an IMU behind it) and 4
    // on channel 3, one at 6 on channel 5; a transmitter at 8 answering broadcasts at an odd
    // address.
    Station& radioStation() {
        Station& s = attach(0, {sim::receiverDevice(0), sim::transmitterDevice(2, kIdA),
                                sim::linkedDevice(3, kIdA), sim::transmitterDevice(4, kIdB),
                                sim::transmitterDevice(6, kIdSilent, 5), sim::transmitterDevice(8, 504)});
        s.bus.updateFaults(5, [](sim::StationFaults& f) { f.oddBroadcastEcho = 100; });
        s.line->drainAtLineRate();
        return s;
    }
    static DeviceHandle* linkAt(uint8_t slot) {
        ClassList& links = devcoreClass(CLASS_LINKS);
        for (int i = 0; i < links.handleCount; ++i)
            if (links.handles[i].linkSlot == slot && links.handles[i].record) return &links.handles[i];
        return nullptr;
    }
    static int transmitterCount() {
        int n = 0;
        for (int i = 0; i < g_devcore.deviceCount; ++i)
            n += g_devcore.records[i].frame.type == DEVCORE_TYPE_TRANSMITTER ? 1 : 0;
        return n;
    }
    static bool isBroadcast(const std::vector<uint8_t>& b, uint8_t echo) {
        return b.size() > 2 && b[0] == DEVCORE_LINKED_START && b[2] == echo;
    }
    static int broadcastPings(Station& s) {
        int n = 0;
        for (const auto& b : frameBytes(s))
            if (b.size() > 2 && b[0] == DEVCORE_LINKED_START && b[2] == 0xF0) ++n;
        return n;
    }
};

TEST_F(RadioDetect, OneBroadcastFindsTheTransmittersOnTheChannelAndWhatIsBehindThem) {
    Station& s = radioStation();
    cacheRecord(7, kIdSilent);
    ASSERT_EQ(open(0, 0), 1) << lastError();

    // Each pass wakes the channel first: a second of wake frames that keeps to the line, so the
    // ping after it reaches the station at once and the answers come in time.
    std::vector<double> wakes;
    double firstPing = 0;
    for (const auto& f : frames(s)) {
        if (isBroadcast(f.bytes, 0xFF)) wakes.push_back(f.time);
        if (isBroadcast(f.bytes, 0xF0) && firstPing == 0) firstPing = f.time;
    }
    ASSERT_GT(wakes.size(), 100u);
    const double frameTime = 4 * 10.0 / 230400;
    for (size_t i = 1; i < wakes.size(); ++i) ASSERT_GE(wakes[i] - wakes[i - 1], frameTime * 0.99) << i;
    ASSERT_GT(firstPing, wakes.front());
    EXPECT_NEAR(firstPing - wakes.front(), 1.0, 0.01);

    // Two passes of one ping each; each answering transmitter once, the odd answer dropped.
    EXPECT_EQ(broadcastPings(s), 2);
    DeviceHandle* a = linkAt(2);
    DeviceHandle* b = linkAt(4);
    DeviceHandle* cached = linkAt(6);
    ASSERT_TRUE(a && b && cached);
    ASSERT_TRUE(a->transmitter && b->transmitter && cached->transmitter);
    EXPECT_EQ(a->transmitter->frame.linkId, kIdA);
    EXPECT_EQ(b->transmitter->frame.linkId, kIdB);
    EXPECT_EQ(transmitterCount(), 3);
    EXPECT_EQ(linkAt(8)->transmitter, nullptr);

    // The IMU behind the first transmitter; none behind the second.
    ASSERT_NE(a->transmitter->partner, nullptr);
    EXPECT_EQ(a->transmitter->partner->frame.type, DEVCORE_TYPE_IMU);
    EXPECT_EQ(a->transmitter->partner->owner, a->transmitter);
    EXPECT_EQ(a->link.status, 0);
    EXPECT_EQ(b->link.status, 5);
    EXPECT_EQ(a->link.transmitterSlot, 0);
    EXPECT_STREQ(a->transmitter->name, "RFTX1-2");
    EXPECT_EQ(a->transmitter->build, 50);

    // The silent one comes from its cache file, out of contact.
    EXPECT_TRUE(cached->transmitter->fromCache);
    EXPECT_EQ(cached->transmitter->frame.linkId, kIdSilent);
    EXPECT_EQ(cached->transmitter->inContact, 0);

    // The receiver runs at 230400 now, and the port with it.
    EXPECT_EQ(port(0)->baud, 230400);
    EXPECT_EQ(port(0)->baudChanged, 1);
    EXPECT_EQ(a->link.baudChanged, 1);
    EXPECT_EQ(g_devcore.acquisition.radioKinds, DEVCORE_RADIO_2048);
}

// A FIFO in the place of the silent transmitter's record is not waited on: it is not used, as a
// record that does not read, so nothing stands behind that slot.
TEST_F(RadioDetect, AFifoInARecordsPlaceIsNotWaitedOnNorUsed) {
    radioStation();
    tbtest::PlantedEntry fifo(tbtest::Planted::Fifo, "rf07.ini");
    int opened = 0;
    EXPECT_TRUE(fifo.runsWithoutWaiting([&] { opened = open(0, 0); }));
    ASSERT_EQ(opened, 1) << lastError();
    ASSERT_NE(linkAt(2), nullptr);
    EXPECT_NE(linkAt(2)->transmitter, nullptr);
    DeviceHandle* silent = linkAt(6);
    EXPECT_TRUE(silent == nullptr || silent->transmitter == nullptr);
    EXPECT_EQ(transmitterCount(), 2);
}

TEST_F(RadioDetect, ALinkSearchEndsAfterOneSweepWhenAnIdStaysSilent) {
    Station& s = attach(0, {sim::receiverDevice(0, 144, 3), sim::transmitterDevice(2, kIdA, 3, 4096)});
    const uint16_t ids[] = {kIdA, 999, 0};
    ASSERT_EQ(open(0, DEVCORE_OPEN_NO_WAKE, ids), 1) << lastError();
    DeviceHandle* a = linkAt(2);
    ASSERT_TRUE(a && a->transmitter);
    EXPECT_EQ(a->transmitter->frame.linkId, kIdA);
    EXPECT_EQ(transmitterCount(), 1);

    // The kind's channels are 1..10, and the receiver holds 3.
    int channels[16], count = 0;
    DeviceRecord* first = nullptr;
    ASSERT_EQ(devcoreFreeChannels(DEVCORE_RADIO_4096, channels, &count, &first), 1);
    EXPECT_EQ(std::vector<int>(channels, channels + count), std::vector<int>({1, 2, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(first, a->record);
    s.bus.clearFrames();
    EXPECT_EQ(devcoreSetPortChannel(0, 0), 0);
    EXPECT_EQ(lastError(), "Error changing channel for port 1: Channel must be 1-10");
    EXPECT_TRUE(frames(s).empty());

    // Over every free channel of the kind: one sweep, then the receiver back on its channel.
    const uint16_t silent[] = {999, 0};
    EXPECT_EQ(devcoreFindLinks(nullptr, silent, DEVCORE_RADIO_4096, 0), 1);
    int channelWrites = 0;
    for (const auto& b : frameBytes(s))
        if (b.size() == 5 && b[0] == DEVCORE_DIRECT_START && (b[1] & 0x0F) == 2 && b[2] == 8) ++channelWrites;
    EXPECT_EQ(channelWrites, 9 + 1);  // 1, 2, 4..10 and back to 3
    EXPECT_EQ(s.bus.registers(0)[8], 3);
    EXPECT_EQ(transmitterCount(), 1);
}

// Re-detection of the radio port in place: the devices behind the transmitters, the one that
// answers and the one rebuilt from its cache record, keep their records and handles.
TEST_F(RadioDetect, RedetectionKeepsTheLinkedDevicesRecordsAndHandles) {
    radioStation();
    cacheRecord(7, kIdSilent);
    ASSERT_EQ(open(0, 0), 1) << lastError();
    ImuOps ops;
    DeviceHandle* imus[4] = {};
    ASSERT_EQ(devcoreGetImuOps(ops).getHandles(imus), 2);
    const DeviceRecord* live = linkAt(2)->transmitter->partner;
    const DeviceRecord* cached = linkAt(6)->transmitter->partner;
    ASSERT_TRUE(live && cached);
    ASSERT_TRUE(cached->fromCache);
    const int records = g_devcore.deviceCount;
    const int generics = list(CLASS_GENERICS).handleCount;

    ASSERT_EQ(open(0, DEVCORE_OPEN_REDETECT), 1) << lastError();
    EXPECT_EQ(g_devcore.deviceCount, records);
    EXPECT_EQ(list(CLASS_IMUS).deviceCount, 2);
    EXPECT_EQ(list(CLASS_GENERICS).handleCount, generics) << "no second station handle";
    DeviceHandle* again[4] = {};
    ASSERT_EQ(devcoreGetImuOps(ops).getHandles(again), 2);
    EXPECT_EQ(again[0], imus[0]);
    EXPECT_EQ(again[1], imus[1]);
    EXPECT_EQ(linkAt(2)->transmitter->partner, live);
    EXPECT_EQ(linkAt(6)->transmitter->partner, cached);
    EXPECT_EQ(live->owner, linkAt(2)->transmitter);
    EXPECT_EQ(live->frame.linkId, kIdA);
    ImuInfo info{};
    EXPECT_EQ(ops.getInfo(imus[0], info), 1) << lastError();
}

// A receiver that answers only at the second speed: the pass at 115200 hears no receiver, yet the
// cache record of the silent IMU behind it stays for the pass that finds one.
TEST_F(RadioDetect, AReceiverFoundAtTheSecondSpeedKeepsTheCacheBehindIt) {
    sim::StationDeviceConfig receiver = sim::receiverDevice(0);
    receiver.baud = 230400;
    attach(0, {receiver}).line->drainAtLineRate();
    cacheRecord(3, kIdSilent);
    ASSERT_EQ(open(0, 0), 1) << lastError();
    EXPECT_EQ(port(0)->baud, 230400);
    uint8_t record[DEVCORE_RF_RECORD_SIZE];
    EXPECT_EQ(devcoreReadRfRecord("rf03.ini", record), 1) << "kept";
    const DeviceHandle* link = linkAt(2);
    ASSERT_TRUE(link && link->transmitter);
    const DeviceRecord* imu = link->transmitter->partner;
    ASSERT_NE(imu, nullptr) << "rebuilt from its cache record";
    EXPECT_TRUE(imu->fromCache);
    EXPECT_EQ(imu->frame.linkId, kIdSilent);
}

// Full detection over the free channels: each transmitter is set up while the receiver listens
// on its channel, and the receiver ends on its own channel (3).
TEST_F(RadioDetect, FullDetectionSetsEachTransmitterUpOnItsChannel) {
    const std::vector<std::pair<uint16_t, int>> transmitters = {{601, 0}, {602, 7}, {603, 15}};
    Station& s = attach(0, {sim::receiverDevice(0), sim::transmitterDevice(2, 601, 0),
                            sim::transmitterDevice(4, 602, 7), sim::transmitterDevice(6, 603, 15)});
    ASSERT_EQ(open(-1, DEVCORE_OPEN_FULL_DETECT | DEVCORE_OPEN_NO_WAKE), 1) << lastError();

    std::map<uint16_t, int> channelOf;
    for (const auto& [id, channel] : transmitters) channelOf[id] = channel;
    std::map<uint16_t, DeviceRecord*> found;
    for (int i = 0; i < g_devcore.deviceCount; ++i)
        if (g_devcore.records[i].frame.type == DEVCORE_TYPE_TRANSMITTER)
            found[g_devcore.records[i].frame.linkId] = &g_devcore.records[i];
    ASSERT_EQ(found.size(), transmitters.size());
    for (const auto& [id, t] : found) {
        EXPECT_EQ(t->radio.channel, channelOf[id]) << id;
        EXPECT_EQ(t->build, 50) << id;
        EXPECT_GT(t->radio.timerResolution, 0) << id;
    }

    // The receiver's channel as the frames set it; what went to each transmitter, on which.
    int channel = 3;
    std::vector<int> channels;
    std::map<uint16_t, int> buildReads, offChannel;
    for (const auto& b : frameBytes(s)) {
        if (b.size() == 5 && b[0] == DEVCORE_DIRECT_START && b[1] == 0x02 && b[2] == 8) {
            channel = b[3];
            channels.push_back(channel);
            continue;
        }
        if (b.size() < 6 || b[0] != DEVCORE_LINKED_START || (b[2] >> 4) == DEVCORE_BROADCAST_ADDRESS)
            continue;
        const uint16_t id = static_cast<uint16_t>(b[b.size() - 3] << 8 | b[b.size() - 2]);
        if (!channelOf.count(id)) continue;
        if (channel != channelOf[id]) ++offChannel[id];
        if ((b[2] & 0x0F) == 1 && b[3] == 1) ++buildReads[id];
    }
    for (const auto& [id, t] : found) {
        EXPECT_EQ(offChannel[id], 0) << id << ": frames sent off its channel";
        EXPECT_EQ(buildReads[id], 1) << id << ": its build asked once";
    }
    // The scan of the free channels, the three set-ups, then the receiver's own channel.
    EXPECT_EQ(channels, std::vector<int>({0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 7, 15, 3}));
    EXPECT_EQ(s.bus.registers(0)[8], 3);
}

TEST_F(RadioDetect, AnOlderReceiversPartnerSetsTheLinkIndicator) {
    Station& s = attach(0, {sim::receiverDevice(0, 31, 0), sim::linkedDevice(0, 77, 1024)});
    ASSERT_EQ(open(0, DEVCORE_OPEN_NO_WAKE), 1) << lastError();
    DeviceRecord* receiver = nullptr;
    for (int i = 0; i < g_devcore.deviceCount; ++i)
        if (g_devcore.records[i].frame.type == DEVCORE_TYPE_RECEIVER) receiver = &g_devcore.records[i];
    ASSERT_NE(receiver, nullptr);
    ASSERT_NE(receiver->partner, nullptr);
    EXPECT_EQ(receiver->partner->frame.linkId, 77);
    EXPECT_EQ(s.bus.registers(0)[4] & 0x02, 0x02);
    DeviceHandle* link = &devcoreClass(CLASS_LINKS).handles[0];
    EXPECT_EQ(link->link.status, 0);
    EXPECT_EQ(link->link.transmitterLinkId, 77);
}

}  // namespace
