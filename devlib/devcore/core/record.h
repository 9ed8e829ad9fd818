#pragma once
// The device record: what the core keeps about one device on a serial port, and the data-item
// maps that copy a reply's items into its fields. A plain record: clearing or copying it is a byte
// copy, and nothing in it points into itself; the item maps address its fields by offset.

#include <cstdint>

#include "devlib/devcore/devcore.h"
#include "devlib/devcore/frames.h"

struct StationPort;
struct ClassList;

// ---- Sizes ----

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

// ---- Data-item maps ----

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

// ---- The device record and its parts ----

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
