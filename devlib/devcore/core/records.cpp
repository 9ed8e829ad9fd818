// Device records, class lists and handles: the fixed pools and the rules for filling them.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "devlib/devcore/core/core.h"

namespace {

// Hands out device records and handles from fixed arrays in g_devcore and keeps the class lists
// that refer to them. A record is taken from the pool, initialised and named, then added to a
// class list and given handles; later calls check a handle and lead from it back to its record.
// Lists and handles hold plain pointers into the arrays, so entries must stay where they are while
// in use. During a redetection the same calls look for an existing entry first, so that known
// devices are not entered twice.
struct ClassSpec {
    DevcoreClass list;
    const char* name;
    int classType;
};

// Each row names its own list, so the order is free, but the count is not: a missing row would be
// zero-filled and pass a null name to the list set-up.
const ClassSpec kClasses[DEVCORE_CLASS_COUNT] = {
    {CLASS_GENERICS, "generics", DEVCORE_TYPE_GENERIC},
    {CLASS_IMUS, "IMUs", DEVCORE_TYPE_IMU},
    {CLASS_URMS, "URMs", DEVCORE_TYPE_URM},
    {CLASS_CORRIN, "corrin", DEVCORE_TYPE_CORRIN},
    {CLASS_HUBS, "hubs", DEVCORE_TYPE_HUB},
    {CLASS_JOYSTICKS, "joysticks", DEVCORE_TYPE_JOYSTICK},
    {CLASS_LINKS, "links", DEVCORE_TYPE_LINK},
    {CLASS_CAMERAS, "cameras", DEVCORE_TYPE_CAMERA},
    {CLASS_PSECS, "PSECs", DEVCORE_TYPE_PSEC},
    {CLASS_VSDP, "VSDP IMUs", DEVCORE_TYPE_VSDP},
};

// Copies port slot, address and type out of the record, so these must be set before the call. The
// -1 values mean not known yet; a record without a port gets slot 0, the same as the first port.
void initHeader(DeviceInfoHeader& h, const DeviceRecord& r) {
    h = DeviceInfoHeader{};
    h.stationSlot = r.port ? devcoreStationSlot(r.port->index) : 0;
    h.address = r.frame.address;
    h.word = 0;
    h.classType = r.frame.type;
    h.stationNumber = -1;
    h.stationTypeCode = 0;
    h.firmwareBuild = -1;
    h.linkState = -1;
}

bool inList(const ClassList& list, const DeviceRecord* record) {
    for (int i = 0; i < list.deviceCount; ++i)
        if (list.devices[i] == record) return true;
    return false;
}

}  // namespace

// Ports from firstPort on count from 0; those below it are moved past lastPort. With firstPort 3
// and lastPort 5, port 3 gets slot 0, port 5 slot 2 and port 1 slot 7.
int devcoreStationSlot(int portIndex) {
    int slot = portIndex - g_devcore.open.firstPort;
    if (slot < 0) slot = portIndex + g_devcore.open.lastPort + 1;
    return slot;
}

// The slot is handed out as it is, with whatever an earlier use left in it; devcoreInitDevice
// clears it.
DeviceRecord* devcoreAllocDevice() {
    if (g_devcore.deviceCount >= DEVCORE_POOL_RECORDS) {
        devcoreSetError("Too many devices");
        return nullptr;
    }
    return &g_devcore.records[g_devcore.deviceCount++];
}

// Gives back only the newest record. The next allocation returns the same slot, so no list or
// handle may still point to it.
void devcoreFreeLastDevice() {
    if (g_devcore.deviceCount > 0) --g_devcore.deviceCount;
}

// Finds an earlier record with the same type, port and address, and with the same link ID when the
// device is linked. Outside a redetection it returns null without looking. The type and address
// must already be in the record.
DeviceRecord* devcoreFindDuplicate(const DeviceRecord* record) {
    if (!g_devcore.open.redetect || record == nullptr) return nullptr;
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        DeviceRecord* earlier = &g_devcore.records[i];
        if (earlier == record) break;  // only records taken before this one
        if (earlier->frame.type != record->frame.type || earlier->port != record->port ||
            earlier->frame.address != record->frame.address)
            continue;
        // Behind one receiver the addresses repeat from link to link: the link ID tells them apart.
        if (devcoreIsLinked(*record) &&
            (!devcoreIsLinked(*earlier) || earlier->frame.linkId != record->frame.linkId))
            continue;
        return earlier;
    }
    return nullptr;
}

// The port number in the name counts from 1, with 0 for no port: an IMU at address 3 on slot 0
// becomes "IMU1-3". It must run again after the type changes, as the prefix comes from it.
void devcoreNameDevice(DeviceRecord* record) {
    const int portNumber = record->port ? devcoreStationSlot(record->port->index) + 1 : 0;
    std::snprintf(record->name, sizeof record->name, "%s%d-%d", devcoreTypePrefix(record->frame.type),
                  portNumber, record->frame.address);
}

// Wipes the record, item maps and their byte order included, so anything set before this call is
// lost.
void devcoreInitDevice(DeviceRecord* record, StationPort* port, int address, int type, int linkKind) {
    *record = DeviceRecord{};
    record->port = port;
    // Only the low four bits are kept, so addresses run from 0 to 15; 0x13 would become 3.
    record->frame.address = static_cast<uint8_t>(address & 0x0F);
    record->frame.type = type;
    record->frame.linkKind = linkKind;
    // Named before it is classified; the probe renames it once the type is read.
    std::snprintf(record->name, sizeof record->name, "UNK%d-%d",
                  port ? devcoreStationSlot(port->index) + 1 : 0, record->frame.address);
    record->stationNumber = -1;
    record->stationType = 0;
    record->build = -1;
    record->replyPending = 0;
    record->modeWord = 0;
    record->activeSlot = 0;
    // Both polled slots start as finished (state 2), so no exchange is due until a read is
    // started.
    record->slots[0] = ReadSlot{2, 0.0, 0, MAP_IMU};
    record->slots[1] = ReadSlot{2, 0.0, 0, MAP_URM};
    record->activeReadState = 0;
    record->pushed[0].state = READ_ARMED;
    record->pushed[1].state = READ_ARMED;
    record->linkState = -1;
    // Comes last because the header copies the port, address and type set above.
    initHeader(record->info, *record);
}

// Returns 1 for a live handle of the class type asked for, 0 meaning any type. A wrong type
// returns 0 without an error text, unlike the other failures, so a caller that wants one must set
// it.
int devcoreCheckHandle(const DeviceHandle* handle, int classType) {
    if (g_devcore.deviceCount <= 0) {
        devcoreSetError("No devices available");
        return 0;
    }
    if (handle == nullptr) {
        devcoreSetError("Null device handle");
        return 0;
    }
    // A handle is one of the slots of the class lists; anything else is never read.
    const auto p = reinterpret_cast<uintptr_t>(handle);
    bool slot = false;
    for (const ClassList& list : g_devcore.classes) {
        const auto first = reinterpret_cast<uintptr_t>(&list.handles[0]);
        const auto end = first + sizeof list.handles;
        if (p >= first && p < end && (p - first) % sizeof(DeviceHandle) == 0) slot = true;
    }
    // The slot test stands first so that the magic word is read only from memory that belongs to a
    // handle array.
    if (!slot || handle->magic != DEVCORE_HANDLE_MAGIC) {
        devcoreSetError("Invalid device handle");
        return 0;
    }
    return classType == 0 || handle->classType == classType ? 1 : 0;
}

DeviceRecord* devcoreHandleRecord(const DeviceHandle* handle) {
    if (handle == nullptr || handle->record == nullptr) {
        devcoreSetError("Invalid device handle");
        return nullptr;
    }
    return handle->record;
}

// Checks a handle and returns its record, accepting classType or, if not 0, otherClassType; a
// classType of 0 accepts any. The old error is cleared first, so a failure text set after the
// cause becomes its context: "failure: Null device handle". With plainNoRecord, a handle without a
// record reports only the cause.
DeviceRecord* devcoreSlotRecord(DeviceHandle* handle, int classType, int otherClassType, const char* failure,
                                bool plainNoRecord) {
    devcoreClearError();
    if (!devcoreCheckHandle(handle, 0)) {
        if (failure) devcoreSetError("%s", failure);
        return nullptr;
    }
    const int type = handle->classType;
    if (classType != 0 && type != classType && (otherClassType == 0 || type != otherClassType)) {
        devcoreSetError("%s", failure ? failure : "Invalid device handle");
        return nullptr;
    }
    DeviceRecord* record = devcoreHandleRecord(handle);
    if (record == nullptr && failure && !plainNoRecord) devcoreSetError("%s", failure);
    return record;
}

// The caller's array must have room for handleCount pointers, at most DEVCORE_CLASS_CAPACITY. They
// point into the list itself and lose their meaning when the list is initialised again.
int devcoreListHandles(ClassList* list, DeviceHandle** handles) {
    for (int i = 0; i < list->handleCount; ++i) handles[i] = &list->handles[i];
    return list->handleCount;
}

void devcoreInitClassList(ClassList* list, const char* name, int classType) {
    *list = ClassList{};
    std::snprintf(list->name, sizeof list->name, "%s", name);
    list->classType = classType;
    list->outputMode = -1;
}

void devcoreInitClassLists() {
    for (const ClassSpec& c : kClasses) devcoreInitClassList(&devcoreClass(c.list), c.name, c.classType);
}

// A full list returns 0 without an error text and leaves classList unchanged. During a redetection
// a record already listed succeeds even if the list is full. Otherwise duplicates are not looked
// for, so adding a record twice lists it twice.
int devcoreAddToClass(ClassList* list, DeviceRecord* record) {
    if (!(g_devcore.open.redetect && inList(*list, record))) {
        if (list->deviceCount >= DEVCORE_CLASS_CAPACITY) return 0;
        list->devices[list->deviceCount++] = record;
    }
    record->classList = list;
    return 1;
}

// Fills the next free slot, or during a redetection returns the matching one unchanged, so that
// pointers already held by callers still serve.
DeviceHandle* devcoreAddHandle(ClassList* list, DeviceRecord* transmitter, DeviceRecord* record,
                               int classType, int subUnit, uint8_t linkSlot) {
    if (g_devcore.open.redetect) {
        for (int i = 0; i < list->handleCount; ++i) {
            DeviceHandle& h = list->handles[i];
            if (h.record != record || h.classType != classType || h.subUnit != subUnit) continue;
            // A null transmitter or a link slot of 0 matches any value, so such a call takes the
            // first handle of that record, class type and sub-unit.
            if (transmitter && h.transmitter != transmitter) continue;
            if (linkSlot && h.linkSlot != linkSlot) continue;
            return &h;
        }
    }
    if (list->handleCount >= DEVCORE_CLASS_CAPACITY) {
        devcoreSetError("No handles available for %s", list->name);
        return nullptr;
    }
    DeviceHandle& h = list->handles[list->handleCount++];
    h = DeviceHandle{};
    h.magic = DEVCORE_HANDLE_MAGIC;
    h.classType = classType;
    h.record = record;
    h.status = 0;
    h.subUnit = subUnit;
    h.transmitter = transmitter;
    h.linkSlot = linkSlot;
    h.stationNumber = -1;
    return &h;
}

// Lets callers treat one device and a whole class alike: a given record is selected alone and the
// list is not looked at, while null selects the list. The selection borrows the list's array and
// its present count, so devices added later are not in it.
int devcoreSelectDevices(DeviceRecord* record, ClassList* list, DeviceSelection* selection) {
    *selection = DeviceSelection{};
    if (record) {
        selection->single = record;
        selection->count = 1;
        return 1;
    }
    if (list->deviceCount <= 0) {
        devcoreSetError("No devices available");
        return 0;
    }
    selection->items = list->devices;
    selection->count = list->deviceCount;
    return 1;
}

int devcoreSelectHandles(DeviceHandle* handle, ClassList* list, HandleSelection* selection) {
    *selection = HandleSelection{};
    if (handle) {
        selection->single = handle;
        selection->count = 1;
        return 1;
    }
    if (list->handleCount <= 0) {
        devcoreSetError("No devices available");
        return 0;
    }
    selection->items = list->handles;
    selection->count = list->handleCount;
    return 1;
}

// A receiver's family comes from its version, so radio.version must be read first; a version not
// named here, 0 included, gives 0. Other devices carry the family as their link kind.
int devcoreRadioKind(const DeviceRecord* record) {
    if (!devcoreIsReceiver(*record)) return record->frame.linkKind;
    switch (record->radio.version) {
        case 15:
        case 31:
            return DEVCORE_RADIO_1024;
        case 128:
            return DEVCORE_RADIO_2048;
        case 144:
            return DEVCORE_RADIO_4096;
        default:
            return 0;
    }
}

// Climbs the owner chain: a 1024 device is owned by its receiver directly, a 2048 or 4096 device
// by a transmitter whose owner is the receiver. Direct devices and broadcast records give null.
DeviceRecord* devcoreRadioReceiver(const DeviceRecord* record) {
    const int kind = record->frame.linkKind;
    if (kind == DEVCORE_RADIO_1024) return record->owner;
    if (devcoreIsNewerRadio(kind)) return record->owner ? record->owner->owner : nullptr;
    return nullptr;
}

DeviceRecord* devcoreTransmitterOf(const DeviceRecord& r) {
    return devcoreIsRadioDevice(r) ? r.owner : nullptr;
}

// Hub and delay timer are paired by sharing a port, and the first match wins. The timer must
// already be in the generics list; finding none returns null without an error text.
DeviceRecord* devcoreFindHubTdel(const DeviceRecord* record) {
    if (!devcoreIsHub2(*record)) return nullptr;
    const ClassList& generics = devcoreClass(CLASS_GENERICS);
    for (int i = 0; i < generics.deviceCount; ++i) {
        DeviceRecord* d = generics.devices[i];
        if (devcoreIsDelayTimer(*d) && d->port == record->port) return d;
    }
    return nullptr;
}
