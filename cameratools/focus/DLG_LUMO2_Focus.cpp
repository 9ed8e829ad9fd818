/*
 * Measures focus in a loop on a worker thread and shows the results from the UI thread.
 * StartProcedure ends the old worker, resets the measurement and starts FocusThreadProc, which
 * sets up the camera once and then stops, starts and reads it on each pass. The worker leaves its
 * numbers in atomics and its texts in the locked map, then raises m_ready. OnTimer takes up a
 * measurement when it finds that flag, works out percentages and status, may halt the tool, and
 * has OnPaint redraw the bar. m_stop ends the loop, and must be set before the worker is joined.
 */
#include "cameratools/focus/DLG_LUMO2_Focus.h"

#include <cstdio>

#include "app/shared/TestSettings.h"
#include "cameratools/camera/CameraStation.h"
#include "cameratools/focus/FocusBar.h"
#include "cameratools/focus/FocusSettings.h"
#include "cameratools/viewer/DLG_ImageViewer.h"
#include "platform/clock.h"
#include "res/DialogFonts.h"
#include "res/ResourceIds.h"
#include "ui/Context.h"
#include "ui/PaintDc.h"

namespace {

constexpr int kBoundTexts[] = {IDC_FT_TARGETS_IN_GRID,  IDC_FT_AREA_GOAL,         IDC_FT_TARGET_COUNT,
                               IDC_FT_MAX_TARGET_COUNT, IDC_FT_AVG_AREA,          IDC_FT_MIN_AVG_AREA,
                               IDC_FT_EXPOSURE_TYPE,    IDC_FT_SHUTTER,           IDC_FT_GAIN,
                               IDC_FT_STATUS,           IDC_FT_INSTRUCTIONS_TITLE};
constexpr int kRadios[] = {IDC_FT_VISIBLE, IDC_FT_IR, IDC_FT_UV};
constexpr char kSettingUp[] = "SETTING UP CAMERA, PLEASE WAIT...";

const ui::Color kRed{175, 0, 0};
const ui::Color kGreen{0, 175, 0};
const ui::Color kBlue{70, 70, 240};
const ui::Color kStatusBlue{0, 0, 175};

template <class... Args>
std::string format(const char* fmt, Args... args) {
    char text[128];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

// IR and UV have their own counts; anything else, kNone included, gets the visible count.
int TargetCountOf(int procedure) {
    switch (procedure) {
        case DLG_LUMO2_Focus::kIr:
            return g_irTargetCount;
        case DLG_LUMO2_Focus::kUv:
            return g_uvTargetCount;
        default:
            return g_visibleTargetCount;
    }
}

// Reads until the reply is no longer pending.
int ReadUntilDone(DeviceHandle* h) {
    // Starts as pending so that at least one read is tried. Without a read function the result is
    // 0, which ends the loop and which the worker reports as a driver error. m_stop is not looked
    // at here, so a stop takes effect only after the reply is in.
    int result = DEV_PENDING;
    while (result == DEV_PENDING) result = g_cameraOps.read ? g_cameraOps.read(h, g_cameraData) : 0;
    return result;
}

}  // namespace

DLG_LUMO2_Focus::DLG_LUMO2_Focus(ui::Window* parent) : ui::Dialog(IDD_LUMO2_FOCUS, parent) {
    onCommand(IDC_FT_LAUNCH_VIEWER, &DLG_LUMO2_Focus::OnLaunchViewer);
    onCommand(IDC_FT_VISIBLE, &DLG_LUMO2_Focus::OnVisibleProcedure);
    onCommand(IDC_FT_IR, &DLG_LUMO2_Focus::OnIrProcedure);
    onCommand(IDC_FT_UV, &DLG_LUMO2_Focus::OnUvProcedure);
    onTimer(&DLG_LUMO2_Focus::OnTimer);
    onPaint(&DLG_LUMO2_Focus::OnPaint);
    onCtlColor(&DLG_LUMO2_Focus::OnCtlColor);
}

DLG_LUMO2_Focus::~DLG_LUMO2_Focus() {
    // The worker uses this object's members, so it has to end before they are destroyed.
    m_stop = 1;
    joinWorkers();
}

std::string DLG_LUMO2_Focus::text(int id) const {
    // Returns a copy made under the lock, because the other thread may replace the string at any
    // moment.
    std::lock_guard guard(m_textLock);
    auto it = m_texts.find(id);
    return it == m_texts.end() ? std::string() : it->second;
}

void DLG_LUMO2_Focus::SetText(int id, const std::string& text) {
    std::lock_guard guard(m_textLock);
    m_texts[id] = text;
}

void DLG_LUMO2_Focus::DoDataExchange(ui::DataExchange& dx) {
    if (dx.saving()) return;  // the texts are the tool's own; nothing is typed
    // The status line lives in m_statusMessage, which the UI thread changes; it is put into the
    // map first so that the loop below shows it with the rest. Texts the worker sets reach the
    // screen only through this exchange, at the next updateData(false).
    SetText(IDC_FT_STATUS, m_statusMessage);
    for (int id : kBoundTexts) {
        std::string t = text(id);
        dx.text(id, t);
    }
}

bool DLG_LUMO2_Focus::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    m_stop = 0;
    m_closing = false;
    m_targetCount = 0;
    {
        std::lock_guard guard(m_textLock);
        m_texts.clear();
        m_texts[IDC_FT_INSTRUCTIONS_TITLE] = "FOCUSING INSTRUCTIONS";
    }
    m_areaPercentage.reset();
    m_averageArea = 0;
    // A high starting value, so that the first average that is not 0 and lies below 1000 becomes
    // the minimum.
    m_minAverageArea = 1000.0;
    m_maxTargetCount = 0;
    m_targetPercentage = 0;
    m_bestTargetPercentage = 0;
    m_ready = false;
    m_bestAreaPercentage.reset();
    m_procedure = kNone;
    m_statusMessage.clear();
    control(IDC_FT_INSTRUCTIONS_TITLE).setFont(res::kFocusToolFont);
    control(IDC_FT_STATUS).setFont(res::kFocusToolFont);
    for (int id : kRadios) control(id).setCheck(0);
    updateData(false);
    return true;
}

double DLG_LUMO2_Focus::AreaGoal() const {
    return m_procedure == kUv ? g_uvAreaGoal : g_focusAreaGoal.load();
}

void DLG_LUMO2_Focus::StopWorker() {
    // The flag goes first: the worker loops until it sees 1, so joining before setting it would
    // wait on a loop that has no reason to end.
    m_stop = 1;
    joinWorkers();
}

void DLG_LUMO2_Focus::StartProcedure(int p) {
    StopWorker();
    // "DONE" may have come while the old worker was being waited for: start nothing then.
    if (m_closing) return;
    m_procedure = p;
    // Only the chosen procedure's button stays enabled, so it can be restarted but not switched;
    // OnLaunchViewer enables all three again.
    for (int id : kRadios) control(id).enable(id == kRadios[p]);
    m_statusMessage = kSettingUp;
    updateData(false);
    SetText(IDC_FT_TARGETS_IN_GRID, "VALID TARGETS IN GRID: " + std::to_string(TargetCountOf(p)));
    SetText(IDC_FT_AREA_GOAL,
            format("TARGET AREA GOAL: %0.1f", p == kUv ? g_uvAreaGoal : g_focusAreaGoal.load()));
    m_averageArea = 0;
    m_maxTargetCount = 0;
    m_targetPercentage = 0;
    m_bestTargetPercentage = 0;
    // Cleared only now that the old worker has ended, or that worker would run on beside the new
    // one. It must also come before startWorker, since a worker that finds 1 leaves its loop at
    // once.
    m_stop = 0;
    m_targetCount = 0;
    // A measurement the old worker left behind must not be taken for one of the new procedure.
    m_ready = false;
    updateData(false);
    invalidate();
    startWorker([this] { FocusThreadProc(); });
    setTimer(1, kTimerMs);
}

void DLG_LUMO2_Focus::FocusThreadProc() {
    DeviceHandle* h = FirstCameraHandle();
    // One copy for the whole run, so every pass uses the same procedure.
    const int p = m_procedure;
    bool first = true;
    while (m_stop != 1) {
        // Replaces the 0 that a finished pass leaves here, so that the old status cannot mark this
        // pass as complete before a read has filled the record.
        g_cameraData.status = 1;
        if (g_cameraOps.stop) g_cameraOps.stop(h);
        // The configuration is sent once per worker. It is fetched first, so that the fields not
        // set here go back as they came; the visible procedure leaves shutter and gain alone and
        // sets only its mode.
        if (first) {
            first = false;
            if (g_cameraOps.getConfig) g_cameraOps.getConfig(h, g_cameraConfig);
            if (p == kVisible) {
                g_cameraConfig.shutterMode = 2;
            } else {
                g_cameraConfig.shutterMode = 10;
                SetConfigShutterMs(g_cameraConfig, p == kIr ? g_irShutter : g_uvShutter);
                SetConfigGain(g_cameraConfig, p == kIr ? g_irGain : g_uvGain);
            }
            g_cameraConfig.reg151 = static_cast<uint16_t>(TargetCountOf(p));
            g_cameraConfig.save = 1;
            if (g_cameraOps.setConfig) g_cameraOps.setConfig(h, g_cameraConfig);
            const int mode = g_cameraConfig.shutterMode;
            SetText(IDC_FT_EXPOSURE_TYPE, mode == 10 ? format("EXPOSURE TYPE: %d (Manual)", 10)
                                                     : format("EXPOSURE TYPE: %d (Auto)", mode));
        }
        const uint16_t word = 1;
        const int started = !g_cameraOps.start ? 0
                            : p == kVisible    ? g_cameraOps.start(h, 1, 10, 0, nullptr)
                                               : g_cameraOps.start(h, 1, 40, 1, &word);
        (void)started;  // a failed start shows in the reads that follow
        int result = 0;
        // Publishes a completed measurement. The record holds shutter and gain times 1000, so a
        // gain of 2500 shows as 2.5.
        auto takeFinal = [&](int targets) {
            m_targetCount = targets;
            SetText(IDC_FT_SHUTTER, format("SHUTTER SPEED: %0.1f", g_cameraData.shutter / 1000.0));
            SetText(IDC_FT_GAIN, format("GAIN: %0.1f", g_cameraData.gain / 1000.0));
            SetText(IDC_FT_TARGET_COUNT, format("TARGET COUNT: %d", targets));
        };
        if (p == kVisible) {
            result = ReadUntilDone(h);
            if (g_cameraData.status == 0 && result == DEV_OK) takeFinal(g_cameraData.targets);
        } else {
            // Sums the areas of the working records, those with a status above 100, until a record
            // with another status or a failed read ends the loop. Say the records carry 40, 50 and
            // 60 and then one with status 0 and 4 targets arrives: 40 is dropped as the first, the
            // sum is 110, the count is 4 >> 1 = 2 and the average is 55.
            double areaSum = 0;
            result = g_cameraOps.read ? g_cameraOps.read(h, g_cameraData) : 0;
            // The first record to arrive is not counted. A read still pending leaves the last
            // record in place: only a record that came is counted, once.
            bool firstRecord = result != DEV_OK;
            while (result == DEV_PENDING || (result == DEV_OK && g_cameraData.status > 100)) {
                result = g_cameraOps.read(h, g_cameraData);
                if (result != DEV_OK) continue;
                if (firstRecord) {
                    firstRecord = false;
                    continue;
                }
                // Each working record of this request carries one target's area in its shutter field.
                if (g_cameraData.status > 100) areaSum += g_cameraData.shutter;
            }
            if (g_cameraData.status == 0 && result == DEV_OK) {
                const int count = g_cameraData.targets >> 1;
                takeFinal(count);
                // A target field of 0 or 1 halves to 0, which must not be divided by; the average
                // of 0 then tells OnTimer and the markers that there is no area.
                if (count > 0) {
                    m_averageArea = areaSum / count;
                    SetText(IDC_FT_AVG_AREA, format("AVG AREA: %0.2f", m_averageArea.load()));
                } else {
                    m_averageArea = 0;
                    SetText(IDC_FT_AVG_AREA, "AVERAGE AREA: N/A");
                }
            }
        }
        // A result of 0 is the driver error. The message is handed to the UI thread, which owns
        // m_statusMessage and the controls; m_ready stays as it is, and the loop tries again until
        // it is stopped.
        if (result == 0) {
            ui::onUi([this] {
                m_statusMessage = "ERROR: Camera Driver Error";
                updateData(false);
            });
        } else {
            // Raised last, after the count and average are stored, so that the timer finds them
            // complete when it sees the flag.
            m_ready = true;
        }
    }
}

void DLG_LUMO2_Focus::OnTimer(int id) {
    // Does nothing until a measurement is ready. After a halt or stop the timer may go on ticking,
    // but m_stop keeps it from changing the final status text.
    if (id != 1 || !m_ready || m_stop == 1) return;
    const int n = g_visibleTargetCount;
    const int c = m_targetCount;
    const TargetStatus status = TargetCountStatus(c, n);
    m_statusMessage = status.text;
    // The worker leaves its loop when it next checks the flag. The block below is then skipped, so
    // percentages and best values stay as they were before the excess count.
    if (status.halt) m_stop = 1;
    if (c >= 0 && c < 300 && m_stop != 1) {
        m_targetPercentage = TargetPercentage(c, n);
        const double average = m_averageArea;
        const bool areaProcedure = m_procedure != kVisible;
        // Smaller areas are better, so the best is the minimum; 0 means no area was measured and
        // must not win. With averages 60, 0 and 45 the minimum goes to 60, stays, then goes to 45.
        if (average < m_minAverageArea && average != 0) {
            m_minAverageArea = average;
            SetText(IDC_FT_MIN_AVG_AREA, format("MIN AVG AREA: %0.1f", m_minAverageArea));
            if (areaProcedure) m_bestAreaPercentage = AreaPercentage(m_minAverageArea, AreaGoal());
        }
        if (average != 0 && areaProcedure) m_areaPercentage = AreaPercentage(average, AreaGoal());
        if (c > m_maxTargetCount) {
            m_maxTargetCount = c;
            SetText(IDC_FT_MAX_TARGET_COUNT, format("MAX TARGET COUNT: %d", c));
        }
        // Checked after the best values are updated, so the measurement that halts the tool still
        // shows in them; its text replaces the one from the target count.
        if (areaProcedure && AreaBetterThanGoal(average, AreaGoal())) {
            m_statusMessage = kAreaBetterThanGoalText;
            m_stop = 1;
        }
    }
    invalidate();
    // Lowered so that the next tick does not evaluate the same measurement again.
    m_ready = false;
    updateData(false);
}

// Later rectangles cover earlier ones: the white bar, the green goal region, the red marker for
// the best and last the blue one for the current value, which stays visible where the two overlap.
void DLG_LUMO2_Focus::OnPaint() {
    ui::PaintDc dc(*this);
    dc.setBkMode(ui::BkMode::Transparent);
    dc.selectPen(ui::Pen{});
    using namespace focusbar;
    auto bar = [&](const ui::Color& fill, int top, int bottom) {
        dc.selectBrush(ui::Brush::solid(fill));
        dc.rectangle(kLeft, top, kRight, bottom);
    };
    auto marker = [&](const ui::Color& fill, std::optional<int> y) {
        if (y) bar(fill, *y, *y + kMarkerHeight);
    };
    bar(ui::kWhite, kTop, kBottom);
    FocusMarkers markers;
    // With no button checked the area layout is drawn, and its markers appear only if an area
    // share is held.
    if (control(IDC_FT_VISIBLE).check() == 1) {
        // The best share is raised here, at painting, because VisibleMarkers expects it to be no
        // lower than the current one.
        m_bestTargetPercentage = std::max(m_bestTargetPercentage, m_targetPercentage);
        bar(kGreen, kTop, kVisibleGoalBottom);
        markers = VisibleMarkers(m_targetPercentage, m_bestTargetPercentage);
    } else {
        bar(kGreen, kAreaGoalTop, kBottom);
        markers = AreaMarkers(m_areaPercentage, m_bestAreaPercentage, m_averageArea);
    }
    marker(kRed, markers.best);
    marker(kBlue, markers.current);
}

void DLG_LUMO2_Focus::OnCtlColor(ui::CtlColor& c) {
    if (c.control && c.control->id() == IDC_FT_STATUS) c.textColor = kStatusBlue;
}

void DLG_LUMO2_Focus::OnLaunchViewer() {
    // The worker has to be gone before the viewer opens, since both use the first shared
    // configuration record, g_cameraConfig.
    StopWorker();
    // Waiting in StopWorker serves the UI thread, so "DONE" may have been handled meanwhile; no
    // viewer is opened then.
    if (m_closing) return;
    m_statusMessage = kSettingUp;
    for (int id : kRadios) control(id).enable(true).setCheck(0);
    updateData(false);
    platform::sleepMilliseconds(kViewerPauseMs);
    DLG_ImageViewer viewer(this);
    viewer.doModal();
    m_statusMessage = "CLICK 'RESTART' TO BEGIN PROCEDURE";
    updateData(false);
}

void DLG_LUMO2_Focus::OnCancel() {
    // Set before the wait below, which serves other messages: a StartProcedure or OnLaunchViewer
    // that is still waiting for the worker sees it and returns without starting anything.
    m_closing = true;
    m_stop = 1;
    m_statusMessage = "EXITING THREAD...";
    updateData(false);
    platform::sleepMilliseconds(kDonePauseMs);
    joinWorkers();
    endDialog(ui::IDCANCEL);
}
