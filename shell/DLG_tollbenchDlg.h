#pragma once
// The main dialog: status text, connection and test buttons, the two search options, the mode
// control and the page area with one base page (the chip page in the chip mode, the utilities
// page in the standard mode) and, after a connection, one station page.
#include <string>

#include "app/shared/StatusLines.h"
#include "shell/MainPages.h"
#include "ui/Dialog.h"
#include "ui/PropertySheet.h"

class DLG_tollbenchDlg : public ui::Dialog {
  public:
    // appMode 1: chip mode (what the program opens in); 0: standard mode.
    explicit DLG_tollbenchDlg(int appMode = 1);
    ~DLG_tollbenchDlg() override;

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;

    // Buttons and options.
    void OnConnect();
    void OnShowInfo();
    void OnCancelTests();
    void OnTestLog();
    void OnErrorLog();
    void OnSelect();
    void OnBluetoothSearch();
    void OnSearch256Ports();
    void OnModeSpin(ui::UpDownChange& change);
    void OnTimer(int id);

    // The standard mode's station connection (DLG_tollbenchDlg_Connection.cpp).
    void ConnectionPoll();  // the timer while a search runs (state -1)
    // Reads the IMUs' calibration images and the cameras' calibration blocks; 1 when all were read.
    int ReadCalibrationImages();
    // Gives the chosen station its page and family flag, or says that nothing was found.
    void SelectStationPage();
    void Disconnect();
    // The self-test run (DLG_tollbenchDlg_SelfTests.cpp).
    void StartSelfTests();
    // Single-pass loop mode; Show Info, Cancel and Test Log off while a run or a search goes on.
    void LockButtonsForTest();
    // The run's worker: the camera self test and the IMU test runner on page objects of its own,
    // then g_testRunEnded.
    void SelfTestSingleThreadProc();
    // The timer in the states other than 1 and -1: the end of a run, the image noise tests'
    // progress (state 3) and the camera warm-up display (state 4).
    void SelfTestRunTimer();

    // Status text.
    void RefreshStatusText();
    void ShowStatusText();
    void ClearStatusStrings();
    std::string StatusText() const;

    // Application messages.
    ui::LResult OnRunSelfTests(ui::WParam, ui::LParam);
    ui::LResult OnCameraWarmup(ui::WParam, ui::LParam);
    ui::LResult OnImageNoiseTests(ui::WParam, ui::LParam);
    ui::LResult OnCameraProgramming(ui::WParam, ui::LParam);
    ui::LResult OnReinitDevice(ui::WParam, ui::LParam);
    ui::LResult OnStatusUpdate(ui::WParam, ui::LParam titleCode);
    ui::LResult OnSelectPage(ui::WParam page, ui::LParam);
    ui::LResult OnEnableConnect(ui::WParam, ui::LParam);
    ui::LResult OnEnableTestLog(ui::WParam, ui::LParam);
    ui::LResult OnTestFinished(ui::WParam, ui::LParam);
    ui::LResult OnRemovePage(ui::WParam, ui::LParam);
    ui::LResult OnStationSelected(ui::WParam, ui::LParam stationIndex);
    ui::LResult OnHubTestsDone(ui::WParam, ui::LParam);

    // The main dialog's state while the run's timer ticks: the end of a run, the noise tests, the
    // camera warm-up.
    void CameraWarmupTick();
    // Shows a station page: added when a choice is being made, activated, with the buttons of a
    // connected station.
    void GiveStationPage(ui::PropertyPage& page);
    int PageIndex(const ui::PropertyPage& page) const;
    void RemoveActiveStationPage();

    // Removes page 0 as many times as the active index plus one (the station page, when there
    // is one, is the active page).
    void RemoveAllPages();

    // Pages and the page area.
    TAB_BLANK m_blankPage;
    TAB_LUMO2 m_lumo2Page;
    TAB_STRIXEL m_strixelPage;
    TAB_IMU m_imuPage;
    TAB_CORRIN m_corrinPage;
    TAB_BRINDLE m_brindlePage;
    ui::PropertySheet m_pageArea;

    std::string m_statusText[kStatusLineCount];
    std::string m_modeCaption;
    int m_bluetoothSearch = 0;
    int m_search256Ports = 0;
    int m_appMode = 1;
    int m_operationState = 1;
    int m_loopMode = -1;
    bool m_stationPageAdded = false;
    bool m_stationSupported = false;
    std::string m_warmupText = "INITIAL TEMPERATURE = ";  // at most 39 characters
};

// The window title: "Veltrane Tollbench (Built Mmm dd yyyy)" with the build date.
std::string MainWindowTitle();
