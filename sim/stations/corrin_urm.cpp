#include "sim/stations/corrin_urm.h"

#include "sim/stations/personalities.h"
#include "sim/stations/stationdevice.h"

namespace sim {

namespace {
constexpr int kUrmStart = 15;
constexpr int kUrmRead = 14;
constexpr uint8_t kHeardRegister[2] = {18, 19};
constexpr int kChannelsAt = 2;   // in the start's payload: window start, length, channels
constexpr int kFlightBytes = 4;  // the two sub-units' words of the read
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

void UrmMicrophones::noteStart(uint8_t channels) {
    std::lock_guard<std::mutex> lock(m_);
    ++starts_;
    lastChannels_ = channels;
}

StationDeviceConfig corrinTrackerDevice(uint8_t address, std::shared_ptr<UrmMicrophones> microphones,
                                        int stationType) {
    StationDeviceConfig c = corrinDevice(address, corrinStationDescriptor(address, stationType));
    c.acquisition = true;
    c.scenario.microphones = std::move(microphones);
    return c;
}

bool StationDevice::handleCorrinUrm(int code, uint8_t echo, bool shortHeader, OutgoingFrame* out,
                                    bool* handled, const std::vector<uint8_t>& payload) {
    ImuAcquisition& a = *acquisition_;
    if (code == kUrmStart) {
        a.urmStart(payload);
        const uint8_t channels = payload.size() > kChannelsAt ? payload[kChannelsAt] : 0;
        if (const auto& mics = a.scenario().microphones) {
            mics->noteStart(channels);
            regs_[kHeardRegister[0]] = mics->heard(1, channels >> 4);
            regs_[kHeardRegister[1]] = mics->heard(2, channels & 0x0F);
        }
        *handled = reply(echo, {}, shortHeader, out);
        return true;
    }
    if (code == kUrmRead) {
        std::vector<uint8_t> words = a.urmSample();
        words.resize(kFlightBytes);
        *handled = reply(echo, words, shortHeader, out);
        return true;
    }
    return false;
}

}  // namespace sim
