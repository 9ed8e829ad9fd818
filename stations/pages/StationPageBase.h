#pragma once
// What the IMU page and the two tracker pages share: the self tests (run by the main dialog),
// the static calibration test and the sensor warm-up display (driven by the page's timer until
// the main dialog's Cancel), the calibration data check, and the buttons that go off while a
// test runs. The station is reached through the binding in force (stations/selftest/
// StationAccess.h); the page talks to the main dialog, its grand-parent window, only by sent
// application messages.
#include <atomic>
#include <string>
#include <vector>

#include "ui/PropertyPage.h"

class StationPageBase : public ui::PropertyPage {
  public:
    // What sets one page apart from the others.
    struct Traits {
        int templateId = 0;
        int staticCalibrationId = 0;
        int warmupId = 0;
        int calibrationCheckId = 0;
        int joystickId = 0;                       // 0: the page has none
        int buttonBoardId = 0;                    // 0: the page has none
        int microphoneId = 0;                     // 0: the page has none
        std::vector<int> buttons;                 // every button, in the template's order
        unsigned selfTestTimerMs = 0;             // how often the page watches a self-test run
        int imuPageActive = 0;                    // g_imuPageActive while the page is shown
        std::atomic<bool>* familyFlag = nullptr;  // set by the self tests, where the page has one
        const char* selfTestInstructions = "";
        const char* staticInstructions = "";
        const char* notCalibratedText = "";
        const char* notCalibratedTitle = "";
    };

    // The page's modes: idle or watching a self-test run, static calibration, warm-up display.
    enum Mode { kIdleOrSelfTests = 0, kStaticCalibration = 1, kWarmup = 2 };

    explicit StationPageBase(Traits traits);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    void OnSelfTests();
    void OnStaticCalibration();
    void OnWarmup();
    void OnCalibrationCheck();
    void OnInertialResponse();
    // The page's hands-on dialogs, each run modally over the connection's devices.
    void OnLatencyTests();
    void OnButtonBoard();
    void OnMicrophones();
    void OnJoystick();
    void OnTimer(int id);

    int m_pageMode = kIdleOrSelfTests;
    float m_initialTemperature = 0.0f;
    double m_warmupStart = 0.0;  // seconds of the library's time base
    std::string m_statusText;    // "[ SYSTEM IS IDLE ]" or "[ PROCESS RUNNING ]"

  protected:
    // All buttons on or off; Joystick Functionality comes on only when the station has a joystick.
    void EnableButtons(bool on);
    // Sends an application message to the main dialog.
    void SendToMain(unsigned message, int wParam, int lParam);

  private:
    void EndOfTest();
    void StepProgress();

    Traits m_traits;
};
