/*
 * Keeps a heard byte per microphone channel and copies the selected ones into the device's
 * registers when a URM start arrives. noteMicrophones counts the start first, then looks up both
 * sub-units' bytes for the channels it named. setHeard changes only the stored byte, so the
 * registers follow at the next start. Each UrmMicrophones call takes the one mutex for itself.
 */
#include "sim/stations/corrin_urm.h"

#include "sim/stations/personalities.h"
#include "sim/stations/stationdevice.h"

namespace sim {

namespace {
constexpr uint8_t kHeardRegister[2] = {18, 19};
constexpr int kChannelsAt = 2;  // in the start's payload: window start, length, channels
}  // namespace

void UrmMicrophones::setHeard(int subUnit, int channel, uint8_t value) {
    std::lock_guard<std::mutex> lock(m_);
    if (subUnit >= 1 && subUnit <= 2 && channel >= 0 && channel < kChannels)
        heard_[subUnit - 1][channel] = value;
}

uint8_t UrmMicrophones::heard(int subUnit, int channel) const {
    std::lock_guard<std::mutex> lock(m_);
    if (subUnit < 1 || subUnit > 2 || channel < 0 || channel >= kChannels) return 0;
    return heard_[subUnit - 1][channel];
}

uint64_t UrmMicrophones::starts() const {
    std::lock_guard<std::mutex> lock(m_);
    return starts_;
}

uint8_t UrmMicrophones::lastChannels() const {
    std::lock_guard<std::mutex> lock(m_);
    return lastChannels_;
}

uint64_t UrmMicrophones::startsChoosing(int subUnit, int channel) const {
    std::lock_guard<std::mutex> lock(m_);
    if (subUnit < 1 || subUnit > 2 || channel < 0 || channel >= kChannels) return 0;
    return chosen_[subUnit - 1][channel];
}

void UrmMicrophones::noteStart(uint8_t channels) {
    std::lock_guard<std::mutex> lock(m_);
    ++starts_;
    lastChannels_ = channels;
    // 0x3A counts channel 3 for sub-unit 1 and channel 10 for sub-unit 2. A nibble stays within 0
    // to 15, so these indexes need no range check.
    ++chosen_[0][channels >> 4];
    ++chosen_[1][channels & 0x0F];
}

StationDeviceConfig corrinTrackerDevice(uint8_t address, std::shared_ptr<UrmMicrophones> microphones,
                                        int stationType) {
    StationDeviceConfig c = corrinDevice(address, corrinStationDescriptor(address, stationType));
    c.acquisition = true;
    c.scenario.microphones = std::move(microphones);
    // Replaces the default list, which also has the start counter (297): a read then carries two
    // 2-byte words.
    c.scenario.urmItems = {550, 551};  // the two sub-units' words of the read
    return c;
}

void StationDevice::noteMicrophones(const std::vector<uint8_t>& payload) {
    const auto& mics = acquisition_->scenario().microphones;
    if (!mics) return;
    // A payload too short to hold the channel byte selects channel 0 for both sub-units and still
    // counts as a start.
    const uint8_t channels = payload.size() > kChannelsAt ? payload[kChannelsAt] : 0;
    mics->noteStart(channels);
    regs_[kHeardRegister[0]] = mics->heard(1, channels >> 4);
    regs_[kHeardRegister[1]] = mics->heard(2, channels & 0x0F);
}

}  // namespace sim
