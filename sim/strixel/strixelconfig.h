#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace sim {

enum class ChipMode { Off, Booting, Application, Bootloader };

// Misbehaviour on demand. Counters count down as the chip uses them up.
struct StrixelFaults {
    bool silent = false;       // hears everything, answers and streams nothing
    int dropReply = 0;         // n > 0: the n-th reply from now is not sent
    int dropPacket = 0;        // n > 0: the n-th stream packet from now is not sent
    int corruptReplies = 0;    // the next n replies have their last byte (checksum or echo) altered
    int corruptPackets = 0;    // the next n packets have a wrong checksum
    int wrongEchoReplies = 0;  // the next n replies start with another address's echo (checksum kept right)
    double replyDelayMs = 0;   // every reply held back this long
    int splitReplyAt = 0;      // n > 0: replies longer than n are sent as n bytes, a gap, the rest
    double splitGapMs = 0;
    std::vector<uint8_t> strayBytes;  // sent once, before the next reply or packet
    int answerAddress = -1;           // >= 0: the chip answers at this address, whatever register 8 says
    int answerBaud = 0;               // > 0: the chip listens at this line speed, whatever register 14 says
    long haltAfterBytes = -1;         // >= 0: after this many more bytes out the chip falls silent
    // Bootloader write requests refused, by block number (image offset / 16): refusals left,
    // or -1 for every time.
    std::map<int, int> refuseBlocks;
};

// What the chip streams. Physical values are in the chip's frame.
struct StreamScenario {
    enum class Kind { Constant, Sine, Raw, Motion, Boresight };
    Kind kind = Kind::Constant;

    // Constant and the mean of Sine.
    std::array<double, 3> rate = {0, 0, 0};           // angular rate, rad/s
    std::array<double, 3> force = {0, 0, 9.80665};    // specific force, m/s^2
    std::array<double, 3> field = {0.22, 0.0, 0.41};  // magnetic field, Gauss
    std::array<double, 3> attitude = {0, 0, 0};       // roll, pitch, yaw in degrees

    // Sine: every quantity above swings by its amplitude at sineHz (axes a third apart).
    double sineHz = 1.0;
    double rateAmplitude = 0.5;
    double forceAmplitude = 1.0;
    double fieldAmplitude = 0.05;
    double attitudeAmplitude = 20.0;

    // Raw: the exact channel counts of packet n (the decoder's channel layout; 6-8 magnetometer).
    // It runs on the chip's thread under the chip's lock, so it must not call the chip.
    std::function<void(uint64_t n, int32_t* channels)> raw;

    // Motion: a carrier lying with one of its axes (1 Y, 2 Z) normal to the surface, turning
    // about that normal at turnRate rad/s (0 still); the chip is mounted as chip = mounting x carrier.
    int normalAxis = 2;
    double turnRate = 0.0;
    std::array<std::array<double, 3>, 3> mounting = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

    // Boresight: the extrinsic calibration done by hand, on the same carrier and mounting. Each
    // stream lies still for stillSeconds of chip time and then turns about the surface normal at
    // turnRate. The first stream has Z normal to the surface; a stream started after one that got
    // to its turning has the other axis (Z, Y, Z, ...) normal, as the utility's steps ask.
    double stillSeconds = 10.5;

    // Flags bits with a meaning for the viewer, in scenarios that ask for them: n > 0 sets the
    // sign mark (bit 2) / the counted flag (bit 3) in every n-th packet (ids counted from 0).
    int signMarkEvery = 0;
    int countedFlagEvery = 0;
};

struct StrixelConfig {
    uint8_t address = 0;
    int baudDivisor = 8;   // 115200
    int rateDivisor = 10;  // 100 Hz
    int packetType = 3;
    bool poweredAtStart = true;               // in application mode at once, without a boot window
    double bootWindowMs = 150;                // after power-on and reset: only the bootloader entry is heard
    double interByteGapMs = 20;               // a longer pause between request bytes restarts the parser
    double timeScale = 1.0;                   // stream runs this many times faster than real time
    bool crcRight = true;                     // answer of the bootloader's CRC check
    std::array<uint8_t, 8> tbitResults = {};  // registers 36-43 after the built-in test
    int bootloaderBaud = 115200;
    int firmwareVersionAfterUpdate = -1;  // >= 0: registers 1-2 after a good update
    // Bytes take their ten bit times on the line both ways, at the line rate of their speed. Off
    // only for a benchmark that measures the host alone (the chip then answers at once).
    bool lineTime = true;
    uint32_t garbageSeed = 1;    // what a host at another speed hears instead of the chip's bytes
    int deviceType = -1;         // >= 0: register 0 (23 makes it a Tamblin)
    std::vector<uint8_t> nvram;  // NVRAM contents from address 0 (a station descriptor)
    // The unlock key this chip opens its factory registers to; unset: the key in force
    // (devlib/devcore/guardcodes.h). A test gives it another to see a wrong key unlock nothing.
    std::optional<std::array<uint8_t, 16>> unlockKey;
};

}  // namespace sim
