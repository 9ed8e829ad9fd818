#pragma once
// The core's state: the handles given to the application, the class lists, the port records,
// the switches and settings, all in one object, g_devcore (state.cpp), for the whole process.
// Nothing is allocated at run time; devcoreResetForTests puts all of it back to the state at
// start. One thread at a time calls the core; the reopen threads of a wireless recovery touch
// only their own port's record, and another thread may set abandonImage.

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "devlib/devcore/core/record.h"
#include "platform/writefile.h"

struct ThreadHandle;

// ---- Class lists and flags ----

// The ten class lists, in the order of g_devcore.classes.
enum DevcoreClass {
    CLASS_GENERICS,
    CLASS_IMUS,
    CLASS_URMS,
    CLASS_CORRIN,
    CLASS_HUBS,
    CLASS_JOYSTICKS,
    CLASS_LINKS,
    CLASS_CAMERAS,
    CLASS_PSECS,
    CLASS_VSDP,
};

// Class-list flags read by the transport and set by the set-ups.
constexpr int DEVCORE_HUBS_REPORT_ERRORS = 0x100;     // "hubs": report every communication error
constexpr int DEVCORE_HUBS_NO_PULSE_DELAY = 0x200;    // "hubs": delay timers present
constexpr int DEVCORE_IMUS_PUSH_RECEIVERS = 0x20000;  // "IMUs": pushing radio devices push their receivers
constexpr int DEVCORE_FLAG_JOYSTICK_INPUTS = 0x8000;  // "IMUs"/"corrin": a joystick part has inputs or aux
constexpr int DEVCORE_FLAG_JOYSTICK_AUX = 0x10000;    // "IMUs"/"corrin": a joystick part sends aux data
constexpr int DEVCORE_CORRIN_OLD_MODES = 0x40000;     // "corrin": build 38 or lower
constexpr int DEVCORE_CORRIN_OLD_RADIO = 0x80000;     // "corrin": radio kind 2048 below build 71
constexpr int DEVCORE_CORRIN_URM_PARTS = 0x100000;    // "corrin": trackers with URM sub-units
constexpr int DEVCORE_IMUS_ON_USB_BRIDGE = 0x200000;  // "IMUs": no trigger pulse after the start

// Trace flags.
constexpr unsigned DEVCORE_TRACE_REPLY_CHECKS = 0x01;
constexpr unsigned DEVCORE_TRACE_TIMEOUTS = 0x02;
constexpr unsigned DEVCORE_TRACE_STDOUT = 0x10;
constexpr unsigned DEVCORE_TRACE_FILE = 0x20;

// ---- Handles and class lists ----

// The handle given to the application; one per handle slot of a class list.
struct DeviceHandle {
    int magic;  // DEVCORE_HANDLE_MAGIC in every valid handle
    int classType;
    DeviceRecord* record;       // a link handle holds its receiver's record
    int status;                 // station handles: the station status code
    int subUnit;                // 1 or 2 for the URM sub-units of a SURM, else 0
    LinkInfo link;              // link handles
    DeviceRecord* transmitter;  // link handles
    uint8_t linkSlot;
    int stationNumber;  // -1 at creation
};

struct ClassList {
    DeviceRecord* devices[DEVCORE_CLASS_CAPACITY];
    int deviceCount;
    DeviceHandle handles[DEVCORE_CLASS_CAPACITY];
    int handleCount;
    char name[DEVCORE_NAME_SIZE];
    int classType;
    int readPending;
    int outputMode;  // -1 mixed (at initialisation), 0 polled, 2 and 3 pushed
    int flags;
};

// ---- Port records ----

// The reopen thread of a wireless recovery and its result; the thread writes the result.
struct PortReopen {
    ThreadHandle* thread = nullptr;
    std::atomic<int> result{0};

    PortReopen() = default;
    PortReopen(const PortReopen& other) : thread(other.thread), result(other.result.load()) {}
    PortReopen& operator=(const PortReopen& other) {
        thread = other.thread;
        result = other.result.load();
        return *this;
    }
};

struct StationPort {
    char name[DEVCORE_PORT_NAME_SIZE];  // "COM%d"
    int index;                          // 0-based, as serutil counts
    int kind;                           // serutilPortKind
    int status;                         // PortStatus code
    int open;
    int replyPending;  // shadows the pending reply of a device on the port
    int baudChanged;   // the radio receiver's speed was raised
    int held;          // bytes in rx
    int writeErrors;
    int queueErrors;
    uint8_t rx[DEVCORE_BUFFER_SIZE];
    uint8_t tx[DEVCORE_BUFFER_SIZE];
    int queued;  // several devices answer in turn; rx kept across replies
    int triggerEnabled;
    int option;  // open flag 0x20
    int shared;  // more than one device of one class on the port
    int baud;
    double charTime;  // seconds per character: 10 / baud
    PortReopen reopen;
};

// ---- The core's state ----

// Switches of the transport.
struct DevcoreSwitches {
    int report = 1;            // reply check failures and time-outs reach the last-error text
    int retry = 1;             // devcoreCommand retries
    int timingMultiplier = 1;  // 1..50, stretches reply time-outs below 1 s
    int highResTime = 0;       // the precise time base is in force; else every time-out 0.1 s
};

// What the last devcoreOpen chose.
struct DevcoreOpenSettings {
    int firstPort = 0;
    int lastPort = DEVCORE_PORTS - 1;
    int boardMode = 0;
    int syncPort = -1;
    int extraSyncPort = -1;
    int sdpHardware = 0;  // 2: the board drives power and trigger through GPIO
    int portsPerUnit = 4;
    int redetect = 0;  // records, list entries and handles are found again
    int syncSource = 3;
    unsigned flags = 0;
    DeviceRecord* dio = nullptr;
    double lastPortClose = 0;
    int lcd = 0;  // the board's display shows the port row
};

// The last-error texts, the trace, and the shared buffer of radio cache file names.
struct DevcoreTexts {
    char detail[DEVCORE_TEXT_SIZE] = {};
    char context[DEVCORE_TEXT_SIZE] = {};
    unsigned traceFlags = 0;
    platform::GrowingFile traceFile;  // serial.log
    char rfName[32] = {};
};

// The library-wide state of pushed acquisition and radio.
struct DevcoreAcquisitionState {
    int syncCycleIndex = 0;
    double syncCycleStart = 0;
    double syncTime = 0;     // the last trigger edge
    int radioKinds = 0;      // or of every receiver's radio kind
    double systemDelay = 0;  // seconds, subtracted from every time of flight
    int highestTransmitterSlot = 0;

    // Acquisition: the power-boost output of the hubs and the port row of the board's display.
    int hubBoost = 0;
    int lcdStartColumn = 0;
    int lcdFirstPort = 0;
};

struct DevcoreState {
    DevcoreState();  // every port record knows its slot from the start

    DeviceRecord records[DEVCORE_ALL_RECORDS];  // the pool, then one broadcast record per port
    int deviceCount;                            // records of the pool in use
    ClassList classes[DEVCORE_CLASS_COUNT];
    StationPort ports[DEVCORE_PORTS];
    DevcoreSwitches switches;
    DevcoreOpenSettings open;
    DevcoreTexts texts;
    DevcoreAcquisitionState acquisition;
    // Set by another thread while a camera image is fetched (the CameraOps abandonImage slot):
    // the fetch gives up as soon as the camera is silent.
    std::atomic<int> abandonImage{0};
};

extern DevcoreState g_devcore;

inline ClassList& devcoreClass(DevcoreClass c) {
    return g_devcore.classes[c];
}
inline DeviceRecord& devcoreBroadcastRecord(int portSlot) {
    return g_devcore.records[DEVCORE_POOL_RECORDS + portSlot];
}
inline PushedReply& devcoreActiveReply(DeviceRecord& r) {
    return r.pushed[r.activeReadState];
}
