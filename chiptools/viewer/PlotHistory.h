#pragma once
// The plot history: 50 channels of 1000 values each, entry 0 the newest. A ring buffer, so a new
// sample costs one write per channel instead of moving the whole history.
#include <array>

namespace sxview {

class PlotHistory {
  public:
    static constexpr int kChannels = 50;
    static constexpr int kDepth = 1000;

    // Entry k of a channel, 0 the newest. k is taken modulo the depth.
    double at(int channel, int k) const { return values_[channel][index(k)]; }
    double& at(int channel, int k) { return values_[channel][index(k)]; }

    // Makes room for a new entry 0 (every entry moves one place back) and stores the 50 values
    // there.
    void push(const double* values);
    // Takes the newest entry back out (entry k := entry k + 1).
    void unshift();
    // Zeroes every entry of the channels first .. first + count - 1.
    void clearChannels(int first, int count);

  private:
    int index(int k) const {
        int i = head_ + k % kDepth;
        return i >= kDepth ? i - kDepth : i;
    }

    std::array<std::array<double, kDepth>, kChannels> values_{};
    int head_ = 0;
};

}  // namespace sxview
