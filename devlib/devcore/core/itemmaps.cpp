// Data-item maps: where the data bytes of a reply land in the device record, and the IMU's
// reply-item register that chooses which items a reply carries.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "devlib/devcore/core/core.h"
#include "devlib/osutil.h"

namespace {

// Turns lists of item IDs into maps and uses those maps to scatter a reply's bytes over the fields
// of a device record. Static tables give the field of each ID; a set-up call lays the requested
// IDs end to end, taking each size from the ID's high byte, and stores the result in the record.
// The copy then walks that map, so a map has to be set up before replies are copied. For the IMU a
// second table ties items to register bits, which filter the requested items and convert between
// item lists and the register byte.
struct ItemPlace {
    uint16_t id;
    uint16_t place;  // offsetof the field in DeviceRecord
    uint8_t width;   // bytes of the field
};

// The place is kept in 16 bits, so a mapped field must start below byte 65536 of DeviceRecord; the
// cast would cut a larger offset silently.
#define PLACE(id, field)                                                                      \
    ItemPlace {                                                                               \
        id, static_cast<uint16_t>(offsetof(DeviceRecord, field)), sizeof(DeviceRecord::field) \
    }
// Element i of an array field: the offset steps by the element size, so sensor[2], of two-byte
// words, lies 4 bytes after sensor[0].
#define PLACE_AT(id, field, i)                                                                           \
    ItemPlace {                                                                                          \
        id, static_cast<uint16_t>(offsetof(DeviceRecord, field) + (i) * sizeof(DeviceRecord::field[0])), \
            sizeof(DeviceRecord::field[0])                                                               \
    }

// The joystick and button items are shared by the IMU and URM tables.
#define JOYSTICK_ITEMS                                                                                   \
    PLACE(291, joystickBytes.buttons), PLACE(292, joystickBytes.axis1), PLACE(293, joystickBytes.axis2), \
        PLACE_AT(298, joystickBytes.aux, 0), PLACE_AT(299, joystickBytes.aux, 1),                        \
        PLACE_AT(300, joystickBytes.aux, 2), PLACE_AT(301, joystickBytes.aux, 3)

const ItemPlace kImuItems[] = {
    PLACE_AT(529, imuSample.sensor, 0),
    PLACE_AT(530, imuSample.sensor, 1),
    PLACE_AT(531, imuSample.sensor, 2),
    PLACE_AT(532, imuSample.sensor, 3),
    PLACE_AT(533, imuSample.sensor, 4),
    PLACE_AT(534, imuSample.sensor, 5),
    PLACE_AT(535, imuSample.sensor, 6),
    PLACE_AT(536, imuSample.sensor, 7),
    PLACE_AT(537, imuSample.sensor, 8),
    PLACE_AT(539, imuSample.extra, 0),
    PLACE_AT(540, imuSample.extra, 1),
    PLACE_AT(541, imuSample.extra, 2),
    PLACE(542, timeStampWord),
    PLACE(538, temperatureWord),
    JOYSTICK_ITEMS,
};

const ItemPlace kUrmItems[] = {
    PLACE_AT(550, urmWords, 0),
    PLACE_AT(551, urmWords, 1),
    PLACE(297, urmQuality),
    JOYSTICK_ITEMS,
};

const ItemPlace kLinkItems[] = {
    PLACE_AT(337, radio.status, 0),
    PLACE_AT(338, radio.status, 1),
};

// Items 866 and 867 (0x362 and 0x363) are 3 bytes long but land in int fields, so the copy has to
// clear the byte they leave over.
const ItemPlace kCameraItems[] = {
    PLACE_AT(609, cameraReply, 0), PLACE_AT(866, cameraReply, 1), PLACE_AT(867, cameraReply, 2),
    PLACE_AT(612, cameraReply, 3), PLACE_AT(613, cameraReply, 4),
};

#undef JOYSTICK_ITEMS
#undef PLACE_AT
#undef PLACE

template <size_t N>
const ItemPlace* findIn(const ItemPlace (&table)[N], uint16_t id) {
    for (const ItemPlace& p : table)
        if (p.id == id) return &p;
    return nullptr;
}

// The same ID is looked up only in the table of its own kind; an ID of another kind gives null,
// which makes the map set-up fail.
const ItemPlace* findPlace(DevcoreMapKind kind, uint16_t id) {
    switch (kind) {
        case MAP_IMU:
            return findIn(kImuItems, id);
        case MAP_URM:
            return findIn(kUrmItems, id);
        case MAP_CAMERA:
            return findIn(kCameraItems, id);
        case MAP_LINK:
            return findIn(kLinkItems, id);
    }
    return nullptr;
}

// The IMU reply-item register bit of each item, in table order; 0: always present.
struct ItemBit {
    uint16_t id;
    uint8_t bit;
};

// Items may share a bit: 0x04 stands for 532, 533 and 534 together. Items 539..541 have no row,
// which the functions below treat differently: the IMU map keeps them, the conversion to a mask
// refuses them.
const ItemBit kImuReplyBits[] = {
    {529, 0x01}, {530, 0x01}, {531, 0x02}, {532, 0x04}, {533, 0x04}, {534, 0x04},
    {535, 0x08}, {536, 0x08}, {537, 0x10}, {538, 0x20}, {542, 0x40}, {291, 0},
    {292, 0},    {293, 0},    {298, 0},    {299, 0},    {300, 0},    {301, 0},
};

const ItemBit* findBit(uint16_t id) {
    for (const ItemBit& b : kImuReplyBits)
        if (b.id == id) return &b;
    return nullptr;
}

}  // namespace

// MAP_IMU leaves the switch and shares the final return, so a kind outside the enumeration also
// gets the IMU map.
DataItemMap& devcoreMap(DeviceRecord* record, DevcoreMapKind kind) {
    switch (kind) {
        case MAP_URM:
            return record->urmMap;
        case MAP_CAMERA:
            return record->cameraMap;
        case MAP_LINK:
            return record->linkMap;
        case MAP_IMU:
            break;
    }
    return record->imuMap;
}

// Rebuilds one map from the IDs in the order given, which must be the order of the items in the
// reply. For 529, 532 and 291 (0x211, 0x214, 0x123) the sizes are 2, 2 and 1, the offsets 0, 2 and
// 4, and the total 5. On failure the map is left empty, not half built.
int devcoreSetupMap(DeviceRecord* record, DevcoreMapKind kind, const uint16_t* ids, int count) {
    DataItemMap& map = devcoreMap(record, kind);
    // The byte order belongs to the device and not to the item list, so it is carried over each
    // clearing of the map.
    const int reverse = map.reverseBytes;
    map = DataItemMap{};
    map.reverseBytes = reverse;
    if (count > DEVCORE_MAP_ITEMS) {
        // The cause is set first and the failed operation second: devcoreSetError puts the first
        // text in the detail and the next in the context, and devcoreLastError joins them as
        // "context: detail".
        devcoreSetError("Too many map items for %s", record->name);
        devcoreSetError("Failed to set up map info for %s", record->name);
        return 0;
    }
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        const ItemPlace* place = findPlace(kind, ids[i]);
        if (place == nullptr) {
            map = DataItemMap{};
            map.reverseBytes = reverse;
            devcoreSetError("Map ID %d not found", ids[i]);
            devcoreSetError("Failed to set up map info for %s", record->name);
            return 0;
        }
        DataItemEntry& e = map.entries[map.count++];
        e.id = ids[i];
        e.place = place->place;
        e.placeWidth = place->width;
        e.size = static_cast<uint8_t>((ids[i] >> 8) & 0xFF);
        e.offset = static_cast<uint16_t>(offset);
        offset += e.size;
    }
    map.totalBytes = offset;
    return 1;
}

// Maps the requested items that the register byte in channelSelect lets through, keeping their
// order. With channelSelect 0x05, a request for 529, 531, 532 and 291 becomes 529, 532 and 291.
// The map goes stale when channelSelect or the requested items change, so it must be set up again
// then.
int devcoreSetupImuMap(DeviceRecord* record) {
    uint16_t ids[DEVCORE_MAP_ITEMS];
    int n = 0;
    const int requested =
        record->requestedItemCount < DEVCORE_MAP_ITEMS ? record->requestedItemCount : DEVCORE_MAP_ITEMS;
    for (int i = 0; i < requested; ++i) {
        const uint16_t id = record->requestedItems[i];
        const ItemBit* b = findBit(id);
        // Items the register does not choose (no bit, or not in its table) are always sent.
        if (b == nullptr || b->bit == 0 || (record->acq.channelSelect & b->bit)) ids[n++] = id;
    }
    return devcoreSetupMap(record, MAP_IMU, ids, n);
}

// Returns 1 even when a short reply filled only some fields; the others keep their earlier values.
// Only an empty map is an error.
int devcoreCopyReplyItems(DeviceRecord* record, const DataItemMap& map, const uint8_t* data, int length) {
    if (map.count <= 0) {
        devcoreSetError("No data reply map for %s", record->name);
        return 0;
    }
    auto* base = reinterpret_cast<uint8_t*>(record);
    for (int i = 0; i < map.count; ++i) {
        const DataItemEntry& e = map.entries[i];
        // Offsets rise from entry to entry, so once one item does not fit, none after it can. With
        // items of 2 and 1 bytes and a length of 2, the first is copied and the second left alone.
        if (e.offset + e.size > length) break;  // a short reply fills what it carries
        uint8_t* field = base + e.place;
        const int n = e.size < e.placeWidth ? e.size : e.placeWidth;
        // Clearing the whole field first keeps old high bytes out of a wider field: one byte 0x2A
        // copied into the 16-bit buttons word reads 0x002A on a little-endian machine.
        std::memset(field, 0, e.placeWidth);
        if (map.reverseBytes)
            osutilReverseBytes(data + e.offset, field, n);
        else
            std::memcpy(field, data + e.offset, static_cast<size_t>(n));
    }
    return 1;
}

// ORs together the register bits of the items; items of bit 0 are accepted and add nothing. An
// unknown ID fails the whole call and leaves *mask untouched.
int devcoreReplyItemsToMask(const uint16_t* ids, int count, uint8_t* mask) {
    uint8_t m = 0;
    for (int i = 0; i < count; ++i) {
        const ItemBit* b = findBit(ids[i]);
        if (b == nullptr) {
            devcoreSetError("Reply item %#04x unknown for IMU", ids[i]);
            return 0;
        }
        m |= b->bit;
    }
    *mask = m;
    return 1;
}

// Lists the items whose bit is in the mask, in table order. Since bits are shared, a round trip
// can add items: 529 alone gives mask 0x01, which gives back 529 and 530. Items of bit 0 are never
// listed. The caller's array needs room for DEVCORE_MAP_ITEMS - 1 IDs.
int devcoreMaskToReplyItems(uint8_t mask, uint16_t* ids, int* count) {
    int n = 0;
    for (const ItemBit& b : kImuReplyBits) {
        if (!(b.bit & mask)) continue;
        if (n >= DEVCORE_MAP_ITEMS - 1) {
            devcoreSetError("Too many data items");
            return 0;
        }
        ids[n++] = b.id;
    }
    *count = n;
    return 1;
}
