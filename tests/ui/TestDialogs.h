/*
 * Registers four dialog templates and supplies two dialogs that record what reaches them.
 * registerTestTemplates has to run before one of these dialogs is opened, because a dialog carries
 * only its template's id. LoggingDialog turns commands, notifications and spins into log lines and
 * timers into counters, and its public flags alter what its handlers do. SizingDialog keeps the
 * sizes it is told and counts its paints.
 */
#pragma once
// Small dialogs that the layer's tests drive: a template of each control kind and a dialog that
// counts what reached its handlers.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "ui/Context.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"

namespace uitest {

inline constexpr int kDialog = 9001;
inline constexpr int kPageA = 9002;
inline constexpr int kPageB = 9003;
inline constexpr int kSizable = 9004;
inline constexpr int kButton = 100;
inline constexpr int kDefault = 101;
inline constexpr int kCheck = 102;
inline constexpr int kCombo = 103;
inline constexpr int kEdit = 104;
inline constexpr int kProgress = 105;
inline constexpr int kSpin = 106;
inline constexpr int kRich = 107;
inline constexpr int kList = 108;
inline constexpr int kRadio1 = 109;
inline constexpr int kRadio2 = 110;
inline constexpr int kNumber = 111;
inline constexpr int kNotes = 112;

inline void registerTestTemplates() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate d;
    d.id = kDialog;
    d.caption = "Test Dialog";
    d.cx = 200;
    d.cy = 150;
    // The Tab order that the dialog test expects is the order of these entries, so a new control
    // that takes the focus changes its lists. st::Group on kRadio1 opens the group that kRadio2
    // belongs to.
    d.controls = {
        {kButton, ControlKind::PushButton, "Button", {5, 5, 50, 14}, 0, 0},
        {kDefault, ControlKind::PushButton, "Default", {60, 5, 50, 14}, st::DefaultButton, 0},
        {kCheck, ControlKind::CheckBox, "Check", {5, 25, 50, 10}, 0, 0},
        {kCombo, ControlKind::ComboBox, "", {5, 40, 60, 60}, 0, 0},
        {kEdit, ControlKind::Edit, "", {70, 40, 60, 12}, 0, 0},
        {kProgress, ControlKind::Progress, "", {5, 60, 100, 10}, 0, 0},
        {kSpin, ControlKind::UpDown, "", {110, 60, 10, 14}, st::Wrap, 0},
        {kRich, ControlKind::RichEdit, "", {5, 80, 100, 40}, st::MultiLine, 0},
        {kList, ControlKind::ListView, "", {110, 80, 80, 40}, 0, 0},
        {kRadio1, ControlKind::RadioButton, "One", {5, 125, 40, 10}, st::Group, 0},
        {kRadio2, ControlKind::RadioButton, "Two", {50, 125, 40, 10}, 0, 0},
        {kNumber, ControlKind::Edit, "", {100, 125, 40, 12}, 0, 0},
        {kNotes, ControlKind::Edit, "", {145, 125, 50, 20}, st::MultiLine | st::WantReturn, 0},
    };
    ui::registerTemplate(d);
    ui::DialogTemplate sizable;
    sizable.id = kSizable;
    sizable.caption = "Sizable";
    sizable.cx = 100;
    sizable.cy = 80;
    sizable.frameStyle = ui::frame::Resizable | ui::frame::MaximizeBox;
    sizable.controls = {{kButton, ControlKind::PushButton, "Button", {5, 5, 50, 14}, 0, 0}};
    ui::registerTemplate(sizable);
    // The two page templates differ only in their id. They reuse kButton like the other templates,
    // which works because a control is looked up through its own dialog.
    for (int id : {kPageA, kPageB}) {
        ui::DialogTemplate p;
        p.id = id;
        p.cx = 100;
        p.cy = 80;
        p.child = true;
        p.controls = {{kButton, ControlKind::PushButton, "Page Button", {5, 5, 50, 14}, 0, 0}};
        ui::registerTemplate(p);
    }
}

// A dialog that logs its handlers.
class LoggingDialog : public ui::Dialog {
  public:
    LoggingDialog() : ui::Dialog(kDialog) {
        onCommand(kButton, &LoggingDialog::OnButton);
        onCommand(kDefault, &LoggingDialog::OnDefault);
        onCommand(kCheck, &LoggingDialog::OnCheck);
        onSelChange(kCombo, &LoggingDialog::OnComboChange);
        onNotify(kEdit, ui::Notify::Change, &LoggingDialog::OnEditChange);
        onDeltaPos(kSpin, &LoggingDialog::OnSpin);
        onTimer(&LoggingDialog::OnTimer);
    }

    bool OnInitDialog() override {
        ui::Dialog::OnInitDialog();
        for (const char* s : {"zero", "one", "two"}) combo(kCombo).addString(s);
        // A selection made from code sends no notification, so the log is still empty once the
        // dialog is open.
        combo(kCombo).setCurSel(0);
        // With this range and the Wrap style, one step up goes from 0 to 1 and the next back to 0.
        upDown(kSpin).setRange(0, 1);
        // Ending here makes doModal return 42 without running the loop; the rest of the handler
        // still runs, so inits counts this opening too.
        if (endInInit) endDialog(42);
        ++inits;
        return true;
    }
    void OnOK() override {
        // Logged before the base handler, so the entry is there even when a failed validation
        // keeps the dialog open.
        log.push_back("OnOK");
        ui::Dialog::OnOK();
    }
    void OnCancel() override {
        log.push_back("OnCancel");
        ui::Dialog::OnCancel();
    }
    // Serves both directions: updateData(false) carries the members to the controls,
    // updateData(true) the controls to the members, refusing a number outside 0 to 10.
    void DoDataExchange(ui::DataExchange& dx) override {
        dx.check(kCheck, checkValue);
        dx.number(kNumber, numberValue, 0, 10);
    }

    void OnButton() { log.push_back("button"); }
    void OnDefault() { log.push_back("default"); }
    void OnCheck() { log.push_back("check " + std::to_string(control(kCheck).check())); }
    void OnComboChange() { log.push_back("combo " + std::to_string(combo(kCombo).curSel())); }
    void OnEditChange() { log.push_back("edit " + edit(kEdit).text()); }
    void OnSpin(ui::UpDownChange& c) {
        // pos is still the position before the step, so two steps up from 0 log 0 and then 1.
        // Setting cancel leaves the position as it was.
        log.push_back("spin from " + std::to_string(c.pos));
        c.cancel = cancelSpin;
    }
    void OnTimer(int id) {
        timerTicks.fetch_add(1);
        lastTimer = id;
        // Ticks of every timer are counted, but only timer 7 opens a box. The count goes up before
        // the call because messageBox returns only when the box is answered.
        if (boxInTimer && id == 7) {
            ++boxesOpened;
            ui::messageBox("from the timer", "Timer");
        }
    }

    // Written by the handlers without a lock, so read it on the UI thread while the dialog is
    // open. The atomic counters below can be polled from the test's thread.
    std::vector<std::string> log;
    bool endInInit = false;
    bool cancelSpin = false;
    bool boxInTimer = false;
    int inits = 0;
    int checkValue = 0;
    // Starts inside the 0 to 10 that DoDataExchange accepts.
    int numberValue = 5;
    std::atomic<int> timerTicks{0};
    std::atomic<int> lastTimer{0};
    std::atomic<int> boxesOpened{0};
};

// A resizable dialog that records each size it is told and fills its client area on paint.
class SizingDialog : public ui::Dialog {
  public:
    static constexpr ui::Color kFill{10, 120, 200};

    explicit SizingDialog(int templateId = kSizable) : ui::Dialog(templateId) {
        onSize(&SizingDialog::OnSize);
        onPaint(&SizingDialog::OnPaint);
    }
    void OnSize(int cx, int cy) {
        sizes.push_back({cx, cy});
        const ui::Context* c = ui::currentContext();
        // Counts sizes delivered off the UI thread, or with no context at all, so a test can
        // expect 0.
        if (!c || !c->onUiThread()) ++sizesOffUi;
    }
    void OnPaint() {
        ++paints;
        surface().fill(kFill);
    }

    std::vector<std::pair<int, int>> sizes;
    int sizesOffUi = 0;
    int paints = 0;
};

}  // namespace uitest
