/*
 * Turns the frames' bytes into figures, pictures and text without touching a camera, a file or
 * shared state. CompareNoiseImages yields the histogram and sum that NoiseResultsText and the
 * caller's verdict use; NoiseDifferenceImage builds one picture per call from the same bytes
 * through passValue. The sum takes in the bitmap header, while the histogram and the pictures'
 * computed values start at kNoisePixelOffset.
 */
#include "cameratools/noise/NoiseComparison.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The value of a pixel position whose bytes differ by delta (a - b, -255 to 255).
unsigned char passValue(NoiseImage which, int a, int delta) {
    const int magnitude = std::abs(delta);
    int v = 0;
    switch (which) {
        case NoiseImage::Difference:
            // a - delta is b, so the max is the larger byte: a = 10, b = 13 gives delta -3 and 13
            // + 3 = 16.
            v = std::max(a, a - delta) + magnitude;  // equal bytes: a itself
            break;
        case NoiseImage::Inverted:
            v = 255 - magnitude;
            break;
        case NoiseImage::Offset:
            v = delta + 128;
            break;
        case NoiseImage::Amplified:
        case NoiseImage::AmplifiedThird:
            // A delta of 25 gives 253, but 26 gives 258, which the mask below turns into 2.
            v = 5 * delta + 128;
            break;
        case NoiseImage::InvertedAmplified:
            v = 255 - 5 * magnitude;
            break;
    }
    // The mask wraps negative values too: delta -26 amplified is -2 and comes out as 254.
    return static_cast<unsigned char>(v & 0xFF);
}

}  // namespace

NoiseComparison CompareNoiseImages(std::span<const unsigned char> one, std::span<const unsigned char> two) {
    NoiseComparison c;
    const std::size_t m = std::min(one.size(), two.size());
    for (std::size_t i = 0; i < m; ++i) {
        const int d = std::abs(one[i] - two[i]);
        c.sum += d;
        // The bound also keeps the index inside the array, since d can reach 255.
        if (i >= kNoisePixelOffset && d < kNoiseBins) ++c.histogram[d];
    }
    return c;
}

std::vector<unsigned char> NoiseDifferenceImage(NoiseImage which, std::span<const unsigned char> one,
                                                std::span<const unsigned char> two,
                                                std::span<const unsigned char> three) {
    std::vector<unsigned char> out(one.begin(), one.end());
    const std::span<const unsigned char> other = which == NoiseImage::AmplifiedThird ? three : two;
    const std::size_t m = std::min(one.size(), two.size());
    // A first image no longer than the header skips the loop and comes back as a plain copy.
    for (std::size_t i = kNoisePixelOffset; i < one.size(); ++i) {
        const bool compared = i < m && i < other.size();
        // Delta 0 stands for a missing partner byte, so the tail looks like equal pixels.
        out[i] = passValue(which, one[i], compared ? one[i] - other[i] : 0);
    }
    return out;
}

std::string NoiseImageFile(NoiseImage which) {
    return "Data/Images/noiseImage0" + std::to_string(static_cast<int>(which)) + ".bmp";
}

std::string NoiseResultsText(const NoiseComparison& c, std::size_t lengthOne, std::size_t lengthTwo,
                             std::size_t lengthThree) {
    std::string text;
    char line[96];
    for (int k = 0; k < kNoiseBins; ++k) {
        std::snprintf(line, sizeof line, "Pixels with %d Difference (Magnitude) = %d\n", k, c.histogram[k]);
        text += line;
    }
    std::snprintf(line, sizeof line, "\nImage sizes were %zu %zu %zu \n", lengthOne, lengthTwo, lengthThree);
    return text + line;
}
