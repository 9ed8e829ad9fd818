#pragma once
// What a device kind is: the type codes of register 0, the link kinds, the port kinds, the
// read-state words of a pushed device, and the questions the core asks of them.

#include "devlib/devcore/core/record.h"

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

// ---- Questions of a kind ----

inline bool devcoreIsLinked(const DeviceRecord& r) {
    return r.frame.linkKind != 0;
}
// The two newer radio families, whose links have channels, slots and transmitters.
inline bool devcoreIsNewerRadio(int radioKind) {
    return radioKind == DEVCORE_RADIO_2048 || radioKind == DEVCORE_RADIO_4096;
}
// The chip-based devices (types 22 and 23).
inline bool devcoreIsVsdp(const DeviceRecord& r) {
    return r.frame.type == DEVCORE_TYPE_VSDP || r.frame.type == DEVCORE_TYPE_TAMBLIN;
}
// A read-state word of wireless recovery (11..15).
inline bool devcoreInRecovery(int state) {
    return state >= READ_RECOVERY_READY && state <= READ_RECOVERY_PENDING;
}
