// The tracker dialogs over a simulated station that has gone silent since the connection, counted
// by the frames the station saw on its line: a silent station costs a tick one time-out at most.
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include "app/shared/DriverErrorLog.h"
#include "res/ResourceIds.h"
#include "sim/stations/corrin_urm.h"
#include "sim/stations/handheld.h"
#include "stations/trackertests/DLG_MIC_LIFE.h"
#include "tests/stations/trackertests/StationPageFixture.h"

namespace {

using Commands = std::map<int, int>;  // command code -> frames

constexpr int kImuStart = 5, kUrmStart = 15, kRegisterRead = 1;

class SilentStation : public StationPageFixture {
  protected:
    void silence(sim::PtyStation& station) {
        station.bus().updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
    }
    // The direct frames of each command code the station saw since the last call.
    static Commands commandsSeen(sim::PtyStation& station) {
        Commands seen;
        for (const sim::StationFrame& f : station.bus().frames())
            if (f.bytes.size() > 1 && f.bytes[0] == 0xA5) ++seen[f.bytes[1] & 0x0F];
        station.bus().clearFrames();
        return seen;
    }
    // The messages of the driver error log's lines, each after its time.
    std::vector<std::string> driverErrors() {
        std::ifstream in(work.file(kDriverErrorLogPath));
        std::vector<std::string> errors;
        for (std::string line; std::getline(in, line);)
            if (const size_t at = line.find(" -  "); at != std::string::npos)
                errors.push_back(line.substr(at + 4));
        return errors;
    }
};

TEST_F(SilentStation, ASilentTrackerCostsAMicrophoneTickOneTimeOutAtMost) {
    sim::PtyStation& station =
        bench.addImuDevice(1, sim::corrinTrackerDevice(0, std::make_shared<sim::UrmMicrophones>()),
                           tbtest::StationBench::imuImage(12, 99));
    connectToStation();
    clickOnPage(IDC_TRACKER_MIC_LIFE);
    DLG_MIC_LIFE* microphones = tool<DLG_MIC_LIFE>();
    ASSERT_NE(microphones, nullptr);
    // Its ticks one at a time, over the tracker's two URM sub-units of two microphones each.
    onUi([&] { microphones->killTimer(1); });
    ASSERT_EQ(onUi([&] { return microphones->microphonesInUse(); }), 4);
    silence(station);
    commandsSeen(station);
    // One start, or one read of a heard flag with its four tries, or nothing but a log line.
    const std::vector<Commands> oneTimeOut = {{}, {{kUrmStart, 1}}, {{kRegisterRead, 4}}};
    for (int tick = 0; tick < 8; ++tick) {
        onUi([&] { microphones->OnTimer(1); });
        const Commands sent = commandsSeen(station);
        EXPECT_NE(std::find(oneTimeOut.begin(), oneTimeOut.end(), sent), oneTimeOut.end()) << "tick " << tick;
    }
    const std::vector<std::string> errors = driverErrors();
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[0], "URM start timed out");
    EXPECT_EQ(errors[1].rfind("Failed to get memory block at 18", 0), 0u) << errors[1];
}

TEST_F(SilentStation, ASilentImuGetsTwentyStartsBeforeTheButtonBoardGivesUp) {
    sim::PtyStation& station =
        bench.addImuDevice(1, sim::handheldImuDevice(0, 55, std::make_shared<sim::HandheldInputs>()),
                           tbtest::StationBench::imuImage(12, 88));
    connectToStation();
    silence(station);
    commandsSeen(station);
    clickOnPage(IDC_IMU_EXT_BUTTON_BOARD);
    ASSERT_TRUE(waitFor([&] { return !session.record().messageBoxes.empty(); }));
    EXPECT_EQ(session.record().messageBoxes[0].text, "Failed to Get Data");
    EXPECT_EQ(commandsSeen(station), (Commands{{kImuStart, 20}}));
}

}  // namespace
