#pragma once
// The decisions of an image noise run that need no camera: how two frames' lengths compare, how
// the summed difference is judged, and the status the run ends with.
#include <cstddef>
#include <optional>
#include <string>

struct NoiseSizeCheck {
    bool differ = false;  // "TESTS FAILED", "Images Different Sizes.": lengths 1 or more apart
    bool abort = false;   // "Sizes Very Different Aborting Further Tests...": more than 1000 apart
};
NoiseSizeCheck CheckNoiseImageSizes(std::size_t lengthOne, std::size_t lengthOther);

inline constexpr char kNoiseFailedLine[] = "FINAL RESULT: Tests Failed";

struct NoiseVerdict {
    bool passed = false;     // the sum below the limit
    std::string errorLine;   // status line 8
    std::string resultLine;  // status line 17
    std::string savedLine;   // status line 9
};
NoiseVerdict JudgeNoise(long long sum, long long limit);

// The status line naming a file of the run that was not stored.
std::string NoiseUnsavedLine(const std::string& path);

// The status a run that was not cancelled ends with: 0 when a file of the run was not stored;
// else 2 for a run chosen as a single image, 1 or 0 as its comparison judged, and 0 when nothing
// was compared (a run cut to one image by its sizes, or one whose first or second frame came
// back empty).
int NoiseRunStatus(int chosenImageCount, std::optional<bool> comparisonPassed, bool everyFileStored);
