// The standard mode's station connection: Connect, the search's poll, the station chooser, the
// station page and Show Info, Disconnect, and the lock and reconnection around camera
// programming.
#include <cstring>
#include <string>

#include "app/connection/StationTables.h"
#include "app/shared/AppGlobals.h"
#include "app/shared/StationKinds.h"
#include "app/shared/Stations.h"
#include "chiptools/common/ChipGlobals.h"
#include "devlib/osutil.h"
#include "devlib/serutil.h"
#include "res/ResourceIds.h"
#include "shell/DLG_tollbenchDlg.h"
#include "shell/DeviceLibrary.h"
#include "stations/connection/CalibrationImages.h"
#include "stations/connection/CoreStation.h"
#include "stations/connection/DLG_DeviceSelection.h"
#include "stations/connection/OpenDevices.h"
#include "stations/connection/StationPages.h"
#include "stations/selftest/SelfTestReport.h"
#include "stations/selftest/StationAccess.h"
#include "ui/MessageBox.h"

namespace {
// Timer period in milliseconds while a search runs, so a finished search is noticed at the next
// tick and not at once.
constexpr unsigned kConnectPollMs = 800;
// How long Show Info waits for the IMU's temperature.
constexpr double kTemperatureBoundSeconds = 1.0;

std::string typeText(const DeviceInfoHeader& h) {
    // The length is bounded by the array, so a text that fills it without a terminating zero is
    // still read correctly.
    return std::string(h.stationTypeText, strnlen(h.stationTypeText, sizeof h.stationTypeText));
}

// The USB-UART probe's answer for the chosen device's port; -1 when there is no such device.
int currentPortKind() {
    const DeviceInfoHeader* h = CurrentStationHeader();
    // Slots count from 0 and port numbers from 1: slot 2 is asked about as port 3.
    return h ? osutilIsUsbUartPort(h->stationSlot + 1) : -1;
}

std::string temperatureText() {
    const double t = ReadImuTemperature(kTemperatureBoundSeconds);
    // A result of exactly 0.0 is shown as a failed read. Other values are cut toward zero, so 36.8
    // shows as 36.
    if (t == 0.0) return "IMU Read Failed";
    return std::to_string(static_cast<int>(t)) + " Degrees Celsius";
}
}  // namespace

// One button serves both directions: in any state but kNotConnected it disconnects, otherwise it
// starts a search. The search runs on a worker while the timer leads through OnTimer to
// ConnectionPoll, which waits for g_connectResult.
void DLG_tollbenchDlg::OnConnect() {
    // Covers the whole range that the search option allows, indices 0-63 or 0-255, before either
    // direction is taken.
    for (int i = 0; i < g_portsToSearch.load(); ++i) serutilClose(i);
    if (g_connectionState.load() != kNotConnected) {
        Disconnect();
        return;
    }
    // This state makes OnTimer call ConnectionPoll, and it also lets GiveStationPage add a page.
    m_operationState = -1;
    button(IDC_CONNECT).enable(false);
    if (m_stationPageAdded) {
        RemoveActiveStationPage();
        m_stationPageAdded = false;
    }
    // A new search judges its stations afresh.
    m_stationSupported = false;
    // -99 means that no result is there yet. It has to be stored before the timer and the worker
    // start: an old result would end the new search at its first poll, and a late store could wipe
    // out the worker's answer.
    g_connectResult = -99;
    for (auto& s : m_statusText) s.clear();
    ClearStatusLines(true);
    LockButtonsForTest();
    m_statusText[0] = "Connection: Searching...";
    ShowStatusText();
    // The utilities page reaches the serial ports itself: not while the search has them.
    m_blankPage.enableWindow(false);
    setTimer(1, kConnectPollMs);
    startWorker([] { ConnectThreadProc(); });
}

// Does nothing until the worker has left a result. Then it collects the device information,
// reports how complete the stations are, lets the user choose one if there is any, and ends the
// search by stopping the timer and returning to state 1.
void DLG_tollbenchDlg::ConnectionPoll() {
    if (g_connectResult.load() == -99) return;
    m_blankPage.enableWindow(true);
    BindCoreStation();
    if (g_totalDevices.load() > 0 || g_connectResult.load() >= 1) {
        ReadCalibrationImages();
        button(IDC_SHOW_INFO).enable(true);
        // The information records are filled before the chooser opens, because the station page
        // and Show Info take the type code, versions and slot from them. An IMU that fails to
        // answer is reported, and the loop goes on with the next one.
        for (int i = 0; i < GenericCount(); ++i) g_genericOps.getInfo(g_genericHandles[i], g_genericInfo[i]);
        for (int i = 0; i < ImuCount(); ++i)
            if (g_imuOps.getInfo(g_imuHandles[i], g_imuInfo[i]) != DEV_OK)
                ui::messageBox("Failed to get device info.", "", ui::MB_OK, this);
        for (int i = 0; i < CameraCount(); ++i) g_cameraOps.getInfo(g_cameraHandles[i], g_cameraInfo[i]);
        for (int i = 0; i < VsdpCount(); ++i) g_vsdpOps.getInfo(g_vsdpHandles[i], g_vsdpInfo[i]);
        m_statusText[0] = ConnectionDetailsText(currentPortKind());
    }
    // With nothing found, SelectStationPage takes its branch without devices: it replaces the
    // first status line and enables Connect again.
    if (g_connectResult.load() == 0 && g_totalDevices.load() == 0) {
        button(IDC_SHOW_INFO).enable(false);
        m_statusText[0] = "CONNECTION DETAILS: N/A";
        SelectStationPage();
    }
    // Devices without a detected station count as a partial find; no devices at all count as a
    // failed search.
    if (g_detectedStations.load() < 1) {
        m_statusText[1] = g_totalDevices.load() < 1 ? "CONNECTION STATUS: Autodetect Failed"
                                                    : "CONNECTION STATUS: Detected Partial Stations.";
    }
    const bool choosing = g_detectedStations.load() > 0;
    if (choosing) {
        m_statusText[1] = "CONNECTION STATUS: Connected Successfully.";
        // The timer must stop before the modal chooser runs its own message loop. A tick arriving
        // there in state -1 would enter this method again and open a second chooser.
        killTimer(1);
        g_testStatus = 1;
        g_failureCount = 0;
        m_operationState = 1;
        button(IDC_SELECT).enable(true);
        ShowStatusText();
        DLG_DeviceSelection chooser(this);
        chooser.doModal();
    }
    ShowStatusText();
    killTimer(1);
    // A choice made in the chooser keeps the test status its information gave (a camera too
    // old to test has failed); the status was made 1 before the chooser opened.
    if (!choosing) {
        g_testStatus = 1;
        g_failureCount = 0;
    }
    m_operationState = 1;
    // Without a page (nothing chosen, or only part of the stations) a new search must be possible.
    if (!m_stationPageAdded) button(IDC_CONNECT).enable(true);
}

int DLG_tollbenchDlg::ReadCalibrationImages() {
    return ReadAllCalibrationImages();
}

void DLG_tollbenchDlg::OnSelect() {
    DLG_DeviceSelection chooser(this);
    chooser.doModal();
}

ui::LResult DLG_tollbenchDlg::OnStationSelected(ui::WParam, ui::LParam stationIndex) {
    // The station index is stored first, since the page choice and Show Info both look up the
    // current device through it.
    g_currentStation = static_cast<int>(stationIndex);
    RemoveActiveStationPage();
    // GiveStationPage adds a missing page only in state -1, so that state is set just for this
    // call and state 1 follows at once.
    m_operationState = -1;
    SelectStationPage();
    m_operationState = 1;
    // Comes after the page choice, because GiveStationPage marks the station as supported and Show
    // Info would otherwise warn about a type it cannot name.
    OnShowInfo();
    return 0;
}

int DLG_tollbenchDlg::PageIndex(const ui::PropertyPage& page) const {
    for (int i = 0; i < m_pageArea.pageCount(); ++i)
        if (m_pageArea.page(i) == &page) return i;
    return -1;
}

void DLG_tollbenchDlg::RemoveActiveStationPage() {
    // Page 0 is the base page and stays; with it active there is no station page to remove.
    if (m_pageArea.activeIndex() > 0) m_pageArea.removePage(m_pageArea.activeIndex());
}

void DLG_tollbenchDlg::GiveStationPage(ui::PropertyPage& page) {
    // The index check keeps a page that is already present from being added twice. Outside state
    // -1 a missing page is not added, yet the flags and buttons below still change.
    if (m_operationState == -1 && PageIndex(page) < 0) m_pageArea.addPage(page);
    if (const int index = PageIndex(page); index >= 0) m_pageArea.setActivePage(index);
    m_stationPageAdded = true;
    m_stationSupported = true;
    button(IDC_CANCEL_TESTS).enable(false);
    for (int id : {IDC_SHOW_INFO, IDC_CONNECT, IDC_SELECT}) button(id).enable(true);
    // Only the caption changes here. What the button does is decided in OnConnect by
    // g_connectionState.
    button(IDC_CONNECT).setText("Disconnect");
    updateData(false);
}

// Picks the page from the selected device class and, for an IMU, its station type code. Besides
// the page it sets the family flag and the connection state, so it must run after the device
// information has been read.
void DLG_tollbenchDlg::SelectStationPage() {
    if (g_testLogAvailable.load()) button(IDC_TEST_LOG).enable(true);
    updateData(false);
    const int deviceClass = g_selectedClass.load();
    if (m_stationPageAdded && deviceClass == kClassVsdp) {
        RemoveActiveStationPage();
        m_stationPageAdded = false;
    }
    // Cleared ahead of both branches, so the family of an earlier station does not remain when no
    // device is found.
    ClearStationFamilyFlags();
    if (g_totalDevices.load() < 1) {
        m_statusText[0] = "Connection: No devices found.";
        ShowStatusText();
        button(IDC_CONNECT).enable(true);
    } else {
        g_connectionState = kConnected;
        // The type code matters only for the IMU class; another class, or an IMU without
        // information, passes -1 to the choice.
        const ImuInfo* imu = deviceClass == kClassImu ? CurrentImuInfo() : nullptr;
        const StationPageChoice choice =
            ChooseStationPage(deviceClass, imu ? imu->header.stationTypeCode : -1);
        SetStationFamilyFlag(choice.family);
        switch (choice.page) {
            case StationPageKind::Camera:
                GiveStationPage(m_lumo2Page);
                break;
            case StationPageKind::Imu:
                GiveStationPage(m_imuPage);
                break;
            case StationPageKind::Corrin:
                GiveStationPage(m_corrinPage);
                break;
            case StationPageKind::Brindle:
                GiveStationPage(m_brindlePage);
                break;
            case StationPageKind::Strixel:
                // The chip page opens the device's port itself once the library let it go.
                g_connectionState = kNotConnected;
                deviceLibrary().closeAll();
                g_sxPortOpen = true;
                GiveStationPage(m_strixelPage);
                // These two lines must follow GiveStationPage, which enables Select and sets the
                // caption to Disconnect.
                button(IDC_SELECT).enable(false);
                button(IDC_CONNECT).setText("Connect");
                g_totalDevices = 0;
                break;
            case StationPageKind::None:
                break;
        }
    }
    if (g_detectedStations.load() <= 0) {
        g_connectResult = 0;
        m_statusText[3] = "ATTENTION:  No Devices Detected!";
        m_statusText[5] = "NOTE:  If you are using an Veltrane Processor, please select the appropriate";
        m_statusText[6] = "device tab to the right for system-specific tests.";
        ShowStatusText();
    }
}

void DLG_tollbenchDlg::OnShowInfo() {
    updateData(true);
    // Each entry is a fixed row of the status text. The blocks below fill only the rows they need,
    // so rows of the previous device must go first.
    for (int i = 0; i <= 25; ++i) m_statusText[i].clear();
    ShowStatusText();
    m_statusText[2].clear();
    const int deviceClass = g_selectedClass.load();
    const int index = g_currentStation.load();
    if (ImuCount() >= 1) {
        const ImuInfo* imu = CurrentImuInfo();
        const StationTypeName type = NameOfStationType(imu ? imu->header.stationTypeCode : -1);
        // The flag is only ever raised here; OnConnect lowers it for a new search. A station that
        // was given a page therefore causes no warning even when its type has no supported name.
        if (type.supported) m_stationSupported = true;
        if (!m_stationSupported) {
            m_statusText[3] = "WARNING: Unsupported Device Detected";
            m_statusText[25] = "An unsupported device has been detected.";
            m_statusText[26] = "Please verify device compatability / bluetooth configuration.";
            button(IDC_CONNECT).setText("Disconnect");
            button(IDC_CONNECT).enable(true);
        }
        if (deviceClass == kClassImu && imu) {
            const DeviceInfoHeader& h = imu->header;
            const ImuCalRecord* cal = ImuCalRecordAt(index);
            m_statusText[0] = "Connection: \tSuccess";
            m_statusText[1] = "Device Type: \tInertial Measurement Unit";
            m_statusText[7] = std::string("Station Type: ") + type.name;
            m_statusText[8] = "Descriptor Version: " + typeText(h);
            m_statusText[9] = "Port Number: " + std::to_string(h.stationSlot + 1);
            m_statusText[4] = "Firmware Version: " + std::to_string(h.firmwareBuild);
            // Without a calibration record the serial number is shown as 0.
            m_statusText[5] = "Serial Number: " + std::to_string(cal ? cal->serial : 0);
            // Trackers list their receivers and joysticks. Other IMUs are asked for a temperature,
            // which can hold up this display for the length of the bound.
            if (IsTrackerForShowInfo(h.stationTypeCode)) {
                m_statusText[10] =
                    "URMs Present (Ultrasonic Receiver Modules): " + std::to_string(UrmCount());
                m_statusText[11] = "Joysticks Present: " + std::to_string(JoystickCount());
            } else {
                m_statusText[10] = "Temperature: " + temperatureText();
            }
        }
    }
    if (deviceClass == kClassCamera && CameraCount() > 0) {
        if (const CameraInfo* camera = CurrentCameraInfo()) {
            const CameraCalRecord* cal = CameraCalRecordAt(index);
            m_statusText[0] = "Connection: \tSuccess";
            m_statusText[1] = "Device Type: \tCamera";
            // Build 101 is refused and 102 accepted. The failed test status set here survives the
            // end of ConnectionPoll, which resets the status only when no chooser was opened.
            if (camera->header.firmwareBuild <= 101) {
                m_statusText[3] = "ERROR: Camera version not supported.  Please upgrade firmware.";
                g_testStatus = 0;
            }
            m_statusText[4] = "Device Version: " + std::to_string(camera->header.firmwareBuild);
            m_statusText[5] = "Firmware Version: " + std::to_string(camera->firmwareVersion);
            m_statusText[6] = "Serial Number: " + std::to_string(cal ? cal->serial : 0);
            m_statusText[7] = "Port Number: " + std::to_string(camera->header.stationSlot + 1);
        }
    }
    if (deviceClass == kClassVsdp && VsdpCount() > 0) {
        if (const VsdpInfo* vsdp = VsdpInfoAt(index)) {
            const std::string descriptor = typeText(vsdp->header);
            m_statusText[0] = "Connection: \tSuccess";
            m_statusText[1] = "Device Type: \tStrixel";
            // An empty descriptor is shown as None, so the row does not look unfinished.
            m_statusText[4] =
                "Descriptor Version: " + (descriptor.empty() ? std::string("None") : descriptor);
            m_statusText[5] = "Device Version: " + std::to_string(vsdp->header.firmwareBuild);
            // The chip's information record carries no serial number.
            m_statusText[6] = "Serial Number: N/A";
            m_statusText[7] = "Port Number: " + std::to_string(vsdp->header.stationSlot + 1);
        }
    }
    ShowStatusText();
    updateData(false);
}

void DLG_tollbenchDlg::Disconnect() {
    // In state 2 OnTimer neither polls for a search result nor refreshes the status text, so the
    // lines written below are not replaced from there.
    m_operationState = 2;
    // RemoveAllPages below takes the station page away, and the next search must not look for it.
    m_stationPageAdded = false;
    g_connectResult = -99;
    m_statusText[3].clear();
    ClearStatusLines(true);
    ClearStatusStrings();
    LockButtonsForTest();
    RemoveAllPages();
    // The standard mode's base page went with the others, so it is added again as page 0.
    m_pageArea.addPage(m_blankPage);
    m_pageArea.setActivePage(0);
    m_modeCaption = "Standard Application Mode";
    button(IDC_CONNECT).enable(true);
    button(IDC_CONNECT).setText("Connect");
    for (int id : {IDC_SELECT, IDC_TEST_LOG, IDC_SHOW_INFO, IDC_CANCEL_TESTS}) button(id).enable(false);
    g_totalDevices = 0;
    g_connectionState = kNotConnected;
    m_statusText[1] = "CONNECTION STATUS: N/A";
    m_statusText[0] = "CONNECTION DETAILS: N/A";
    ShowStatusText();
    // The library is closed last, when the station pages that work with its devices have left the
    // page area.
    deviceLibrary().closeAll();
}

ui::LResult DLG_tollbenchDlg::OnCameraProgramming(ui::WParam, ui::LParam) {
    LockButtonsForTest();
    // State 5 keeps OnTimer from polling or refreshing the status text, so the notice below stays
    // up. The whole window is disabled until OnReinitDevice enables it again.
    m_operationState = 5;
    enableWindow(false);
    button(IDC_CONNECT).enable(false);
    button(IDC_SELECT).enable(false);
    m_statusText[3] = "Programming Camera...  This may take a few minutes.";
    m_statusText[4] = "The application window has been locked until the operation is complete.";
    m_statusText[5] = "Please do not disconnect the camera or interrupt the process in any way.";
    ShowStatusText();
    return 0;
}

ui::LResult DLG_tollbenchDlg::OnReinitDevice(ui::WParam, ui::LParam) {
    // The probe decides what the user is told: 0 asks for a power cycle first, 1 only announces
    // the restart, and -1, no current device, shows no message.
    const int kind = currentPortKind();
    if (kind == 0) {
        ui::messageBox("Please cycle the power to the device.", "Power Cycle", ui::MB_OK, this);
        ui::messageBox("Tollbench will now reinitialize the Device", "Restarting", ui::MB_OK, this);
    } else if (kind == 1) {
        ui::messageBox("Tollbench will now reinitialize the USB Device", "Restarting", ui::MB_OK, this);
    }
    // Without this, OnConnect would take its disconnect path and return without starting the new
    // search.
    g_connectionState = kNotConnected;
    OnConnect();
    // The search runs on a worker, so OnConnect returns and the window locked by
    // OnCameraProgramming is usable again while the search goes on.
    enableWindow(true);
    return 0;
}
