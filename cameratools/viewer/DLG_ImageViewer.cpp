#include "cameratools/viewer/DLG_ImageViewer.h"

#include <memory>
#include <vector>

#include "app/shared/AppErrors.h"
#include "app/shared/AppMessages.h"
#include "app/shared/DriverErrorLog.h"
#include "cameratools/camera/CameraStation.h"
#include "cameratools/viewer/FrameFiles.h"
#include "cameratools/viewer/ViewerSettings.h"
#include "platform/clock.h"
#include "res/ResourceIds.h"
#include "ui/Context.h"
#include "ui/MessageBox.h"

namespace {

constexpr int kSettingsControls[] = {IDC_IV_SINGLE, IDC_IV_SAVE_SETTINGS, IDC_IV_SHUTTER,
                                     IDC_IV_MODE,   IDC_IV_GAIN,          IDC_IV_QUALITY};
constexpr char kTransferError[] = ":: TRANSFER ERR (See DriverErrorLog.txt) ::";

}  // namespace

DLG_ImageViewer::DLG_ImageViewer(ui::Window* parent) : ui::Dialog(IDD_IMAGE_VIEWER, parent) {
    onCommand(IDC_IV_SAVE_SETTINGS, &DLG_ImageViewer::OnSaveSettings);
    onCommand(IDC_IV_SINGLE, &DLG_ImageViewer::OnGetSingleImage);
    onCommand(IDC_IV_CONTINUOUS, &DLG_ImageViewer::OnGetContinuousImages);
    onCommand(IDC_IV_CLOSE, &DLG_ImageViewer::OnCloseButton);
    onMessage(WM_APP_IMAGE_READY, &DLG_ImageViewer::OnImageReady);
    onTimer(&DLG_ImageViewer::OnTimer);
}

DLG_ImageViewer::~DLG_ImageViewer() {
    m_stop = true;
    joinWorkers();
}

void DLG_ImageViewer::DoDataExchange(ui::DataExchange& dx) {
    dx.text(IDC_IV_STATUS, m_statusText);
    dx.number(IDC_IV_QUALITY, m_quality);
    dx.number(IDC_IV_GAIN, m_gain);
    dx.number(IDC_IV_MODE, m_cameraMode);
    dx.number(IDC_IV_SHUTTER, m_shutter);
}

bool DLG_ImageViewer::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    m_quality = 75;
    const int result =
        g_cameraOps.getConfig ? g_cameraOps.getConfig(CurrentCameraHandle(), g_cameraConfig) : 0;
    m_gain = ConfigGain(g_cameraConfig);
    m_shutter = ConfigShutterMs(g_cameraConfig);
    m_cameraMode = g_cameraConfig.shutterMode;
    m_statusText = result == DEV_OK ? ":: SYSTEM IS IDLE ::" : ":: ERROR - getConfig Failed ::";
    m_continuous = false;
    ShowMembers();
    return true;
}

void DLG_ImageViewer::OnSaveSettings() {
    if (!updateData(true)) return;
    const std::optional<SettingRefusal> refusal = CheckViewerSettings(m_gain, m_shutter, m_cameraMode);
    // The fields before the refused one are taken; nothing is sent unless all three pass.
    if (!refusal || refusal->setting > ViewerSetting::Gain) SetConfigGain(g_cameraConfig, m_gain);
    if (!refusal || refusal->setting > ViewerSetting::Shutter) SetConfigShutterMs(g_cameraConfig, m_shutter);
    if (refusal) {
        ui::messageBox(refusal->text, kInvalidSettingTitle, ui::MB_OK, this);
        return;
    }
    g_cameraConfig.shutterMode = static_cast<uint16_t>(m_cameraMode);
    g_cameraConfig.save = 1;
    if (g_cameraOps.setConfig) g_cameraOps.setConfig(CurrentCameraHandle(), g_cameraConfig);
}

DLG_ImageViewer::Grab DLG_ImageViewer::GrabPicture(int quality, std::optional<ui::Bitmap>& picture) {
    std::vector<uint8_t> buffer(kBufferSize);
    int n = 0;
    const int result = g_cameraOps.getImage
                           ? g_cameraOps.getImage(CurrentCameraHandle(), 0, 0, kWidth, kHeight, quality,
                                                  kSubsample, kTransferFlags, kBufferSize, buffer.data(), &n)
                           : 0;
    if (result != DEV_OK) {
        LogDriverError(CameraLastError());
        return Grab::FetchFailed;
    }
    if (n <= 0) {
        LogDriverError("The camera sent no image data");
        return Grab::FetchFailed;
    }
    ShownFrame shown = StoreAndConvertFrame(m_conversion, {buffer.data(), static_cast<std::size_t>(n)},
                                            kPictureWidth, kPictureHeight);
    if (shown.frameNotCreated) ApplicationErrorExit();
    if (!shown.picture) {
        LogDriverError(shown.failure);
        return Grab::NotShown;
    }
    picture = std::move(shown.picture);
    return Grab::Shown;
}

void DLG_ImageViewer::OnGetSingleImage() {
    if (m_workerRunning) return;
    if (!updateData(true)) return;
    // The typed settings go to the camera unchecked, and not saved in it.
    SetConfigGain(g_cameraConfig, m_gain);
    SetConfigShutterMs(g_cameraConfig, m_shutter);
    g_cameraConfig.shutterMode = static_cast<uint16_t>(m_cameraMode);
    g_cameraConfig.save = 0;
    if (g_cameraOps.setConfig) g_cameraOps.setConfig(CurrentCameraHandle(), g_cameraConfig);
    if (!IsValidImageQuality(m_quality)) {
        m_statusText = ":: ENTER VALID IMAGE QUALITY ::";
        ShowMembers();
        return;
    }
    m_statusText = ":: TRANSFERRING IMAGE ::";
    ShowMembers();
    std::optional<ui::Bitmap> picture;
    if (GrabPicture(m_quality, picture) != Grab::Shown) {
        m_statusText = kTransferError;
        ShowMembers();
        return;
    }
    control(IDC_IV_PICTURE).setBitmap(std::move(*picture));
    m_statusText = ":: IMAGE LOADED ::";
    ShowMembers();
}

void DLG_ImageViewer::EnableSettings(bool on) {
    for (int id : kSettingsControls) control(id).enable(on);
}

void DLG_ImageViewer::OnGetContinuousImages() {
    if (m_continuous) {
        m_stop = true;
        m_continuous = false;
        return;
    }
    // A click while the last worker is still finishing its fetch starts nothing: one thread at a
    // time speaks to the camera.
    if (m_workerRunning) return;
    m_continuous = true;
    m_stop = false;
    OnSaveSettings();
    ShowMembers();
    EnableSettings(false);
    control(IDC_IV_CONTINUOUS).setText("Turn Off Continuous Mode");
    m_statusText = ":: CONTINUOUS IMAGE DISPLAY ::";
    ShowMembers();
    setTimer(1, 1000);
    m_workerQuality = m_quality;
    m_workerRunning = true;
    startWorker([this] { ContinuousImageThreadProc(); });
}

void DLG_ImageViewer::ContinuousImageThreadProc() {
    while (true) {
        std::optional<ui::Bitmap> picture;
        const Grab grab = GrabPicture(m_workerQuality, picture);
        if (grab == Grab::Shown) {
            m_picture = std::move(picture);
            sendMessage(WM_APP_IMAGE_READY);
        } else {
            // The picture on screen stays; the status says where the reason went.
            ui::onUi([this] {
                m_statusText = kTransferError;
                ShowMembers();
            });
            if (grab == Grab::FetchFailed && !m_stop) platform::sleepMilliseconds(kFailedCyclePauseMs);
        }
        if (m_stop) break;
    }
    m_workerRunning = false;
}

ui::LResult DLG_ImageViewer::OnImageReady(ui::WParam, ui::LParam) {
    if (m_picture) {
        control(IDC_IV_PICTURE).setBitmap(std::move(*m_picture));
        m_picture.reset();
    }
    if (m_continuous) m_statusText = ":: CONTINUOUS IMAGE DISPLAY ::";
    ShowMembers();
    return 0;
}

void DLG_ImageViewer::OnTimer(int id) {
    if (id != 1 || !m_stop) return;
    // The worker finishes its last frame first: until then the controls stay as they are, so no
    // click lands on a button that would start nothing while the camera is still busy, and the
    // re-read below does not speak to the camera while the worker does.
    joinWorkers();
    if (m_closing) return;  // closed meanwhile: nothing to restore or re-read
    m_continuous = false;
    m_statusText = ":: CONTINUOUS IMAGE STOPPED ::";
    EnableSettings(true);
    control(IDC_IV_CONTINUOUS).setText("Turn On Continuous Mode");
    ShowMembers();
    killTimer(1);
    platform::sleepMilliseconds(kStopPauseMs);
    OnInitDialog();
}

void DLG_ImageViewer::OnCloseButton() {
    m_closing = true;
    m_stop = true;
    // The stop's pause and re-read are for a dialog that stays open: without its timer the close
    // waits only for the frame in flight, which is still shown and stored while the camera sends
    // it; one the camera is silent about (100 ms without a byte) is given up.
    killTimer(1);
    if (g_cameraOps.abandonImage) g_cameraOps.abandonImage(1);
    joinWorkers();
    if (g_cameraOps.abandonImage) g_cameraOps.abandonImage(0);
    endDialog(ui::IDCANCEL);
}
