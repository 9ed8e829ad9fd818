#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/stations/imu_acquisition.h"

namespace sim {

// Misbehaviour of one device on demand. Counters count down as the device uses them up.
struct StationFaults {
    bool silent = false;      // hears everything, answers and pushes nothing
    double silentUntil = -1;  // silent as above until this time on the line's clock, then itself
    // Silent as above from this time on the line's clock, and what it was sending then stops
    // there too (a device that went dead in the middle of a reply or a camera's transfer).
    double silentFrom = 1e300;
    // >= 0: silentFrom becomes the time of the device's byte after this many more of them.
    int silentAfterBytes = -1;
    int silentRegister = -1;  // >= 0: reads and writes of this register go unanswered
    int dropReply = 0;        // n > 0: the n-th reply from now is not sent
    int badChecksum = 0;      // the next n replies carry a wrong last byte (check, or the echo)
    int badPushChecksum = 0;  // the next n pushed frames carry a wrong last byte
    int wrongEcho = 0;        // the next n replies carry another address's echo, check kept right
    int wrongLinkId = 0;      // the next n long-header replies carry another link ID
    double replyDelayUs = 0;  // every reply held back this long
    int splitReplyAt = 0;     // n > 0: replies longer than n go out as n bytes, a gap, the rest
    double splitGapUs = 0;
    std::vector<uint8_t> strayBytes;  // sent once, before the next reply or pushed frame
    // Radio transmitters: the next n answers to a broadcast carry the odd address above its own.
    int oddBroadcastEcho = 0;
};

// Frames a device sends without being asked, one each period, until a ping stops it.
struct StationPush {
    double period = 0.01;
    uint8_t code = 6;    // low nibble of each frame's echo byte (6: the reply to a read)
    int dataBytes = 12;  // data bytes of each frame
    // Pings heard and ignored before one stops the pushing; -1: none does. A stop sends 100
    // pings, so 150 lets the first stop at the device's address fail and the second succeed.
    int stubbornPings = 0;
};

struct StationDeviceConfig {
    uint8_t address = 0;
    int type = 1;          // register 0
    int build = 50;        // register 1
    int nvramBlocks = 32;  // register 3: NVRAM in 64-byte blocks
    int baud = 115200;     // the speed it listens and answers at
    int linkKind = 0;      // non-zero: a device behind a radio receiver, answering 0xB4 frames
    uint16_t linkId = 0;
    std::vector<std::pair<uint8_t, uint8_t>> registers;  // further register values
    std::vector<uint8_t> nvram;                          // NVRAM contents from address 0
    bool pushing = false;                                // pushes from each power-on by DTR
    StationPush push;

    // Acquisition: an IMU that answers starts and reads with samples of the scenario.
    bool acquisition = false;
    ImuScenario scenario;

    // PSECs: a simplex unit never answers its state commands.
    bool simplex = false;
};

struct StationBusConfig {
    bool poweredAtStart = true;  // before the host's first DTR change
    double bootSeconds = 0.003;  // silent this long after DTR rises
    uint32_t garbageSeed = 1;    // bytes heard at another speed
    // A Bluetooth serial module in front of the devices: "$$$" is answered "CMD", and "F,1\r"
    // then switches it to fast mode.
    bool bluetoothModule = false;
};

// A frame the bus saw whole on the wire, whether or not a device took it.
struct StationFrame {
    double time;   // its last byte
    int hostBaud;  // the host's line speed
    std::vector<uint8_t> bytes;
};

// A change of the host's DTR or RTS line.
struct LineChange {
    double time;
    std::string line;  // "DTR" or "RTS"
    bool on;
};

}  // namespace sim
