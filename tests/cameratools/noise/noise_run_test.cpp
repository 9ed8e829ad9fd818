// The noise run's size check and the status it ends with.
#include <gtest/gtest.h>

#include "cameratools/noise/NoiseRun.h"

namespace {

// Two tables of cases check the size comparison made between images and the status a noise run
// ends with. Unequal sizes set differ, and abort joins it once the gap passes 1000: 5000 against
// 6000 only differs, 5000 against 6001 also aborts. Pairs appear in both orders because the sizes
// are unsigned, where a plain subtraction would wrap.
TEST(NoiseRun, SizeCheck) {
    struct Case {
        std::size_t one, other;
        bool differ, abort;
    };
    for (const Case& c :
         {Case{5000, 5000, false, false}, Case{5000, 5001, true, false}, Case{5002, 5000, true, false},
          Case{5000, 6000, true, false}, Case{6000, 5000, true, false}, Case{5000, 6001, true, true},
          Case{6001, 5000, true, true}, Case{0, 5000, true, true}}) {
        const NoiseSizeCheck s = CheckNoiseImageSizes(c.one, c.other);
        EXPECT_EQ(s.differ, c.differ) << c.one << " vs " << c.other;
        EXPECT_EQ(s.abort, c.abort) << c.one << " vs " << c.other;
    }
}

// An empty passed means nothing was compared, so the chosen count alone tells a wanted single
// image (2) from a run cut down to one (0). A file not stored gives 0 even when the comparison
// passed.
TEST(NoiseRun, EndStatus) {
    struct Case {
        const char* what;
        int chosen;
        std::optional<bool> passed;
        bool stored;
        int status;
    };
    for (const Case& c :
         {Case{"a single image", 1, std::nullopt, true, 2},
          Case{"a count of 0 is a single image", 0, std::nullopt, true, 2},
          Case{"two images that pass", 2, true, true, 1}, Case{"two images that fail", 2, false, true, 0},
          Case{"three images that pass", 3, true, true, 1},
          Case{"cut to one image by their sizes", 2, std::nullopt, true, 0},
          Case{"an empty frame, nothing compared", 3, std::nullopt, true, 0},
          Case{"two images that pass, a file not stored", 2, true, false, 0},
          Case{"a single image not stored", 1, std::nullopt, false, 0}}) {
        EXPECT_EQ(NoiseRunStatus(c.chosen, c.passed, c.stored), c.status) << c.what;
    }
}

}  // namespace
