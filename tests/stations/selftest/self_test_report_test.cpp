// The self-test report: a fresh file per run with line feeds, its header from the station's
// records, the close that may come twice, a full disk, and the exit when it cannot be created.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "stations/selftest/SelfTestReport.h"
#include "tests/stations/selftest/SelfTestFixture.h"
#include "tests/support/fullfs.h"
#include "ui/headless/Session.h"

namespace {

// The record starts zeroed, so fields a test does not name stay 0. strncpy pads a short text with
// zeros but adds no terminator to one that fills the field; the texts passed in here are all
// shorter than the 24 characters the field holds.
DeviceInfoHeader header(int slot, int type, int build, const char* typeText) {
    DeviceInfoHeader h{};
    h.stationSlot = slot;
    h.stationTypeCode = type;
    h.firmwareBuild = build;
    std::strncpy(h.stationTypeText, typeText, sizeof h.stationTypeText);
    return h;
}

class SelfTestReportTest : public SelfTestFixture {};

// Opening again drops what the first run wrote, so "first run" must be gone. An empty line still
// counts as a line: it adds a bare line feed, which is why the expected text ends in two.
TEST_F(SelfTestReportTest, EachRunStartsAFreshReportWithLineFeeds) {
    OpenSelfTestReport();
    WriteSelfTestReportLine("first run");
    CloseSelfTestReport();
    OpenSelfTestReport();
    WriteSelfTestReportLine("second run");
    WriteSelfTestReportLine("");
    CloseSelfTestReport();
    EXPECT_EQ(report(), "second run\n\n");
}

// Three closes in a row stand for a caller that closes on each tick. The repeats must leave the
// file as it is, and a line written while the report is closed is dropped without reopening it.
TEST_F(SelfTestReportTest, CloseMayComeEveryTickAndLinesAfterItGoNowhere) {
    OpenSelfTestReport();
    WriteSelfTestReportLine("kept");
    for (int tick = 0; tick < 3; ++tick) CloseSelfTestReport();
    EXPECT_FALSE(SelfTestReportOpen());
    WriteSelfTestReportLine("after the close");
    EXPECT_EQ(report(), "kept\n");
    // The next run opens it again.
    OpenSelfTestReport();
    EXPECT_TRUE(SelfTestReportOpen());
}

// No open comes first, so the line has nowhere to go. Writing must not create the file by itself,
// or a run with the report off would leave one behind.
TEST_F(SelfTestReportTest, WithTheReportOffNoFileIsMade) {
    WriteSelfTestReportLine("a test's line");
    EXPECT_FALSE(std::filesystem::exists(kSelfTestReportPath));
}

// Every line is refused on a full disk: the first refusal of a run shows why, once, and the run
// goes on; the next run starts with a report that has not failed yet.
TEST_F(SelfTestReportTest, OnAFullDiskTheFirstRefusedLineOfARunIsShownOnce) {
    // The refused write raises a message box. The automatic OK answers it, so that the run can go
    // on, and the session records the box for the checks at the end.
    ui::headless::Session session;
    session.robot().setAutoAnswer(ui::IDOK);
    // Filled inside the callback but compared after the skip check, since a machine that cannot
    // provide the full file system gives a reason to skip instead of results.
    std::vector<bool> failedAfterOpen;
    const std::string skipped = tbtest::RunOnFullFileSystem(dir_.file("Data"), [&] {
        for (int run = 0; run < 2; ++run) {
            OpenSelfTestReport();
            // Read between the open and the first line: in the second run this shows that the open
            // has cleared the failure left by the first.
            failedAfterOpen.push_back(SelfTestReportFailed());
            for (int i = 0; i < 3; ++i) WriteSelfTestReportLine("a test's line");
            CloseSelfTestReport();
            // The failure outlasts the close, so a caller may still ask about it once the run is
            // over. It is the next open that clears it.
            EXPECT_TRUE(SelfTestReportFailed()) << "run " << run;
        }
        // Read while the full file system is still in use: none of the six refused lines may have
        // left a part of itself in the file.
        EXPECT_EQ(file(kSelfTestReportPath), "");
    });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    EXPECT_EQ(failedAfterOpen, (std::vector<bool>{false, false}));
    const auto boxes = session.record().messageBoxes;
    // Two runs of three refused lines make six refusals but two boxes. The assertion also stops
    // the test before boxes[0] is read from an empty list.
    ASSERT_EQ(boxes.size(), 2u) << "one a run";
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, "Application Error");
        EXPECT_EQ(box.text, SelfTestReportWriteErrorText(ENOSPC));
    }
    // The loop compares with the function that builds the message, which would follow a change in
    // its wording. Here the text is spelled out once, with the path and the system's words for
    // ENOSPC.
    EXPECT_EQ(boxes[0].text,
              "ERROR: The self-test report Data/SelfTestReport.txt could not be written (No space left on "
              "device).\nThe report does not hold all of this run's results.");
}

// A line the disk cuts short is taken back, so the next one that finds room starts a line of its
// own; the failure is shown once.
TEST_F(SelfTestReportTest, AFullDiskLeavesWholeLinesOnly) {
    ui::headless::Session session;
    session.robot().setAutoAnswer(ui::IDOK);
    // The helper does the filling and the checking and knows nothing of this report: it gets four
    // callables, to open it, write a line, close it and name its path. A non-empty return is the
    // reason to skip.
    const std::string skipped = tbtest::ExpectWholeLinesAcrossAFullDisk(
        dir_.file("Data"),
        {[] { OpenSelfTestReport(); }, [](const std::string& text) { WriteSelfTestReportLine(text); },
         [] { CloseSelfTestReport(); }, [] { return std::string(kSelfTestReportPath); }});
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    // Asked after the helper has finished: a line that found room later does not take back the
    // failure.
    EXPECT_TRUE(SelfTestReportFailed());
    EXPECT_EQ(session.record().messageBoxes.size(), 1u);
}

// The counterpart of the full disk tests: the flag must stay down through open, write and close
// when the line gets through.
TEST_F(SelfTestReportTest, AReportThatIsWrittenHasNotFailed) {
    OpenSelfTestReport();
    WriteSelfTestReportLine("kept");
    CloseSelfTestReport();
    EXPECT_FALSE(SelfTestReportFailed());
    EXPECT_EQ(report(), "kept\n");
}

// Only 0 and 1 have a name. -1 and 2 lie just outside on either side, so the fallback is checked
// in both directions.
TEST_F(SelfTestReportTest, ConnectionDetailsFollowThePortProbe) {
    EXPECT_EQ(ConnectionDetailsText(0), "CONNECTION DETAILS: Serial");
    EXPECT_EQ(ConnectionDetailsText(1), "CONNECTION DETAILS: USB");
    EXPECT_EQ(ConnectionDetailsText(-1), "CONNECTION DETAILS: Unknown");
    EXPECT_EQ(ConnectionDetailsText(2), "CONNECTION DETAILS: Unknown");
}

// The header for the chosen station of each kind.
struct HeaderCase {
    // Becomes the end of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    // 1 makes the camera's header the tested station's; the other cases use 0, which takes the
    // IMU's.
    int selectedClass;
    // Whether the record is handed over; false passes a null pointer.
    bool imu, camera;
    int type;
    // Goes into the camera header's firmwareBuild, which the report prints as DEVICE VERSION. The
    // FIRMWARE REVISION line comes from the camera's own firmwareVersion, 7 in these cases.
    int cameraVersion;
    double temperature;
    std::vector<std::string> expected;
};

class ReportHeaderTest : public SelfTestFixture, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ReportHeaderTest, SaysWhichStationWasTested) {
    const HeaderCase& c = GetParam();
    // Both records are filled in each case, with different slots and texts, so a header taken from
    // the wrong one shows in the lines.
    ImuInfo imu{};
    imu.header = header(3, c.type, 57, "TB3 Station v1.2");
    CameraInfo camera{};
    camera.header = header(5, c.type, c.cameraVersion, "Camera Station v2.0");
    camera.firmwareVersion = 7;
    ReportHeaderFacts f;
    f.anyDevice = true;
    f.selectedClass = c.selectedClass;
    f.imu = c.imu ? &imu : nullptr;
    f.camera = c.camera ? &camera : nullptr;
    f.station = c.selectedClass == 1 ? &camera.header : &imu.header;
    f.imuSerial = 123456;
    f.cameraSerial = 4242;
    // Collects the ports asked for. Slots count from 0 and ports from 1, so slot 3 must give 4 and
    // slot 5 must give 6. Comparing the whole list also catches a second probe.
    std::vector<int> probed;
    f.portKind = [&](int com) {
        probed.push_back(com);
        return 1;
    };
    f.readTemperature = [&] { return c.temperature; };
    EXPECT_EQ(SelfTestReportHeader(f), c.expected);
    // The probe asks for the chosen device's own port.
    EXPECT_EQ(probed, std::vector<int>{c.selectedClass == 1 ? 6 : 4});
}

// The lines shared by the IMU cases, from the values set in the test: the probe's answer 1 gives
// USB, slot 3 gives port 4, and build 57 and serial 123456 appear as they are.
const std::vector<std::string> kImuBlock = {"CONNECTION DETAILS: USB",
                                            "DESCRIPTOR VERSION: TB3 Station v1.2",
                                            "STATION & PORT: 4",
                                            "",
                                            "DEVICE FOUND: IMU (Inertial Measurement Unit)",
                                            "FIRMWARE REVISION: 57",
                                            "SERIAL NUMBER: 123456"};

// Takes the first list by value, so kImuBlock itself stays unchanged. Nesting puts lines in front:
// with(with({warning}, kImuBlock), {temperature}) gives the warning, the block, then the
// temperature.
std::vector<std::string> with(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// Temperatures are cut toward zero, 31.9 to 31 and -4.5 to -4, and a reading of 0.0 counts as a
// failed read. Types 70 and 99 get no temperature line, while 100 gets one again. For types 20 and
// 21 the warning depends on the camera's version: 0 and 101 bring it, 102 does not. It comes
// first, ahead of the connection line. The camera block ends in an empty line and has no
// temperature.
INSTANTIATE_TEST_SUITE_P(
    Stations, ReportHeaderTest,
    ::testing::Values(HeaderCase{"imu", 0, true, false, 62, 0, 31.9,
                                 with(kImuBlock, {"TEMPERATURE: 31 Degrees Celsius"})},
                      HeaderCase{"imu_below_zero", 0, true, false, 62, 0, -4.5,
                                 with(kImuBlock, {"TEMPERATURE: -4 Degrees Celsius"})},
                      HeaderCase{"imu_read_failed", 0, true, false, 100, 0, 0.0,
                                 with(kImuBlock, {"TEMPERATURE: IMU Read Failed"})},
                      // A Corrin tracker's temperature is not read.
                      // Without a camera its record is empty (version 0): a Lumo is an older one.
                      HeaderCase{"lumo_without_camera", 0, true, false, 21, 0, 31.0,
                                 with(with({"WARNING: Unsupported Type Detected"}, kImuBlock),
                                      {"TEMPERATURE: 31 Degrees Celsius"})},
                      HeaderCase{"lumo1_without_camera", 0, true, false, 20, 0, 31.0,
                                 with(with({"WARNING: Unsupported Type Detected"}, kImuBlock),
                                      {"TEMPERATURE: 31 Degrees Celsius"})},
                      HeaderCase{"lumo_with_newer_camera", 0, true, true, 21, 102, 31.0,
                                 with(kImuBlock, {"TEMPERATURE: 31 Degrees Celsius"})},
                      HeaderCase{"corrin", 0, true, false, 70, 0, 25.0, kImuBlock},
                      HeaderCase{"corrin_last", 0, true, false, 99, 0, 25.0, kImuBlock},
                      HeaderCase{"camera",
                                 1,
                                 false,
                                 true,
                                 62,
                                 105,
                                 25.0,
                                 {"CONNECTION DETAILS: USB", "DESCRIPTOR VERSION: Camera Station v2.0",
                                  "STATION & PORT: 6", "", "DEVICE FOUND: Camera", "DEVICE VERSION: 105",
                                  "FIRMWARE REVISION: 7", "SERIAL NUMBER: 4242", ""}},
                      HeaderCase{"old_lumo_camera",
                                 1,
                                 false,
                                 true,
                                 21,
                                 101,
                                 25.0,
                                 {"WARNING: Unsupported Type Detected", "CONNECTION DETAILS: USB",
                                  "DESCRIPTOR VERSION: Camera Station v2.0", "STATION & PORT: 6", "",
                                  "DEVICE FOUND: Camera", "DEVICE VERSION: 101", "FIRMWARE REVISION: 7",
                                  "SERIAL NUMBER: 4242", ""}},
                      HeaderCase{"newer_lumo_camera",
                                 1,
                                 false,
                                 true,
                                 20,
                                 102,
                                 25.0,
                                 {"CONNECTION DETAILS: USB", "DESCRIPTOR VERSION: Camera Station v2.0",
                                  "STATION & PORT: 6", "", "DEVICE FOUND: Camera", "DEVICE VERSION: 102",
                                  "FIRMWARE REVISION: 7", "SERIAL NUMBER: 4242", ""}}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST_F(SelfTestReportTest, AStationTypeTextThatFillsItsFieldIsReadWithinIt) {
    ImuInfo imu{};
    imu.header = header(0, 62, 1, "");
    // Overwrites the whole field, terminator included, so a reader that looks for a closing zero
    // would run on into whatever follows the field.
    std::memset(imu.header.stationTypeText, 'A', sizeof imu.header.stationTypeText);
    ReportHeaderFacts f;
    f.anyDevice = true;
    f.station = &imu.header;
    const std::vector<std::string> lines = SelfTestReportHeader(f);
    // Stops here if the list is too short, since the next line indexes into it. The description is
    // the second line, after the connection details.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "DESCRIPTOR VERSION: " + std::string(24, 'A'));
}

// Both conditions are tested apart: first the records are there but anyDevice is not set, then a
// device is reported but no station header is given. Either lack alone gives an empty list.
TEST_F(SelfTestReportTest, WithoutADeviceOrARecordTheHeaderIsEmpty) {
    ImuInfo imu{};
    ReportHeaderFacts none;
    none.station = &imu.header;
    none.imu = &imu;
    none.selectedClass = 3;  // a VSDP device: no IMU or camera block
    EXPECT_TRUE(SelfTestReportHeader(none).empty());
    ReportHeaderFacts noRecord;
    noRecord.anyDevice = true;
    EXPECT_TRUE(SelfTestReportHeader(noRecord).empty());
}

// Type 70 has no temperature line, so no readTemperature is supplied. Slot 0 prints as port 1, the
// probe's 0 gives Serial, and the serial number left unset prints as 0.
TEST_F(SelfTestReportTest, TheHeaderGoesIntoTheReport) {
    ImuInfo imu{};
    imu.header = header(0, 70, 12, "Corrin v3");
    ReportHeaderFacts f;
    f.anyDevice = true;
    f.station = &imu.header;
    f.imu = &imu;
    f.portKind = [](int) { return 0; };
    OpenSelfTestReport();
    WriteSelfTestReportHeader(f);
    CloseSelfTestReport();
    EXPECT_EQ(report(),
              "CONNECTION DETAILS: Serial\nDESCRIPTOR VERSION: Corrin v3\nSTATION & PORT: 1\n\n"
              "DEVICE FOUND: IMU (Inertial Measurement Unit)\nFIRMWARE REVISION: 12\nSERIAL NUMBER: 0\n");
}

class SelfTestReportExitTest : public SelfTestFixture {
  protected:
    // The session runs a UI thread, and a plain fork would carry over only the calling thread. In
    // this style the child starts the program anew and runs the test from its beginning, so the
    // lines ahead of EXPECT_EXIT are carried out there too.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SelfTestReportExitTest, AReportThatCannotBeCreatedEndsTheProgram) {
    // Without its directory the report cannot be created. The expected outcome is a box, then exit
    // code 1; the pattern is matched against the child's error output, hence the escaped brackets.
    std::filesystem::remove_all("Data");
    EXPECT_EXIT(
        {
            ui::headless::Session session;
            session.robot().setAutoAnswer(ui::IDOK);
            session.onUi([] { OpenSelfTestReport(); });
        },
        ::testing::ExitedWithCode(1),
        "last message box: \\[Application Error\\] ERROR: Application Directory");
}

// A link planted in the report's place is refused as a report that cannot be created; were it
// followed, the open would return and the child end with status 2.
TEST_F(SelfTestReportExitTest, ALinkPlantedInTheReportsPlaceIsNotWrittenThrough) {
    // The target is an existing file, so an open that followed the link would find something to
    // open. That keeps a refusal of the link apart from a mere missing target.
    const std::string target = dir_.write("elsewhere.txt", "keep me");
    ASSERT_EQ(::symlink(target.c_str(), kSelfTestReportPath), 0);
    EXPECT_EXIT(
        {
            ui::headless::Session session;
            session.robot().setAutoAnswer(ui::IDOK);
            session.onUi([] { OpenSelfTestReport(); });
            std::_Exit(2);
        },
        ::testing::ExitedWithCode(1),
        "last message box: \\[Application Error\\] ERROR: Application Directory");
}

}  // namespace
