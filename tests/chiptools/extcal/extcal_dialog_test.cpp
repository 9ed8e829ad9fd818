// The boresight calibration against the simulated chip's motion scenario on a pseudo-terminal,
// at a raised time scale: the six steps on the dialog's own timer, the instruction and validity
// boxes, and the matrix that Apply writes into registers 44-61.
#include <gtest/gtest.h>

#include <cmath>

#include "chiptools/common/ChipGlobals.h"
#include "chiptools/extcal/DLG_SX_ExtCal.h"
#include "chiptools/extcal/ExtCalGlobals.h"
#include "devlib/vsdp/vsdpregisters.h"
#include "res/ResourceIds.h"
#include "tests/chiptools/common/ChipBench.h"

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
using chiptest::ChipBench;
using namespace std::chrono_literals;

constexpr double kPi = 3.14159265358979323846;
constexpr auto kPhaseBound = 60000ms;  // a phase takes about a second here; sanitizers are slow

const Matrix kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// Axis 0 turns about X; any other value turns about Y.
Matrix rotation(int axis, double degrees) {
    const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
    if (axis == 0) return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

// Ten times faster than real time: 2000 packets a second, which needs the 921600-baud line.
sim::StrixelConfig fastChip() {
    sim::StrixelConfig cfg;
    cfg.timeScale = 10;
    // 2000 packets of 19 bytes are 38000 bytes a second, while 115200 baud carries about 11520 at
    // ten bits a byte.
    cfg.baudDivisor = 1;
    return cfg;
}

// Runs the dialog on the session's UI thread while the test thread acts as the user through the
// robot and as the carrier through the chip's scenario. Dialog state is read by way of onUi, so
// that it is not touched while the dialog's timer is changing it.
class ExtCalTest : public ::testing::Test {
  protected:
    void SetUp() override { bench = std::make_unique<ChipBench>(fastChip()); }

    sim::StrixelChip& chip() { return bench->chip.chip(); }
    ui::headless::Robot& robot() { return session.robot(); }
    int step() {
        return session.onUi([this] { return dlg.step(); });
    }
    // Waits for exactly step n, so a step that starts and ends between two polls would be missed.
    bool waitStep(int n, std::chrono::milliseconds bound = kPhaseBound) {
        return robot().waitUntil([&] { return step() == n; }, bound);
    }
    // Replaces the chip's whole scenario. It stays in force until the next call, so each phase of
    // a test has to set its own.
    void scenario(int normalAxis, double turnRate, const Matrix& mounting) {
        sim::StreamScenario s;
        s.kind = sim::StreamScenario::Kind::Motion;
        s.normalAxis = normalAxis;
        s.turnRate = turnRate;
        s.mounting = mounting;
        chip().setScenario(s);
    }
    // Opens the dialog and answers its configuration box.
    void open() {
        // doModal blocks until the dialog closes, so it runs on the UI thread and leaves this one
        // free to answer the box.
        session.start([this] { dlg.doModal(); });
        const auto box = robot().answerMessageBox(ui::IDOK, 20000ms);
        EXPECT_EQ(box.caption, "Configuration Succeeded");
        EXPECT_EQ(box.text, "Device set to Packet Type 3 at 200Hz.");
        ASSERT_TRUE(robot().waitUntil([this] { return dlg.hasTimer(DLG_SX_ExtCal::kTimer); }));
    }
    // The whole process with the chip mounted as given; true when it ran to the end.
    bool runProcess(const Matrix& mounting, double turnRate = 2.0) {
        // The still phase on the Z face must already be streaming when step 1 begins to collect.
        scenario(2, 0.0, mounting);
        robot().click(dlg, IDC_EC_RUN_PROCESS);
        if (!waitStep(2)) return false;
        scenario(2, turnRate, mounting);
        // A validity error would end this wait as well. The step tells them apart: the instruction
        // is up at step 3.
        if (!robot().waitUntil([this] { return robot().messageBoxUp(); }, kPhaseBound)) return false;
        if (step() != 3) return false;
        // The user turns the carrier onto its Y face while the instruction is up.
        scenario(1, 0.0, mounting);
        EXPECT_FALSE(dlg.hasTimer(DLG_SX_ExtCal::kTimer)) << "the timer stops around the box";
        const auto box = robot().answerMessageBox(ui::IDOK);
        EXPECT_EQ(box.caption, "Instructions");
        EXPECT_TRUE(dlg.hasTimer(DLG_SX_ExtCal::kTimer));
        if (!waitStep(4)) return false;
        scenario(1, turnRate, mounting);
        if (!robot().waitUntil([this] { return step() == 0 || robot().messageBoxUp(); }, kPhaseBound))
            return false;
        // The step can read 0 just before an error box appears. Settling gives such a box time to
        // come up, so that a failed run is not taken for a finished one.
        robot().settle();
        return !robot().messageBoxUp() && step() == 0;
    }
    Matrix matrix() {
        return session.onUi([] { return g_sxBoresightMatrix; });
    }
    // The count that Apply wrote for element (r, c), from the chip's registers.
    int written(int r, int c) {
        const auto regs = chip().registers();
        // Each element takes two registers, row by row: (0, 0) is at 44, (1, 1) at 44 + 2 * 4 = 52
        // and (2, 2) at 60. The cast restores the sign, so 0x8001 reads as -32767.
        return static_cast<int16_t>(vsdpRegisterValue(regs.data(), 44 + 2 * (3 * r + c), 2));
    }

    // Members are destroyed in reverse order, so the UI session ends while the simulated chip
    // still exists.
    std::unique_ptr<ChipBench> bench;
    ui::headless::Session session;
    DLG_SX_ExtCal dlg;
};

TEST_F(ExtCalTest, IdentityMountingWritesTheIdentityEnablesAndSaves) {
    open();
    // Register 16 holds the packet type and register 15 the rate divisor; 5 is the 200 Hz named in
    // the configuration box.
    EXPECT_EQ(chip().registers()[16], 3);
    EXPECT_EQ(chip().registers()[15], 5);
    EXPECT_EQ(chip().registers()[17] & 0x04, 0) << "the old correction is off while measuring";
    ASSERT_TRUE(runProcess(kIdentity));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(matrix()[r][c], kIdentity[r][c], 1e-4);
    EXPECT_NE(dlg.control(IDC_EC_MATRIX).text().find("[ 1.00000   0.00000   0.00000 ]"), std::string::npos)
        << dlg.control(IDC_EC_MATRIX).text();

    // Apply reports its outcome in a message box. The robot answers it unasked, and the text is
    // read from the session's record afterwards.
    robot().setAutoAnswer(ui::IDOK);
    robot().click(dlg, IDC_EC_APPLY);
    // Full scale is 32767, the largest count a signed 16-bit value can hold, so 1.0 becomes
    // 0x7FFF.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(written(r, c), r == c ? 0x7FFF : 0) << r << c;
    const auto regs = chip().registers();
    // The low byte comes first: 0x7FFF is 0xFF in register 44 and 0x7F in 45. Register 52 below is
    // the low byte of element (1, 1).
    EXPECT_EQ(regs[44], 0xFF);
    EXPECT_EQ(regs[45], 0x7F);
    EXPECT_EQ(regs[17] & 0x04, 0x04) << "enable on apply";
    EXPECT_EQ(chip().savedRegisters()[52], 0xFF) << "save on apply";
    const auto boxes = session.record().messageBoxes;
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "SUCCESS: Calibration written to device.");
    EXPECT_EQ(boxes.back().caption, ui::applicationTitle());
    EXPECT_TRUE(g_sxRegistersChanged);
}

TEST_F(ExtCalTest, RotatedMountingGivesItsColumnsBack) {
    // An identity cannot tell a matrix from its transpose; this mounting can. Its element (2, 1)
    // is sin 25 = 0.423 and (1, 2) is -0.423, so the solved m[1][2] has to be positive.
    const Matrix mounting = rotation(0, 25);
    open();
    ASSERT_TRUE(runProcess(mounting));
    const Matrix m = matrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[r][c], mounting[c][r], 2e-3) << "m" << r << c;
    robot().setAutoAnswer(ui::IDOK);
    robot().click(dlg, IDC_EC_APPLY);
    // Compared with the count of the solved matrix itself, not of the mounting, so the match must
    // be exact.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(written(r, c), vsdpBoresightCount(m[r][c])) << r << c;
}

// vtsim's boresight scenario plays the technician: still, turning, the other face, turning, with
// nothing done between the steps but the instruction's OK.
TEST_F(ExtCalTest, TheBoresightScenarioRunsTheWholeProcessByItself) {
    const Matrix mounting = rotation(0, 25);
    // This one scenario covers both faces, so no axis is set and the test never changes it during
    // the run.
    sim::StreamScenario s;
    s.kind = sim::StreamScenario::Kind::Boresight;
    s.turnRate = 2.0;
    s.mounting = mounting;
    chip().setScenario(s);
    open();
    robot().click(dlg, IDC_EC_RUN_PROCESS);
    // Two phases pass before the instruction appears, and two more after it, so each wait gets
    // twice the bound.
    ASSERT_TRUE(robot().waitUntil([this] { return robot().messageBoxUp(); }, 2 * kPhaseBound));
    ASSERT_EQ(step(), 3);
    EXPECT_EQ(robot().answerMessageBox(ui::IDOK).caption, "Instructions");
    ASSERT_TRUE(robot().waitUntil([this] { return step() == 0 || robot().messageBoxUp(); }, 2 * kPhaseBound));
    robot().settle();
    ASSERT_FALSE(robot().messageBoxUp()) << session.record().messageBoxes.back().text;
    const Matrix m = matrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[r][c], mounting[c][r], 2e-3) << "m" << r << c;
}

TEST_F(ExtCalTest, TiltedStillPhaseIsTheWrongFace) {
    open();
    // At 30 degrees X sees sin 30 = 0.5 of gravity and Z keeps only about 0.87 of it.
    scenario(2, 0.0, rotation(1, 30));  // X takes a part of gravity
    robot().click(dlg, IDC_EC_RUN_PROCESS);
    const auto box = robot().answerMessageBox(ui::IDOK, kPhaseBound);
    EXPECT_EQ(box.caption, "Data Validity Error");
    EXPECT_EQ(box.text, "Wrong face or too much noise / motion detected.");
    EXPECT_EQ(step(), 0);
    // The label state reads 1 although the step is back at 0, so the one cannot be derived from
    // the other.
    EXPECT_EQ(session.onUi([this] { return dlg.labelState(); }), 1);
}

TEST_F(ExtCalTest, TooSlowARotationHasTooFewPassingElements) {
    open();
    scenario(2, 0.0, kIdentity);
    robot().click(dlg, IDC_EC_RUN_PROCESS);
    ASSERT_TRUE(waitStep(2));
    // The still phase has passed by now. 0.6 rad/s lies below the accepted band, where 1.3 is
    // already too slow, so the error comes from the turning phase.
    scenario(2, 0.6, kIdentity);
    const auto box = robot().answerMessageBox(ui::IDOK, kPhaseBound);
    EXPECT_EQ(box.caption, "Data Validity Error");
    EXPECT_EQ(box.text, "Not enough passing motion elements.");
    EXPECT_EQ(step(), 0);
}

TEST_F(ExtCalTest, StepLabelsAndColours) {
    open();
    scenario(2, 0.0, kIdentity);
    // Opening the dialog may have recorded fonts too, so only the records added after this count
    // are checked.
    const auto fontsBefore = session.record().fonts.size();
    robot().click(dlg, IDC_EC_RUN_PROCESS);
    EXPECT_EQ(session.onUi([this] { return dlg.boldLabel(); }), IDC_EC_STEP1);
    // The current step in Arial 16 bold, the other five in Arial 14 normal.
    const std::pair<int, ui::Font> fonts[] = {
        {IDC_EC_STEP1, {"Arial", 16, true}},  {IDC_EC_STEP2, {"Arial", 14, false}},
        {IDC_EC_STEP3, {"Arial", 14, false}}, {IDC_EC_STEP4, {"Arial", 14, false}},
        {IDC_EC_STEP5, {"Arial", 14, false}}, {IDC_EC_STEP6, {"Arial", 14, false}},
    };
    const auto record = session.record();
    ASSERT_EQ(record.fonts.size(), fontsBefore + 6) << "each label given its font once";
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(dlg.control(fonts[i].first).font(), fonts[i].second) << fonts[i].first;
        // The records must also come in label order, step 1 to step 6.
        const ui::headless::FontRecord& r = record.fonts[fontsBefore + i];
        EXPECT_EQ(r.windowId, IDD_SX_EXT_CAL);
        EXPECT_EQ(r.controlId, fonts[i].first);
        EXPECT_EQ(r.font, fonts[i].second) << fonts[i].first;
    }
    ASSERT_TRUE(
        robot().waitUntil([this] { return session.onUi([this] { return dlg.sampleCount(); }) > 21; }));
    const auto colour =
        session.onUi([this] { return dlg.controlColors(&dlg.control(IDC_EC_STEP1)).textColor; });
    // Only the current step's label is green; the label of step 2 is still black.
    EXPECT_EQ(colour, ui::rgb(0, 150, 0));
    const auto other =
        session.onUi([this] { return dlg.controlColors(&dlg.control(IDC_EC_STEP2)).textColor; });
    EXPECT_EQ(other, ui::kBlack);
    EXPECT_TRUE(robot().waitUntil([this] { return dlg.progress(IDC_EC_PROGRESS).pos() > 0; }));
    // Run Process again starts over from step 1.
    robot().click(dlg, IDC_EC_RUN_PROCESS);
    EXPECT_EQ(step(), 1);
}

TEST_F(ExtCalTest, ApplyWritesMinusOneAs8001AndStopsAtTheFirstUnacknowledgedWrite) {
    open();
    // Sets the matrix directly, so that Apply can be tested without a measurement.
    session.onUi([] { g_sxBoresightMatrix = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}; });
    robot().setAutoAnswer(ui::IDOK);
    session.onUi([this] { dlg.control(IDC_EC_ENABLE_ON_APPLY).setCheck(0); });
    robot().click(dlg, IDC_EC_APPLY);
    // -1 scales to -32767, which is 0x8001 and not 0x8000: low byte 0x01, high byte 0x80.
    EXPECT_EQ(chip().registers()[44], 0x01);
    EXPECT_EQ(chip().registers()[45], 0x80);
    EXPECT_EQ(chip().registers()[17] & 0x04, 0) << "enable unchecked";

    // The chip stops answering only now, after one Apply went through, so the failure box must
    // come from the second click.
    chip().updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    robot().click(dlg, IDC_EC_APPLY);
    EXPECT_EQ(session.record().messageBoxes.back().text, "FAILED: Error writing to device");
}

// Does without the fixture because the chip must be silent before the dialog opens, and open()
// expects the box of a successful configuration.
TEST(ExtCalConfigure, UnacknowledgedConfigurationClosesTheDialog) {
    ChipBench bench(fastChip());
    bench.chip.chip().updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    ui::headless::Session session;
    DLG_SX_ExtCal dlg;
    int result = 0;
    session.start([&] { result = dlg.doModal(); });
    const auto box = session.robot().answerMessageBox(ui::IDOK, 20000ms);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.text, "Could not configure Strixel packet type and data rate (timeout).");
    // result is written on the UI thread when doModal returns, so it is read only after the
    // session has finished.
    ASSERT_TRUE(session.robot().waitUntil([&] { return session.finished(); }));
    EXPECT_EQ(result, ui::IDCANCEL);
}

}  // namespace
