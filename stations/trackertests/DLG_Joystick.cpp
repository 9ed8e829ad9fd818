/*
 * Reads the joystick on a timer into one record, from which both the indicators and the painting
 * take the stick's position. OnTimer passes the position to the indicators, copies their ticks to
 * the check boxes and asks for a repaint when a label or the cross-hair changed. OnPaint draws the
 * cross-hair and reports the drawn point back to the indicators. Nothing is drawn or coloured
 * until a first read has succeeded.
 */
#include "stations/trackertests/DLG_Joystick.h"

#include "app/shared/AppGlobals.h"
#include "res/ResourceIds.h"
#include "ui/PaintDc.h"

namespace {
constexpr double kReadBoundSeconds = 1.0;
constexpr int kButtonsOffset = 0, kXOffset = 2, kYOffset = 4;
}  // namespace

DLG_Joystick::DLG_Joystick(const TrackerTestDevices& devices, ui::Window* parent)
    : ui::Dialog(IDD_JOYSTICK, parent), m_devices(devices) {
    m_joystickData.setWord(kXOffset, kResetPosition);
    m_joystickData.setWord(kYOffset, kResetPosition);
    onCommand(IDC_JS_RESET, &DLG_Joystick::OnReset);
    onTimer(&DLG_Joystick::OnTimer);
    onPaint(&DLG_Joystick::OnPaint);
    onCtlColor(&DLG_Joystick::OnCtlColor);
}

void DLG_Joystick::DoDataExchange(ui::DataExchange& dx) {
    for (int i = 0; i < kJoystickIndicators; ++i) dx.check(kJoystickIndicatorControls[i].box, m_ticked[i]);
}

bool DLG_Joystick::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setTimer(1, kTimerMs);
    OnReset();
    return true;
}

void DLG_Joystick::OnReset() {
    m_indicators.reset();
    m_ticked.fill(0);
    // Only the stick's two words are overwritten; the buttons word keeps its last reading until
    // the device is read again.
    m_joystickData.setWord(kXOffset, kResetPosition);
    m_joystickData.setWord(kYOffset, kResetPosition);
    updateData(false);
}

JoystickPosition DLG_Joystick::position() const {
    return {m_joystickData.word(kButtonsOffset), m_joystickData.word(kXOffset),
            m_joystickData.word(kYOffset)};
}

bool DLG_Joystick::ReadJoystick() {
    if (g_connectionState != kConnected) return false;
    // The joystick it starts is the one it reads.
    DeviceHandle* joystick = m_devices.stationJoystick();
    if (!joystick) return false;
    const JoystickOps& ops = *m_devices.joystickOps;
    // The start is repeated before the read on each tick, so a joystick that failed to start is
    // tried again 20 ms later at the earliest.
    if (!StartWithinTries([&] { return ops.start(joystick); })) return false;
    const auto read = [&] {
        JoystickData* out = m_joystickData.as<JoystickData>();
        return ops.read(joystick, &out);
    };
    if (!ReadWhilePending(read, kReadBoundSeconds)) return false;
    // Never set back: after a later failed read, painting goes on from what the record holds.
    m_valid = true;
    return true;
}

void DLG_Joystick::OnTimer(int) {
    if (!ReadJoystick() || !m_valid) return;
    const JoystickIndicators::Update u = m_indicators.onSample(position());
    for (int i = 0; i < kJoystickIndicators; ++i)
        m_ticked[i] = m_indicators.ticked(static_cast<JoystickIndicator>(i));
    // Each paint draws the cross-hair area whole and the labels take their colours as drawn, so
    // either change repaints the window.
    if (u.indicatorsChanged || u.crossHairMoved) invalidate();
    updateData(false);
}

void DLG_Joystick::OnPaint() {
    ui::PaintDc dc(*this);
    if (!m_valid) return;
    const JoystickPosition p = position();
    PaintCrossHair(dc, CrossHairAt(p.x, p.y), backgroundColor());
    // Passes on the same x and y that were just drawn, not a newer reading.
    m_indicators.markDrawn(p.x, p.y);
}

void DLG_Joystick::OnCtlColor(ui::CtlColor& colors) {
    if (!m_valid || !colors.control) return;
    // Only the indicators' own labels are matched; other controls keep their colour.
    for (int i = 0; i < kJoystickIndicators; ++i)
        if (colors.control->id() == kJoystickIndicatorControls[i].label)
            colors.textColor = m_indicators.labelColor(static_cast<JoystickIndicator>(i));
}
