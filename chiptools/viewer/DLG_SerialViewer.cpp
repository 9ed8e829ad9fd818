/*
 * Sets up the serial viewer window, quiets the chip and keeps the plot settings in step with the
 * combo boxes. OnInitDialog builds the starting state, opens the port if needed, stops a running
 * stream and then starts the timer. Title, packet length and data rate come from the shared
 * register view, which must therefore be filled before the dialog opens. Display mode and zoom
 * selections go into m_plots and clear the plots, so old and new settings do not mix.
 */
#include "chiptools/viewer/DLG_SerialViewer.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "chiptools/common/ChipGlobals.h"
#include "chiptools/registers/DLG_ConfigRegisters.h"
#include "chiptools/viewer/ViewerTexts.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdpframes.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "res/ResourceIds.h"
#include "ui/MessageBox.h"

namespace {
// The position in whichever zoom list is showing becomes m_plots->zoomIndex, so the order of both
// lists matters.
const char* const kZeroZoomItems[] = {"+/- 10", "+/- 20", "+/- 100", "+/- 1000", "+/- 33000", "+/- 66000"};
const char* const kDataZoomItems[] = {"Auto", "Lock Max", "Lock Max Equal"};
// Runs parallel to the "1 / n" items filled in OnInitDialog: position 3, "1 / 10", gives 10.
const int kDownsamplingFactors[] = {1, 2, 4, 10, 20};
}  // namespace

DLG_SerialViewer::DLG_SerialViewer()
    : ui::Dialog(IDD_SERIAL_VIEWER),
      m_programFolder(platform::programFolder()),
      m_automationPaths(sxview::DefaultAutomationPaths()),
      m_plots(std::make_unique<sxview::PlotModel>()),
      m_work(std::make_unique<uint8_t[]>(sxview::SharedPacketBuffer::kCapacity)) {
    onCommand(IDC_SV_START_STREAMING, &DLG_SerialViewer::OnStartStreaming);
    onCommand(IDC_SV_STOP_STREAMING, &DLG_SerialViewer::OnStopStreaming);
    onCommand(IDC_SV_RESET_PLOTS, &DLG_SerialViewer::OnResetPlots);
    onCommand(IDC_SV_LOGGING_OPTIONS, &DLG_SerialViewer::OnLoggingOptions);
    onCommand(IDC_SV_SHOW_REGISTERS, &DLG_SerialViewer::OnShowRegisters);
    onCommand(IDC_SV_SCREENSHOT, &DLG_SerialViewer::OnCaptureScreenshot);
    onCommand(IDC_SV_SEND_ONCE, &DLG_SerialViewer::OnSendOnce);
    onCommand(IDC_SV_SEND_CONTINUOUSLY, &DLG_SerialViewer::OnSendContinuously);
    onCommand(IDC_SV_TOGGLE_PANEL, &DLG_SerialViewer::OnTogglePanel);
    onSelChange(IDC_SV_DISPLAY_MODE, &DLG_SerialViewer::OnSelchangeDisplayMode);
    onSelChange(IDC_SV_ZOOM_SCALING, &DLG_SerialViewer::OnSelchangeZoomScaling);
    onSelChange(IDC_SV_ZOOM_AROUND, &DLG_SerialViewer::OnSelchangeZoomAround);
    onSelChange(IDC_SV_DOWNSAMPLING, &DLG_SerialViewer::OnSelchangeDownsampling);
    onSelChange(IDC_SV_THEME, &DLG_SerialViewer::OnSelchangeTheme);
    onTimer(&DLG_SerialViewer::OnTimer);
    onPaint(&DLG_SerialViewer::OnPaint);
    onSize(&DLG_SerialViewer::OnSize);
    onCtlColor(&DLG_SerialViewer::OnCtlColor);
}

DLG_SerialViewer::~DLG_SerialViewer() {
    // Whatever way the dialog went, no receive thread outlives it.
    m_receiver.stopAndJoin();
}

void DLG_SerialViewer::DoDataExchange(ui::DataExchange& dx) {
    dx.text(IDC_SV_BYTES, m_bytesLine);
    dx.text(IDC_SV_ERRORS, m_errorsLine);
    dx.text(IDC_SV_TIMESTAMP, m_timestampLine);
    dx.text(IDC_SV_PACKET_ID, m_packetIdLine);
    dx.text(IDC_SV_TEMPERATURE, m_temperatureLine);
    dx.text(IDC_SV_COMMAND_STRING, m_commandString);
}

bool DLG_SerialViewer::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // This changes the current folder of the whole process, so relative paths used elsewhere
    // follow it too.
    if (::chdir(m_programFolder.c_str()) != 0) {
        // The logs then fail to open and say so; the stream itself needs no folder.
    }
    // Cleared here as well as at construction, so running the same dialog object again does not
    // show values from the earlier run.
    std::fill(std::begin(m_plots->labelValues), std::end(m_plots->labelValues), 0.0);
    std::memset(m_fbit.block, 0, sizeof m_fbit.block);
    m_automation = {};
    std::fill(std::begin(m_decode.heldMag), std::end(m_decode.heldMag), 0);

    auto& mode = combo(IDC_SV_DISPLAY_MODE);
    for (const char* item : {"Raw Value", "Physical Mean", "Physical Pk-Pk", "Physical Units"})
        mode.addString(item);
    mode.setCurSel(sxview::kPhysicalUnits);
    // The model is set along with the combo box. OnSelchangeDisplayMode stores the list position
    // as the mode, so the item order must match the mode constants.
    m_plots->displayMode = sxview::kPhysicalUnits;
    auto& around = combo(IDC_SV_ZOOM_AROUND);
    for (const char* item : {"Zero", "Data"}) around.addString(item);
    around.setCurSel(sxview::kZoomZero);
    m_plots->zoomAround = sxview::kZoomZero;
    // Reads m_plots->zoomAround, so that must be set first.
    FillZoomScaling();
    // With the list for "Zero" loaded, position 1 is "+/- 20".
    combo(IDC_SV_ZOOM_SCALING).setCurSel(1);
    m_plots->zoomIndex = 1;
    auto& down = combo(IDC_SV_DOWNSAMPLING);
    for (const char* item : {"1 / 1", "1 / 2", "1 / 4", "1 / 10", "1 / 20"}) down.addString(item);
    down.setCurSel(0);
    auto& theme = combo(IDC_SV_THEME);
    for (const char* item : {"Dark Theme", "Light Theme"}) theme.addString(item);
    theme.setCurSel(0);

    m_packetType = g_sxRegisterView[VSDP_REG_PACKET_TYPE];
    // Must follow the read of m_packetType, which picks the length.
    SetPacketLength(m_packetType);
    UpdateTitle();
    // UpdateTitle only prepares the texts; this call puts them in the title bar.
    setWindowText(sxview::ViewerTitle(m_serialText, m_baudText, m_typeText, m_rateText));
    MakeLogFileNames();
    // The register holds a divisor, so a larger value means a slower stream: 10 is 100 Hz and
    // gives 1, while 5 is 200 Hz and gives 8.
    m_statusDivisor = g_sxRegisterView[VSDP_REG_RATE_DIVISOR] > 5 ? 1 : 8;
    ClearPlots();

    m_commandString = sxview::kDefaultCommandString;
    for (int id : {IDC_SV_COMMAND_LABEL, IDC_SV_COMMAND_STRING, IDC_SV_SEND_CONTINUOUSLY, IDC_SV_SEND_ONCE})
        control(id).enable(false);

    m_textSwitch = m_rawSwitch = m_statsSwitch = false;
    m_automation.mode = false;
    m_loggingStarted = false;
    m_receiver.clearDataReceived();
    m_streaming = m_streamingNow = false;
    m_tick = 0;
    m_plots->samples = 0;
    m_decode.packetCounter = 0;
    m_clientRect = clientRect();

    control(IDC_SV_START_STREAMING).enable(true);
    control(IDC_SV_LOGGING_OPTIONS).enable(true);
    control(IDC_SV_STOP_STREAMING).enable(false);

    // The extra second for a slow power-on is spent only when this dialog had to try opening the
    // port itself.
    if (!g_sxPortOpen) {
        if (serutilOpen(g_sxPort, g_sxBaudRate, 0)) g_sxPortOpen = true;
        if (g_sxSlowPowerOn) platform::sleepSeconds(1.0);
    }
    if (g_sxPortOpen) {
        const VsdpFrame stop = vsdpPing(g_sxAddress);
        // If the stop cannot be sent, the dialog ends here before the timer is started.
        if (!SendFrame(stop.data(), stop.size())) {
            ui::messageBox("Could not stop streaming...", "", ui::MB_OK, this);
            endDialog(ui::IDCANCEL);
            return true;
        }
        // Gives packets already under way time to arrive, so that the flush removes them before a
        // new stream starts.
        platform::sleepSeconds(0.020);
        serutilRxFlush(g_sxPort);
        m_receiver.requestStop();
    }
    m_streaming = false;
    // Writes the prepared command string and the text lines to their controls.
    updateData(false);
    // Started last, when the state set up above is complete. It also starts when the port could
    // not be opened.
    setTimer(kAutomationTimer, kAutomationPeriodMs);
    return true;
}

bool DLG_SerialViewer::SendFrame(const uint8_t* bytes, int length) {
    return serutilSendBuffer(g_sxPort, bytes, length, 0) == 1;
}

// A type without a positive length leaves m_packetLength at its previous value.
void DLG_SerialViewer::SetPacketLength(int type) {
    const int length = PacketLength(type);
    if (length > 0) m_packetLength = length;
}

// Rebuilds the title parts from the register view without touching the window. With a divisor of 0
// the serial, baud and type texts are already new, while m_dataRate and m_rateText keep their
// previous values.
void DLG_SerialViewer::UpdateTitle() {
    const uint8_t* regs = g_sxRegisterView.data();
    m_serialText = sxview::SerialNumberText(regs);
    m_baudText = sxview::BaudText(regs);
    m_typeText = std::to_string(regs[VSDP_REG_PACKET_TYPE]);
    const int divisor = regs[VSDP_REG_RATE_DIVISOR];
    if (divisor == 0) {
        ui::messageBox("Error: Data rate divisor = 0!", "", ui::MB_OK, this);
        return;
    }
    sxview::DataRateFromRegister(divisor, m_dataRate, m_rateText);
}

// The packet counter restarts together with the plots, and invalidate requests the repaint that
// shows them empty.
void DLG_SerialViewer::ClearPlots() {
    m_plots->clear();
    m_decode.packetCounter = 0;
    invalidate();
}

void DLG_SerialViewer::OnResetPlots() {
    ClearPlots();
}

// Switches between 0 and 1; a value other than 1 becomes 1.
void DLG_SerialViewer::OnTogglePanel() {
    m_panel = m_panel != 1 ? 1 : 0;
}

// The register dialog is modal, so this handler returns only after it is closed.
void DLG_SerialViewer::OnShowRegisters() {
    DLG_ConfigRegisters registers(this);
    registers.doModal();
}

// The list for "Zero" has six items and the one for "Data" three. Refilling drops the selection,
// so the caller must select an item afterwards.
void DLG_SerialViewer::FillZoomScaling() {
    auto& zoom = combo(IDC_SV_ZOOM_SCALING);
    zoom.resetContent();
    if (m_plots->zoomAround == sxview::kZoomData) {
        for (const char* item : kDataZoomItems) zoom.addString(item);
    } else {
        for (const char* item : kZeroZoomItems) zoom.addString(item);
    }
}

void DLG_SerialViewer::OnSelchangeDisplayMode() {
    // A negative index, as for no selection, is treated as the first item.
    m_plots->displayMode = std::max(0, combo(IDC_SV_DISPLAY_MODE).curSel());
    OnResetPlots();
}

void DLG_SerialViewer::OnSelchangeZoomScaling() {
    m_plots->zoomIndex = std::max(0, combo(IDC_SV_ZOOM_SCALING).curSel());
    OnResetPlots();
}

// The new centre is stored first because FillZoomScaling chooses the list by it. The scaling then
// returns to position 0, since an old position may not exist in the new list: 5 is valid for
// "Zero" but not for "Data".
void DLG_SerialViewer::OnSelchangeZoomAround() {
    m_plots->zoomAround = std::max(0, combo(IDC_SV_ZOOM_AROUND).curSel());
    FillZoomScaling();
    combo(IDC_SV_ZOOM_SCALING).setCurSel(0);
    m_plots->zoomIndex = 0;
    OnResetPlots();
}

// The cast is needed because combo() cannot be called on a const object; the selection is only
// read. Clamping keeps the table index in range, so -1 gives factor 1.
int DLG_SerialViewer::SelectedDownsampling() const {
    const int sel = const_cast<DLG_SerialViewer*>(this)->combo(IDC_SV_DOWNSAMPLING).curSel();
    return kDownsamplingFactors[std::clamp(sel, 0, 4)];
}

// Unlike the mode and zoom handlers, this one leaves the plotted data in place.
void DLG_SerialViewer::OnSelchangeDownsampling() {
    m_downsampling = SelectedDownsampling();
}
