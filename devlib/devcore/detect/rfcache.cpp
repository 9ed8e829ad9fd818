// Radio cache files in the current folder: per radio-linked device a 32-byte record of what
// detection learned ("ini"), a copy of its descriptor ("dsc") and a third file of the group
// ("cal"), and the configuration ping that checks a radio device.
#include <cstdio>
#include <cstring>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devutil.h"
#include "devlib/lebytes.h"
#include "devlib/osutil.h"

namespace {

// Turns what is known about a device into small hex files and back, with the port slot and the low
// four address bits packed into the file name, so the name alone tells where the device was.
// devcoreWriteRfRecord lays a DeviceRecord out in fixed byte positions, and devcoreReadRfRecord
// hands those bytes back undecoded. The two delete functions walk the .ini files in the folder and
// remove the whole group of a match, so a group without its .ini is not found. Names are built in
// one shared buffer and hold until the next name is built.
constexpr const char* kRecordPattern = "rf*.ini";

// Results of std::remove are ignored, so a group with some of its files absent is still cleared.
void deleteGroup(int portIndex, int address) {
    const int slot = portIndex - g_devcore.open.firstPort;
    for (const char* extension : {"ini", "dsc", "cal"}) std::remove(devcoreRfName(slot, address, extension));
}

const char* deviceName(const DeviceRecord* record, const char* extension) {
    const int slot = record->port ? record->port->index - g_devcore.open.firstPort : 0;
    return devcoreRfName(slot, record->frame.address, extension);
}

}  // namespace

// Slot 1 and address 0x12 give "rf12.ini", because the mask keeps 2 of the address. The slot is
// relative to the first open port, not the port index itself.
const char* devcoreRfName(int portSlot, int address, const char* extension) {
    char* name = g_devcore.texts.rfName;
    std::snprintf(name, sizeof g_devcore.texts.rfName, "rf%x%x.%s", static_cast<unsigned>(portSlot),
                  static_cast<unsigned>(address & 0x0F), extension);
    return name;
}

const char* devcoreRfIniName(const DeviceRecord* record) {
    return deviceName(record, "ini");
}

const char* devcoreRfDscName(const DeviceRecord* record) {
    return deviceName(record, "dsc");
}

int devcoreParseRfName(const char* name, int* portIndex, int* address) {
    if (name == nullptr || std::strncmp(name, "rf", 2) != 0) return 0;
    // The hex read stops at the dot: "rf12.ini" gives 0x12, which is slot 1 and address 2. The
    // outputs are written just when the name is accepted.
    unsigned value = 0;
    if (std::sscanf(name + 2, "%x", &value) != 1) return 0;
    const long port = static_cast<long>(value >> 4) + g_devcore.open.firstPort;
    // A name left by a run over another range may point past this one.
    if (port < g_devcore.open.firstPort || port > g_devcore.open.lastPort) return 0;
    *portIndex = static_cast<int>(port);
    *address = static_cast<int>(value & 0x0F);
    return 1;
}

// Bytes 10 to 15 stay zero, and so do byte 9 and bytes 16 to 31 when the device has no
// transmitter. The doubles are copied in the machine's own byte order, unlike the little-endian
// integers.
void devcoreWriteRfRecord(const DeviceRecord* record) {
    uint8_t bytes[DEVCORE_RF_RECORD_SIZE] = {};
    lePutU16(bytes, record->frame.linkId);
    bytes[2] = static_cast<uint8_t>(record->frame.type);
    bytes[3] = static_cast<uint8_t>(record->build);
    lePutU32(bytes + 4, static_cast<uint32_t>(record->nvramSize));
    bytes[8] = static_cast<uint8_t>(record->imu.sampleCount);
    if (const DeviceRecord* transmitter = devcoreTransmitterOf(*record)) {
        const DeviceRecord& tx = *transmitter;
        bytes[9] = static_cast<uint8_t>(tx.build);
        std::memcpy(bytes + 16, &tx.radio.timerResolution, sizeof(double));
        std::memcpy(bytes + 24, &tx.radio.batteryScale, sizeof(double));
    }
    devutilWriteHexBytes(devcoreRfIniName(record), DEVCORE_RF_RECORD_SIZE, bytes);
}

int devcoreReadRfRecord(const char* name, uint8_t* record) {
    // The spare byte lets an overlong file show up as a count of 33 and be refused instead of
    // being cut to 32.
    uint8_t bytes[DEVCORE_RF_RECORD_SIZE + 1];
    int count = 0;
    if (!devutilReadHexBytes(name, DEVCORE_RF_RECORD_SIZE + 1, bytes, &count) ||
        count != DEVCORE_RF_RECORD_SIZE)
        return 0;
    std::memcpy(record, bytes, DEVCORE_RF_RECORD_SIZE);
    return 1;
}

int devcoreDeleteRfFiles(int portIndex) {
    FileFindRecord* find = fileFindFirst(kRecordPattern);
    if (find == nullptr) return 0;
    do {
        int port = 0, address = 0;
        // In a do-while, continue still runs fileFindNext, so a foreign name is passed over
        // without ending the walk.
        if (!devcoreParseRfName(fileFindName(find), &port, &address)) continue;
        if (portIndex == -1 || port == portIndex) deleteGroup(port, address);
    } while (fileFindNext(find));
    return fileFindClose(find);
}

void devcoreDeleteStaleRfFiles(int portIndex, int address, uint16_t linkId) {
    FileFindRecord* find = fileFindFirst(kRecordPattern);
    if (find == nullptr) return;
    do {
        char name[64];
        std::snprintf(name, sizeof name, "%s", fileFindName(find));
        int port = 0, at = 0;
        uint8_t record[DEVCORE_RF_RECORD_SIZE];
        if (!devcoreParseRfName(name, &port, &at) || !devcoreReadRfRecord(name, record)) continue;
        // With link id 5 now at address 1, a record of id 5 at address 2 goes, and so does one of
        // id 7 at address 1. A record that matches in both or in neither stays.
        const bool sameId = leGetU16(record) == linkId;
        const bool samePlace = port == portIndex && at == address;
        // One group per transmitter and per place: another transmitter took this place, or this
        // transmitter moved.
        if (sameId != samePlace) deleteGroup(port, at);
    } while (fileFindNext(find));
    fileFindClose(find);
}
