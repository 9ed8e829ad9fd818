/*
 * Simulates a joystick and a button board whose values travel inside an IMU's reply, and builds
 * the station that carries them. The IMU calls nextSample once per sample, which fixes the board's
 * kind and word, and then itemValue for each item of that reply. Joystick and analog values are
 * not latched: they are read as they stand when their item is built. The descriptor's map and the
 * device's reply both take their order from handheldReplyItems.
 */
#include "sim/stations/handheld.h"

#include "sim/stations/descriptorbuilder.h"
#include "sim/stations/personalities.h"

namespace sim {

namespace {
constexpr uint16_t kButtons = 291, kAxisX = 292, kAxisY = 293;
constexpr uint16_t kBoardLow = 298, kBoardHigh = 299, kAnalogA = 300, kAnalogB = 301;
constexpr uint16_t kTemperature = 538;
constexpr int kButtonSample = 1;
}  // namespace

void HandheldInputs::setJoystick(uint8_t buttons, uint8_t x, uint8_t y) {
    std::lock_guard<std::mutex> lock(m_);
    buttons_ = buttons;
    x_ = x;
    y_ = y;
}

void HandheldInputs::setBoardButtons(uint16_t buttons) {
    std::lock_guard<std::mutex> lock(m_);
    boardButtons_ = buttons;
}

void HandheldInputs::queueBoardButtons(const std::vector<uint16_t>& sequence) {
    std::lock_guard<std::mutex> lock(m_);
    queued_.insert(queued_.end(), sequence.begin(), sequence.end());
}

void HandheldInputs::setAnalog(int channel, uint8_t value) {
    std::lock_guard<std::mutex> lock(m_);
    if (channel >= 0 && channel < 4) analog_[channel] = value;
}

void HandheldInputs::setStuckKind(int kind) {
    std::lock_guard<std::mutex> lock(m_);
    stuckKind_ = kind;
}

void HandheldInputs::nextSample() {
    std::lock_guard<std::mutex> lock(m_);
    ++samples_;
    // kind_ starts at 0, so the first alternating sample is a button sample.
    kind_ = stuckKind_ >= 0 ? stuckKind_ : 1 - kind_;
    // An analog sample leaves the queue alone, so queued buttons wait for the next button sample.
    if (kind_ != kButtonSample) {
        word_ = 0;
        return;
    }
    uint16_t buttons = boardButtons_;
    if (!queued_.empty()) {
        buttons = queued_.front();
        queued_.pop_front();
    }
    // Bit 0 belongs to the kind, so a button given there is dropped: 0x8003 and 0x8002 both send
    // 0x8003, low byte 0x03 and high byte 0x80.
    word_ = static_cast<uint16_t>((buttons & 0xFFFE) | kButtonSample);
}

uint32_t HandheldInputs::itemValue(uint16_t id) const {
    std::lock_guard<std::mutex> lock(m_);
    const int firstChannel = kind_ == kButtonSample ? 0 : 2;
    switch (id) {
        case kButtons:
            return buttons_;
        case kAxisX:
            return x_;
        case kAxisY:
            return y_;
        case kBoardLow:
            return word_ & 0xFF;
        case kBoardHigh:
            return word_ >> 8;
        case kAnalogA:
            return analog_[firstChannel];
        case kAnalogB:
            return analog_[firstChannel + 1];
        default:
            return 0;
    }
}

uint64_t HandheldInputs::samples() const {
    std::lock_guard<std::mutex> lock(m_);
    return samples_;
}

std::vector<uint16_t> handheldReplyItems() {
    return {529, 530, 531,      532,    533,    534,       535,        536,      537,
            538, 542, kButtons, kAxisX, kAxisY, kBoardLow, kBoardHigh, kAnalogA, kAnalogB};
}

std::vector<uint8_t> handheldImuDescriptor(uint8_t address, int stationType) {
    Descriptor d;
    d.header(0).stationType(stationType, "IMU Station 2.0");
    d.entry(1, address).start();
    // item16 writes each value low byte first in two's complement, so -40 goes out as D8 FF.
    d.item16(16, {120, -40, 2500})
        .item16(17, {9000, 0, -4500})
        .item16(19, {10, kImuReadPeriodUnitCounts})
        .item16(21, {-2875, 952})
        .item(22, {4});
    d.item16(48, {0x0003}).item(49, {0x21, 2}).item(50, {10, 0});
    // The map is written by hand because endWithMap takes only a literal list, while these ids
    // come from a vector with one left out. 4 opens the map and 255 closes the descriptor.
    d.bytes({4});
    for (uint16_t id : handheldReplyItems())
        if (id != kTemperature) d.u16(id);  // the temperature comes without a map entry
    d.bytes({255});
    return sealDescriptor(d.data());
}

StationDeviceConfig handheldImuDevice(uint8_t address, int stationType,
                                      std::shared_ptr<HandheldInputs> inputs) {
    StationDeviceConfig c = imuDevice(address, handheldImuDescriptor(address, stationType));
    c.acquisition = true;
    // The temperature stays in this list although the map omits it, so it is still sent when
    // register 9 enables it.
    c.scenario.items = handheldReplyItems();
    c.scenario.handheld = std::move(inputs);
    return c;
}

}  // namespace sim
