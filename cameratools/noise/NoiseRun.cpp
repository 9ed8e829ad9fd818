#include "cameratools/noise/NoiseRun.h"

NoiseSizeCheck CheckNoiseImageSizes(std::size_t lengthOne, std::size_t lengthOther) {
    const std::size_t d = lengthOne > lengthOther ? lengthOne - lengthOther : lengthOther - lengthOne;
    return {d >= 1, d > 1000};
}

NoiseVerdict JudgeNoise(long long sum, long long limit) {
    NoiseVerdict v;
    v.passed = sum < limit;
    v.errorLine = "Quantatative Error (Img1 -vs- Img2): " + std::to_string(sum);
    v.resultLine = v.passed ? "FINAL RESULT: Tests Passed" : "FINAL RESULT: Tests Failed";
    v.savedLine = "Resulting image(s) saved to 'Tollbench/Data/Images' directory.";
    return v;
}

int NoiseRunStatus(int chosenImageCount, std::optional<bool> comparisonPassed) {
    if (chosenImageCount <= 1) return 2;
    if (!comparisonPassed) return 0;
    return *comparisonPassed ? 1 : 0;
}
