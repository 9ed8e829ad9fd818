// Beacon addressing and hub queries: the IDs the application names beacons by, the hub each ID
// belongs to, selecting the beacons that chirp, and reading back what the hubs hold.
#include <cstring>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/devutil.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"

namespace {

constexpr int kFirstGenerationLimit = 1000;  // IDs below: first-generation beacons
constexpr int kIndexLimit = 10000;           // IDs up to: type 15 hub indexes
constexpr int kMaxIndexes = 32;
constexpr int kIndexesPerCommand = 4;
constexpr int kMaxHubNumber = 5;
constexpr double kSelectTimeout = 0.003;
constexpr double kQueryTimeout = 0.05;
constexpr double kAfterTrigger = 0.005;
constexpr double kPassWait = 0.0001;  // longest wait for a reply between passes
constexpr int kLedModeRegister = 4;
constexpr int kBeaconRegister = 8;
constexpr int kFlagNoReceiver = 0x1;
constexpr int kFlagReceiverNoRadio = 0x2;
constexpr int kFlagReceiverRadio = 0x4;
constexpr int kFlagNewerBeacons = 0x20;

enum RequestState { REQUEST_DUE = 0, REQUEST_SENT = 1, REQUEST_DONE = 2 };

struct BeaconRequest {
    DeviceRecord* hub;
    uint8_t mask[3];
    uint8_t indexes[kMaxIndexes];
    int indexCount;
    int nextIndex;
    int firstGeneration;  // a first-generation ID: its low byte, high byte and 128
    int id;
    int state;
    int quality;  // the hub's last link-quality check
};

struct RequestList {
    BeaconRequest items[DEVCORE_CLASS_CAPACITY];
    int count = 0;

    BeaconRequest* forHub(DeviceRecord* hub) {
        for (int i = 0; i < count; ++i)
            if (items[i].hub == hub) return &items[i];
        if (count >= DEVCORE_CLASS_CAPACITY) return nullptr;
        BeaconRequest& r = items[count++];
        std::memset(&r, 0, sizeof r);
        r.hub = hub;
        r.quality = 1;
        return &r;
    }
};

ClassList& hubs() {
    return devcoreClass(CLASS_HUBS);
}

int noHubs() {
    devcoreSetError("No %s available", hubs().name);
    return 0;
}

// What is added to an ID the application gives to make it absolute (and taken off again).
int beaconIdOffset() {
    const ClassList& list = hubs();
    if (!g_devcore.open.boardMode && list.deviceCount == 1 &&
        (list.flags & (kFlagReceiverNoRadio | kFlagReceiverRadio))) {
        const DeviceRecord* hub = list.devices[0];
        return hub->port->index * 10000 + hub->frame.address * 100;
    }
    return g_devcore.open.firstPort * 10000;
}

int sendRequest(BeaconRequest& r) {
    uint8_t command[1 + kIndexesPerCommand] = {DEVCORE_CMD_SELECT_BEACONS};
    int n = 4;
    if (r.firstGeneration) {
        command[1] = static_cast<uint8_t>(r.id & 0xFF);
        command[2] = static_cast<uint8_t>((r.id >> 8) & 0xFF);
        command[3] = 128;
    } else if (devcoreIsHub2(*r.hub)) {
        n = 1 + kIndexesPerCommand;
        for (int i = 0; i < kIndexesPerCommand && r.nextIndex < r.indexCount; ++i)
            command[1 + i] = r.indexes[r.nextIndex++];
    } else {
        std::memcpy(command + 1, r.mask, 3);
    }
    // One command outstanding per port: the frames of several ports go out together.
    return devcoreSendCommandNoWait(r.hub, command, n, 0, kSelectTimeout);
}

bool portBusy(const RequestList& list, const BeaconRequest& r) {
    for (int i = 0; i < list.count; ++i) {
        const BeaconRequest& other = list.items[i];
        if (&other != &r && other.state == REQUEST_SENT && other.hub->port == r.hub->port) return true;
    }
    return false;
}

// A due request goes once its port has no reply outstanding and its hub's gap after its last
// reply is over, so that no send sleeps through one hub's gap while the other ports wait.
bool mayGo(const RequestList& list, const BeaconRequest& r, double now) {
    return r.state == REQUEST_DUE && !portBusy(list, r) && devcoreSendAllowedAt(r.hub) <= now;
}

// Between passes: no wait while a request may go; else until the reply due first comes in or a
// hub's gap is over, at most kPassWait.
void awaitNextPass(const RequestList& list) {
    const double now = timeutilNow();
    double wait = kPassWait;
    const DeviceRecord* awaited = nullptr;
    const DeviceRecord* gapped = nullptr;
    for (int i = 0; i < list.count; ++i) {
        const BeaconRequest& r = list.items[i];
        if (r.state == REQUEST_SENT && (awaited == nullptr || r.hub->sendEnd < awaited->sendEnd))
            awaited = r.hub;
        if (r.state != REQUEST_DUE || portBusy(list, r)) continue;
        const double left = devcoreSendAllowedAt(r.hub) - now;
        if (left <= 0) return;
        if (left < wait) wait = left;
        gapped = r.hub;
    }
    // With no reply awaited, the gapped hub's own port, silent since its reply, times the gap.
    const DeviceRecord* watched = awaited ? awaited : gapped;
    if (watched) serutilWaitInput(watched->port->index, wait);
}

void stepRequest(RequestList& list, BeaconRequest& r) {
    DeviceRecord* hub = r.hub;
    if (mayGo(list, r, timeutilNow())) {
        ++hub->attempts;
        if (sendRequest(r) == 1) {
            r.state = REQUEST_SENT;
        } else {
            ++hub->failures;
            r.state = REQUEST_DONE;
        }
    } else if (r.state == REQUEST_SENT) {
        DevcoreSwitches& sw = g_devcore.switches;
        const int report = sw.report;
        sw.report = 0;
        const int result = devcoreReceiveReply(hub, nullptr);
        sw.report = report;
        if (result != DEV_PENDING) {
            if (result != 1) ++hub->failures;
            const bool more = devcoreIsHub2(*hub) && !r.firstGeneration && r.nextIndex < r.indexCount;
            r.state = more ? REQUEST_DUE : REQUEST_DONE;
        }
    }
}

// Sends every request, one outstanding command per port, until all are finished or their
// hubs' links are lost. The last link-quality check's result.
int sendRequests(RequestList& list) {
    int result = 1;
    for (;;) {
        bool again = false;
        for (int i = 0; i < list.count; ++i) {
            BeaconRequest& r = list.items[i];
            if (r.state == REQUEST_DONE) continue;
            stepRequest(list, r);
            result = r.quality = devcoreLinkQuality(r.hub);
            // A hub whose link is lost gets no more tries.
            if (r.quality != 1 && r.quality != DEV_PENDING) r.state = REQUEST_DONE;
            if (r.state != REQUEST_DONE) again = true;
        }
        if (!again) return result;
        awaitNextPass(list);
    }
}

int addIds(const int* ids, int count, RequestList& list) {
    for (int i = 0; i < count; ++i) {
        const int id = ids[i];
        if (id < kFirstGenerationLimit) {
            devcoreSetError("Beacon %d must be used alone", id);
            return 0;
        }
        if (id <= kIndexLimit) {
            uint8_t index = 0;
            DeviceRecord* hub = devcoreFindIndexHub(id, &index);
            if (hub == nullptr) continue;
            BeaconRequest* r = list.forHub(hub);
            if (r == nullptr) continue;
            if (r->indexCount >= kMaxIndexes) {
                devcoreSetError("Too many beacons requested");
                return 0;
            }
            r->indexes[r->indexCount++] = index;
            continue;
        }
        uint8_t mask[3] = {};
        DeviceRecord* hub = devcoreFindBeaconHub(id, mask);
        if (hub == nullptr || !(hub->hubFlags & kFlagNewerBeacons)) continue;
        BeaconRequest* r = list.forHub(hub);
        if (r == nullptr) continue;
        for (int b = 0; b < 3; ++b) r->mask[b] = static_cast<uint8_t>(r->mask[b] | mask[b]);
    }
    return 1;
}

// Appends count IDs to the caller's array; false past its capacity.
bool append(int* ids, int* total, const int* more, int count) {
    if (*total + count > DEVCORE_MAX_BEACONS) {
        devcoreSetError("Too many beacons requested");
        return false;
    }
    for (int i = 0; i < count; ++i) ids[(*total)++] = more[i];
    return true;
}

// A hub's beacons as the application names them, appended; false past the capacity.
bool appendHubBeacons(DeviceRecord* hub, const uint8_t* mask, int beaconCount, int* ids, int* total) {
    int found[DEVUTIL_BEACONS_PER_HUB];
    int n = 0;
    if (devcoreIsHub2(*hub)) {
        // A hub names at most 255 beacons, so the check comes before the list is built.
        if (*total + beaconCount > DEVCORE_MAX_BEACONS) return append(ids, total, nullptr, beaconCount);
        const int base = (hub->port->index - g_devcore.open.firstPort) * 1000 + 1001;
        for (int k = 0; k < beaconCount; ++k) ids[(*total)++] = base + k;
        return true;
    }
    devcoreListHubBeacons(hub, mask, &n, found);
    return append(ids, total, found, n);
}

// The start of a listing slot: count -1 and 1 without hubs; an array to fill, or 0.
bool startListing(int* count, int* beaconIds, int* result) {
    if (count) *count = -1;
    if (hubs().deviceCount == 0) return false;
    if (count == nullptr || beaconIds == nullptr) {
        devcoreSetError("Too many beacons requested");
        *result = 0;
        return false;
    }
    *count = 0;
    return true;
}

}  // namespace

DeviceRecord* devcoreFindIndexHub(int beaconId, uint8_t* index) {
    const ClassList& list = hubs();
    for (int i = 0; i < list.deviceCount; ++i) {
        DeviceRecord* hub = list.devices[i];
        if (!devcoreIsHub2(*hub)) continue;
        if (hub->port->index + 1 != g_devcore.open.firstPort + beaconId / 1000) continue;
        if (index) *index = static_cast<uint8_t>(beaconId % 1000);
        return hub;
    }
    return nullptr;
}

DeviceRecord* devcoreFindBeaconHub(int beaconId, uint8_t* mask) {
    uint8_t bits[3] = {};
    int port = 0, hub = 0, tens = 0, units = 0;
    if (!devutilBeaconId(beaconId + beaconIdOffset(), bits, &port, &hub, &tens, &units)) return nullptr;
    if (port < 1 || port > g_devcore.open.lastPort + 1 || hub < 1 || hub > kMaxHubNumber) return nullptr;
    const ClassList& list = hubs();
    for (int i = 0; i < list.deviceCount; ++i) {
        DeviceRecord* h = list.devices[i];
        if (h->frame.type != DEVCORE_TYPE_HUB || h->port->index + 1 != port || h->frame.address + 1 != hub)
            continue;
        if (mask) std::memcpy(mask, bits, 3);
        return h;
    }
    return nullptr;
}

void devcoreListHubBeacons(DeviceRecord* hub, const uint8_t* mask, int* count, int* ids) {
    devutilBeaconList(mask, hub->port->index + 1, hub->frame.address + 1, count, ids);
    const int offset = beaconIdOffset();
    for (int i = 0; i < *count; ++i) ids[i] -= offset;
}

int devcoreSetBeaconIds(const int* beaconIds, int count) {
    if (count == 0) return 1;
    ClassList& list = hubs();
    if (list.deviceCount == 0) return noHubs();
    if (count < 0 || count > DEVCORE_MAX_BEACONS - 1 || beaconIds == nullptr) {
        devcoreSetError("Illegal beacon count %d", count);
        return 0;
    }
    static RequestList requests;  // one thread at a time calls the core; too large for the stack
    requests.count = 0;
    if (count == 1 && beaconIds[0] < kFirstGenerationLimit) {
        const int id = beaconIds[0];
        if (list.flags & kFlagNewerBeacons) {
            devcoreSetError("Rev 1 beacon %d can't be used with newer beacons", id);
            return 0;
        }
        for (int i = 0; i < list.deviceCount; ++i) {
            if (!(list.devices[i]->hubFlags & kFlagReceiverNoRadio)) continue;
            BeaconRequest* r = requests.forHub(list.devices[i]);
            r->firstGeneration = 1;
            r->id = id;
        }
    } else if (!addIds(beaconIds, count, requests)) {
        return 0;
    }
    if (requests.count == 0) return 1;
    return sendRequests(requests);
}

int devcoreSetBeacon(int beaconId, int value) {
    ClassList& list = hubs();
    if (list.deviceCount == 0) return noHubs();
    if (beaconId == -1) {
        const uint8_t mode = static_cast<uint8_t>(value);
        for (int i = 0; i < list.deviceCount; ++i) {
            const int result = devcoreSetMemoryBlock(list.devices[i], kLedModeRegister, 1, &mode);
            if (result != 1) {
                devcoreSetError("Failed to set beacon LED mode for %s", list.devices[i]->name);
                return 0;
            }
        }
        return 1;
    }
    if (value == 0) return 1;
    const DeviceRecord* hub = nullptr;
    if (beaconId >= kFirstGenerationLimit) {
        hub = beaconId <= kIndexLimit ? devcoreFindIndexHub(beaconId, nullptr)
                                      : devcoreFindBeaconHub(beaconId, nullptr);
        if (hub == nullptr) {
            devcoreSetError("Beacon %d not found", beaconId);
            return 0;
        }
    }
    if (devcoreSetBeaconIds(&beaconId, 1) != 1) {
        devcoreSetError("Failed to set beacon ID for %s", hub ? hub->name : list.name);
        return 0;
    }
    if (devcoreSetTrigger(nullptr, 1) != 1) {
        devcoreSetError("Error triggering beacon hubs");
        return 0;
    }
    timeutilSleep(kAfterTrigger);
    return 1;
}

int devcoreGetBeacons(int* count, int* beaconIds) {
    int result = 1;
    if (!startListing(count, beaconIds, &result)) return result;
    ClassList& list = hubs();
    int total = 0;
    for (int i = 0; i < list.deviceCount; ++i) {
        DeviceRecord* hub = list.devices[i];
        uint8_t bytes[3] = {};
        const bool index = devcoreIsHub2(*hub);
        result = devcoreGetMemoryBlock(hub, kBeaconRegister, index ? 1 : 3, bytes);
        if (result != 1) {
            devcoreSetError(
                index ? "Failed to get beacon count for %s" : "Failed to get beacon status for %s",
                hub->name);
            *count = total;
            return result;
        }
        if (!appendHubBeacons(hub, bytes, bytes[0], beaconIds, &total)) {
            *count = total;
            return 0;
        }
    }
    *count = total;
    return 1;
}

int devcoreQueryBeacons(int* count, int* beaconIds) {
    int result = 1;
    if (!startListing(count, beaconIds, &result)) return result;
    ClassList& list = hubs();
    int total = 0;
    for (int i = 0; i < list.deviceCount; ++i) {
        DeviceRecord* hub = list.devices[i];
        if (!(hub->hubFlags & kFlagNoReceiver)) continue;
        const uint8_t command[1] = {DEVCORE_CMD_QUERY_BEACONS};
        uint8_t mask[3] = {};
        result = devcoreCommand(hub, command, 1, mask, 3, kQueryTimeout);
        if (result != 1) {
            devcoreSetError("Beacon query failed for %s", hub->name);
            std::memset(mask, 0, sizeof mask);  // a failed reply leaves nothing to trust
        }
        if (!appendHubBeacons(hub, mask, 0, beaconIds, &total)) {
            *count = total;
            return 0;
        }
    }
    *count = total;
    return result;
}
