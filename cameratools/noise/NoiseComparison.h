#pragma once
// The image noise test's comparison of two frames as the camera sent them (8-bit bitmap files,
// pixels from byte 1078): the histogram and sum of their byte differences, the six difference
// images and the results file.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t kNoisePixelOffset = 1078;
// Differences 0 to 200 each have a bin; a larger one is in none (the sum still has it).
inline constexpr int kNoiseBins = 201;

struct NoiseComparison {
    std::array<int, kNoiseBins> histogram{};  // pixel positions by their difference
    long long sum = 0;                        // the differences of every position, header included
};

// Compares the first m positions, m the shorter length.
NoiseComparison CompareNoiseImages(std::span<const unsigned char> one, std::span<const unsigned char> two);

// The difference images, by their file number.
enum class NoiseImage {
    Difference = 1,         // equal: image one's byte; differing: larger byte + |A - B|
    Inverted = 2,           // 255 - |A - B|
    Offset = 3,             // (A - B) + 128
    Amplified = 4,          // 5 (A - B) + 128
    AmplifiedThird = 5,     // 5 (A - C) + 128, C image three; only with three images
    InvertedAmplified = 6,  // 255 - 5 |A - B|
};

// A difference image, as long as image one, every value modulo 256. Its header (the positions
// below 1078) is image one's; the pixel positions up to m, the shorter length of images one and
// two, hold the image's value for each position, and those past m (where image two has no byte,
// and for AmplifiedThird where image three has none) the value of equal bytes: image one's byte
// for Difference, 255 for Inverted and InvertedAmplified, 128 for the others.
std::vector<unsigned char> NoiseDifferenceImage(NoiseImage which, std::span<const unsigned char> one,
                                                std::span<const unsigned char> two,
                                                std::span<const unsigned char> three = {});

// "Data/Images/noiseImage0N.bmp".
std::string NoiseImageFile(NoiseImage which);

inline constexpr char kNoiseResultsFile[] = "Data/Images/imgNoiseResults.txt";
// The results file: a line per bin, then the three images' lengths (0 for one not taken).
std::string NoiseResultsText(const NoiseComparison& c, std::size_t lengthOne, std::size_t lengthTwo,
                             std::size_t lengthThree);
