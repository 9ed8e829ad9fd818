#pragma once
// What a device kind is: the type codes of register 0, the link kinds, the port kinds, the
// read-state words of a pushed device, the table of kinds (kinds.cpp) and the questions the core
// asks of them.

#include "devlib/devcore/core/record.h"
#include "devlib/devcore/core/state.h"

// Device type codes (register 0), and the class types of handles.
constexpr int DEVCORE_TYPE_UNKNOWN = 0;
constexpr int DEVCORE_TYPE_IMU = 1;
constexpr int DEVCORE_TYPE_URM = 2;
constexpr int DEVCORE_TYPE_SURM = 4;
constexpr int DEVCORE_TYPE_JOYSTICK = 5;
constexpr int DEVCORE_TYPE_GENERIC = 6;
constexpr int DEVCORE_TYPE_STATION = 7;
constexpr int DEVCORE_TYPE_HUB = 9;
constexpr int DEVCORE_TYPE_CORRIN = 12;
constexpr int DEVCORE_TYPE_RECEIVER = 14;
constexpr int DEVCORE_TYPE_HUB2 = 15;
constexpr int DEVCORE_TYPE_TRANSMITTER = 16;
constexpr int DEVCORE_TYPE_LINK = 17;
constexpr int DEVCORE_TYPE_CAMERA = 18;
constexpr int DEVCORE_TYPE_PSEC = 19;
constexpr int DEVCORE_TYPE_TDEL = 20;
constexpr int DEVCORE_TYPE_DIO = 21;
constexpr int DEVCORE_TYPE_VSDP = 22;
constexpr int DEVCORE_TYPE_TAMBLIN = 23;

// Link kinds: 0 a direct device; the three radio families; the per-port broadcast records.
constexpr int DEVCORE_RADIO_1024 = 1024;
constexpr int DEVCORE_RADIO_2048 = 2048;
constexpr int DEVCORE_RADIO_4096 = 4096;
constexpr int DEVCORE_LINK_BROADCAST = 6144;

// Port kinds (serutilPortKind).
constexpr int DEVCORE_PORT_PLAIN = 0;
constexpr int DEVCORE_PORT_USB_BRIDGE = 1;
constexpr int DEVCORE_PORT_BLUETOOTH = 2;
constexpr int DEVCORE_PORT_PCI3 = 3;

// Values of a pushed device's read-state words.
enum DevcoreReadState {
    READ_WAITING = 0,    // nothing received since the last read; started, awaiting data
    READ_TIMED_OUT = 1,  // set by the port service
    READ_COMPLETE = 2,   // a complete reply waits to be decoded
    READ_ARMED = 3,      // a pushed reply is expected (the value at initialisation)
    READ_DECODE_ERROR = 4,
    READ_CANCELLED = 5,  // push mode cancelled
    READ_START_ALONE = 6,
    READ_GLOBAL_START = 7,
    READ_NO_START_ANSWER = 8,
    READ_IDLE = 9,  // read finished (camera), or idle
    READ_ASLEEP = 10,
    READ_RECOVERY_READY = 11,
    READ_RECOVERY_SENT = 12,
    READ_RECOVERY_ANSWERED = 13,
    READ_RECOVERY_TIMED_OUT = 14,
    READ_RECOVERY_PENDING = 15,
};

// ---- The table of kinds ----

// What a device type code makes of a device at detection.
struct DevcoreKind {
    int type;
    const char* prefix;       // of the device's name: "IMU", "RFRX", ...
    DevcoreClass list;        // the class list the device joins
    DevcoreClass handleList;  // the class list that holds its handle
    int handleType;           // the class type of that handle
    bool station;             // a station of its own: it gets a station handle among the generics
};

// The kind of a type code; any code the core does not know is a generic device of prefix "UNK".
const DevcoreKind& devcoreKindOf(int type);
// The name prefix of a device type: "IMU", "URM", ..., "UNK" for any other.
const char* devcoreTypePrefix(int type);

// ---- Questions of a kind ----

// Reached through a radio link (its link kind is not 0).
inline bool devcoreIsLinked(const DeviceRecord& r) {
    return r.frame.linkKind != 0;
}
// The two newer radio families, whose links have channels, slots and transmitters.
inline bool devcoreIsNewerRadio(int radioKind) {
    return radioKind == DEVCORE_RADIO_2048 || radioKind == DEVCORE_RADIO_4096;
}
// A device behind a radio link of the newer families, sending through a transmitter.
inline bool devcoreIsRadioDevice(const DeviceRecord& r) {
    return devcoreIsNewerRadio(r.frame.linkKind);
}
// A type code (a device's or a class's) of the chip-based devices, 22 or 23.
inline bool devcoreIsVsdpType(int type) {
    return type == DEVCORE_TYPE_VSDP || type == DEVCORE_TYPE_TAMBLIN;
}
inline bool devcoreIsVsdp(const DeviceRecord& r) {
    return devcoreIsVsdpType(r.frame.type);
}
// The chip-based station with a compass and a button board (type 23).
inline bool devcoreIsTamblin(const DeviceRecord& r) {
    return r.frame.type == DEVCORE_TYPE_TAMBLIN;
}
// An IMU of type 1: not a Corrin tracker, not a chip-based device.
inline bool devcoreIsPlainImu(const DeviceRecord& r) {
    return r.frame.type == DEVCORE_TYPE_IMU;
}
// The tracker of type 12: an IMU that may carry URM parts, in the IMUs' and the Corrin lists.
inline bool devcoreIsCorrin(const DeviceRecord& r) {
    return r.frame.type == DEVCORE_TYPE_CORRIN;
}
// Station types 20 to 22: a station whose IMU shares its port with a camera.
inline bool devcoreIsCameraStationType(int stationType) {
    return stationType >= 20 && stationType <= 22;
}
// Station types 126 to 128: a Corrin tracker of one of them has no URM parts.
inline bool devcoreIsUrmlessStationType(int stationType) {
    return stationType >= 126 && stationType <= 128;
}
inline bool devcoreIsReceiver(const DeviceRecord& r) {
    return r.frame.type == DEVCORE_TYPE_RECEIVER;
}
inline bool devcoreIsTransmitter(const DeviceRecord& r) {
    return r.frame.type == DEVCORE_TYPE_TRANSMITTER;
}
// A radio's own unit: a receiver or a transmitter (types 14 and 16).
inline bool devcoreIsRadioUnit(int type) {
    return type == DEVCORE_TYPE_RECEIVER || type == DEVCORE_TYPE_TRANSMITTER;
}
// The hub of the second kind (type 15), which has beacon indices and may have a delay timer.
inline bool devcoreIsHub2(const DeviceRecord& r) {
    return r.frame.type == DEVCORE_TYPE_HUB2;
}
// The delay timer (type 20) beside a hub of the second kind.
inline bool devcoreIsDelayTimer(const DeviceRecord& r) {
    return r.frame.type == DEVCORE_TYPE_TDEL;
}
inline bool devcoreIsCamera(const DeviceRecord& r) {
    return r.frame.type == DEVCORE_TYPE_CAMERA;
}
// A read-state word of wireless recovery (11..15).
inline bool devcoreInRecovery(int state) {
    return state >= READ_RECOVERY_READY && state <= READ_RECOVERY_PENDING;
}
