/*
 * Holds the run's rules as pure functions, so the worker only supplies lengths, sums and outcomes.
 */
#include "cameratools/noise/NoiseRun.h"

NoiseSizeCheck CheckNoiseImageSizes(std::size_t lengthOne, std::size_t lengthOther) {
    const std::size_t d = lengthOne > lengthOther ? lengthOne - lengthOther : lengthOther - lengthOne;
    // Lengths 1000 apart differ but let the run go on; 1001 apart aborts.
    return {d >= 1, d > 1000};
}

NoiseVerdict JudgeNoise(long long sum, long long limit) {
    NoiseVerdict v;
    // A sum equal to the limit fails.
    v.passed = sum < limit;
    v.errorLine = "Quantatative Error (Img1 -vs- Img2): " + std::to_string(sum);
    v.resultLine = v.passed ? "FINAL RESULT: Tests Passed" : kNoiseFailedLine;
    v.savedLine = "Resulting image(s) saved to 'Tollbench/Data/Images' directory.";
    return v;
}

std::string NoiseUnsavedLine(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is named.
    return "Unable to Save '" + path.substr(path.rfind('/') + 1) + "' (See DriverErrorLog.txt)";
}

int NoiseRunStatus(int chosenImageCount, std::optional<bool> comparisonPassed, bool everyFileStored) {
    if (!everyFileStored) return 0;
    if (chosenImageCount <= 1) return 2;
    if (!comparisonPassed) return 0;
    return *comparisonPassed ? 1 : 0;
}
