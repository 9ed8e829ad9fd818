/*
 * Keeps running latency figures for two devices and formats them as texts. Each tick advances one
 * counter shared by both, stores the samples given at that index and refreshes the extremes,
 * average and verdict. The caller runs start before the first tick.
 */
#include "stations/trackertests/LatencyStats.h"

namespace {

constexpr const char* kLatencyOk = "[ Latency OK ]";
constexpr const char* kLatencyHigh = "[ Latency HIGH ]";
// The first two ticks only count: the texts are shown from the third on.
constexpr int kHiddenTicks = 2;

}  // namespace

void LatencyStats::Device::clear() {
    max = 0;
    min = 0;
    failures = 0;
    samples.fill(0);
}

// The time is cut to whole microseconds, so 1999.9 is kept as 1999. A failed command still counts
// towards the extremes and the average.
void LatencyStats::Device::record(const LatencySample& s, int index) {
    const int f = static_cast<int>(s.microseconds);
    if (!s.ok) ++failures;
    texts.latest = std::to_string(f);
    texts.failures = std::to_string(failures);
    if (max == 0 || max < f) {
        max = f;
        texts.max = std::to_string(f);
    }
    // Zero stands for no minimum yet; without that test no positive time could fall below the
    // starting value.
    if (min == 0 || min > f) {
        min = f;
        texts.min = std::to_string(f);
    }
    samples[index] = f;
}

// count must be 1 to 100: zero would divide by zero, and more would read past the array. The
// division drops the fraction, so 10 and 11 average 10.
std::string LatencyStats::Device::averageOf(int count) const {
    int64_t sum = 0;
    for (int i = 1; i <= count; ++i) sum += samples[i];
    return std::to_string(sum / count);
}

void LatencyStats::start() {
    m_counter = 0;
    m_imu.clear();
    m_camera.clear();
    m_status = kLatencyOk;
    m_displayDelay = 0;
}

// Without the wrap, the sample after entry 100 would be written past the array's end.
void LatencyStats::restartCounterWhenFull() {
    if (m_counter > kSamples - 1) {
        m_full = true;
        m_counter = 1;
    }
}

bool LatencyStats::tick(const std::optional<LatencySample>& imu, const std::optional<LatencySample>& camera) {
    ++m_counter;
    const int divisor = m_full ? kSamples : m_counter;
    bool high = false;
    if (imu) {
        m_imu.record(*imu, m_counter);
        m_imu.texts.average = m_imu.averageOf(divisor);
        restartCounterWhenFull();
        // The uncut time is compared, so 30000.5 is HIGH although its text reads 30000. The
        // verdict is made afresh each tick.
        high = imu->microseconds > kHighMicroseconds;
    }
    if (camera) {
        m_camera.record(*camera, m_counter);
        m_camera.texts.average = m_camera.averageOf(m_counter);
        if (!imu) restartCounterWhenFull();
        high = high || camera->microseconds > kHighMicroseconds;
    }
    m_status = high ? kLatencyHigh : kLatencyOk;

    // The samples of the hidden ticks are already recorded by now and count in the figures shown
    // later.
    if (m_displayDelay < kHiddenTicks) {
        ++m_displayDelay;
        return false;
    }
    return true;
}
