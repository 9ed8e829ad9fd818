#pragma once
// The lens focusing tool (dialog 147): a procedure (VISIBLE, IR or UV) asks the first camera
// again and again for the targets it sees and, for IR and UV, their areas, on the dialog's
// worker; a 100 ms timer turns each measurement into texts and the bar's markers. One worker at
// a time: a new procedure, "LAUNCH VIEWER" and "DONE" stop it and wait (serving) until it ends.
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "ui/Dialog.h"

class DLG_LUMO2_Focus : public ui::Dialog {
  public:
    enum Procedure { kNone = -1, kVisible = 0, kIr = 1, kUv = 2 };
    static constexpr int kTimerMs = 100;
    static constexpr int kViewerPauseMs = 800;
    static constexpr int kDonePauseMs = 1000;

    explicit DLG_LUMO2_Focus(ui::Window* parent = nullptr);
    ~DLG_LUMO2_Focus() override;

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnCancel() override;

    void OnVisibleProcedure() { StartProcedure(kVisible); }
    void OnIrProcedure() { StartProcedure(kIr); }
    void OnUvProcedure() { StartProcedure(kUv); }
    void OnLaunchViewer();
    void OnTimer(int id);
    void OnPaint();
    void OnCtlColor(ui::CtlColor& c);
    void FocusThreadProc();

    std::atomic<int> m_procedure{kNone};
    std::atomic<int> m_stop{0};
    std::atomic<bool> m_ready{false};
    std::atomic<int> m_targetCount{0};
    int m_maxTargetCount = 0;
    int m_targetPercentage = 0;
    int m_bestTargetPercentage = 0;
    std::atomic<double> m_averageArea{0};
    double m_minAverageArea = 1000.0;
    // Nothing while the goal is 0: an area has no share of it.
    std::optional<double> m_areaPercentage;
    std::optional<double> m_bestAreaPercentage;
    std::string m_statusMessage;

    // A bound text as the members hold it.
    std::string text(int id) const;

  private:
    void StartProcedure(int p);
    // Stops the worker and waits for it, serving the UI thread meanwhile.
    void StopWorker();
    void SetText(int id, const std::string& text);
    double AreaGoal() const;

    bool m_closing = false;  // "DONE" was chosen
    mutable std::mutex m_textLock;
    std::map<int, std::string> m_texts;  // the bound statics' texts, written by both threads
};
