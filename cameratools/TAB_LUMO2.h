#pragma once
// The camera station's page (dialog 148): starts the camera self test and the image noise tests
// (both run under the main dialog), opens the image viewer and reprograms the camera's firmware.
// It also holds the camera self test itself, which the main dialog's self-test worker runs on a
// page object of its own, without a window. The camera is the chosen station's, through the
// application's camera table (cameratools/camera/CameraStation.h).
#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "res/ResourceIds.h"
#include "ui/PropertyPage.h"

class TAB_LUMO2 : public ui::PropertyPage {
  public:
    enum Phase { kTestPhase = 1, kProgrammingPhase = 2 };
    // Where the self test's report lines go (the self-test report's line writer).
    using ReportLineWriter = std::function<void(const std::string&)>;
    // "Data Latency Tests": the stations' shared latency test, which the main dialog hands in (the
    // camera tools do not reach the stations' dialogs). It runs modally over the page.
    using LatencyTests = std::function<void(ui::Window* page)>;

    static constexpr unsigned kSelfTestTimerMs = 600;
    static constexpr unsigned kNoiseTestTimerMs = 400;
    static constexpr unsigned kProgrammingTimerMs = 500;
    static constexpr int kProgressStep = 10;
    // The self test's picture, written as the camera sent it and read back.
    static constexpr const char* kTestImageFile = "Bin/test_image.bmp";

    TAB_LUMO2();
    ~TAB_LUMO2() override;

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    void EnableButtons();
    void DisableButtons();
    void OnRunSelfTests();
    void OnImageNoiseTests();
    void SetLatencyTests(LatencyTests run) { m_latencyTests = std::move(run); }
    void OnLatencyTests();
    void OnImageViewer();
    void OnImagerRegisters();
    void OnLensFocusingTool();
    void OnReprogramFirmware();
    void OnTimer(int id);

    // The camera part of a self-test run (self-test worker): result in g_testStatus, a failure
    // counted in g_failureCount.
    void RunCameraSelfTest(const ReportLineWriter& report);
    // 1 when the camera passed, else 0.
    int CameraSelfTest(const ReportLineWriter& report);
    void SetTestPattern();
    void ClearTestPattern();
    void ProgramCameraThreadProc();

    std::string m_statusText;
    int m_phase = kTestPhase;
    std::atomic<int> m_programmingStatus{0};  // 0 running, 1 done, -1 failed
    std::string m_firmwarePath;

  private:
    LatencyTests m_latencyTests;
    void SendToMain(unsigned message, int wParam, int lParam);
    void StepProgress();
    void EndProgramming();
};
