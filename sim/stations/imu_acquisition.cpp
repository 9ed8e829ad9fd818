/*
 * Builds the data of IMU and URM replies from a scenario of fixed, scripted or live values. Each
 * call of sample moves the script position, the time-stamp counter and any hand-held board on by
 * one, even if the reply is later dropped, so the host sees a gap in the counter. urmSample
 * changes nothing and reports the last start's counter.
 */
#include "sim/stations/imu_acquisition.h"

#include <algorithm>

#include "sim/stations/handheld.h"
#include "sim/stations/live_imu_words.h"

namespace sim {

namespace {

// The register 9 bit that enables an item; 0 for items always sent.
int itemBit(uint16_t id) {
    if (id == 529 || id == 530) return 0x01;
    if (id == 531) return 0x02;
    if (id >= 532 && id <= 534) return 0x04;
    if (id == 535 || id == 536) return 0x08;
    if (id == 537) return 0x10;
    if (id == 538) return 0x20;
    if (id == 542) return 0x40;
    return 0;
}

void put(std::vector<uint8_t>& out, uint16_t id, uint32_t value) {
    // The id's high byte is the item's size: 529 is 0x211, so two bytes go out, low byte first,
    // while 297 is 0x129 and gets one.
    const int size = (id >> 8) & 0xFF;
    for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> ImuAcquisition::sample(const std::array<uint8_t, 256>& regs) {
    // At time 0 a timed script never gets past steps that begin later than 0.
    return sample(regs, 0.0);
}

std::vector<uint8_t> ImuAcquisition::sample(const std::array<uint8_t, 256>& regs, double now) {
    // Called even when live words replace its result, because it also counts the sample and notes
    // the first one's time.
    const ImuWords* script = scripted(now);
    ImuWords liveWords;
    if (s_.live) {
        liveWords = s_.live->get();
        script = &liveWords;
    }
    // A register value outside 1 to 16 counts as 16. With the default reading of 100 that gives a
    // word of 1600; script and live words are sums already and are not multiplied.
    const int readings = regs[6] >= 1 && regs[6] <= 16 ? regs[6] : 16;
    counter_ = static_cast<uint16_t>(counter_ + s_.ticksPerSample + s_.counterJump);
    s_.counterJump = 0;
    if (s_.handheld) s_.handheld->nextSample();
    std::vector<uint8_t> out;
    for (uint16_t id : s_.items) {
        const int bit = itemBit(id);
        if (bit != 0 && !(regs[9] & bit)) continue;
        if (id >= 529 && id <= 537) {
            uint16_t word = script ? script->sensors[id - 529] : static_cast<uint16_t>(s_.reading * readings);
            // A sum of -1 (0xFFFF) becomes 0x7FFF, and 1600 becomes 34368.
            if (id >= 535) word = static_cast<uint16_t>(word + 0x8000);  // the sum in excess-32768
            put(out, id, word);
        } else if (id == 538) {
            put(out, id, script ? script->temperature : static_cast<uint16_t>(s_.temperature * readings));
        } else if (id == 542) {
            put(out, id, counter_);
        } else {
            put(out, id, s_.handheld ? s_.handheld->itemValue(id) : 0);
        }
    }
    return out;
}

void ImuAcquisition::urmStart(const std::vector<uint8_t>& payload) {
    urmStarts_.push_back({payload});
    // A shorter payload keeps the counter of the start before.
    if (payload.size() > 3) startCounter_ = payload[3];
}

std::vector<uint8_t> ImuAcquisition::urmSample() const {
    std::vector<uint8_t> out;
    for (uint16_t id : s_.urmItems) {
        if (id == 550 || id == 551) {
            put(out, id, s_.flightCounts[id - 550]);
        } else if (id == 297) {
            put(out, id, static_cast<uint8_t>(s_.wrongStartCounter ? startCounter_ + 1 : startCounter_));
        } else {
            put(out, id, 0);
        }
    }
    return out;
}

const ImuWords* ImuAcquisition::scripted(double now) {
    if (firstSampleAt_ < 0) firstSampleAt_ = now;
    const uint64_t n = samples_++;
    if (!s_.timed.empty()) {
        const ImuWords* words = &s_.timed.front().second;
        // The last step that has begun wins, hence the ascending order: with steps at 0, 2 and 5,
        // 3 seconds in gives the one at 2. Before the first step's time the first step holds.
        for (const auto& [from, step] : s_.timed)
            if (now - firstSampleAt_ >= from) words = &step;
        return words;
    }
    if (s_.perSample.empty()) return nullptr;
    return &s_.perSample[std::min<size_t>(n, s_.perSample.size() - 1)];
}

bool ImuAcquisition::ignoreStart() {
    if (s_.unansweredStarts == 0) return false;
    // A negative count is never lowered, so -1 ignores every start.
    if (s_.unansweredStarts > 0) --s_.unansweredStarts;
    return true;
}

bool ImuAcquisition::dropNext() {
    // Counts pushes even while dropEvery is 0; with 3, the 3rd, 6th and 9th are dropped.
    ++pushes_;
    return s_.dropEvery > 0 && pushes_ % static_cast<uint64_t>(s_.dropEvery) == 0;
}

}  // namespace sim
