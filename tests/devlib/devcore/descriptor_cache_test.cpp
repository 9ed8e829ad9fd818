// The Bluetooth descriptor cache of a station type: a link planted in the cache file's place is
// never written through, a FIFO there is not waited on, a cache that cannot be written keeps the
// copy it held, and the station is set up from the device's own descriptor all the same.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "devlib/devcore/devcore.h"
#include "tests/devlib/devcore/detectrig.h"
#include "tests/support/fullfs.h"
#include "tests/support/plantedentry.h"

namespace {

class DescriptorCache : public dctest::DetectRig {};

TEST_F(DescriptorCache, ALinkPlantedInTheCacheFilesPlaceIsNotWrittenThrough) {
    sim::StationBusConfig module;
    module.bluetoothModule = true;
    const sim::Bytes descriptor = sim::imuStationDescriptor(0, 50, "IMU Station 2.0", true);
    const std::string folder = cacheDir_.path() + "/tollbench";
    std::filesystem::create_directories(folder);
    const std::string cache = folder + "/vtcore50.dsc";
    const std::string target = cacheDir_.path() + "/elsewhere.txt";
    const std::string nowhere = cacheDir_.path() + "/nothing.txt";
    struct Case {
        const char* what;
        std::string linkTo;
    };
    for (const Case& c : {Case{"link to a file", target}, Case{"dangling link", nowhere}}) {
        std::filesystem::remove(cache);
        std::ofstream(target) << "keep me";
        ASSERT_EQ(::symlink(c.linkTo.c_str(), cache.c_str()), 0) << c.what;
        startAfresh();
        attach(0, {sim::imuDevice(0, descriptor)}, DEVCORE_PORT_BLUETOOTH, true, module);
        EXPECT_EQ(open(-1, 0), 1) << c.what;
        EXPECT_EQ(stationStatus[0], STATION_OK) << c.what << ": " << lastError();
        std::ifstream in(target);
        std::string kept((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(kept, "keep me") << c.what;
        EXPECT_FALSE(std::filesystem::exists(nowhere)) << c.what << ": nothing created behind the link";
        EXPECT_TRUE(std::filesystem::is_symlink(cache)) << c.what;
    }
}

// A FIFO in the cache file's place is neither read nor written: the open does not wait on it, and
// the station is set up from the device's own descriptor.
TEST_F(DescriptorCache, AFifoInTheCacheFilesPlaceIsNotWaitedOn) {
    sim::StationBusConfig module;
    module.bluetoothModule = true;
    const sim::Bytes descriptor = sim::imuStationDescriptor(0, 50, "IMU Station 2.0", true);
    const std::string folder = cacheDir_.path() + "/tollbench";
    std::filesystem::create_directories(folder);
    tbtest::PlantedEntry fifo(tbtest::Planted::Fifo, folder + "/vtcore50.dsc");
    attach(0, {sim::imuDevice(0, descriptor)}, DEVCORE_PORT_BLUETOOTH, true, module);
    int opened = 0;
    EXPECT_TRUE(fifo.runsWithoutWaiting([&] { opened = open(-1, 0); }));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(stationStatus[0], STATION_OK) << lastError();
    EXPECT_TRUE(fifo.stillInPlace());
}

// A cache that cannot be written (a full disk) keeps the copy it held, leaves no fresh file beside
// it, and the station is set up from the device's own descriptor all the same.
TEST_F(DescriptorCache, ACacheThatCannotBeWrittenKeepsTheCopyItHeld) {
    sim::StationBusConfig module;
    module.bluetoothModule = true;
    const sim::Bytes descriptor = sim::imuStationDescriptor(0, 50, "IMU Station 2.0", true);
    const std::string folder = cacheDir_.path() + "/tollbench";
    std::filesystem::create_directories(folder);
    const std::string skipped = tbtest::RunOnFullFileSystem(folder, [&] {
        // Another station's copy: it does not fit this station, so the device's is read and written.
        const tbtest::OldFilesOnFullDisk old(folder, {folder + "/vtcore50.dsc"});
        attach(0, {sim::imuDevice(0, descriptor)}, DEVCORE_PORT_BLUETOOTH, true, module);
        EXPECT_EQ(open(-1, 0), 1);
        EXPECT_EQ(stationStatus[0], STATION_OK) << lastError();
        old.expectKept("vtcore50.dsc");
    });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
