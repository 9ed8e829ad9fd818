#pragma once
// The camera image viewer (dialog 143): sets the chosen camera's exposure, fetches one picture
// or keeps fetching them on its worker, and shows each scaled to 326 x 256. The dialog lives on
// the stack of the handler that runs it and outlives its worker: closing it, and the re-read
// after continuous mode stops, wait for the worker while serving it.
#include <atomic>
#include <optional>
#include <string>

#include "cameratools/viewer/ImageConversion.h"
#include "ui/Dialog.h"
#include "ui/draw/Bitmap.h"

class DLG_ImageViewer : public ui::Dialog {
  public:
    // The request every grab makes: the whole 1280 x 1024 area, subsampled by 4, as JPEG.
    static constexpr int kBufferSize = 3000000;
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 1024;
    static constexpr int kSubsample = 4;
    static constexpr int kTransferFlags = 2;
    // The picture that request gives; the camera's header may declare no more than this.
    static constexpr int kPictureWidth = (kWidth + kSubsample - 1) / kSubsample;
    static constexpr int kPictureHeight = (kHeight + kSubsample - 1) / kSubsample;
    // A failed continuous cycle waits this long before the next one, so a camera that is gone
    // is not asked without pause.
    static constexpr int kFailedCyclePauseMs = 200;
    static constexpr int kStopPauseMs = 1800;

    explicit DLG_ImageViewer(ui::Window* parent = nullptr);
    ~DLG_ImageViewer() override;

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    void OnSaveSettings();
    void OnGetSingleImage();
    void OnGetContinuousImages();
    void OnTimer(int id);
    ui::LResult OnImageReady(ui::WParam, ui::LParam);
    void OnCloseButton();
    void ContinuousImageThreadProc();

    std::string m_statusText;
    int m_quality = 75;
    double m_gain = 0;
    int m_cameraMode = 0;
    double m_shutter = 0;

    std::atomic<bool> m_continuous{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_workerRunning{false};

  private:
    // NotShown: fetched, but not stored, converted or loaded (the reason is in the driver error log).
    enum class Grab { Shown, FetchFailed, NotShown };
    // Fetches one picture into the buffer and takes it to picture through its files
    // (FrameFiles.h). The worker reads the quality it was given, not the member.
    Grab GrabPicture(int quality, std::optional<ui::Bitmap>& picture);
    void ShowMembers() { updateData(false); }
    void EnableSettings(bool on);

    ImageConversion m_conversion;
    // The worker's picture, handed to the UI thread by WM_APP_IMAGE_READY (sent, so the worker
    // waits while the UI thread takes it).
    std::optional<ui::Bitmap> m_picture;
    std::atomic<int> m_workerQuality{75};
    bool m_closing = false;  // UI thread
};
