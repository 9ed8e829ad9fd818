/*
 * Moves the ring's head one slot back for each new sample, so the newest value overwrites the
 * oldest.
 */
#include "chiptools/viewer/PlotHistory.h"

namespace sxview {

void PlotHistory::push(const double* values) {
    head_ = head_ == 0 ? kDepth - 1 : head_ - 1;
    for (int c = 0; c < kChannels; ++c) values_[c][head_] = values[c];
}

// The value taken out is not erased: its slot becomes entry 999.
void PlotHistory::unshift() {
    head_ = head_ == kDepth - 1 ? 0 : head_ + 1;
}

void PlotHistory::clearChannels(int first, int count) {
    for (int c = first; c < first + count && c < kChannels; ++c) values_[c].fill(0.0);
}

}  // namespace sxview
