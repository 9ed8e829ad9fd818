/*
 * Counts the differing bytes of two pictures, leaving out both ends and treating a byte held by
 * only one picture as wrong.
 */
#include "cameratools/page/PictureComparison.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kSkipped = 100;

// Copies at most n bytes of a picture into a zeroed buffer; returns how many it holds.
std::size_t fill(std::vector<unsigned char>& buffer, std::span<const unsigned char> picture, std::size_t n) {
    const std::size_t held = std::min({n, picture.size(), buffer.size()});
    if (held > 0) std::memcpy(buffer.data(), picture.data(), held);
    return held;
}

}  // namespace

int CountInvalidBytes(std::span<const unsigned char> testPicture, std::span<const unsigned char> reference,
                      std::size_t n) {
    if (n == 0) return kNothingReceivedCount;
    n = std::min(n, kSelfTestBufferSize);
    // Also protects the loop bound: for n below 100 the unsigned n - kSkipped would wrap to a huge
    // value.
    if (n <= 2 * kSkipped) return 0;
    std::vector<unsigned char> first(kSelfTestBufferSize, 0), second(kSelfTestBufferSize, 0);
    const std::size_t firstHeld = fill(first, testPicture, n);
    const std::size_t secondHeld = fill(second, reference, n);
    int count = 0;
    // For n = 201 only position 100 is compared.
    for (std::size_t i = kSkipped; i < n - kSkipped; ++i) {
        // Needed because the buffers' zero fill would otherwise match a real zero byte in the
        // longer picture.
        const bool onlyOneHolds = (i < firstHeld) != (i < secondHeld);
        if (onlyOneHolds || first[i] != second[i]) ++count;
    }
    return count;
}
