#pragma once
// The bootloader QA test: programs the chip several times, alternating two test images, while
// injecting transmission faults into the 'Write Program Memory' traffic, and records each
// attempt in a results file. Nothing in the program starts it: the firmware update resets the
// settings with the second activation flag clear.
#include <string>

#include "chiptools/firmware/FirmwareHost.h"
#include "chiptools/firmware/FirmwareImage.h"

struct BootloaderTestSettings {
    bool activate = true;
    bool secondActivation = false;
    int iterations = 6;
    int partialPackets = 0;
    int forcedResends = 0;
    int corruptedPackets = 0;
    int retries = 10;
    int introduceDelays = 0;
    int supportAppMode = 0;
};

// The settings; the fault counts are used up by WriteProgramMemoryTest.
extern BootloaderTestSettings g_bootloaderTest;

inline constexpr const char* kTestImage1 = "StrixelTest.vtf";
inline constexpr const char* kTestImage2 = "StrixelTest_2.vtf";

// The settings the firmware update puts in place before it starts.
void ResetBootloaderTest();
// Both activation flags set: the firmware update also starts the test.
bool BootloaderTestActivated();

// A random integer from low to high inclusive; the generator is seeded from the date and time
// in seconds at every call.
int RandomInRange(int high, int low);

// One 'Write Program Memory' exchange with the configured faults and retries; page is the
// block's offset / 2048. True when the last pass was acknowledged.
bool WriteProgramMemoryTest(const ProgramBlock& bytes, int page);

// "BootloaderTestResults_SN<serial>_<mm>_<dd>_<yyyy>.txt" for the chip's serial number.
std::string BootloaderResultsFileName(long serialNumber);

// The test, on a worker thread of the chip page. Both test images are read from the current
// folder before the results file is made afresh there; either failing ends the test on status
// line 4 before the chip is touched (a link to an image is read; a FIFO in a file's place is not
// waited on, and no link in the results file's place is written through). A results line that cannot be
// written ends the test after the attempt under way, and line 4 says so.
void BootloaderTestThread(FirmwareHost& host);
