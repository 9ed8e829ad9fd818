/*
 * Runs the boresight calibration as a state machine that a 50 ms timer advances through m_step: 0
 * idle, 1 and 3 still phases, 2 and 4 turning phases, 5 solving, 6 showing. Each tick in steps 1
 * to 4 passes the serial bytes through the packet scanner into m_phase; a full phase yields a
 * still bias or one row of g_sxMeasuredAxes and opens the next step. Step 5 turns those rows into
 * g_sxBoresightMatrix, which OnApply splits into register bytes and sends to the chip.
 */
#include "chiptools/extcal/DLG_SX_ExtCal.h"

#include <cmath>
#include <cstdio>

#include "chiptools/common/CheckAck.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/common/CloseButton.h"
#include "chiptools/extcal/ExtCalGlobals.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/packets.h"
#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpframes.h"
#include "devlib/vsdp/vsdpregisters.h"
#include "platform/clock.h"
#include "res/DialogFonts.h"
#include "res/ResourceIds.h"
#include "ui/MessageBox.h"

namespace {

constexpr unsigned kAckTimeoutMs = 1000;
// Indexed by step number minus 1, so the order must follow m_step.
constexpr int kStepLabels[] = {IDC_EC_STEP1, IDC_EC_STEP2, IDC_EC_STEP3,
                               IDC_EC_STEP4, IDC_EC_STEP5, IDC_EC_STEP6};
constexpr Axes3 kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

}  // namespace

DLG_SX_ExtCal::DLG_SX_ExtCal(ui::Window* parent) : ui::Dialog(IDD_SX_EXT_CAL, parent) {
    onCommand(IDC_EC_RUN_PROCESS, &DLG_SX_ExtCal::OnRunProcess);
    onCommand(IDC_EC_APPLY, &DLG_SX_ExtCal::OnApply);
    onCommand(IDC_EC_CLOSE, &DLG_SX_ExtCal::OnCloseButton);
    onTimer(&DLG_SX_ExtCal::OnTimer);
    onCtlColor(&DLG_SX_ExtCal::OnCtlColor);
}

void DLG_SX_ExtCal::DoDataExchange(ui::DataExchange& dx) {
    dx.text(IDC_EC_MATRIX, m_matrixText);
    dx.check(IDC_EC_ENABLE_ON_APPLY, m_enableOnApply);
    dx.check(IDC_EC_SAVE_ON_APPLY, m_saveOnApply);
}

bool DLG_SX_ExtCal::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    g_sxRegistersChanged = true;
    m_labelState = 1;
    m_step = 0;
    m_phase.reset();
    if (!g_sxPortOpen && serutilOpen(g_sxPort, g_sxBaudRate, 0) == 1) g_sxPortOpen = true;
    ReadBoresightMatrix();
    FormatBoresightMatrix();
    // On failure ConfigureDevice has already cancelled the dialog, so the timer must not be
    // started.
    if (!ConfigureDevice(VSDP_PKT_COMPENSATED, 200)) return true;
    progress(IDC_EC_PROGRESS).setPos(0);
    setTimer(kTimer, kTimerMs);
    return true;
}

void DLG_SX_ExtCal::SendStop() {
    const VsdpFrame stop = vsdpPing(g_sxAddress);
    serutilSendBuffer(g_sxPort, stop.data(), stop.size(), 0);
}

bool DLG_SX_ExtCal::SendStart() {
    const VsdpFrame start = vsdpStartStreaming(g_sxAddress);
    return serutilSendBuffer(g_sxPort, start.data(), start.size(), 0) == 1;
}

// Returns 1 only when the chip acknowledged the write. The local register copy takes the value
// first, so it holds v even when the port is closed or no acknowledgement comes.
int DLG_SX_ExtCal::WriteRegister(int r, int v, bool discardFirst) {
    g_sxRegisters[r] = static_cast<uint8_t>(v);
    g_sxRegisterView = g_sxRegisters;
    if (!g_sxPortOpen) return 0;
    const uint8_t address = g_sxAddress;
    const int port = g_sxPort;
    const VsdpFrame frame = vsdpSetRegister(address, static_cast<uint8_t>(r), static_cast<uint8_t>(v));
    // Drops bytes still waiting, so that CheckAck does not take them for the answer to this write.
    if (discardFirst) serutilRxFlush(port);
    serutilSendBuffer(port, frame.data(), frame.size(), 0);
    platform::sleepMilliseconds(100);
    const uint8_t ack = vsdpAddressCommand(address, VSDP_CMD_SET_REGISTER);
    return CheckAck(&ack, 1, kAckTimeoutMs);
}

bool DLG_SX_ExtCal::ConfigureDevice(int packetType, int rateHz) {
    SendStop();
    platform::sleepMilliseconds(100);
    serutilRxFlush(g_sxPort);
    bool acknowledged = WriteRegister(VSDP_REG_PACKET_TYPE, packetType, true) == 1;
    // The divisor is an integer quotient: 200 Hz gives 1000 / 200 = 5. rateHz must not be 0. The
    // call stands before "&& acknowledged" so that this write still goes out when the one before
    // it failed.
    acknowledged = WriteRegister(VSDP_REG_RATE_DIVISOR, 1000 / rateHz, true) == 1 && acknowledged;
    const int flags = g_sxRegisters[VSDP_REG_ENABLE_FLAGS] & ~VSDP_ENABLE_BORESIGHT;
    acknowledged = WriteRegister(VSDP_REG_ENABLE_FLAGS, flags, true) == 1 && acknowledged;
    if (acknowledged) {
        char text[64];
        std::snprintf(text, sizeof text, "Device set to Packet Type %d at %dHz.", packetType, rateHz);
        ui::messageBox(text, "Configuration Succeeded", ui::MB_OK, this);
        return true;
    }
    ui::messageBox("Could not configure Strixel packet type and data rate (timeout).", "Error", ui::MB_OK,
                   this);
    OnCancel();
    return false;
}

void DLG_SX_ExtCal::SetBoldLabel(int id) {
    m_boldLabel = id;
    for (int label : kStepLabels) {
        control(label).setFont(label == id ? res::kExtCalCurrentStepFont : res::kExtCalOtherStepFont);
        control(label).setText(control(label).text());  // repaint in the step's colour
    }
}

// Enters step n with an empty phase and scanner, so no sample or cut packet of the previous step
// leaks in; results must therefore be taken from m_phase before this is called. Steps 2 and 4 send
// nothing and go on with the stream that steps 1 and 3 started. Step 0 only clears, after which
// ticks do nothing.
void DLG_SX_ExtCal::RunStep(int n) {
    m_step = n;
    m_phase.reset();
    m_scanner.clear();
    switch (n) {
        case 1:
        case 3:
            if (n == 3) {
                SendStop();
                platform::sleepMilliseconds(10);
                serutilRxFlush(g_sxPort);
                // m_step is already 3 here, so a tick arriving while the box is open would run
                // CollectSamples before the user has placed the device.
                killTimer(kTimer);
                ui::messageBox(
                    "1. Place Strixel's Y axis normal to the calibration surface (rotate 90). \n\n2. Click "
                    "OK when "
                    "ready.",
                    "Instructions", ui::MB_OK, this);
                setTimer(kTimer, kTimerMs);
            }
            serutilRxFlush(g_sxPort);
            if (!SendStart()) {
                ui::messageBox("Could not start streaming...", "", ui::MB_OK, this);
            } else {
                SetBoldLabel(n == 1 ? IDC_EC_STEP1 : IDC_EC_STEP3);
            }
            break;
        case 2:
            SetBoldLabel(IDC_EC_STEP2);
            break;
        case 4:
            SetBoldLabel(IDC_EC_STEP4);
            break;
        case 5:
            SendStop();
            platform::sleepMilliseconds(10);
            serutilRxFlush(g_sxPort);
            SetBoldLabel(IDC_EC_STEP5);
            break;
        case 6:
            SetBoldLabel(IDC_EC_STEP6);
            break;
        default:
            break;
    }
}

void DLG_SX_ExtCal::OnRunProcess() {
    RunStep(1);
}

void DLG_SX_ExtCal::OnCloseButton() {
    ::OnCloseButton(*this);
}

// Steps 5 and 6 each take one tick of their own, so the label set by RunStep stands for about one
// timer period before the work of that step is done.
void DLG_SX_ExtCal::OnTimer(int id) {
    (void)id;
    switch (m_step) {
        case 1:
        case 2:
        case 3:
        case 4:
            CollectSamples();
            break;
        case 5:
            // Needs row 2 from step 2 and row 1 from step 4; row 0 is computed from them.
            SolveAxes(g_sxMeasuredAxes);
            g_sxBoresightMatrix = g_sxMeasuredAxes;
            RunStep(6);
            break;
        case 6:
            FormatBoresightMatrix();
            RunStep(0);
            break;
        default:
            break;
    }
}

// One tick of a still or turning phase: reads what has arrived, closes the phase if that filled
// it, then judges the newest sample for the label colour. At 200 Hz and 50 ms per tick about ten
// samples arrive and one of them is judged.
void DLG_SX_ExtCal::CollectSamples() {
    if (m_step == 1) g_sxBoresightMatrix = kIdentity;
    int got = 0;
    if (serutilRead(g_sxPort, m_readBuffer, kReadBufferSize, &got) != 1) got = 0;
    m_scanner.scan(m_readBuffer, got, vsdpStreamHeader(g_sxAddress), [this](const uint8_t* packet) {
        m_phase.add(packet);
        // Stops the scan at the sample that fills the phase; the bytes behind it are dropped and
        // do not count towards the next phase.
        return !m_phase.full();
    });
    // On false the process is already back at step 0. On true RunStep has emptied m_phase, so
    // count is 0 below, the check is skipped and the progress bar returns to 0.
    if (m_phase.full() && !EndPhase()) return;

    const int count = m_phase.count();
    // Steps 1 to 3 are judged from the 21st sample on, 0.1 s into the phase at 200 Hz; step 4 from
    // its first.
    if (count > (m_step == 4 ? 0 : 20)) {
        const int newest = count - 1;
        if (m_step == 1 || m_step == 3) {
            // With Z or Y normal to a flat surface gravity has almost no part along X, so a large
            // X value means a wrong face or movement.
            if (std::fabs(m_phase.acceleration(0, newest)) < SX_EXTCAL_STILL_ACCEL_LIMIT) {
                m_labelState = 0;
            } else {
                m_labelState = 1;
                // Goes to step 0 before the box opens, so that ticks arriving meanwhile collect
                // nothing.
                RunStep(0);
                ui::messageBox("Wrong face or too much noise / motion detected.", "Data Validity Error",
                               ui::MB_OK, this);
            }
        } else {
            const int axis = m_step == 2 ? 2 : 1;
            // A rate outside the band only turns the label black. The sample still counts towards
            // the 2000 of the phase, and AnalyseMotion leaves it out later.
            m_labelState = RateInMotionBand(m_phase.rate(axis, newest)) ? 0 : 1;
        }
        // The bold label is unchanged; setting it again repaints it, which makes OnCtlColor apply
        // the new m_labelState.
        if (m_step >= 1 && m_step <= 4) SetBoldLabel(m_boldLabel);
    }
    ShowProgress();
}

// Bias 0, from the still phase with Z normal, serves the turn about Z in step 2; bias 1 serves the
// turn about Y in step 4. Each mean is taken before RunStep clears the samples.
bool DLG_SX_ExtCal::EndPhase() {
    switch (m_step) {
        case 1:
            m_stillBias[0] = m_phase.meanRate();
            RunStep(2);
            return true;
        case 2:
            if (!MotionAnalysis(2, 2, 0)) return false;
            RunStep(3);
            return true;
        case 3:
            m_stillBias[1] = m_phase.meanRate();
            RunStep(4);
            return true;
        case 4:
            if (!MotionAnalysis(1, 1, 1)) return false;
            RunStep(5);
            return true;
        default:
            return true;
    }
}

// Fills one row of g_sxMeasuredAxes, also when the result is then refused. At least 250 of the
// 2000 samples must lie in the rate band; 249 send the process back to step 0.
bool DLG_SX_ExtCal::MotionAnalysis(int axis, int row, int stillPhase) {
    const int passing = AnalyseMotion(m_phase, m_stillBias[stillPhase], axis, g_sxMeasuredAxes[row]);
    if (passing >= SX_EXTCAL_MIN_PASSING) return true;
    RunStep(0);
    ui::messageBox("Not enough passing motion elements.", "Data Validity Error", ui::MB_OK, this);
    return false;
}

void DLG_SX_ExtCal::ShowProgress() {
    // 500 of 2000 samples give 0.25 and so position 25.
    const float part = static_cast<float>(m_phase.count()) / static_cast<float>(SX_EXTCAL_PHASE_SAMPLES);
    progress(IDC_EC_PROGRESS).setPos(static_cast<int>(part * 100));
    // Only what the tick changed: the user's check boxes stay as they are.
    control(IDC_EC_MATRIX).setText(m_matrixText);
}

void DLG_SX_ExtCal::OnCtlColor(ui::CtlColor& colors) {
    // Besides leaving idle and solving steps uncoloured, the range check keeps the index m_step -
    // 1 inside kStepLabels.
    if (!colors.control || m_step < 1 || m_step > 4) return;
    if (colors.control->id() != kStepLabels[m_step - 1]) return;
    colors.textColor = m_labelState == 0 ? ui::rgb(0, 150, 0) : ui::kBlack;
}

// Decodes the matrix from the local register copy; nothing is requested from the chip.
void DLG_SX_ExtCal::ReadBoresightMatrix() {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            g_sxBoresightMatrix[r][c] = vsdpBoresightElement(g_sxRegisters.data(), r, c);
}

void DLG_SX_ExtCal::FormatBoresightMatrix() {
    const Axes3& m = g_sxBoresightMatrix;
    char text[400];
    std::snprintf(
        text, sizeof text,
        "\n\tUser Boresight Matrix (Cbn):\n\t[ %0.5f   %0.5f   %0.5f ]\n\t[ %0.5f   %0.5f   %0.5f ]\n\t[ "
        "%0.5f   %0.5f   %0.5f ]\n\n",
        m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
    m_matrixText = text;
    control(IDC_EC_MATRIX).setText(m_matrixText);
}

void DLG_SX_ExtCal::OnApply() {
    updateData(true);
    int16_t counts[9];
    for (int i = 0; i < 9; ++i) counts[i] = vsdpBoresightCount(g_sxBoresightMatrix[i / 3][i % 3]);

    // Stream packets would otherwise arrive among the acknowledgements that the writes below wait
    // for.
    SendStop();
    platform::sleepMilliseconds(100);
    serutilRxFlush(g_sxPort);
    for (int i = 0; i < 9; ++i) {
        // The unsigned cast keeps the bit pattern of negative counts: -2 becomes 0xFFFE and is
        // sent as 0xFE, then 0xFF. Each element takes two registers, low byte first, so row 1
        // column 2 (i = 5) goes to offsets 10 and 11.
        const auto value = static_cast<uint16_t>(counts[i]);
        const int reg = VSDP_REG_BORESIGHT_MATRIX + 2 * i;
        if (WriteRegister(reg, value & 0xFF, false) != 1 || WriteRegister(reg + 1, value >> 8, false) != 1) {
            ui::messageBox("FAILED: Error writing to device", "", ui::MB_OK, this);
            // Elements already acknowledged stay written; there is no rollback.
            return;
        }
    }
    ui::messageBox("SUCCESS: Calibration written to device.", "", ui::MB_OK, this);
    if (m_enableOnApply) {
        const int flags = g_sxRegisters[VSDP_REG_ENABLE_FLAGS] | VSDP_ENABLE_BORESIGHT;
        if (WriteRegister(VSDP_REG_ENABLE_FLAGS, flags, true) != 1) {
            ui::messageBox("FAILED: Could not set 'Enable Boresight' register.", "", ui::MB_OK, this);
            return;
        }
    }
    // Comes last so that the matrix and the enable flag are already in the registers when they are
    // saved.
    if (m_saveOnApply && WriteRegister(VSDP_REG_SAVE_RESTORE, VSDP_SAVE_REGISTERS, true) != 1) {
        ui::messageBox("FAILED: Error saving registers.", "", ui::MB_OK, this);
        return;
    }
    // Shows the matrix as the 16-bit register counts hold it, so the digits can differ slightly
    // from the solved ones.
    ReadBoresightMatrix();
    FormatBoresightMatrix();
}
