#pragma once
// The device core's own header: the records it keeps about the devices on the serial ports, the
// fixed pools that hold them, the core's switches and settings, and the routines its files call
// one another by. The application includes devcore.h only.
//
// Everything lives in one object, g_devcore (state.cpp), for the whole process; nothing is
// allocated at run time. devcoreResetForTests puts all of it back to the state at start.
// One thread at a time calls the core; the reopen threads of a wireless recovery touch only
// their own port's record.
//
// Map of this header, top to bottom:
//   1. sizes, type codes, link kinds, read states
//   2. data-item maps
//   3. DeviceRecord: identity, link data, info header, class areas, reply state, read state,
//      link quality, and the fields of acquisition, radio, recovery and starts
//   4. DeviceHandle, ClassList
//   5. StationPort
//   6. DevcoreState (g_devcore): pools, switches, open settings, texts, acquisition and radio
//   7. routines by file: records, item maps, errors and trace, transport, port service and
//      cancel, lines, URM window, registers, ports; port scan and probe, detection and the
//      board, set-up and descriptors, information, tables and sync, NVRAM, radio cache; then
//      the callees whose own files fill them in later (camera, PSEC and VSDP, starts, radio
//      discovery, configuration, radio links, beacons, acquisition, recovery, pushed reads,
//      hub and radio set-up)

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "devlib/devcore/devcore.h"
#include "devlib/devcore/frames.h"
#include "devlib/dsc.h"

struct ThreadHandle;

// ---- 1. Sizes and codes ----

constexpr int DEVCORE_POOL_RECORDS = 159;  // device records taken by the probe
constexpr int DEVCORE_PORTS = 32;          // COM port slots, one broadcast record each
constexpr int DEVCORE_ALL_RECORDS = DEVCORE_POOL_RECORDS + DEVCORE_PORTS;
constexpr int DEVCORE_CLASS_CAPACITY = 160;  // device references and handles of one class
constexpr int DEVCORE_CLASS_COUNT = 10;
constexpr int DEVCORE_MAP_ITEMS = 50;  // entries of a data-item map, requested items
constexpr int DEVCORE_NAME_SIZE = 20;  // device and class names, terminator included
constexpr int DEVCORE_PORT_NAME_SIZE = 100;
constexpr int DEVCORE_TEXT_SIZE = 200;    // each of the two last-error texts
constexpr int DEVCORE_BUFFER_SIZE = 300;  // a port's receive and transmit buffers
constexpr int DEVCORE_HANDLE_MAGIC = 0xBABE;
constexpr int DEVCORE_AUX_SIZE = 32;  // pending aux bytes of a joystick part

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

struct StationPort;
struct ClassList;
struct DeviceRecord;

// ---- 2. Data-item maps ----

// Which map of a device record.
enum DevcoreMapKind { MAP_IMU, MAP_URM, MAP_CAMERA, MAP_LINK };

// One item of a reply: where its bytes lie in the reply data and where they go in the record.
struct DataItemEntry {
    uint16_t id;         // item ID; its high byte is its size
    uint16_t place;      // byte offset of the item's field in DeviceRecord
    uint8_t placeWidth;  // bytes of that field; the copy clears what the item does not fill
    uint8_t size;        // bytes in the reply
    uint16_t offset;     // offset in the reply data: the sizes of the entries before it
};

struct DataItemMap {
    int totalBytes;
    int count;
    DataItemEntry entries[DEVCORE_MAP_ITEMS];
    int reverseBytes;  // the device sends multi-byte items high byte first
};

// ---- 3. The device record ----

// The raw IMU sample that items 529..537 and 539..541 fill.
struct ImuSampleWords {
    uint16_t sensor[9];  // 529..537
    uint16_t extra[3];   // 539..541
};

// The joystick and button bytes that items 291..293 and 298..301 fill (one byte each; the
// first three are kept as words, as the readers hand them on).
struct JoystickBytes {
    uint16_t buttons;  // 291
    uint16_t axis1;    // 292
    uint16_t axis2;    // 293
    uint8_t aux[4];    // 298..301
};

// URM window and microphone channel for the next URM start.
struct UrmWindow {
    int set;         // a window was set since the last start
    uint8_t start;   // ticks
    uint8_t length;  // ticks
    uint8_t channelA;
    uint8_t channelB;
    int longWindow;  // the window is longer than the IMU period
};

// A polled read slot (the IMU slot and the URM slot).
struct ReadSlot {
    int state;    // 0 command due, 1 reply in, 2 finished, 3 awaited, 4 held back
    double time;  // last exchange of this slot
    int retries;
    DevcoreMapKind map;  // the map its replies are copied by
};

// A read-state word of a pushed device and what the port service left behind it.
struct PushedReply {
    int state;                          // DevcoreReadState
    double time;                        // when the last complete reply was taken
    uint8_t data[DEVCORE_BUFFER_SIZE];  // its data bytes
};

// The acquisition settings the configuration leaves in a device.
struct AcquisitionSettings {
    int requestedMode;  // the output mode last applied
    double requestedRate;
    double period;  // seconds between samples
    int readCount;
    uint8_t readPeriodByte;
    int sampleCount;        // readings summed per sample
    uint8_t channelSelect;  // reply-item byte (register 9)
    uint16_t channelSelectWord;
    uint8_t control;  // register 4
    int noWrap;
    int acknowledge;  // the device acknowledges its pushed replies
};

// What a pushed device counts between reads, and its keep-alive bookkeeping.
struct PushCounters {
    int readPending;
    int firstSampleAfterArming;
    int windowReplies;  // replies in the current one-second window
    double windowStart;
    int cycleFlags;  // per-cycle flags of a Corrin tracker
    double lastResend;
    uint8_t startCounter;  // URM starts
    int readsAttempted;
    int readsMissed;
    int samplesSinceStart;
    int pushActive;  // still pushing when push mode is cancelled
    int overruns;    // frames held back while an untaken sample waits
};

// Wireless recovery of a pushed device.
struct RecoveryState {
    int step;  // 0: re-contact phase
    int pingOk;
    int failedSteps;
    double lastBluetoothReopen;
};

// Radio fields of receivers, transmitters and linked devices.
struct RadioFields {
    int present;
    int channel;
    int version;  // register 9 of a receiver
    int syncMode;
    int channelSwitch;
    uint8_t control;
    uint8_t baudDivider;  // register 11
    uint8_t linkIndicator;
    uint8_t battery;
    uint8_t signal;
    uint8_t status[2];       // link items 337 and 338: battery status and raw bytes
    double timerResolution;  // seconds per count
    uint16_t transmitControl;
    uint16_t agc;
    double batteryScale;  // volts per count
    double batteryOffset;
};

// Settings of a VSDP device.
struct VsdpSettings {
    int packetWraps;  // packet counter wraps since the start
    uint8_t lastCounter;
    int magCollected;  // magnetometer axes gathered for the current sample
    int packetType;
    uint32_t fieldWord;  // custom packet configuration, registers 32..35
    int rateDivisor;
    int replyLength;  // data bytes of one pushed packet
    uint8_t ahrsValue;
    int ahrsEnable;
    uint8_t enableFlags;  // register 17 as read at set-up
    uint8_t keepAlive;    // register 159
};

// Camera, PSEC and VSDP configuration: what the VSDP configuration leaves for the decoder of
// the device's pushed packets. The map's entries lie one after another from offset 2 (after the
// packet type and counter bytes); each field of the field word is split into equal entries.
struct VsdpMapEntry {
    uint8_t field;   // bit of the field word
    uint8_t offset;  // in the packet, from the packet type byte
    uint8_t size;
};
struct VsdpDecoding {
    int entryCount;
    VsdpMapEntry entries[DEVCORE_MAP_ITEMS];
    int replyLength;     // packet bytes: type, counter and the fields
    double period;       // seconds per sample: the data-rate divisor / 1000
    float firstVector;   // field bit 2, per count
    float secondVector;  // field bit 3
    double euler;        // field bit 10
    double bit7Value;
    double bit6Value;
    float bit8Value;
    double otherScales[3];
};

// What an IMU's samples are timed by; the set-up and the open clear it.
struct SampleTiming {
    double accumulated;  // seconds summed from the time stamps since the start
    uint32_t stampCount;
    uint32_t stampWraps;
    int firstSample;  // the next sample starts the count
};

// The global start of a port, kept in its broadcast record.
struct GlobalStart {
    int pending;
    uint8_t frame[DEVCORE_BUFFER_SIZE];
    int length;
};

// Acquisition: what the configuration and the reads keep beyond AcquisitionSettings.
struct AcquisitionExtras {
    uint8_t repeatCount;        // transmitter register 14, or receiver read count
    uint16_t txReadPeriod;      // transmitter or receiver registers 15..16
    uint16_t slotTime;          // transmitter registers 17..18
    double sampleTime;          // the predicted time of the next sample without time stamp
    VsdpData vsdpSample;        // fields kept from packet to packet (magnetometer axes)
    uint8_t buttonBoardConfig;  // register 33 of a VSDP button board
};

// One per detected device (and one broadcast record per port slot). A plain record: clearing
// or copying it is a byte copy, and nothing in it points into itself.
struct DeviceRecord {
    // Identity. Type, address, link kind and link ID live in the frame fields.
    char name[DEVCORE_NAME_SIZE];
    int build;          // firmware build, -1 until read
    int stationType;    // from the descriptor, 0 until known
    int stationNumber;  // -1 until assigned
    StationPort* port;
    int nvramSize;         // bytes: register 3 x 64
    ClassList* classList;  // the list it was last added to

    // What framing reads and writes: type, address, link kind, link ID, CRC-reply flag, the
    // short-reply note and the last received link ID.
    DevcoreFrameTarget frame;

    // Link data.
    int inContact;
    DeviceRecord* partner;  // the remote device behind a receiver, or its receiver
    DeviceRecord* owner;
    int fromCache;  // built from a radio cache file
    int modeWord;   // non-zero while the device pushes (2 and 3 the push modes)
    int setUp;      // its class areas were set up in this open

    // The header every info record starts with.
    DeviceInfoHeader info;

    // Class areas: what each class's set-up, configuration and reads keep.
    ImuInfo imu;
    ImuSampleWords imuSample;
    uint16_t timeStampWord;    // item 542
    uint16_t temperatureWord;  // item 538
    DataItemMap imuMap;
    int requestedItemCount;
    uint16_t requestedItems[DEVCORE_MAP_ITEMS];
    SampleTiming timing;
    UrmInfo urm[2];  // sub-units 1 and 2
    int urmPart;     // a URM part was set up
    UrmWindow urmWindow;
    uint16_t urmWords[2];  // items 550, 551
    uint8_t urmQuality;    // item 297
    DataItemMap urmMap;
    JoystickInfo joystick;
    JoystickBytes joystickBytes;
    int auxLength;
    int auxPending;
    uint8_t aux[DEVCORE_AUX_SIZE];
    CameraInfo camera;
    int cameraReply[5];  // error code and four values of the last camera operation
    DataItemMap cameraMap;
    uint8_t cameraControl;  // register 4
    int cameraStartMode;    // builds up to 101 keep the start mode here (15 after the set-up)
    PsecInfo psec;
    uint8_t psecControl;  // register 4
    HubInfo hub;
    int hubFlags;
    RadioFields radio;
    DataItemMap linkMap;
    VsdpInfo vsdp;
    VsdpSettings vsdpSettings;

    // Reply state of the transport.
    uint8_t expectedEcho;
    int replyPending;
    int autoComplete;     // a pending reply may be waited out by the next send
    int expectedLength;   // d: data bytes of the awaited reply
    double replyTimeout;  // seconds, as stored
    double sendEnd;       // estimated end of the last transmission
    double receiveTime;   // when the last reply was complete

    // Read state: polled slots and pushed read-state words (index 0 the IMU part, 1 the URM).
    int activeSlot;
    ReadSlot slots[2];
    int activeReadState;
    PushedReply pushed[2];

    // Link quality.
    int attempts;
    int failures;
    int linkState;  // 0..100 per cent, -1 before the first measurement

    // Acquisition, starts and recovery.
    AcquisitionSettings acq;
    PushCounters push;
    RecoveryState recovery;
    GlobalStart globalStart;  // broadcast records only

    // Acquisition: the radio scheduling last configured, the sample clock of pushed devices
    // without time stamps, and the VSDP sample being built.
    AcquisitionExtras acqExtras;

    // Camera, PSEC and VSDP operations and configuration.
    VsdpDecoding vsdpDecoding;
};

// ---- 4. Handles and class lists ----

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

// ---- 5. Port records ----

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

// ---- 6. The core's state ----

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
    FILE* traceFile = nullptr;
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
};

extern DevcoreState g_devcore;

inline ClassList& devcoreClass(DevcoreClass c) {
    return g_devcore.classes[c];
}
inline DeviceRecord& devcoreBroadcastRecord(int portSlot) {
    return g_devcore.records[DEVCORE_POOL_RECORDS + portSlot];
}
inline bool devcoreIsLinked(const DeviceRecord& r) {
    return r.frame.linkKind != 0;
}
// The chip-based devices (types 22 and 23).
inline bool devcoreIsVsdp(const DeviceRecord& r) {
    return r.frame.type == DEVCORE_TYPE_VSDP || r.frame.type == DEVCORE_TYPE_TAMBLIN;
}
// Where a station's descriptor and constants start in a device's NVRAM (not the chip's).
constexpr int DEVCORE_STATION_NVRAM_OFFSET = 512;
inline PushedReply& devcoreActiveReply(DeviceRecord& r) {
    return r.pushed[r.activeReadState];
}

// ---- 7. Routines ----

// records.cpp: the pool, class lists and handles.

// The next free record, or null with "Too many devices" when 159 are taken.
DeviceRecord* devcoreAllocDevice();
// Gives back the record taken last (the count minus 1, not below 0).
void devcoreFreeLastDevice();
// During re-detection only: the earlier record with the same type, port and address (a linked
// record matches only a linked one with the same link ID); else null.
DeviceRecord* devcoreFindDuplicate(const DeviceRecord* record);
// Clears the record and sets its defaults: named "UNK" with its port and address, type, link
// kind, unread build, no station, both read slots finished, both read-state words armed, link
// state unknown, the info header filled.
void devcoreInitDevice(int address, DeviceRecord* record, StationPort* port, int type, int linkKind);
// Names the record "%s%d-%d" with the prefix of its type (devcoreTypePrefix), its port counted
// from 1 within the scanned range, and its address.
void devcoreNameDevice(DeviceRecord* record);
// The name prefix of a device type: "IMU", "URM", ..., "UNK" for any other.
const char* devcoreTypePrefix(int type);
// The port slot of a port index within the scanned range (negative ones wrap past the last).
int devcoreStationSlot(int portIndex);
// 1 when devices exist, the handle is a handle slot of a class list, its magic is right and
// the class type matches (0 any). Else 0: "No devices available", "Null device handle",
// "Invalid device handle"; a class mismatch sets no text (the caller adds its own).
int devcoreCheckHandle(const DeviceHandle* handle, int classType);
// The handle's device record, or null with "Invalid device handle" (a link handle without a
// receiver). Call after devcoreCheckHandle.
DeviceRecord* devcoreHandleRecord(const DeviceHandle* handle);
// Fills handles with the list's handles; their number.
int devcoreListHandles(ClassList* list, DeviceHandle** handles);
// Clears the list and sets its name and class type, output mode -1.
void devcoreInitClassList(ClassList* list, const char* name, int classType);
// The ten lists with their names and class types.
void devcoreInitClassLists();
// Appends the record (during re-detection only when it is not there yet) and makes the list its
// class list. 0 when the list is full.
int devcoreAddToClass(ClassList* list, DeviceRecord* record);
// A new handle, or during re-detection the existing one with the same record, class type,
// sub-unit (and transmitter and slot byte when given); null with "No handles available for %s".
DeviceHandle* devcoreAddHandle(ClassList* list, DeviceRecord* transmitter, DeviceRecord* record,
                               int classType, int subUnit, uint8_t linkSlot);

// The records or handles to work on: the one given, or all of a list.
struct DeviceSelection {
    DeviceRecord* single = nullptr;
    DeviceRecord* const* items = nullptr;
    int count = 0;
    DeviceRecord* const* begin() const { return single ? &single : items; }
    DeviceRecord* const* end() const { return begin() + count; }
};
struct HandleSelection {
    DeviceHandle* single = nullptr;
    DeviceHandle* items = nullptr;
    int count = 0;
    DeviceHandle* at(int i) const { return single ? single : items + i; }
};
// Fails with "No devices available" when no record is given and the list holds none.
int devcoreSelectDevices(DeviceRecord* record, ClassList* list, DeviceSelection* selection);
// Fails with "No devices available" when no handle is given and the list holds none.
int devcoreSelectHandles(DeviceHandle* handle, ClassList* list, HandleSelection* selection);
// A receiver's radio kind from its radio version (15, 31: 1024; 128: 2048; 144: 4096; else 0);
// for every other record its link kind.
int devcoreRadioKind(const DeviceRecord* record);
// The receiver a radio device reaches the port through: its owner (kind 1024) or its owner's
// owner (kinds 2048, 4096); else null.
DeviceRecord* devcoreRadioReceiver(const DeviceRecord* record);
// For a type-15 hub the TDEL device of "generics" on its port, else null.
DeviceRecord* devcoreFindHubTdel(const DeviceRecord* record);

// itemmaps.cpp: data-item maps and reply-item sets.

// Builds the map of the kind from the item IDs: "Map ID %d not found" or "Too many map items
// for %s", then "Failed to set up map info for %s".
int devcoreSetupMap(DeviceRecord* record, DevcoreMapKind kind, const uint16_t* ids, int count);
// Builds the IMU map from the record's requested items: those whose bit is set in its reply-item
// byte, and those that are always present.
int devcoreSetupImuMap(DeviceRecord* record);
DataItemMap& devcoreMap(DeviceRecord* record, DevcoreMapKind kind);
// Copies each item's bytes of the reply data (length bytes) to its place, reversed when the map
// says so; "No data reply map for %s" when the map is empty.
int devcoreCopyReplyItems(const DataItemMap& map, DeviceRecord* record, const uint8_t* data, int length);
// IMU reply items to the register mask ("Reply item %#04x unknown for IMU"), and back.
int devcoreReplyItemsToMask(const uint16_t* ids, int count, uint8_t* mask);
int devcoreMaskToReplyItems(uint8_t mask, uint16_t* ids, int* count);

// errors.cpp: the last-error text and the trace.

// Formats a message into the detail text when that is empty, else into the context text; also
// to the library log, and traced with "SERERR ". Cut to 199 characters.
void devcoreSetError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Empties both texts.
void devcoreClearError();
// One trace line: prefix, the time as "%012.6lf ", the message (serial.log with flag 0x20,
// standard output with 0x10).
void devcoreTrace(const char* prefix, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Closes serial.log; 1 when it was open, else 0.
int devcoreCloseTrace();
// serutilLastError cut at its first line break.
const char* devcoreSerialError();

// transport.cpp: commands and replies.

// Sends the command of n bytes (code first, 0..15) to the record and, unless d is -1, marks the
// reply of d data bytes pending with the time-out in seconds. 1 sent; 0 with "Command length out
// of range", "Reply length out of range", "Command code out of range", "Reply pending for %s",
// "Failed to flush %s (%s)" or "Write failed on %s (%s)" (nothing sent in the first four), or when
// the trigger lines could not be driven low (the command is sent then).
int devcoreSendCommand(DeviceRecord* record, const uint8_t* command, int n, int d, double timeout);
// devcoreSendCommand that returns once the port's driver holds the frame, without waiting for it
// to leave: a caller with one command outstanding on each of several ports lets their frames go
// out together. The same checks, frame, time-out and failures.
int devcoreSendCommandNoWait(DeviceRecord* record, const uint8_t* command, int n, int d, double timeout);
// The time from which a command goes to the record without a sleep first: the end of the gap
// that old firmware needs after its last reply; 0 for every other device.
double devcoreSendAllowedAt(const DeviceRecord* record);
// Marks the reply pending: the port's flag and the record's, echo, d, time-out as stored (0.1 s
// without the precise time base; below 1 s x20 on Bluetooth, then x the timing multiplier).
void devcoreSetReplyPending(DeviceRecord* record, uint8_t echo, int d, double timeout, double sendEnd);
// Gathers the reply of d data bytes into the port's buffer without waiting: 1 complete, 98 not
// yet, 99 timed out ("Reply timed out for %s (%d ms)"), 0 ("Command too long", "Reply not
// pending for %s", "Read failed for %s (%s)"). headerSize and total may be null.
int devcoreReadReply(DeviceRecord* record, int d, int* headerSize, int* total);
// Gathers and checks the pending reply; copies its data into data when given. 1, 98, 99, 0.
int devcoreReceiveReply(DeviceRecord* record, uint8_t* data);
// Polls devcoreReceiveReply until it gives something other than 98: 1, 99 or 0.
int devcoreWaitReply(DeviceRecord* record, uint8_t* data);
// Send and wait with retries (4 sends at most for a direct device, 31 for a linked one); only
// the last attempt's failure is reported ("Error sending command to %s", "Error waiting for
// reply from %s"). 1, 0 or 99.
int devcoreCommand(DeviceRecord* record, const uint8_t* command, int n, uint8_t* data, int d, double timeout);

// portservice.cpp: pushed frames, stopping devices, link quality.

// Takes one pushed frame off the head of the port's buffer for the device it belongs to. 1 a
// frame was taken, 98 nothing complete yet, 0 an unmatched byte was dropped.
int devcoreServicePort(StationPort* port);
// Flushes the port, waits 0.05 s (reads away what a Bluetooth port holds); 1 when nothing is
// waiting then ("Failed to get rx count for %s (%s)" and 0 when it cannot tell).
int devcoreDrainPort(StationPort* port);
// Pings the device 100 times back to back (10 on most Bluetooth ports), waits, drains: 1 when
// the port went quiet ("Write failed on %s (%s)").
int devcoreStopDevice(DeviceRecord* record);
// 1 while the link is acceptable, 0 after too many failures ("Device communication error for %s").
int devcoreLinkQuality(DeviceRecord* record);

// cancelpush.cpp
// Stops every pushing device on the port (null: every port of the range), soft or hard passes;
// 1 after the first pass that succeeded, 0 after four failed ones.
int devcoreCancelPush(StationPort* port, int hard);

// lines.cpp: trigger and power lines, flush and speed.

// Sets the trigger (RTS) of the port, or with none of the sync port (board mode) or of every
// open, trigger-enabled port of the range. "Error setting trigger" on a GPIO board without sync
// port; "Error asserting trigger for %s (%s)".
int devcoreSetTrigger(StationPort* port, int level);
// The trigger lines of all ports low before a command: a GPIO board without sync port has no
// trigger line to drive, which is no failure here.
int devcoreTriggerLowForSend();
// A 120 us trigger pulse: "Error toggling trigger".
int devcoreToggleTrigger(StationPort* port);
// Power by DTR (nothing on Bluetooth; port index 4 inverted on the board) or the board's GPIO
// pins: "Error setting power for %s (%s)", "Error setting DTR for %s (%s)".
int devcoreSetPower(int on, StationPort* port);
// Discards the port's input: "Failed to flush %s (%s)".
int devcoreFlushPort(StationPort* port);
// Sets the speed (tried twice; 0 without a text when both fail), waits 0.05 s, flushes.
int devcoreSetPortSpeed(StationPort* port, int baud);

// urmwindow.cpp
int devcoreSetUrmWindow(DeviceRecord* record, double start, double length);
int devcoreSetUrmChannel(DeviceRecord* record, int subUnit, uint8_t channel);
// The UrmOps slots: a URM handle (class type 2 or 4) or none.
int devcoreUrmSetWindow(DeviceHandle* handle, double start, double length);
int devcoreUrmSetChannel(DeviceHandle* handle, uint8_t channel);

// registers.cpp
int devcoreGetMemoryBlock(DeviceRecord* record, int start, int count, uint8_t* buffer);
int devcoreSetMemoryBlock(DeviceRecord* record, int start, int count, const uint8_t* data);
int devcoreGetRegister16(int count, uint8_t* buffer, int reg, DeviceRecord* record);
int devcoreSetRegister16(const uint8_t* data, int reg, DeviceRecord* record, int count);
int devcoreEnableWrite(DeviceRecord* record, uint8_t enableValue, int enableRegister, int dataRegister,
                       int count, const uint8_t* data);
// The getMemory and setMemory slots of the IMU, URM, hub, generic and VSDP tables.
int devcoreGetMemory(DeviceHandle* handle, int address, int count, uint8_t* buffer);
int devcoreSetMemory(DeviceHandle* handle, int address, int count, const uint8_t* data);

// ports.cpp
// Clears the port record, names it, sets index, speed and trigger-enabled, opens the port
// (vtports.ini consulted) and keeps its kind. 1/0.
int devcoreOpenPort(int portIndex, int baud);
// Powers the devices off and closes the port when it is open; the open flag is cleared always.
void devcoreClosePort(StationPort* port);
// lines.cpp (cont.)
// 0 on a GPIO board without sync port, whose trigger has no line to drive; else 1.
int devcoreHasTriggerLine();

// portscan.cpp: bringing the ports of the scan up, restoring and closing, the status arrays.

// Opens (unless open), drives the trigger low, waits out the last close, powers, wakes a
// Bluetooth module, probes at 115200 and the further speeds; sets the port's status.
void devcoreBringUpPort(int portIndex, unsigned flags, const uint16_t* linkIds);
// Pushing devices back to polled mode, speeds back to 115200, then every class list emptied.
int devcoreRestoreDevices();
// devcoreRestoreDevices, the reopen threads ended, every open port closed (the close time kept).
int devcoreClosePorts();

// probe.cpp: one address, one port.

// A classified device record at the address, or null. wake (in/out): push mode may be
// cancelled (hard) once when a ping fails without a write error. Sets port status 3 on a write
// failure.
DeviceRecord* devcoreProbeAddress(int* wake, StationPort* port, int address, int linkKind, uint16_t linkId);
// Probes first..last (hub chains up to address 7), sets receivers up and starts their link
// search; deletes the port's radio cache files when no receiver is on it. found counts up.
int devcoreProbePort(int first, StationPort* port, int last, unsigned flags, const uint16_t* linkIds,
                     int* found, int* setupFailed);
// A list of link IDs: not null and not starting with 0.
int devcoreHasLinkIds(const uint16_t* linkIds);

// board.cpp: the embedded board.

// Section "SDP" of "hardware.cfg": the range, the sync port and the hardware kind into the open
// settings (out-of-range ports replaced by their defaults, with a log line). 1 when read.
int devcoreReadHardwareCfg(int* hardware, int* voltage);
// Opens and powers every port of the range, 3.0 s after the last close, then waits 3.5 s.
void devcoreBoardPowerUp();
// The DIO device of section "DIO", probed at address 3 of its port when outside the range.
void devcoreFindDioDevice();

// setup.cpp: station set-up after detection.

int devcoreStationNumber(const DeviceRecord* record);
int devcoreSetupStation(DeviceHandle* station);
int devcoreSetupUndescribed();

// The walk over one descriptor, and its station type item.
struct DescriptorCursor {
    const uint8_t* at;
    const uint8_t* end;
};
struct StationTypeItem {
    int code;
    char name[21];
    double version;  // from the twelfth character of the name; 0 when the name is shorter
};
// Applies the device-info section(s) of one device at the cursor; status 4 on a parse failure,
// 2 on a set-up failure; 1 and the record marked set up on success.
int devcoreApplyDescriptorInfo(int* status, DeviceRecord* record, DescriptorCursor* cursor,
                               const uint8_t* descriptor);

// descriptor.cpp: where descriptors come from.

// 1 with the descriptor (summing to 0) and its length; else 0 with the station status 3 or 4.
int devcoreLoadDescriptor(uint8_t* buffer, DeviceHandle* station, int size, int* length);
// From the device's NVRAM (512 and 1536; VSDP devices 0), with the Bluetooth cache. 1, 888 when
// no header was found, else 0.
int devcoreReadDescriptor(DeviceHandle* station, uint8_t* buffer, int* length);
// The station type item at the cursor: 0 when it does not parse or its version is below 2.
int devcoreCheckStationType(DescriptorCursor* cursor, StationTypeItem* item);
// The Bluetooth cache file of a station type code, in the cache folder (made when missing).
const char* devcoreDescriptorCachePath(int stationTypeCode);

// setupclasses.cpp: the class set-ups.
int devcoreSetupImu(DeviceRecord* record, const ImuInfo* info, const uint16_t* items, int count);
int devcoreSetupUrm(const UrmInfo* info, DeviceRecord* record, int subUnit, const uint16_t* items, int count);
int devcoreSetupJoystick(DeviceRecord* record, const JoystickInfo* info);
int devcoreSetupCamera(const uint16_t* items, int count, const CameraInfo* info, DeviceRecord* record);
int devcoreSetupVsdp(DeviceRecord* record, const VsdpInfo* info);
int devcoreSetupPsec(DeviceRecord* record, const PsecInfo* info);

// info.cpp: the getInfo slots.
int devcoreImuGetInfo(DeviceHandle* handle, ImuInfo& info);
int devcoreUrmGetInfo(DeviceHandle* handle, UrmInfo& info);
int devcoreHubGetInfo(DeviceHandle* handle, HubInfo& info);
int devcoreGenericGetInfo(DeviceHandle* handle, GenericInfo& info);
int devcoreJoystickGetInfo(DeviceHandle* handle, JoystickInfo& info);
int devcoreLinkGetInfo(DeviceHandle* handle, LinkInfo& info);
int devcoreCameraGetInfo(DeviceHandle* handle, CameraInfo& info);
int devcorePsecGetInfo(DeviceHandle* handle, PsecInfo& info);
int devcoreVsdpGetInfo(DeviceHandle* handle, VsdpInfo& info);

// sync.cpp: the SyncOps slots.
int devcoreReadSync(int& level);
int devcoreSetSync();
int devcoreGetSyncSource(int& source);
int devcoreSetSyncSource(int& source);

// nvram.cpp
int devcoreGetNvram(DeviceHandle* handle, int address, int count, uint8_t* buffer);
int devcoreSetNvram(DeviceHandle* handle, int address, int count, const uint8_t* data);
int devcoreReadNvramBlock(uint8_t* buffer, DeviceRecord* record, int address, int count);
int devcoreWriteNvramBlock(const uint8_t* data, DeviceRecord* record, int address, int count);
// One byte read by the probe before the NVRAM size is known (no range check), reports off.
int devcoreProbeNvramByte(DeviceRecord* record, int address, uint8_t* value);

// rfcache.cpp: radio cache files in the current folder.
constexpr int DEVCORE_RF_RECORD_SIZE = 32;
const char* devcoreRfIniName(const DeviceRecord* record);
const char* devcoreRfDscName(const DeviceRecord* record);
// The name for a port slot, address and extension, in the shared buffer.
const char* devcoreRfName(int portSlot, int address, const char* extension);
// 1 when the name is "rf" and a hexadecimal number whose port lies in the scanned range.
int devcoreParseRfName(const char* name, int* portIndex, int* address);
void devcoreWriteRfRecord(const DeviceRecord* record);
// 1 when the file holds exactly 32 bytes.
int devcoreReadRfRecord(const char* name, uint8_t* record);
int devcoreDeleteRfFiles(int portIndex);
void devcoreDeleteStaleRfFiles(int address, uint16_t linkId, int portIndex);
int devcoreConfigPing(DeviceRecord* record);

// The answer of a slot whose operation gives 1 or 0: a time-out or an unfinished reply of the
// commands beneath it fails the slot like any other failure, its text already set.
inline int devcoreOneOrZero(int result) {
    return result == DEV_OK ? DEV_OK : 0;
}

// ---- Callees of later work. Each has its final name and file; until filled in it does the
// least that keeps detection sound, as noted. ----

// Fails "Operation not supported for %s" after the handle check (a slot not built yet).
int devcoreNotSupported(DeviceHandle* handle, ClassList* list, int classType, int otherClassType,
                        const char* failure);
// The same for a slot without a handle: the class list's name in the text.
int devcoreNotSupportedFor(ClassList* list);

// camera.cpp
// Sends a camera operation of count words (command 15): builds 102 and later put the word count
// minus 1 into the high byte of the first word; older builds get five words, zero-padded. The
// reply of the camera map's length is marked pending with the time-out. The send's result.
int devcoreCameraOpSend(double timeout, int count, const uint16_t* words, DeviceRecord* camera);
// Takes the pending operation reply into the record's five values (and out, when given): 1, 98,
// or the failure ("Failed to copy camera op reply data for %s"; "Failed to get camera op reply
// from %s" while reports are on).
int devcoreCameraOpReply(int* out, DeviceRecord* camera);
// Sends the operation and waits for its reply. With reports off the reply's result as it came;
// else 1 or 0 ("Failed to send command to %s", "Error waiting for reply from %s", "Camera
// operation failed for %s (error %d)" for a non-zero error code of builds 102 and later).
int devcoreCameraOp(int* out, DeviceRecord* camera, int count, const uint16_t* words, double timeout);
// Operation 80 with the mode, then the data by XMODEM (at 230400 with mode bit 0, the earlier
// speed after), then a ping. 1 or 0.
int devcoreCameraTransfer(int mode, DeviceRecord* camera, const uint8_t* data, int length);
// The record of a slot's handle of the class type (or the other, when not 0); null with the
// handle check's text and failure. Clears the last-error text first.
DeviceRecord* devcoreSlotRecord(DeviceHandle* handle, int classType, int otherClassType, const char* failure);
int devcoreCameraRead(DeviceHandle* handle, CameraData& data);
int devcoreCameraStart(DeviceHandle* handle, int acquire, int targetType, int count, const uint16_t* words);
int devcoreCameraGetMemory(DeviceHandle* handle, int address, int count, uint8_t* buffer);
int devcoreCameraSetMemory(DeviceHandle* handle, int address, int count, const uint8_t* data);
int devcoreCameraGetImage(DeviceHandle* handle, int columnStart, int rowStart, int width, int height,
                          int quality, int subsample, int transferFlags, int bufferSize, uint8_t* buffer,
                          int* length);
int devcoreCameraPutImage(DeviceHandle* handle, const uint8_t* data, int length);
int devcoreCameraReprogram(DeviceHandle* handle, const char* path);
int devcoreCameraStop(DeviceHandle* handle);

// psecvsdp.cpp
int devcorePsecGetMemory(DeviceHandle* handle, int address, int count, uint8_t* buffer);
int devcorePsecSetMemory(DeviceHandle* handle, int address, int count, const uint8_t* data);
int devcorePsecSetState(DeviceHandle* handle, int state);
int devcoreSetPsecState(DeviceRecord* record, int state);
// Turns the acknowledgements of the port's first PSEC off (register 4 bit 1). 1 when done or
// nothing to do; else the failing result ("Failed to set control register for %s").
int devcoreDisablePsecAcks(StationPort* port);
// Unlocks the factory registers of a type-23 device: 1 unlocked; 0 ("Unlocking not supported for
// %s", "Failed to unlock %s") or the failing result.
int devcoreUnlockVsdp(DeviceRecord* record);
// start 0..1535; a write updates and then saves the blocks.
int devcoreVsdpCalBlock(DeviceRecord* record, int start, int count, uint8_t* data, int write);
int devcoreVsdpReprogram(DeviceHandle* handle, const char* path);

// starts.cpp
int devcoreImuStart(DeviceHandle* handle);
int devcoreUrmStart(DeviceHandle* handle, int beaconId);
int devcoreUrmStartBeacons(DeviceHandle* handle, int count, const int* beaconIds);
int devcoreWriteAux(DeviceHandle* handle, const uint8_t* aux);

// radioscan.cpp: the partner of a kind-1024 receiver (1, 0 when its indicator could not be set);
// the transmitters on the receiver's channel, or with no receiver on every free channel of the
// kind (0 when there is none); the transmitters with the link IDs (ended by 0, at most 160).
int devcoreProbePartner(DeviceRecord* receiver);
int devcoreScanChannels(DeviceRecord* receiver, int radioKind, int wake);
int devcoreFindLinks(DeviceRecord* receiver, const uint16_t* linkIds, int radioKind, int wake);

// acqconfig.cpp (slots, rates, summary) and hubconfig.cpp (hubs, the display row)
int devcoreImuGetConfig(DeviceHandle* handle, ImuConfig& config);
int devcoreImuSetConfig(DeviceHandle* handle, ImuConfig& config);
int devcoreHubGetConfig(DeviceHandle* handle, HubConfig& config);
int devcoreHubSetConfig(DeviceHandle* handle, const HubConfig& config);
// The class output mode (-1 mixed) and the shared-port flags.
void devcoreSummariseModes(ClassList* list);
int devcoreSetImuRate(int mode, double rate, int* changed, DeviceRecord* record);
// Register 9's byte to the configuration's channel-select word (toRegister 0), or back (1).
int devcoreChannelSelectConvert(int value, int toRegister);
// The port row of the board's display (line 2); marks 1 reading, 2 not found, 0 done.
void devcoreLcdShowPorts(int lastPort, int firstPort);
void devcoreLcdMarkPort(int portIndex, int mark);

// cameravsdpconfig.cpp
int devcoreCameraGetConfig(DeviceHandle* handle, CameraConfig& config);
int devcoreCameraSetConfig(DeviceHandle* handle, const CameraConfig& config);
int devcoreCameraGetFactoryConfig(DeviceHandle* handle, CameraFactoryConfig& config);
int devcoreCameraSetFactoryConfig(DeviceHandle* handle, const CameraFactoryConfig& config);
int devcoreVsdpGetConfig(DeviceHandle* handle, VsdpConfig& config);
int devcoreVsdpSetConfig(DeviceHandle* handle, VsdpConfig& config);
int devcoreVsdpGetFactoryConfig(DeviceHandle* handle, VsdpFactoryConfig& config);
int devcoreVsdpSetFactoryConfig(DeviceHandle* handle, const VsdpFactoryConfig& config);
int devcoreVsdpGetCompassCal(DeviceHandle* handle, CompassCal& cal);
int devcoreVsdpSetCompassCal(DeviceHandle* handle, const CompassCal& cal);
// Applies the configuration to the device (null: every VSDP device); the caller's record keeps
// the AHRS bit the station types 150..153 give it.
int devcoreSetVsdpConfig(VsdpConfig& config, DeviceRecord* record);
// One camera configuration register, its value, and the firmware it needs (0: any).
struct CameraRegisterWrite {
    int reg;  // 0 ends a list
    uint16_t value;
    int minBuild;
    int minSubBuild;
};
// Writes the qualifying registers of the list (request 56), or with restore only restores
// (request 59); then saves (request 58) when save is set. factory goes with 58 and 59.
int devcoreWriteCameraRegisters(DeviceRecord* camera, const CameraRegisterWrite* registers, int restore,
                                int save, int factory);
// Reads the qualifying registers of the list (request 57), each value into its place.
int devcoreReadCameraRegisters(DeviceRecord* camera, const CameraRegisterWrite* registers, uint16_t* values);
// Builds up to 101: request 55.
int devcoreSetOldCameraConfig(DeviceRecord* camera, const CameraConfig& config);
int devcoreGetOldCameraConfig(DeviceRecord* camera, CameraConfig& config);

// radiolink.cpp
int devcoreGetLinkStatus(DeviceHandle* handle, int* inContact, uint16_t* linkId);
int devcoreSetPortChannel(int portIndex, int channel);
int devcoreSwapLinks(DeviceHandle* first, DeviceHandle* second);
int devcoreTestLink(DeviceHandle* handle);
int devcoreSetLinkSleep(DeviceHandle* handle, int sleep);
int devcoreGetBattery(DeviceHandle* handle, int* state, double* voltage);
int devcoreGetSignalStrength(DeviceHandle* handle, int* receiverDb, int* transmitterDb);
int devcoreSetPortTxPower(int portIndex, int power);
int devcoreSetPortRxGain(int portIndex, int gain);
int devcoreFillLinkInfo(DeviceHandle* link);
// Pings a device of link kind 2048, 4096 or 6144 through its receiver: the configuration ping.
int devcoreRadioPing(DeviceRecord* record);

// beacons.cpp
int devcoreSetBeacon(int beaconId, int value);
int devcoreGetBeacons(int* count, int* beaconIds);
int devcoreQueryBeacons(int* count, int* beaconIds);

// acquisition.cpp
int devcoreImuRead(DeviceHandle* handle, ImuData** data);
int devcoreImuCycleComplete();
int devcoreUrmRead(DeviceHandle* handle, UrmData** data);
int devcoreJoystickRead(DeviceHandle* handle, JoystickData** data);

// Acquisition (configuration, decoding, polled and pushed reads, starts).
// The handle's record when the handle is of the class type (or the other, when not 0); else
// the failure text and null (acquisition.cpp).
DeviceRecord* devcoreHandleOfClass(DeviceHandle* handle, int classType, int otherType, const char* failure);
// A read-state word of wireless recovery (11..15).
inline bool devcoreInRecovery(int state) {
    return state >= READ_RECOVERY_READY && state <= READ_RECOVERY_PENDING;
}
// acqconfig.cpp
// A device behind a radio link of kind 2048 or 4096, and the transmitter it sends through.
bool devcoreIsRadioDevice(const DeviceRecord& r);
DeviceRecord* devcoreTransmitterOf(const DeviceRecord& r);
// Whether a radio receiver, or a Corrin tracker, of the kind exists.
bool devcoreReceiverOfKind(int kind);
bool devcoreCorrinOfKind(int kind);
int devcoreSetImuConfig(ImuConfig& config, DeviceRecord* record);
void devcoreFillImuConfig(const DeviceRecord* record, ImuConfig& config);
// The delay the URM time of flight is corrected by, from the radio devices present.
double devcoreSlotTime(double delay);
// hubconfig.cpp
int devcoreSetHubConfig(const HubConfig& config, DeviceRecord* hub);
int devcoreReadHubConfig(HubConfig& config, DeviceRecord* hub);
// decode.cpp: one sample of the record's last reply into the caller's record; 1 or 0.
int devcoreDecodeImuSample(DeviceRecord* record, ImuData* out);
int devcoreDecodeUrmSample(DeviceRecord* record, int subUnit, UrmData* out);
// VSDP: the packet (from its packet type byte on) of the record's last pushed reply.
int devcoreDecodeVsdpSample(DeviceRecord* record, VsdpData* out);
// polled.cpp
int devcorePolledStart(ClassList* list, DeviceRecord* record, const int* beaconIds, int count);
// out: records of the class's handles in order (IMU or URM data); subUnit for one URM record.
int devcorePolledRead(ClassList* list, DeviceRecord* record, void** out, int subUnit);
int devcoreUrmPolledRead(DeviceRecord* record, UrmData** out, int subUnit);
int devcoreReadImus(DeviceRecord* record, ImuData** out);
int devcoreReadUrms(DeviceRecord* record, UrmData** out, int subUnit);
int devcoreWriteRegisterByte(int reg, DeviceRecord* record, uint8_t value);
// pushed.cpp
void devcoreArmPushedReply(DeviceRecord* record);
int devcoreEnableCameraSharing(StationPort* port);
int devcoreAsyncStart(DeviceRecord* record, ClassList* list);
int devcoreAsyncRead(DeviceRecord* record, ClassList* list, void** out);
int devcoreSyncRead(DeviceRecord* record, ClassList* list, void** out);
// starts.cpp
int devcoreSyncPushStart(ClassList* list, const int* beaconIds, int count, DeviceRecord* record);
// camera.cpp: an operation frame of count words to the camera, its reply expected.
int devcoreCameraOpSend(double timeout, int count, const uint16_t* words, DeviceRecord* camera);
// radiolink.cpp
int devcoreRestoreTxRegisters(DeviceRecord* transmitter);
// beacons.cpp
int devcoreSetBeaconIds(const int* beaconIds, int count);
// recovery.cpp: the link check after every read and start; 1 when every device passes.
int devcoreCheckLinks(DeviceRecord* const* records, int count);

// recovery.cpp
// "$$$"; when "CMD" comes back within 0.6 s, after 0.05 s "F,1\r".
void devcoreBluetoothFastMode(int portIndex);
// recoverystep.cpp: one recovery turn of a lost device (read-state words 11..14): 98 while the
// recovery goes on, 1 when it has just ended (the caller sends the start), 0 on a failed send.
int devcoreRecoverStep(DeviceRecord* record);
// recoverythreads.cpp: thread bodies (threadStart with the port record). The reopen opens the
// port again (its index, its baud, vtports.ini consulted) and sets the port's reopen result on
// success; the close closes it.
unsigned devcoreReopenThread(void* argument);
unsigned devcoreCloseThread(void* argument);
// Stops every port's reopen or close thread (bounded) and forgets it; a port that a stopped
// reopen left open on the serial layer only is closed again.
void devcoreEndPortThreads();

// pushed.cpp
int devcoreVsdpStart(DeviceHandle* handle);
int devcoreVsdpRead(DeviceHandle* handle, VsdpData** data);

// hubsetup.cpp: the hub flags and capability byte ("Hub configuration is in conflict"), and the
// delay timers with the system delay correction.
int devcoreSetupHub(DeviceRecord* hub);
int devcoreSetupDelayTimers();
// radiosetup.cpp: a receiver as the probe found it, a transmitter as a scan found it.
int devcoreSetupReceiver(DeviceRecord* receiver, unsigned flags);
int devcoreSetupTransmitter(DeviceRecord* transmitter, int radioVersion);

// ---- Radio links, beacons, hubs and delay timers ----

// radiosetup.cpp (cont.)
// "RFTX%d-%d" with the port counted from 1 within the range; fills the info header.
void devcoreNameTransmitter(DeviceRecord* transmitter);
// Register 12 of a receiver, 19 of others: two bytes, high first, x 32 ns; 0 when unread.
double devcoreReadTimerResolution(DeviceRecord* record);
// A transmitter record from a radio cache record: at the address below the file's (which must
// be odd, 3..15), marked as cached, out of contact; listed in "links" with its handle in
// "generics". Null when the address does not fit or the pool is full.
DeviceRecord* devcoreMakeCachedTransmitter(int address, uint16_t linkId, int portIndex, int build,
                                           double timerResolution, double batteryScale, int linkKind);
// From a record file "rf%x%x.ini" of exactly 32 bytes, or null.
DeviceRecord* devcoreTransmitterFromFile(const char* fileName, int linkKind);
// From the first record file of the port that holds the link ID, or null.
DeviceRecord* devcoreFindCachedTransmitter(int portIndex, int linkKind, uint16_t linkId);
// Switches a receiver and its port to the speed (register 11); 1 when there is nothing to do.
int devcoreSetBaudDivider(DeviceRecord* receiver, int baud);

// radioscan.cpp (cont.)
// Two passes of a broadcast ping on the receiver's channel; up to capacity new transmitters
// into found. 0 when the ping could not be sent (port status 3).
int devcoreScanTransmitters(DeviceRecord* receiver, DeviceRecord** found, int* count, int capacity);
// The transmitter with the link ID on the channel at the first even address 2..14 that answers.
DeviceRecord* devcoreAddTransmitter(StationPort* port, int channel, uint16_t linkId, int wake, int radioKind);
// The device at the transmitter's address + 1, linked both ways; null when none answers.
DeviceRecord* devcoreProbeBehindTransmitter(DeviceRecord* transmitter);
// The receiver's link handle for the transmitter's address, when it holds no other transmitter.
DeviceHandle* devcoreClaimLinkHandle(DeviceRecord* transmitter, DeviceRecord* receiver);
// Channels of the kind no receiver is set to ("Illegal radio type specified" for another kind).
int devcoreFreeChannels(int radioKind, int* channels, int* count, DeviceRecord** firstReceiver);

// The two newer radio families, whose links have channels, slots and transmitters.
inline bool devcoreIsNewerRadio(int radioKind) {
    return radioKind == DEVCORE_RADIO_2048 || radioKind == DEVCORE_RADIO_4096;
}

// radiotuning.cpp
// Channels of a radio kind: 0..15 (2048), 1..10 (4096); 0 for any other kind.
int devcoreChannelRange(int radioKind, int* first, int* last);
// Power 1..100 to the transmit level 0..31; gain 1..100 to the AGC word (100: 0, automatic).
int devcoreTransmitPowerLevel(int power);
uint16_t devcoreAgcWord(int gain);
// A signal-strength byte in dB, -99..0.
int devcoreSignalDb(uint8_t raw);
int devcoreSetRadioAddress(int address, DeviceRecord* transmitter);
// 1 stored; 0 refused or not verified; another transport result.
int devcoreSetRadioChannel(DeviceRecord* record, int channel);
// Ends push mode, sends wake commands for up to 1 s (own address, or 2, 4, 6, 8 in turn) until
// one answers, waits 0.2 s. 1 when one answered.
int devcoreWakeTransmitter(DeviceRecord* transmitter, int ownAddress);
// Wake commands to every transmitter on the port for 1 s.
int devcoreWakeBroadcast(int portIndex);

// radiolink.cpp (cont.)
// Power and gain a start must restore on a kind-2048 transmitter of build 45 or later.
int devcoreRestoreTxRegisters(DeviceRecord* transmitter);

// beacons.cpp (cont.)
// Selects the beacons: 1 or 0 with the reason, or the last link-quality result.
int devcoreSetBeaconIds(const int* beaconIds, int count);
// The type 15 hub of an ID 1000..10000 and its index; the type 9 hub of an ID above and its mask.
DeviceRecord* devcoreFindIndexHub(int beaconId, uint8_t* index);
DeviceRecord* devcoreFindBeaconHub(int beaconId, uint8_t* mask);
// The IDs of the mask's set bits, as the application names them.
void devcoreListHubBeacons(DeviceRecord* hub, const uint8_t* mask, int* count, int* ids);
