// The probe: one address (ping, the three identity registers, the record classified into its
// lists), and one port (its addresses, chains of hubs, radio receivers and their links).
#include <cstdint>
#include <cstring>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/lebytes.h"
#include "devlib/timeutil.h"

namespace {

constexpr double kPingTimeout = 0.02;
constexpr int kDirectTries = 3;
constexpr double kPartnerSearchSeconds = 10.0;
constexpr int kPartnerRunLength = 20;
constexpr int kPartnerErrorLimit = 30;
constexpr int kLastChainAddress = 7;
constexpr int kOldImuBuild = 45;
constexpr int kOldImuBlocks = 16;
constexpr int kOldImuProbeAddress = 1024;
constexpr int kReceiverTypeRegister = 20;

int ping(DeviceRecord* r) {
    const uint8_t command[1] = {DEVCORE_CMD_PING};
    return devcoreCommand(r, command, 1, nullptr, 0, kPingTimeout);
}

bool isHub(int type) {
    return type == DEVCORE_TYPE_HUB || type == DEVCORE_TYPE_HUB2;
}

// A partner behind a receiver of kind 1024: the link ID it answers with 20 times in a row.
bool searchPartner(DeviceRecord* r, int* wake) {
    StationPort* port = r->port;
    const double end = timeutilNow() + kPartnerSearchSeconds;
    uint16_t remembered = 0;
    int run = 0, errors = 0;
    while (timeutilNow() < end) {
        const int result = ping(r);
        if (result == 1) {
            errors = 0;
            const uint16_t id = r->frame.lastLinkId;
            run = run > 0 && id == remembered ? run + 1 : 1;
            remembered = id;
            if (run >= kPartnerRunLength) {
                r->frame.linkId = id;
                r->linkState = 100;
                r->inContact = 1;
                return true;
            }
            continue;
        }
        if (++errors > kPartnerErrorLimit) run = 0;
        if (result != DEV_TIMEOUT && *wake) {
            devcoreCancelPush(port, 1);
            *wake = 0;
        }
    }
    return false;
}

// Pings a direct device: up to 3 tries; a failure that is no time-out and no write error may
// cancel push mode once (then the tries start again). Sets port status 3 on a write error.
bool pingDirect(DeviceRecord* r, int* wake) {
    StationPort& port = *r->port;
    for (int tries = 0; tries < kDirectTries;) {
        port.writeErrors = 0;
        const int result = ping(r);
        if (result == 1) return true;
        if (result == DEV_TIMEOUT) {
            ++tries;
        } else if (port.writeErrors != 0) {
            port.status = PORT_LINE_FAILED;
            return false;
        } else if (*wake) {
            *wake = 0;
            if (devcoreCancelPush(&port, 1) != 1) return false;
            tries = 0;
        } else {
            ++tries;
        }
    }
    return false;
}

// Type, build and NVRAM size; false when a read fails.
bool readIdentity(DeviceRecord* r) {
    uint8_t type = 0, build[2] = {}, blocks = 0;
    if (devcoreGetMemoryBlock(r, 0, 1, &type) != 1) return false;
    r->frame.type = type;
    const bool wideBuild = devcoreIsVsdpType(type);
    if (devcoreGetMemoryBlock(r, 1, wideBuild ? 2 : 1, build) != 1) return false;
    r->build = wideBuild ? leGetU16(build) : build[0];
    if (devcoreGetMemoryBlock(r, 3, 1, &blocks) != 1) return false;
    // Old IMUs report half their memory: a byte past 1024 tells.
    if (devcoreIsPlainImu(*r) && !devcoreIsLinked(*r) && r->port->kind != DEVCORE_PORT_BLUETOOTH &&
        blocks == kOldImuBlocks && r->build <= kOldImuBuild) {
        uint8_t probe = 0;
        if (devcoreProbeNvramByte(r, kOldImuProbeAddress, &probe) == 1) blocks = 2 * kOldImuBlocks;
    }
    r->nvramSize = blocks * 64;
    return true;
}

// A linked record that stays silent is rebuilt from its radio cache record when there is one.
bool restoreFromCache(DeviceRecord* r) {
    uint8_t cached[DEVCORE_RF_RECORD_SIZE];
    if (!devcoreReadRfRecord(devcoreRfIniName(r), cached)) return false;
    r->frame.linkId = leGetU16(cached);
    r->frame.type = cached[2];
    r->build = cached[3];
    r->nvramSize = static_cast<int>(leGetU32(cached + 4));
    r->imu.sampleCount = cached[8];
    r->fromCache = 1;
    r->linkState = 0;
    return true;
}

void addStationHandle(DeviceRecord* r) {
    DeviceHandle* h = devcoreAddHandle(&devcoreClass(CLASS_GENERICS), nullptr, r, DEVCORE_TYPE_STATION, 0, 0);
    if (h) h->status = STATION_OK;
}

// Where a detected device goes: its device lists and handles, as its kind says.
void classify(DeviceRecord* r) {
    const DevcoreKind& kind = devcoreKindOf(r->frame.type);
    if (devcoreIsCorrin(*r)) devcoreAddToClass(&devcoreClass(CLASS_CORRIN), r);
    devcoreAddToClass(&devcoreClass(kind.list), r);
    // A SURM's sub-unit: 2 at an odd address, 1 at an even one.
    const int subUnit = r->frame.type == DEVCORE_TYPE_SURM ? ((r->frame.address & 1) ? 2 : 1) : 0;
    devcoreAddHandle(&devcoreClass(kind.handleList), nullptr, r, kind.handleType, subUnit, 0);
    if (kind.station) addStationHandle(r);
}

}  // namespace

int devcoreHasLinkIds(const uint16_t* linkIds) {
    // A list that starts with its terminator lists nothing.
    return linkIds != nullptr && linkIds[0] != 0;
}

DeviceRecord* devcoreProbeAddress(StationPort* port, int address, int linkKind, uint16_t linkId, int* wake) {
    DeviceRecord* r = devcoreAllocDevice();
    if (r == nullptr) return nullptr;
    devcoreInitDevice(r, port, address, DEVCORE_TYPE_UNKNOWN, linkKind);
    DevcoreSwitches& sw = g_devcore.switches;
    sw.report = 0;
    bool found = false;
    if (linkKind == DEVCORE_RADIO_1024) {
        sw.retry = 0;
        found = searchPartner(r, wake);
    } else if (linkKind != 0) {
        r->frame.linkId = linkId;
        if (devcoreConfigPing(r) == 1) {
            r->linkState = 100;
            r->inContact = 1;
            found = true;
        }
    } else {
        sw.retry = 0;
        found = pingDirect(r, wake);
    }
    sw.retry = 1;
    sw.report = 1;

    if (!(found && readIdentity(r)) && !(linkKind != 0 && restoreFromCache(r))) {
        devcoreFreeLastDevice();
        return nullptr;
    }
    // Found again, from the line or from its cache record: the earlier record and its handles.
    if (DeviceRecord* earlier = devcoreFindDuplicate(r)) {
        *earlier = *r;
        devcoreFreeLastDevice();
        r = earlier;
    }
    devcoreNameDevice(r);
    classify(r);
    r->info.classType = r->frame.type;
    r->info.firmwareBuild = r->build;
    r->info.portKind = port->kind;
    r->info.address = r->frame.address;
    return r;
}

int devcoreProbePort(StationPort* port, int first, int last, unsigned flags, const uint16_t* linkIds,
                     int* found, int* setupFailed) {
    const bool ids = devcoreHasLinkIds(linkIds);
    int wake = g_devcore.open.boardMode || ids ? 0 : 1;
    if (flags & DEVCORE_OPEN_PORT_OPTION) port->option = 1;
    if (port->kind == DEVCORE_PORT_BLUETOOTH) last = first;
    bool receiver = false;
    for (int address = first; address <= last; ++address) {
        DeviceRecord* r = devcoreProbeAddress(port, address, 0, 0, &wake);
        if (r == nullptr) continue;
        ++*found;
        // A chain of hubs goes on past the scanned addresses, hub after hub.
        for (DeviceRecord* chained = r; isHub(chained->frame.type) && address < kLastChainAddress;) {
            chained = devcoreProbeAddress(port, ++address, 0, 0, &wake);
            if (chained == nullptr) break;
            ++*found;
        }
        if (!devcoreIsReceiver(*r)) continue;
        receiver = true;
        if (devcoreSetupReceiver(r, flags) != 1) {
            *setupFailed = 1;
            continue;
        }
        if ((flags & DEVCORE_OPEN_NO_LINK_SEARCH) || !r->radio.present) continue;
        const int kind = devcoreRadioKind(r);
        if (devcoreIsNewerRadio(kind)) {
            const int wakeThem = (flags & DEVCORE_OPEN_NO_WAKE) ? 0 : 1;
            if (ids) {
                devcoreFindLinks(r, linkIds, kind, 0);
                if (wakeThem) devcoreFindLinks(r, linkIds, kind, 1);
            } else {
                devcoreScanChannels(r, kind, wakeThem);
            }
            const ClassList& corrin = devcoreClass(CLASS_CORRIN);
            for (int i = 0; i < corrin.deviceCount; ++i) {
                if (corrin.devices[i]->port != port) continue;
                const uint8_t remoteType = static_cast<uint8_t>(corrin.devices[i]->frame.type);
                if (devcoreSetMemoryBlock(r, kReceiverTypeRegister, 1, &remoteType) != 1) {
                    devcoreSetError("Failed to set remote type for %s", r->name);
                    *setupFailed = 1;
                }
                break;
            }
        } else {
            devcoreProbePartner(r);
        }
    }
    return receiver ? 1 : 0;
}
