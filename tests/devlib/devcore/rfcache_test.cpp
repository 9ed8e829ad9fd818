// Radio cache files: their names, the 32-byte record, the deletions, and the configuration ping.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "devlib/devutil.h"
#include "devlib/lebytes.h"
#include "tests/devlib/devcore/detectrig.h"

namespace {

namespace fs = std::filesystem;
using dctest::Station;

// The tests write small groups of files into the current directory, run a library call on them and
// look at which are left. The names are relative, so the library and the helpers here must work in
// the same directory. A group is an .ini record with a .dsc and a .cal file of the same stem, and
// the link ID in the record ties it to a transmitter.
class DevcoreRfCache : public dctest::DetectRig {
  protected:
    // A record file of n bytes holding the link ID, and the group's other two files.
    void group(const std::string& stem, uint16_t linkId, int n = 32) {
        std::vector<uint8_t> bytes(static_cast<size_t>(n), 0);
        // The link ID takes the first two bytes, low byte first. Sizes other than 32 make files
        // that must not pass as records; n has to be at least 1, since the other two files copy
        // the first byte.
        if (n >= 2) lePutU16(bytes.data(), linkId);
        devutilWriteHexBytes((stem + ".ini").c_str(), n, bytes.data());
        devutilWriteHexBytes((stem + ".dsc").c_str(), 1, bytes.data());
        devutilWriteHexBytes((stem + ".cal").c_str(), 1, bytes.data());
    }
    static bool exists(const std::string& name) { return fs::exists(name); }
    static std::vector<std::string> files() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(".")) {
            const std::string n = e.path().filename().string();
            if (n.rfind("rf", 0) == 0) out.push_back(n);
        }
        // A directory is listed in no particular order, and the tests compare whole lists.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(DevcoreRfCache, NamesCarryThePortSlotAndTheAddress) {
    struct Case {
        int slot, address;
        const char* ini;
    };
    // Both numbers are hexadecimal and the address is the last digit: slot 17 and address 10 give
    // 11 and a, so rf11a. Parsing has to split the name at the same place.
    const Case cases[] = {{1, 3, "rf13.ini"}, {17, 10, "rf11a.ini"}, {0, 15, "rf0f.ini"}};
    for (const Case& c : cases) {
        DeviceRecord* r = record(c.slot, c.address, DEVCORE_TYPE_IMU, DEVCORE_RADIO_2048);
        EXPECT_STREQ(devcoreRfIniName(r), c.ini);
        int port = -1, address = -1;
        ASSERT_EQ(devcoreParseRfName(c.ini, &port, &address), 1);
        EXPECT_EQ(port, c.slot);
        EXPECT_EQ(address, c.address);
    }
    EXPECT_STREQ(devcoreRfDscName(g_devcore.records), "rf13.dsc");
    int port = 0, address = 0;
    for (const char* bad : {"rx13.ini", "rfzz.ini", "r"})
        EXPECT_EQ(devcoreParseRfName(bad, &port, &address), 0) << bad;
    // A name whose port lies past the scanned range does not count.
    g_devcore.open.firstPort = 2;
    // The port in a name counts from the first port scanned: 7 + 2 is 9, the last one, while 8 + 2
    // is 10 and lies outside.
    g_devcore.open.lastPort = 9;
    EXPECT_EQ(devcoreParseRfName("rf73.ini", &port, &address), 1);
    EXPECT_EQ(port, 9);
    EXPECT_EQ(devcoreParseRfName("rf83.ini", &port, &address), 0);
}

TEST_F(DevcoreRfCache, ARecordIsThirtyTwoBytesWithTheUnsetOnesZero) {
    DeviceRecord* r = record(1, 3, DEVCORE_TYPE_IMU, DEVCORE_RADIO_2048, 0x1234);
    r->build = 0x151;
    r->nvramSize = 2048;
    r->imu.sampleCount = 4;
    devcoreWriteRfRecord(r);
    uint8_t bytes[32];
    ASSERT_EQ(devcoreReadRfRecord("rf13.ini", bytes), 1);
    // The link ID 0x1234 is stored as 34 12 and the NVRAM size 2048, 0x0800, as 00 08 at bytes 4
    // and 5. Byte 3 has the low byte of the build, and byte 8 the sample count. The array's
    // remaining 23 bytes are zero by initialisation.
    const uint8_t expected[32] = {0x34, 0x12, 1, 0x51, 0x00, 0x08, 0, 0, 4};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 32), std::vector<uint8_t>(expected, expected + 32));

    // One byte less and one byte more: the reader takes a file of exactly 32 bytes.
    for (int n : {31, 33}) {
        group("rf05", 7, n);
        EXPECT_EQ(devcoreReadRfRecord("rf05.ini", bytes), 0) << n << " bytes";
    }
}

TEST_F(DevcoreRfCache, GroupsAreDeletedByPortOrAll) {
    group("rf03", 1);
    group("rf13", 2);
    group("rf15", 3);
    // Two groups go and the result is 1, so it tells that something was deleted and not how many.
    EXPECT_EQ(devcoreDeleteRfFiles(1), 1);
    EXPECT_EQ(files(), (std::vector<std::string>{"rf03.cal", "rf03.dsc", "rf03.ini"}));
    devcoreDeleteRfFiles(-1);
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(devcoreDeleteRfFiles(-1), 0) << "no record file";
}

TEST_F(DevcoreRfCache, AMovedTransmitterTakesItsGroupsWithIt) {
    group("rf03", 7);      // the transmitter's old place
    group("rf15", 9);      // the new place, held by another transmitter
    group("rf23", 9);      // another transmitter elsewhere: kept
    group("rf07", 7, 31);  // not a record: kept
    // Port 1, address 5, link ID 7. The group rf03 goes for its link ID and rf15 for its place,
    // although its ID is 9. rf07 also starts with ID 7, but at 31 bytes it cannot be read as a
    // record.
    devcoreDeleteStaleRfFiles(1, 5, 7);
    EXPECT_FALSE(exists("rf03.ini"));
    EXPECT_FALSE(exists("rf03.dsc"));
    EXPECT_FALSE(exists("rf15.ini"));
    EXPECT_TRUE(exists("rf23.ini"));
    EXPECT_TRUE(exists("rf07.ini"));
}

TEST_F(DevcoreRfCache, TheOpenDeletesGroups) {
    struct Case {
        const char* name;
        unsigned flags;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"a port without receiver loses its own", 0, {"rf13.cal", "rf13.dsc", "rf13.ini"}},
        {"full detect deletes all", DEVCORE_OPEN_FULL_DETECT, {}},
        {"flag 0x10 deletes all", DEVCORE_OPEN_CLEAR_RADIO_CACHE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        group("rf03", 1);
        group("rf13", 2);
        // The device on slot 0 is a wired IMU, so that port has no receiver and rf03 is out of
        // date. rf13 belongs to slot 1 and goes only when a flag asks for it.
        attach(0, {sim::imuDevice(0)});
        open(-1, c.flags);
        EXPECT_EQ(files(), c.left);
        fs::remove("rf13.ini");
        fs::remove("rf13.dsc");
        fs::remove("rf13.cal");
    }
}

TEST_F(DevcoreRfCache, TheConfigurationPingTriesThreeTimes) {
    Station& s = station(0);
    s.bus.addDevice(dctest::device(0));
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    EXPECT_EQ(devcoreConfigPing(r), 1);
    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
    // The successful ping above left its frame, which would spoil the count of three.
    s.bus.clearFrames();
    const double start = now();
    EXPECT_EQ(devcoreConfigPing(r), DEV_TIMEOUT);
    EXPECT_EQ(frames(s).size(), 3u);
    // Three attempts of 20 ms make 0.06 s on the test clock. Normal retries would add frames and
    // time, so both checks depend on their being off during the ping.
    EXPECT_NEAR(now() - start, 3 * 0.02, 0.003);
    EXPECT_EQ(g_devcore.switches.report, 1);
    EXPECT_EQ(g_devcore.switches.retry, 1);
    EXPECT_EQ(lastError(), "") << "reports were off";
}

}  // namespace
