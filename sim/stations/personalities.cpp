/*
 * Builds the bytes and register presets that make a simulated device look like a given tracker
 * part. A descriptor function writes its sections through Descriptor and has sealDescriptor set
 * the length and checksum last. A device function fills in address, type, build and registers, and
 * for the IMU kinds lays the finished descriptor over a calibration image in NVRAM. Each call
 * returns its own value and keeps no state, so a test can change the result before using it.
 */
#include "sim/stations/personalities.h"

#include <algorithm>

#include "sim/stations/calimagebuilder.h"
#include "sim/stations/descriptorbuilder.h"

namespace sim {

namespace {

// Counted in blocks of 64 bytes. The IMU devices use it both for nvramBlocks and for the size of
// the NVRAM image, which keeps the two equal.
constexpr int kImuBlocks = 32;  // 2048 bytes
const std::vector<int> kSensorItems = {0x211, 0x212, 0x213, 0x214, 0x215, 0x216, 0x217, 0x218, 0x219};
constexpr int kTimeStampItem = 0x21E;

Descriptor start(int stationType, const std::string& name) {
    Descriptor d;
    d.header(0).stationType(stationType, name);
    return d;
}

// Writes the map that closes a section: a 4, each id as 16 bits in the order given, then 255. The
// caller's order is the order of the reply items.
void endWithMap(Descriptor& d, const std::vector<int>& ids) {
    d.bytes({4});
    for (int id : ids) d.u16(id);
    d.bytes({255});
}

void imuItems(Descriptor& d) {
    d.item16(16, {120, -40, 2500})                   // tip offset, 1e-4 m
        .item16(17, {9000, 0, -4500})                // orientation reference, 0.01 degree
        .item16(19, {10, kImuReadPeriodUnitCounts})  // tick 1e-7 s, read-period unit
        .item16(21, {-2875, 952})                    // temperature offset and scale
        .item(22, {4});                              // sample count
}

StationDeviceConfig device(uint8_t address, int type, int build) {
    StationDeviceConfig c;
    c.address = address;
    c.type = type;
    c.build = build;
    return c;
}

// Bytes that neither the image nor the descriptor covers stay 0xFF. The descriptor is copied
// second, so it wins where the two overlap.
Bytes imuNvram(const Bytes& descriptor, int descriptorAt, int size) {
    Bytes nvram(static_cast<size_t>(size), 0xFF);
    const Bytes image = imuCalibrationImage();
    std::copy(image.begin(), image.end(), nvram.begin());
    // A descriptor that would run past the end is left out whole instead of being cut. At 1536 in
    // 2048 bytes there is room for 512 bytes.
    if (!descriptor.empty() && descriptorAt + descriptor.size() <= nvram.size())
        std::copy(descriptor.begin(), descriptor.end(), nvram.begin() + descriptorAt);
    return nvram;
}

}  // namespace

Bytes sealDescriptor(Bytes bytes) {
    // The checksum's place is added first so that the total counts it. A total of 300 (0x012C)
    // puts 0x2C in byte 3 and 0x01 in byte 4, so the input needs at least four bytes.
    bytes.push_back(0);
    const size_t total = bytes.size();
    bytes[3] = static_cast<uint8_t>(total & 0xFF);
    bytes[4] = static_cast<uint8_t>(total >> 8);
    // Summed only after the length is in place, because the length bytes count too. A sum of
    // 0x1234 gives 0xCC, and 0x34 + 0xCC ends in 00; a sum already ending in 00 gives 0.
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    bytes.back() = static_cast<uint8_t>(0x100 - (sum & 0xFF));
    return bytes;
}

Bytes imuStationDescriptor(uint8_t address, int stationType, const std::string& name, bool joystick) {
    Descriptor d = start(stationType, name);
    d.entry(1, address).start();
    imuItems(d);
    if (joystick) d.item16(48, {0x0003}).item(49, {0x21, 2});
    std::vector<int> ids = kSensorItems;
    ids.push_back(kTimeStampItem);
    endWithMap(d, ids);
    return sealDescriptor(d.data());
}

Bytes corrinStationDescriptor(uint8_t address, int stationType, const std::vector<uint16_t>& imuItemIds) {
    Descriptor d = start(stationType, "Corrin Trk 3.1");
    d.entry(12, address).start();
    imuItems(d);
    std::vector<int> ids(imuItemIds.begin(), imuItemIds.end());
    if (ids.empty()) ids = kSensorItems;
    endWithMap(d, ids);
    // Each pass opens a further section with its own map. The two sections differ in their
    // sub-unit number and in item 48, which only sub-unit 1 has.
    for (int subUnit = 1; subUnit <= 2; ++subUnit) {
        d.start().item(34, {subUnit}).item(33, {7});
        for (int mic = 0; mic < 2; ++mic)
            d.bytes({32, 15, mic}).u16(100 * (mic + 1)).u16(-50).u16(300).u16(32767).u16(0).u16(0);
        d.bytes({35, 12}).u16(25000).u16(512).u16(3650).u16(-1500).u16(1500);
        if (subUnit == 1) d.item16(48, {0x0001});
        endWithMap(d, {0x226, 0x227});
    }
    return sealDescriptor(d.data());
}

Bytes vsdpStationDescriptor(uint8_t address, int deviceType, int packetType, int rateDivisor) {
    Descriptor d = start(150, "Strixel IMU 2.4");
    d.entry(deviceType, address).start();
    d.item16(128, {10, 20, 30}).item16(129, {0, 18000, 0}).item(130, {packetType}).item(131, {rateDivisor});
    d.bytes({132, 6}).u32(0);
    d.endNoMap();
    return sealDescriptor(d.data());
}

Bytes imuCalibrationImage() {
    CalImage image(12);
    image.u32(8, 731052);  // serial number
    return image.bytes();
}

StationDeviceConfig imuDevice(uint8_t address, const Bytes& descriptor, int descriptorAt) {
    StationDeviceConfig c = device(address, 1, 50);
    c.nvramBlocks = kImuBlocks;
    c.registers = {{6, 4}, {9, 0x3F}};
    c.nvram = imuNvram(descriptor, descriptorAt, kImuBlocks * 64);
    // Item 19 of the descriptor is written from the same constant, so the announced unit and the
    // simulated one agree: 10000 counts of 1e-8 s are 1e-4 s, and a 0.01 s period is 100 units.
    c.scenario.readPeriodUnit = kImuReadPeriodUnit;
    return c;
}

StationDeviceConfig oldImuDevice(uint8_t address, const Bytes& descriptor, int descriptorAt) {
    StationDeviceConfig c = imuDevice(address, descriptor, descriptorAt);
    c.build = 45;
    // Added to the registers imuDevice set. 16 blocks of 64 bytes end at 1024, before the default
    // descriptor place at 1536.
    c.registers.push_back({3, 16});
    return c;
}

StationDeviceConfig corrinDevice(uint8_t address, const Bytes& descriptor) {
    StationDeviceConfig c = device(address, 12, 60);
    c.nvramBlocks = kImuBlocks;
    c.registers = {{6, 2}, {9, 0x1F}};
    c.nvram = imuNvram(descriptor, 512, kImuBlocks * 64);
    c.scenario.readPeriodUnit = kImuReadPeriodUnit;
    return c;
}

StationDeviceConfig surmDevice(uint8_t address) {
    return device(address, 4, 30);
}

StationDeviceConfig urmDevice(uint8_t address) {
    return device(address, 2, 30);
}

StationDeviceConfig hubDevice(uint8_t address, int type) {
    return device(address, type, 55);
}

StationDeviceConfig cameraDevice(uint8_t address, int build) {
    StationDeviceConfig c = device(address, 18, build);
    // Builds 99 and 103 get 10 in register 7, build 104 gets 20.
    c.registers = {{6, 17}, {7, build >= 104 ? 20 : 10}};
    return c;
}

StationDeviceConfig tdelDevice(uint8_t address) {
    return device(address, 20, 8);
}

StationDeviceConfig dioDevice(uint8_t address) {
    return device(address, 21, 3);
}

StationDeviceConfig unknownDevice(uint8_t address, int type) {
    return device(address, type, 1);
}

StrixelConfig vsdpChip(int deviceType, const Bytes& descriptor) {
    StrixelConfig c;
    c.deviceType = deviceType;
    // The descriptor is the whole NVRAM from byte 0, with no calibration image before it.
    c.nvram = descriptor;
    c.bootWindowMs = 2;
    return c;
}

}  // namespace sim
