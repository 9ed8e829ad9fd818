// The noise test's comparison of two frames: histogram, sum, the six difference images and the
// results file, on frames built byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <tuple>
#include <vector>

#include "cameratools/noise/NoiseComparison.h"
#include "cameratools/noise/NoiseRun.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A frame: a header of 1078 bytes of the given value and then the pixel bytes.
Bytes frame(unsigned char header, const Bytes& pixels) {
    Bytes f(kNoisePixelOffset, header);
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

Bytes pixelsOf(const Bytes& image) {
    return Bytes(image.begin() + kNoisePixelOffset, image.end());
}

// Counts the byte pairs that landed in a bin. When it equals one bin's count, the other bins must
// be empty, since counts are not negative.
int binTotal(const NoiseComparison& c) {
    return std::accumulate(c.histogram.begin(), c.histogram.end(), 0);
}

TEST(NoiseComparison, IdenticalFramesHaveOnlyBinZeroAndPass) {
    Bytes pixels(5000);
    // The product wraps modulo 256, and as 7 is odd the pixels run through all 256 byte values, so
    // equality is tried on each of them.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
    const Bytes a = frame(3, pixels), b = a;
    const NoiseComparison c = CompareNoiseImages(a, b);
    EXPECT_EQ(c.histogram[0], 5000);
    EXPECT_EQ(binTotal(c), 5000) << "no other bin";
    EXPECT_EQ(c.sum, 0);
    EXPECT_TRUE(JudgeNoise(c.sum, 500000).passed);
    struct Expect {
        NoiseImage image;
        int pixel;  // -1: image one's own bytes
    };
    // With d = 0 each formula shrinks to its constant: 255 for the two inverted images, 128 for
    // the two centred ones. The first image adds nothing to the larger byte and so gives back
    // image one's pixels.
    for (const Expect& e : {Expect{NoiseImage::Difference, -1}, Expect{NoiseImage::Inverted, 255},
                            Expect{NoiseImage::Offset, 128}, Expect{NoiseImage::Amplified, 128},
                            Expect{NoiseImage::InvertedAmplified, 255}}) {
        const Bytes d = NoiseDifferenceImage(e.image, a, b);
        ASSERT_EQ(d.size(), a.size());
        // The header has to come through unchanged, or the result would no longer be a bitmap of
        // the same size and palette.
        EXPECT_EQ(Bytes(d.begin(), d.begin() + kNoisePixelOffset), Bytes(kNoisePixelOffset, 3));
        EXPECT_EQ(pixelsOf(d), e.pixel < 0 ? pixels : Bytes(5000, static_cast<unsigned char>(e.pixel)))
            << "image " << static_cast<int>(e.image);
    }
}

TEST(NoiseComparison, EachImageValueOfAPairOfBytes) {
    // Worked by hand, modulo 256: d = |a - b|; 1: larger + d; 2: 255 - d; 3: a - b + 128;
    // 4: 5 (a - b) + 128; 6: 255 - 5 d.
    struct Case {
        int a, b;
        int one, two, three, four, six;
    };
    // The fourth case shows the wrapping. For 10 and 250, d is 240: 250 + 240 = 490 gives 234, 255
    // - 240 = 15, and -240 + 128 = -112 gives 144. Five times the difference is 1200, so -1200 +
    // 128 = -1072 gives 208 and 255 - 1200 = -945 gives 79. Clamping to 0..255 instead would fail
    // here.
    for (const Case& c : {Case{100, 100, 100, 255, 128, 128, 255}, Case{130, 127, 133, 252, 131, 143, 240},
                          Case{127, 130, 133, 252, 125, 113, 240}, Case{10, 250, 234, 15, 144, 208, 79},
                          Case{250, 10, 234, 15, 112, 48, 79}, Case{0, 255, 254, 0, 129, 133, 4}}) {
        const Bytes a = frame(0, {static_cast<unsigned char>(c.a)});
        const Bytes b = frame(0, {static_cast<unsigned char>(c.b)});
        // Each frame has a single pixel, so the byte just past the header is the whole result.
        auto at = [&](NoiseImage i) { return NoiseDifferenceImage(i, a, b)[kNoisePixelOffset]; };
        EXPECT_EQ(at(NoiseImage::Difference), c.one) << c.a << " vs " << c.b;
        EXPECT_EQ(at(NoiseImage::Inverted), c.two) << c.a << " vs " << c.b;
        EXPECT_EQ(at(NoiseImage::Offset), c.three) << c.a << " vs " << c.b;
        EXPECT_EQ(at(NoiseImage::Amplified), c.four) << c.a << " vs " << c.b;
        EXPECT_EQ(at(NoiseImage::InvertedAmplified), c.six) << c.a << " vs " << c.b;
    }
}

TEST(NoiseComparison, TheThirdImageComparesImageOneWithImageThree) {
    // Image two is all zeros so that a mix-up shows: 5 x 130 + 128 is 778, which wraps to 10, not
    // the 178 expected from image three.
    const Bytes a = frame(0, {130, 130, 130}), b = frame(0, {0, 0, 0}), c = frame(0, {120, 140, 130});
    const Bytes d = NoiseDifferenceImage(NoiseImage::AmplifiedThird, a, b, c);
    // 5 x 10 + 128, 5 x -10 + 128, equal.
    EXPECT_EQ(pixelsOf(d), (Bytes{178, 78, 128}));
    // Where image three ends early its missing bytes are taken as equal.
    const Bytes shortThree = frame(0, {120});
    EXPECT_EQ(pixelsOf(NoiseDifferenceImage(NoiseImage::AmplifiedThird, a, b, shortThree)),
              (Bytes{178, 128, 128}));
}

TEST(NoiseComparison, DifferencesAbove200AreInNoBinButInTheSum) {
    Bytes one, two;
    long long expected = 0;
    // 61 pairs, one for each difference from 195 to 255, lie on both sides of the last bin at 200.
    for (int d = 195; d <= 255; ++d) {
        one.push_back(0);
        two.push_back(static_cast<unsigned char>(d));
        expected += d;
    }
    const NoiseComparison c = CompareNoiseImages(frame(0, one), frame(0, two));
    EXPECT_EQ(c.sum, expected);
    for (int d = 195; d <= 200; ++d) EXPECT_EQ(c.histogram[d], 1) << d;
    // The bins 195 to 200 hold one pair each, and the other 55 pairs add to the sum alone.
    EXPECT_EQ(binTotal(c), 6) << "201 to 255 have no bin";
}

TEST(NoiseComparison, TheSumIsJudgedAgainstTheLimit) {
    // 1960 differences of 255 are 499,800; one more byte of 199 or 200 makes the two sums.
    for (auto [last, sum, passed] : {std::tuple{199, 499999LL, true}, std::tuple{200, 500000LL, false}}) {
        // Both frames get the same header byte, 9, so the header adds nothing and the sum comes
        // from the pixels alone.
        Bytes one(1961, 0), two(1960, 255);
        two.push_back(static_cast<unsigned char>(last));
        const NoiseComparison c = CompareNoiseImages(frame(9, one), frame(9, two));
        EXPECT_EQ(c.sum, sum);
        // The limit itself already fails: a sum must be below 500000 to pass.
        const NoiseVerdict v = JudgeNoise(c.sum, 500000);
        EXPECT_EQ(v.passed, passed) << sum;
        EXPECT_EQ(v.errorLine, "Quantatative Error (Img1 -vs- Img2): " + std::to_string(sum));
        EXPECT_EQ(v.resultLine, passed ? "FINAL RESULT: Tests Passed" : "FINAL RESULT: Tests Failed");
        // This line is the same for a pass and a failure.
        EXPECT_EQ(v.savedLine, "Resulting image(s) saved to 'Tollbench/Data/Images' directory.");
    }
}

TEST(NoiseComparison, DifferingHeadersCountInTheSumNotTheHistogram) {
    Bytes a = frame(0, Bytes(10, 50)), b = a;
    b[2] = 4;     // the file sizes differ
    b[100] = 60;  // a palette entry
    const NoiseComparison c = CompareNoiseImages(a, b);
    // The header differences are 4 - 0 and 60 - 0, and the ten equal pixels add nothing.
    EXPECT_EQ(c.sum, 64);
    EXPECT_EQ(c.histogram[0], 10);
    // Ten is the number of pixel pairs, so neither header difference was given a bin.
    EXPECT_EQ(binTotal(c), 10);
    // The difference images stay bitmaps of image one's header.
    for (NoiseImage i : {NoiseImage::Difference, NoiseImage::Inverted, NoiseImage::Offset,
                         NoiseImage::Amplified, NoiseImage::InvertedAmplified}) {
        const Bytes d = NoiseDifferenceImage(i, a, b);
        EXPECT_EQ(Bytes(d.begin(), d.begin() + kNoisePixelOffset),
                  Bytes(a.begin(), a.begin() + kNoisePixelOffset))
            << "image " << static_cast<int>(i);
    }
}

TEST(NoiseComparison, ImageOneLongerThanImageTwo) {
    const Bytes a = frame(1, {10, 20, 30, 40}), b = frame(1, {10, 25});
    const NoiseComparison c = CompareNoiseImages(a, b);
    EXPECT_EQ(c.sum, 5) << "only the shorter length is compared";
    // One pair is equal (10 and 10) and one differs by 5 (20 and 25). The third and fourth bytes
    // of image one have no partner and are not counted.
    EXPECT_EQ(c.histogram[0] + c.histogram[5], 2);
    // Image one's length; the positions image two lacks take each image's value for equal bytes.
    struct Case {
        NoiseImage image;
        Bytes pixels;
    };
    // The second pixel is worked from 20 and 25: 25 + 5 = 30, 255 - 5 = 250, -5 + 128 = 123, -25 +
    // 128 = 103 and 255 - 25 = 230. The last two pixels have no partner, so they show 30 and 40
    // themselves in the first image and 255 or 128 in the others.
    for (const Case& k :
         {Case{NoiseImage::Difference, {10, 30, 30, 40}}, Case{NoiseImage::Inverted, {255, 250, 255, 255}},
          Case{NoiseImage::Offset, {128, 123, 128, 128}}, Case{NoiseImage::Amplified, {128, 103, 128, 128}},
          Case{NoiseImage::InvertedAmplified, {255, 230, 255, 255}}}) {
        EXPECT_EQ(pixelsOf(NoiseDifferenceImage(k.image, a, b)), k.pixels)
            << "image " << static_cast<int>(k.image);
    }
    // Image two longer: the images keep image one's length.
    EXPECT_EQ(NoiseDifferenceImage(NoiseImage::Inverted, b, a).size(), b.size());
}

TEST(NoiseComparison, FramesShorterThanTheirHeader) {
    // Both lengths are below the pixel offset of 1078, so these frames hold header bytes only.
    const Bytes a(500, 9), b(400, 7);
    const NoiseComparison c = CompareNoiseImages(a, b);
    // The shorter length is 400 and each pair differs by 9 - 7 = 2, which gives 800.
    EXPECT_EQ(c.sum, 800);
    EXPECT_EQ(binTotal(c), 0);
    // Without pixels there is nothing to compute, and image one comes back as it was, at its own
    // 500 bytes.
    EXPECT_EQ(NoiseDifferenceImage(NoiseImage::Offset, a, b), a);
    // An empty frame leaves no pairs to compare, which gives a sum of 0 and not an error.
    EXPECT_EQ(CompareNoiseImages({}, a).sum, 0);
}

TEST(NoiseComparison, TheResultsFileListsEveryBinThenTheSizes) {
    NoiseComparison c;
    c.histogram[0] = 4000;
    c.histogram[200] = 3;
    const std::string text = NoiseResultsText(c, 2078, 2080, 0);
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with these two lines.
    EXPECT_EQ(
        text.rfind("Pixels with 0 Difference (Magnitude) = 4000\nPixels with 1 Difference (Magnitude) = 0\n",
                   0),
        0u);
    EXPECT_NE(text.find("\nPixels with 200 Difference (Magnitude) = 3\n\nImage sizes were 2078 2080 0 \n"),
              std::string::npos);
    // Bins 0 to 200 take 201 lines; the blank line and the line of sizes add two more.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 201 + 2);
    EXPECT_EQ(text.find("201 Difference"), std::string::npos);
}

TEST(NoiseComparison, FileNames) {
    EXPECT_EQ(NoiseImageFile(NoiseImage::Difference), "Data/Images/noiseImage01.bmp");
    EXPECT_EQ(NoiseImageFile(NoiseImage::InvertedAmplified), "Data/Images/noiseImage06.bmp");
}

}  // namespace
