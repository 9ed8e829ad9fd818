// Byte helpers, file size and search, and the hardware probes against a fake sysfs tree.
#include "devlib/osutil.h"

#include "devlib/serutil.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/sysfsprobe.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

TEST(OsutilBytes, ClassTestsTakeOnlyAsciiLettersAndDigits) {
    // The range covers a byte passed as a signed or as an unsigned char, so values below 0 and
    // above 127 must fail all three tests.
    for (int c = -128; c < 256; ++c) {
        EXPECT_EQ(osutilIsDigit(c), c >= '0' && c <= '9') << c;
        EXPECT_EQ(osutilIsLower(c), c >= 'a' && c <= 'z') << c;
        EXPECT_EQ(osutilIsAlpha(c), (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << c;
    }
}

TEST(OsutilBytes, ReverseSwapsInPlaceAndBetweenBuffers) {
    const std::pair<const char*, const char*> cases[] = {
        {"ABC", "CBA"}, {"ABCD", "DCBA"}, {"A", "A"}, {"", ""}};
    for (auto [in, out] : cases) {
        // The zero fill ends the string, as only the characters themselves are reversed. The cases
        // include even and odd lengths, where an odd one leaves its middle byte in place.
        char same[8] = {};
        std::strcpy(same, in);
        osutilReverseBytes(same, same, static_cast<int>(std::strlen(in)));
        EXPECT_STREQ(same, out) << "in place: " << in;

        char dst[8];
        std::memset(dst, 0, sizeof dst);
        osutilReverseBytes(in, dst, static_cast<int>(std::strlen(in)));
        EXPECT_STREQ(dst, out) << "distinct: " << in;
    }
    char untouched[4] = {'x', 'y', 'z', 0};
    // A negative count must leave the target as it was.
    osutilReverseBytes("abc", untouched, -1);
    EXPECT_STREQ(untouched, "xyz");
}

TEST(OsutilBytes, CopiesTakeSourceFirst) {
    unsigned char src[4] = {1, 2, 3, 4}, dst[4] = {};
    osutilCopy2(src, dst);
    EXPECT_EQ(dst[0], 1);
    EXPECT_EQ(dst[1], 2);
    // The third byte is still 0, so the two-byte copy wrote no further than its two bytes.
    EXPECT_EQ(dst[2], 0);
    osutilCopy4(src, dst);
    EXPECT_EQ(std::memcmp(src, dst, 4), 0);
    unsigned char big[6] = {9, 8, 7, 6, 5, 4}, out[6] = {};
    osutilCopyBytes(big, out, 6);
    EXPECT_EQ(std::memcmp(big, out, 6), 0);
}

TEST(OsutilFiles, SizeIsZeroForMissingFilesAndFolders) {
    tbtest::TempDir dir;
    EXPECT_EQ(osutilFileSize(dir.write("five", "12345").c_str()), 5);
    EXPECT_EQ(osutilFileSize(dir.write("empty", "").c_str()), 0);
    EXPECT_EQ(osutilFileSize(dir.file("missing").c_str()), 0);
    // A folder may have a size of its own in the file system, but here it counts as 0, so a result
    // of 0 does not tell an empty file from a missing one or a folder.
    EXPECT_EQ(osutilFileSize(dir.path().c_str()), 0);
}

TEST(OsutilFiles, TheSearchMatchesCaseInsensitivelyAndServesOneCallerAtATime) {
    // Only one search can be open in the whole process, so one left open by another test would
    // make the first call here fail.
    osutilResetForTests();
    tbtest::TempDir dir;
    dir.write("VTCORE1.DSC", "");
    dir.write("vtcore2.dsc", "");
    dir.write("other.txt", "");
    FileFindRecord* r = fileFindFirst((dir.path() + "/vtcore*.Dsc").c_str());
    ASSERT_NE(r, nullptr);
    // The first match is already in the record when the search opens. It has to be taken before
    // fileFindNext moves on, or it would be lost.
    std::set<std::string> names{fileFindName(r)};
    testing::internal::CaptureStdout();
    // The refused second search must not disturb the open one, which goes on below and still finds
    // both names.
    EXPECT_EQ(fileFindFirst((dir.path() + "/*").c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Nested fileFind operations not supported\n");
    while (fileFindNext(r)) names.insert(fileFindName(r));
    EXPECT_EQ(names, (std::set<std::string>{"VTCORE1.DSC", "vtcore2.dsc"}));
    EXPECT_EQ(fileFindClose(r), 1);

    EXPECT_EQ(fileFindFirst((dir.path() + "/*.bin").c_str()), nullptr) << "no match";
    FileFindRecord* all = fileFindFirst((dir.path() + "/*.*").c_str());
    ASSERT_NE(all, nullptr) << "a failed search leaves the search free";
    // Starts at 1 for the match that fileFindFirst delivered. All three names have a dot, so "*.*"
    // takes each of them.
    int count = 1;
    while (fileFindNext(all)) ++count;
    EXPECT_EQ(count, 3);
    fileFindClose(all);
}

// A sysfs tree with a USB-UART bridge behind ttyUSB0 and a plain port ttyS4.
class FakeSysfs : public ::testing::Test {
  protected:
    // Builds the tree from the real layout: the "device" link of a tty leads to the USB interface
    // folder (1-2:1.0), while idVendor and idProduct lie in its parent (1-2). The probe therefore
    // has to climb from the link's target to find them. ttyS4 has no such files above it.
    void SetUp() override {
        root = dir.file("sys");
        std::string usb = root + "/devices/pci0000:00/usb1/1-2";
        dir.write("sys/devices/pci0000:00/usb1/1-2/idVendor", "10c4\n");
        dir.write("sys/devices/pci0000:00/usb1/1-2/idProduct", "ea60\n");
        dir.write("sys/devices/pci0000:00/usb1/1-3/idVendor", "0403\n");
        dir.write("sys/devices/pci0000:00/usb1/1-3/idProduct", "6001\n");
        fs::create_directories(usb + "/1-2:1.0/ttyUSB0/tty/ttyUSB0");
        fs::create_directories(root + "/devices/pci0000:00/usb1/1-3/1-3:1.0/ttyUSB1");
        fs::create_directories(root + "/devices/platform/serial8250/tty/ttyS4");
        fs::create_directories(root + "/class/tty/ttyUSB0");
        fs::create_directories(root + "/class/tty/ttyUSB1");
        fs::create_directories(root + "/class/tty/ttyS4");
        // A relative link is resolved from the folder that holds it, so three steps up from
        // class/tty/ttyUSB0 reach the root of the fake tree.
        fs::create_directory_symlink("../../../devices/pci0000:00/usb1/1-2/1-2:1.0",
                                     root + "/class/tty/ttyUSB0/device");
        fs::create_directory_symlink("../../../devices/pci0000:00/usb1/1-3/1-3:1.0",
                                     root + "/class/tty/ttyUSB1/device");
        fs::create_directory_symlink("../../../devices/platform/serial8250",
                                     root + "/class/tty/ttyS4/device");
        // Device nodes the COM entries point at; only their names matter to the probe.
        ports.addPort(3, dir.write("dev/ttyUSB0", ""));
        ports.addPort(13, dir.write("dev/ttyS4", ""));
        ports.addPort(5, dir.write("dev/ttyUSB1", ""));
        platform::setSysfsRoot(root);
    }
    // The root is set for the whole process, while the tree it points into is removed with the
    // fixture.
    void TearDown() override { platform::setSysfsRoot(""); }

    // Adds one card as sysfs shows it, with values in the "0x...." text form and their line feed.
    // The driver folder is what makes the card count as started.
    void addPci(const std::string& slot, const char* vendor, const char* subDevice, const char* subVendor,
                bool driver) {
        std::string d = "sys/bus/pci/devices/" + slot + "/";
        dir.write(d + "vendor", vendor);
        dir.write(d + "subsystem_device", subDevice);
        dir.write(d + "subsystem_vendor", subVendor);
        if (driver) fs::create_directories(dir.file(d + "driver"));
    }

    tbtest::TempDir dir;
    tbtest::ComDir ports;
    std::string root;
};

TEST_F(FakeSysfs, TheBridgeProbeAnswersForItsOwnComNumberOnly) {
    EXPECT_EQ(osutilIsUsbUartPort(3), 1);
    EXPECT_EQ(osutilIsUsbUartPort(13), 0) << "a port without a USB parent";
    EXPECT_EQ(osutilIsUsbUartPort(5), 0) << "another maker's bridge";
    EXPECT_EQ(osutilIsUsbUartPort(4), 0) << "no device at all";
}

TEST_F(FakeSysfs, ThePciProbeWantsAStartedDeviceOfTheVendorAndTag) {
    EXPECT_EQ(osutilHasPciDevice(0x1415, 0), 0) << "no PCI devices";
    // This card has the right vendor but no driver folder, so it must not be counted.
    addPci("0000:03:00.0", "0x1415\n", "0x0000\n", "0x1415\n", false);
    EXPECT_EQ(osutilHasPciDevice(0x1415, 0), 0) << "present but not started";
    addPci("0000:04:00.0", "0x1415\n", "0x0001\n", "0x1415\n", true);
    // A tag of 0 accepts any card of the vendor. The tag 0xA94 is compared with the subsystem
    // vendor, so this card (0x1415 there) fails it and the one in slot 05 (0x0a94) passes.
    EXPECT_EQ(osutilHasPciDevice(0x1415, 0), 1);
    EXPECT_EQ(osutilHasPciDevice(0x1415, 0xA94), 0);
    EXPECT_EQ(osutilHasPciDevice(0x8086, 0), 0);
    addPci("0000:05:00.0", "0x1415\n", "0x0000\n", "0x0a94\n", true);
    EXPECT_EQ(osutilHasPciDevice(0x1415, 0xA94), 1);
}

TEST_F(FakeSysfs, PortKindsFollowTheProbes) {
    serutilResetForTests();
    // The port is given as an index from 0, so 2 stands for COM3 on ttyUSB0 and 12 for COM13 on
    // ttyS4.
    EXPECT_EQ(serutilPortKind(2, 0), 1) << "COM3 is on the bridge";
    EXPECT_EQ(serutilPortKind(12, 0), 0);
    addPci("0000:04:00.0", "0x1415\n", "0x0001\n", "0x1415\n", true);
    EXPECT_EQ(serutilPortKind(12, 0), 3) << "any port, once such a card is in";
    addPci("0000:05:00.0", "0x1415\n", "0x0000\n", "0x0a94\n", true);
    // Both cards are in now, and the tagged one decides: 4 goes before 3.
    EXPECT_EQ(serutilPortKind(12, 0), 4);
    EXPECT_EQ(serutilPortKind(2, 0), 1) << "the bridge comes first";
    // With both cards present a valid port would give at least 3, so the 0 shows that indexes
    // outside the range are turned away before the cards are looked at.
    EXPECT_EQ(serutilPortKind(32, 0), 0);
    EXPECT_EQ(serutilPortKind(-1, 0), 0);
}

}  // namespace
