#include "shell/DLG_tollbenchDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include "app/connection/StationTables.h"
#include "app/shared/AppGlobals.h"
#include "app/shared/AppMessages.h"
#include "app/shared/DriverErrorLog.h"
#include "app/shared/ELog.h"
#include "platform/folders.h"
#include "res/ResourceIds.h"
#include "shell/DeviceLibrary.h"
#include "stations/selftest/TestThresholds.h"
#include "stations/trackertests/ConnectionDevices.h"
#include "stations/trackertests/DLG_Latency.h"

namespace {
// Text colour, height and background of the status text.
constexpr ui::Color kStatusTextColor = ui::rgb(250, 250, 250);
constexpr int kStatusTextTwips = 175;
constexpr ui::Color kStatusBackground = ui::rgb(36, 36, 36);
// The page area sits this far up and left of its frame, so its pages land on the frame.
constexpr int kPageAreaOffset = 7;
}  // namespace

std::string MainWindowTitle() {
    return std::string("Veltrane Tollbench (Built ") + __DATE__ + ")";
}

DLG_tollbenchDlg::DLG_tollbenchDlg(int appMode) : ui::Dialog(IDD_TOLLBENCH_DIALOG), m_appMode(appMode) {
    g_connectResult.store(-99);
    g_portsToSearch.store(64);

    // Data files live beside the program whatever the working directory it was started in.
    g_programFolder = platform::programFolder();
    if (!g_programFolder.empty() && ::chdir(g_programFolder.c_str()) != 0) g_programFolder.clear();
    for (const char* folder : {"Data", "Data/Images", "Bin"}) ::mkdir(folder, 0777);  // existing is fine
    CreateDriverErrorLog();
    InstallStationTypeLookup();

    onCommand(IDC_CONNECT, &DLG_tollbenchDlg::OnConnect);
    onCommand(IDC_SHOW_INFO, &DLG_tollbenchDlg::OnShowInfo);
    onCommand(IDC_CANCEL_TESTS, &DLG_tollbenchDlg::OnCancelTests);
    onCommand(IDC_TEST_LOG, &DLG_tollbenchDlg::OnTestLog);
    onCommand(IDC_ERROR_LOG, &DLG_tollbenchDlg::OnErrorLog);
    onCommand(IDC_SELECT, &DLG_tollbenchDlg::OnSelect);
    onCommand(IDC_BLUETOOTH_SEARCH, &DLG_tollbenchDlg::OnBluetoothSearch);
    onCommand(IDC_SEARCH_256_PORTS, &DLG_tollbenchDlg::OnSearch256Ports);
    onDeltaPos(IDC_MODE_SPIN, &DLG_tollbenchDlg::OnModeSpin);
    onTimer(&DLG_tollbenchDlg::OnTimer);
    // The camera page's latency button opens the stations' latency test over this connection.
    m_lumo2Page.SetLatencyTests([](ui::Window* page) { OnLatencyTests(page, ConnectionTrackerDevices()); });
    onMessage(WM_APP_RUN_SELF_TESTS, &DLG_tollbenchDlg::OnRunSelfTests);
    onMessage(WM_APP_CAMERA_WARMUP, &DLG_tollbenchDlg::OnCameraWarmup);
    onMessage(WM_APP_IMAGE_NOISE_TESTS, &DLG_tollbenchDlg::OnImageNoiseTests);
    onMessage(WM_APP_CAMERA_PROGRAMMING, &DLG_tollbenchDlg::OnCameraProgramming);
    onMessage(WM_APP_REINIT_DEVICE, &DLG_tollbenchDlg::OnReinitDevice);
    onMessage(WM_APP_STATUS_UPDATE, &DLG_tollbenchDlg::OnStatusUpdate);
    onMessage(WM_APP_SELECT_PAGE, &DLG_tollbenchDlg::OnSelectPage);
    onMessage(WM_APP_ENABLE_CONNECT, &DLG_tollbenchDlg::OnEnableConnect);
    onMessage(WM_APP_ENABLE_TEST_LOG, &DLG_tollbenchDlg::OnEnableTestLog);
    onMessage(WM_APP_TEST_FINISHED, &DLG_tollbenchDlg::OnTestFinished);
    onMessage(WM_APP_REMOVE_PAGE, &DLG_tollbenchDlg::OnRemovePage);
    onMessage(WM_APP_STATION_SELECTED, &DLG_tollbenchDlg::OnStationSelected);
    onMessage(WM_APP_HUB_TESTS_DONE, &DLG_tollbenchDlg::OnHubTestsDone);
}

DLG_tollbenchDlg::~DLG_tollbenchDlg() {
    // The page area and the pages go with the window, before the members they point to.
    destroy();
}

void DLG_tollbenchDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.text(IDC_MODE_GROUP, m_modeCaption);
    dx.check(IDC_BLUETOOTH_SEARCH, m_bluetoothSearch);
    dx.check(IDC_SEARCH_256_PORTS, m_search256Ports);
}

bool DLG_tollbenchDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setWindowText(MainWindowTitle());

    auto& mode = upDown(IDC_MODE_SPIN);
    mode.enable(false);
    mode.setRange(0, 1);
    if (m_appMode == 0) {
        button(IDC_CONNECT).enable(true);
        m_pageArea.addPage(m_blankPage);
        m_modeCaption = "Standard Application Mode";
        mode.setPos(0);
    } else {
        button(IDC_CONNECT).enable(false);
        m_pageArea.addPage(m_strixelPage);
        m_modeCaption = "Strixel Application Mode";
        mode.setPos(1);
    }

    // The page area: its tab strip hidden and disabled, so pages change only under program
    // control; placed on the hidden frame.
    ui::Rect frame = control(IDC_PAGE_FRAME).rect();
    m_pageArea.create(this, {frame.left - kPageAreaOffset, frame.top - kPageAreaOffset});
    m_pageArea.tabControl().move({0, 0, frame.width(), frame.height()}).show(false).enable(false);
    m_pageArea.setActivePage(0);

    SetDefaultTestThresholds();
    g_testLogAvailable.store(false);
    g_eLogOpen.store(false);
    g_connectionState.store(kNotConnected);

    auto& status = richEdit(IDC_STATUS_TEXT);
    ui::CharFormat format = status.defaultCharFormat();
    format.bold = false;
    format.textColor = kStatusTextColor;
    format.heightTwips = kStatusTextTwips;
    status.setDefaultCharFormat(format);
    status.setBackgroundColor(kStatusBackground);

    updateData(false);
    return true;
}

void DLG_tollbenchDlg::OnOK() {
    // Enter (the dialog has no OK button) closes the device library on the way out, once no
    // search or run of ours is still using it.
    joinWorkers();
    deviceLibrary().closeAll();
    endDialog(ui::IDOK);
    deviceLibrary().closeAll();
}

void DLG_tollbenchDlg::OnCancel() {
    endDialog(ui::IDCANCEL);
}
