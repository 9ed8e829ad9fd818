/*
 * Sets up simulated stations behind com ports for tests, and resets the program's global state
 * before and after. The add methods configure devices, place them on a bus or chip that the bench
 * owns, and tie it to a com number, through a pseudo-terminal path or, in addImuOnLine, an
 * in-process line. The imu queries read the simulated bus recorded in imus_, while imuImage,
 * noImage and cameraBlock make memory contents to pass in.
 */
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
#include "sim/stations/descriptorbuilder.h"
#include "sim/stations/personalities.h"
#include "sim/stations/radiodevice.h"
#include "stations/connection/CoreStation.h"
#include "stations/selftest/StationAccess.h"

namespace tbtest {

namespace {
// Where revision 12 keeps the serial number (after its packed date).
constexpr int kSerialOffset = 12;
constexpr int kCameraBlockBytes = 118;

// The bench's IMUs: 16 readings a sample; a tick of 1e-5 s and a read-period unit of 1e-4 s (so
// the pushed mode's 1/180 s fits the register); 1/16 degree a temperature count, no offset.
constexpr int kReadingsPerSample = 16;
constexpr double kReadPeriodUnit = 1e-4;
constexpr uint16_t kTicksPerSample = 550;  // the 5.5 ms between pushed samples the register gives
constexpr double kCountsPerDegree = 16;
constexpr uint16_t kStillCount = 30000;
const std::vector<int> kReplyItems = {0x211, 0x212, 0x213, 0x214, 0x215, 0x216,
                                      0x217, 0x218, 0x219, 0x21A, 0x21E};

// The numbers here must agree with the constants above: 1000 and 10000 units of 1e-8 s are the
// 1e-5 s tick and kReadPeriodUnit, and 6250 units of 1e-5 degree are 0.0625, one over
// kCountsPerDegree.
sim::Bytes imuDescriptor(int stationType) {
    Descriptor d;
    d.header(0).stationType(stationType, "IMU Station 2.0");
    d.entry(1, 0).start();
    d.item16(19, {1000, 10000})  // tick, read-period unit (1e-8 s)
        .item16(21, {0, 6250})   // temperature offset (0.1 degree) and scale (1e-5 degree)
        .item(22, {kReadingsPerSample});
    d.bytes({4});
    for (int id : kReplyItems) d.u16(id);
    d.bytes({255});
    return sim::sealDescriptor(d.data());
}
}  // namespace

// Both settings use the path of work_, which therefore has to be constructed before them.
StationBench::StationBench() : ini_("VTPORTS_INI_DIR", work_.path()), cache_("XDG_CACHE_HOME", work_.path()) {
    resetAll();
}

StationBench::~StationBench() {
    // Comes first, while the simulated stations still exist: the members are destroyed after this
    // body.
    devcoreCloseAll();
    resetAll();
    platform::resetLinePeers();
}

// Runs at both ends of a bench's life, so that values one test leaves in these globals do not
// reach the next.
void StationBench::resetAll() {
    devcoreResetForTests();
    serutilResetForTests();
    ResetStationTablesForTests();
    ResetAppGlobalsForTests();
    for (int& s : g_stationStatus) s = 0;
    g_detectedStations = 0;
    g_imuTemperature = 0.0;
    g_imuData = {};
    for (ImuConfig& c : g_imuConfigs) c = {};
    BindStation(nullptr);
    ClearStatusLines(true);
}

sim::StationDeviceConfig StationBench::imuConfig(int stationType, const CalBytes& image,
                                                 const sim::ImuScenario& samples) {
    sim::StationDeviceConfig imu = sim::imuDevice(0, imuDescriptor(stationType));
    // nvram must hold at least 512 bytes. Clearing them first means a short image is followed by
    // zeros; a longer one is cut at 512.
    std::fill(imu.nvram.begin(), imu.nvram.begin() + 512, 0);
    std::copy(image.begin(), image.begin() + std::min<size_t>(image.size(), 512), imu.nvram.begin());
    imu.registers = {{6, kReadingsPerSample}, {9, 0x7F}};
    imu.acquisition = true;
    imu.scenario = samples;
    // Set after the copy of samples, so these two replace whatever timing the caller's scenario
    // had.
    imu.scenario.readPeriodUnit = kReadPeriodUnit;
    imu.scenario.ticksPerSample = kTicksPerSample;
    return imu;
}

sim::PtyStation& StationBench::addImu(int comNumber, int stationType, const CalBytes& image,
                                      const sim::ImuScenario& samples) {
    stations_.push_back(std::make_unique<sim::PtyStation>());
    stations_.back()->bus().addDevice(imuConfig(stationType, image, samples));
    ports_.addPort(comNumber, stations_.back()->path());
    // Needed by the imu queries below, which look up the bus by com number. addImuOnLine makes
    // such an entry too; addImuDevice, addHubStation and the other add methods do not.
    imus_[comNumber] = &stations_.back()->bus();
    return *stations_.back();
}

sim::StationBus& StationBench::addImuOnLine(int comNumber, int stationType, const CalBytes& image,
                                            const sim::ImuScenario& samples) {
    buses_.push_back(std::make_unique<sim::StationBus>());
    sim::StationBus& bus = *buses_.back();
    bus.addDevice(imuConfig(stationType, image, samples));
    // SimLine keeps a reference to the bus, so the bus in buses_ has to outlive the line.
    lines_.push_back(std::make_shared<SimLine>(bus, bus.linePeer()));
    // The port index here counts from 0, so com 3 is bound as 2.
    serutilBindTestLine(comNumber - 1, lines_.back());
    imus_[comNumber] = &bus;
    return bus;
}

sim::ImuWords StationBench::stillWords(double celsius) {
    sim::ImuWords w;
    w.sensors.fill(kStillCount);
    // 25 degrees gives 400, and fractions of a count are dropped. The product has to fit 16
    // unsigned bits, so celsius runs from 0 to just under 4096.
    w.temperature = static_cast<uint16_t>(celsius * kCountsPerDegree);
    return w;
}

sim::ImuScenario StationBench::stillImu(double celsius) {
    return scripted({stillWords(celsius)});
}

sim::ImuScenario StationBench::scripted(std::vector<sim::ImuWords> samples) {
    sim::ImuScenario s;
    s.perSample = std::move(samples);
    return s;
}

int StationBench::imuStarts(int comNumber) {
    int starts = 0;
    // Counts three-byte frames that open with 0xA5 and have 5 in the low half of the second byte;
    // the upper half is masked off, so 0x15 counts as 0x05 does.
    for (const sim::StationFrame& f : imus_.at(comNumber)->frames())
        if (f.bytes.size() == 3 && f.bytes[0] == 0xA5 && (f.bytes[1] & 0x0F) == 5) ++starts;
    return starts;
}

uint64_t StationBench::imuPushedSamples(int comNumber) {
    // 0 is the number imuConfig gives the IMU; the two queries below use it as well.
    return imus_.at(comNumber)->pushFramesSent(0);
}

bool StationBench::imuPushing(int comNumber) {
    return imus_.at(comNumber)->pushing(0);
}

int StationBench::imuReadPeriod(int comNumber) {
    return imus_.at(comNumber)->registers(0)[5];
}

sim::PtyStation& StationBench::addCamera(int comNumber, int build, const CalBytes& block) {
    sim::StationDeviceConfig camera = sim::cameraDevice(0, build);
    // The copy below is not cut to size, so block must fit: the 118 bytes of cameraBlock need at
    // least two blocks of 64.
    camera.nvram.assign(static_cast<size_t>(camera.nvramBlocks) * 64, 0);
    std::copy(block.begin(), block.end(), camera.nvram.begin());
    stations_.push_back(std::make_unique<sim::PtyStation>());
    stations_.back()->bus().addDevice(camera);
    ports_.addPort(comNumber, stations_.back()->path());
    return *stations_.back();
}

sim::PtyStation& StationBench::addImuDevice(int comNumber, sim::StationDeviceConfig imu,
                                            const CalBytes& image) {
    std::fill(imu.nvram.begin(), imu.nvram.begin() + 512, 0);
    std::copy(image.begin(), image.begin() + std::min<size_t>(image.size(), 512), imu.nvram.begin());
    stations_.push_back(std::make_unique<sim::PtyStation>());
    stations_.back()->bus().addDevice(imu);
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
        // The hub holds address 0, so three images give IMUs at 1, 2 and 3, each at the hub's
        // speed.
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
            // Transmitters take even addresses and their linked devices the odd one after, paired
            // by linkId: with two links, 2 and 3 share 601, and 4 and 5 share 602.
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
    // Makes all the bytes add up to 0 modulo 256. With serial 0 the sum is 517, so the last byte
    // becomes 251 and the total 768. That byte must still be 0 while the sum is taken.
    b.back() = static_cast<uint8_t>(-sum);
    return b;
}

}  // namespace tbtest
