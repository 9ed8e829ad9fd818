#include "tests/support/stationbench.h"

#include <algorithm>

#include "app/connection/StationTables.h"
#include "app/shared/AppGlobals.h"
#include "app/shared/Stations.h"
#include "app/shared/StatusLines.h"
#include "devlib/devcore/devcore.h"
#include "devlib/lebytes.h"
#include "devlib/serutil.h"
#include "platform/linepeer.h"
#include "sim/stations/calimagebuilder.h"
#include "sim/stations/personalities.h"
#include "sim/stations/radiodevice.h"
#include "stations/selftest/StationAccess.h"

namespace tbtest {

namespace {
// Where revision 12 keeps the serial number (after its packed date).
constexpr int kSerialOffset = 12;
constexpr int kCameraBlockBytes = 118;
}  // namespace

StationBench::StationBench() : ini_("VTPORTS_INI_DIR", work_.path()), cache_("XDG_CACHE_HOME", work_.path()) {
    resetAll();
}

StationBench::~StationBench() {
    devcoreCloseAll();
    resetAll();
    platform::resetLinePeers();
}

void StationBench::resetAll() {
    devcoreResetForTests();
    serutilResetForTests();
    ResetStationTablesForTests();
    ResetAppGlobalsForTests();
    for (int& s : g_stationStatus) s = 0;
    g_detectedStations = 0;
    g_imuTemperature = 0.0;
    BindStation(nullptr);
    ClearStatusLines(true);
}

sim::PtyStation& StationBench::addImu(int comNumber, int stationType, const CalBytes& image) {
    sim::StationDeviceConfig imu = sim::imuDevice(0, sim::imuStationDescriptor(0, stationType));
    std::fill(imu.nvram.begin(), imu.nvram.begin() + 512, 0);
    std::copy(image.begin(), image.begin() + std::min<size_t>(image.size(), 512), imu.nvram.begin());
    stations_.push_back(std::make_unique<sim::PtyStation>());
    stations_.back()->bus().addDevice(imu);
    ports_.addPort(comNumber, stations_.back()->path());
    return *stations_.back();
}

sim::PtyStation& StationBench::addCamera(int comNumber, int build, const CalBytes& block) {
    sim::StationDeviceConfig camera = sim::cameraDevice(0, build);
    camera.nvram.assign(static_cast<size_t>(camera.nvramBlocks) * 64, 0);
    std::copy(block.begin(), block.end(), camera.nvram.begin());
    stations_.push_back(std::make_unique<sim::PtyStation>());
    stations_.back()->bus().addDevice(camera);
    ports_.addPort(comNumber, stations_.back()->path());
    return *stations_.back();
}

sim::PtyStrixel& StationBench::addStrixel(int comNumber) {
    chips_.push_back(std::make_unique<sim::PtyStrixel>(sim::vsdpChip(22, sim::vsdpStationDescriptor(0))));
    chips_.back()->useAsLinePeer(true);
    ports_.addPort(comNumber, chips_.back()->path());
    return *chips_.back();
}

sim::PtyStation& StationBench::addHubStation(int comNumber, int hubType, const std::vector<CalBytes>& images,
                                             int baud) {
    stations_.push_back(std::make_unique<sim::PtyStation>());
    sim::StationBus& bus = stations_.back()->bus();
    sim::StationDeviceConfig hub = sim::hubDevice(0, hubType);
    hub.baud = baud;
    bus.addDevice(hub);
    for (size_t k = 0; k < images.size(); ++k) {
        const auto address = static_cast<uint8_t>(k + 1);
        sim::StationDeviceConfig imu = sim::imuDevice(address, sim::imuStationDescriptor(address));
        std::fill(imu.nvram.begin(), imu.nvram.begin() + 512, 0);
        std::copy(images[k].begin(), images[k].begin() + std::min<size_t>(images[k].size(), 512),
                  imu.nvram.begin());
        imu.baud = baud;
        bus.addDevice(imu);
    }
    ports_.addPort(comNumber, stations_.back()->path());
    return *stations_.back();
}

sim::PtyStation& StationBench::addReceiverStation(int comNumber, int version, int links) {
    stations_.push_back(std::make_unique<sim::PtyStation>());
    sim::StationBus& bus = stations_.back()->bus();
    bus.addDevice(sim::receiverDevice(0, version));
    if (version == 31) {
        bus.addDevice(sim::linkedDevice(0, 77, 1024));
    } else {
        for (int k = 1; k <= links; ++k) {
            const auto address = static_cast<uint8_t>(2 * k);
            const auto linkId = static_cast<uint16_t>(600 + k);
            bus.addDevice(sim::transmitterDevice(address, linkId));
            bus.addDevice(sim::linkedDevice(static_cast<uint8_t>(address + 1), linkId));
        }
    }
    ports_.addPort(comNumber, stations_.back()->path());
    return *stations_.back();
}

CalBytes StationBench::imuImage(int revision, uint32_t serial) {
    CalImage image(revision);
    image.u32(kSerialOffset, serial);
    return image.bytes();
}

CalBytes StationBench::noImage() {
    return CalBytes(16, 0);
}

CalBytes StationBench::cameraBlock(uint32_t serial) {
    CalBytes b(kCameraBlockBytes, 0);
    lePutU16(&b[0], 0xDEAF);
    lePutU16(&b[2], 1);
    lePutU16(&b[4], kCameraBlockBytes);
    b[6] = 1;
    lePutU32(&b[11], serial);
    unsigned sum = 0;
    for (uint8_t x : b) sum += x;
    b.back() = static_cast<uint8_t>(-sum);
    return b;
}

}  // namespace tbtest
