// Decoding the replies of IMUs, URMs and VSDP devices into the data records of the reads.
#include <algorithm>
#include <cstring>

#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/core/core.h"
#include "devlib/timeutil.h"

namespace {

constexpr int kChannelTimeStamp = 0x40;
constexpr int kChannelItems535 = 0x08 | 0x10;
// Item id n has mask bit n - 529, so 535 to 537 are bits 6 to 8: 0x40 + 0x80 + 0x100 = 0x1C0.
constexpr uint16_t kMaskFirstSamples = 0x01C0;  // items 535..537
constexpr int kMissedStepLimit = 20;

void addMissed(DeviceRecord* r, int n) {
    // Callers may pass a raw difference: zero or less adds nothing, and one long gap of 50 adds
    // only 20.
    if (n > 0) r->failures += std::min(n, kMissedStepLimit);
}

bool firstAfterArming(const DeviceRecord& r) {
    return r.push.firstSampleAfterArming != 0;
}

// The time stamp of a sample from the device's 16-bit counter; false when the counter went
// back on a device that does not wrap.
bool stepTimeStamp(DeviceRecord* r, double* stamp) {
    SampleTiming& t = r->timing;
    const uint16_t counter = r->timeStampWord;
    // The first sample only sets the reference count; the accumulated time is not moved.
    if (t.firstSample) {
        t.firstSample = 0;
    } else {
        int diff = static_cast<int>(counter) - static_cast<int>(t.stampCount);
        if (diff < 0) {
            // Leaves before stampCount is updated, so the next sample is still measured against
            // the last accepted one.
            if (r->acq.noWrap) return false;
            // Undoes one wrap of the 16-bit counter: from 65530 to 4 gives -65526, then 10 ticks.
            // A gap of more than one full wrap cannot be told from a shorter one.
            diff += 65536;
        }
        t.accumulated += diff * r->imu.tickPeriod;
        if (r->modeWord == 2 && !firstAfterArming(*r) && r->acq.period > 0) {
            // The 0.1 keeps truncation from losing a step when the ticks fall slightly short: 2.95
            // periods becomes 3.05, so 3 steps and 2 missed samples.
            const int n = static_cast<int>(diff * r->imu.tickPeriod / r->acq.period + 0.1);
            addMissed(r, n - 1);
        }
    }
    t.stampCount = counter;
    *stamp = t.accumulated;
    return true;
}

// The sample time of a pushed device without time stamps: predicted, one period a sample.
double predictedTime(DeviceRecord* r) {
    const double at = r->acqExtras.sampleTime;
    // sampleTime holds the time of the next sample, so it must be set before the first pushed
    // sample is decoded.
    r->acqExtras.sampleTime += r->acq.period;
    return at;
}

// Bits 0 and 1 stay in place, bits 2 to 7 are mirrored onto 5 to 0, and overlaps are OR-ed: 0x84
// becomes 0x21. The low two bits of the result select the magnetometer axis in
// devcoreDecodeVsdpSample.
uint8_t hostOrderFlags(uint8_t f) {
    uint8_t out = f & 0x03;
    if (f & 0x04) out |= 0x20;
    if (f & 0x08) out |= 0x10;
    if (f & 0x10) out |= 0x08;
    if (f & 0x20) out |= 0x04;
    if (f & 0x40) out |= 0x02;
    if (f & 0x80) out |= 0x01;
    return out;
}

int16_t i16(const uint8_t* p) {
    return static_cast<int16_t>(devcoreLe16ToHost(p));
}

// The field bytes of the packet's field word by bit; 0 for bits that carry none.
int fieldBytes(int bit) {
    // Each width must match what the decoding case reads, since the sum of the widths before a
    // field is its offset in the packet.
    static const int kBytes[32] = {1, 2, 6, 6, 2, 1, 1, 2, 2, 4, 6, 8, 6, 6, 6, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 6, 6, 2};
    return kBytes[bit];
}

void decodeVector(const uint8_t* p, double scale, double* out) {
    for (int i = 0; i < 3; ++i) out[i] = i16(p + 2 * i) * scale;
}

// Unlike decodeVector, takes the words without the signed cast and without a scale.
void rawVector(const uint8_t* p, double* out) {
    for (int i = 0; i < 3; ++i) out[i] = devcoreLe16ToHost(p + 2 * i);
}

}  // namespace

// Builds the sample locally and copies it at the end, so a rejected sample leaves the caller's
// record untouched. The values come from fields of the record that the reply has already been
// copied into.
int devcoreDecodeImuSample(DeviceRecord* record, ImuData* out) {
    DeviceRecord* r = record;
    ImuData sample{};
    const int count = r->acq.sampleCount;
    // Brings a reading over count samples to the level of 16: with count 4, 1000 becomes 4000.
    // Counts outside 1 to 15 leave the word as it is.
    auto scaled = [count](uint16_t word) -> uint16_t {
        return count >= 1 && count <= 15 ? static_cast<uint16_t>(word * 16u / static_cast<unsigned>(count))
                                         : word;
    };
    double stamp = 0;
    bool stamped = false;
    const DataItemMap& map = r->imuMap;
    for (int i = 0; i < map.count; ++i) {
        const int id = map.entries[i].id;
        if (id >= 529 && id <= 537) {
            uint16_t word = scaled(r->imuSample.sensor[id - 529]);
            // Wraps at 16 bits, which amounts to flipping the top bit: 0x0000 becomes 0x8000 and
            // 0x9000 becomes 0x1000.
            if (id >= 535) word = static_cast<uint16_t>(word + 0x8000);
            sample.words[id - 529] = word;
        } else if (id >= 539 && id <= 541) {
            sample.extra[id - 539] = r->imuSample.extra[id - 539];
        } else if (id == 538) {
            sample.temperature =
                scaled(r->temperatureWord) * r->imu.temperatureScale + r->imu.temperatureOffset;
        } else if (id == 542) {
            if (!stepTimeStamp(r, &stamp)) return 0;
            stamped = true;
        }
    }
    // The device's time counts only when its channel is selected and item 542 was in the map.
    // Otherwise a polled sample gets the host's clock and the other modes the predicted time.
    if (!(r->acq.channelSelect & kChannelTimeStamp) || !stamped)
        stamp = r->modeWord == 0 ? timeutilNow() : predictedTime(r);
    sample.timeStamp = stamp;
    sample.itemMask = r->acq.channelSelectWord;
    // Clears the mask bits of items 535 to 537 for the first two samples after a start; the words
    // themselves are still delivered. The test precedes the increment, and the counter stops at 2.
    if (r->push.samplesSinceStart < 2 && (r->acq.channelSelect & kChannelItems535))
        sample.itemMask &= static_cast<uint16_t>(~kMaskFirstSamples);
    if (r->push.samplesSinceStart < 2) ++r->push.samplesSinceStart;
    std::memcpy(out, &sample, sizeof sample);
    return 1;
}

int devcoreDecodeUrmSample(DeviceRecord* record, int subUnit, UrmData* out) {
    DeviceRecord* r = record;
    // Sub-unit 2 is the second channel; 0 and 1 both mean the first.
    const int unit = subUnit == 2 ? 1 : 0;
    const UrmInfo& info = r->urm[unit];
    UrmData sample{};
    const unsigned count = r->urmWords[unit];
    const double clock = info.timing[0];
    // A clock of 0 from a descriptor gives no time of flight rather than a division by zero.
    double flight = 0;
    // With a count of 2000, a clock of 1000000 and delays totalling 0.0005, the flight is 0.002 -
    // 0.0005 = 0.0015. A result of zero or less leaves time and quality at 0 while valid stays 1.
    if (count != 0 && clock > 0) flight = count / clock - info.timing[2] - g_devcore.acquisition.systemDelay;
    if (flight > 0) {
        sample.timeOfFlight = flight;
        sample.quality = 255;
    }
    sample.valid = 1;
    // In mode 3 the URM shares the time that stepTimeStamp last accumulated for this record, so it
    // is as recent as the last IMU sample decoded.
    sample.timeStamp = (r->modeWord == 3 && (r->acq.channelSelect & kChannelTimeStamp))
                           ? r->timing.accumulated
                           : timeutilNow();
    int result = 1;
    // On a linked device the reply must carry the counter of the current start. A mismatch returns
    // 0, yet the sample is still copied out with valid at 0.
    if (devcoreIsLinked(*r) && r->urmQuality != r->push.startCounter) {
        sample.valid = 0;
        result = 0;
    }
    std::memcpy(out, &sample, sizeof sample);
    return result;
}

int devcoreDecodeVsdpSample(DeviceRecord* record, VsdpData* out) {
    DeviceRecord* r = record;
    VsdpSettings& v = r->vsdpSettings;
    // This sample lives in the record from packet to packet. Only valid is cleared, so fields the
    // packet lacks keep their earlier values and the valid bits tell which are new.
    VsdpData& s = r->acqExtras.vsdpSample;
    s.valid = 0;
    const uint8_t* packet = r->pushed[0].data;
    const int length = std::min(v.replyLength, DEVCORE_BUFFER_SIZE);
    const int type = length > 0 ? packet[0] : 0;
    uint32_t fields = 0;
    // The packet type fixes the field word: type 3 has bits 0 to 3, type 4 adds bit 4, and type
    // 100 uses the configured word.
    if (type == 3) {
        fields = 15;
    } else if (type == 4) {
        fields = 31;
    } else if (type == 100 && devcoreIsTamblin(*r)) {
        fields = v.fieldWord;
    }
    // A packet that cannot be read by this table, or a divisor of 0, gives no sample.
    if (type == 0 || fields == 0 || v.rateDivisor <= 0 || length < 2) {
        devcoreSetError("Unsupported packet config for %s", r->name);
        return 0;
    }
    const double samplePeriod = v.rateDivisor / 1000.0;
    int counter = packet[1];
    // The packet counter has 8 bits: after 254, a 1 is taken as 257, giving 257 - 254 - 1 = 2
    // missed. A repeated counter gives -1, which addMissed ignores.
    if (counter < v.lastCounter) {
        ++v.packetWraps;
        counter += 256;
    }
    if (r->modeWord == 2 && !firstAfterArming(*r)) addMissed(r, counter - v.lastCounter - 1);
    v.lastCounter = packet[1];
    s.counter = packet[1];
    // With 2 wraps, counter 3 and a period of 0.01, the stamp is 515 * 0.01 = 5.15.
    s.timeStamp = (v.packetWraps * 256.0 + packet[1]) * samplePeriod;

    const uint8_t* p = packet + 2;
    const uint8_t* end = packet + length;
    // Fields lie back to back in ascending bit order, so the loop has to run upwards and step over
    // each selected field.
    for (int bit = 0; bit < 32; ++bit) {
        if (!(fields & (1u << bit))) continue;
        const int n = fieldBytes(bit);
        // A packet that ends early keeps the fields decoded so far and still returns 1.
        if (p + n > end) break;
        switch (bit) {
            case 0:
                s.flags = p[0];
                s.hostFlags = hostOrderFlags(p[0]);
                s.valid |= DEVCORE_VSDP_FLAGS;
                break;
            case 2:
                // Dividing by the sample period turns an increment per sample into a rate.
                decodeVector(p, static_cast<double>(3.90625e-5f) / samplePeriod, s.accel);
                // One valid bit covers accel and rate together, so it needs both fields in the
                // field word.
                if (fields & 0x8) s.valid |= DEVCORE_VSDP_INERTIAL;
                break;
            case 3:
                decodeVector(p, static_cast<double>(6.25e-6f) / samplePeriod, s.rate);
                break;
            case 4: {
                // Each packet carries one axis, named by the flags decoded in case 0; 0 means
                // none. The axes gather in magCollected and are reported when the third arrives,
                // so a missed axis stays unmarked.
                const int axis = s.hostFlags & 0x03;
                if (axis == 0) break;
                s.mag[axis - 1] = i16(p) * 0.00025;
                v.magCollected |= DEVCORE_VSDP_MAG_X << (axis - 1);
                if (axis == 3) {
                    s.valid |= static_cast<uint32_t>(v.magCollected);
                    v.magCollected = 0;
                }
                break;
            }
            case 5:
                s.field5 = p[0];
                s.valid |= DEVCORE_VSDP_FIELD5;
                break;
            case 6:
                s.field6 = p[0] * 0.0234375;
                s.valid |= DEVCORE_VSDP_FIELD6;
                break;
            case 7:
                s.field7 = i16(p) * 0.0014648;
                s.valid |= DEVCORE_VSDP_FIELD7;
                break;
            case 8:
                s.field8 = i16(p) * static_cast<double>(0.05f);
                s.valid |= DEVCORE_VSDP_FIELD8;
                break;
            case 9:
                // devcoreJoystickRead reports these bytes for a board on a queued port. The aux
                // copy starts at the same byte, so it repeats the buttons and axes.
                r->joystickBytes.buttons = p[0];
                r->joystickBytes.axis1 = p[1];
                r->joystickBytes.axis2 = p[2];
                std::memcpy(r->joystickBytes.aux, p, 4);
                s.valid |= DEVCORE_VSDP_JOYSTICK;
                break;
            case 10:
                decodeVector(p, 0.0001, s.euler);
                s.valid |= DEVCORE_VSDP_EULER;
                break;
            case 28:
                // Raw fields share the arrays of the scaled ones and, having higher bits,
                // overwrite them; the valid bit tells which form the array holds.
                rawVector(p, s.accel);
                s.valid |= DEVCORE_VSDP_RAW_ACCEL;
                break;
            case 29:
                rawVector(p, s.rate);
                s.valid |= DEVCORE_VSDP_RAW_RATE;
                break;
            case 30:
                rawVector(p, s.mag);
                s.valid |= DEVCORE_VSDP_RAW_MAG;
                break;
            case 31:
                s.field8 = devcoreLe16ToHost(p);
                s.valid |= DEVCORE_VSDP_RAW_FIELD8;
                break;
            default:
                // The width is still added below, so the fields after it stay aligned.
                break;  // carried but not decoded
        }
        p += n;
    }
    std::memcpy(out, &s, sizeof s);
    return 1;
}
