#pragma once
// What the firmware workers need of the chip page: its status update, its progress bar, the
// Recover Device button and the file names it keeps. The page implements it; tests use a fake.
#include <functional>
#include <string>

class FirmwareHost {
  public:
    virtual ~FirmwareHost() = default;

    // Sends WM_APP_STATUS_UPDATE to the main dialog and waits until it has copied the lines.
    virtual void StatusUpdate() = 0;
    virtual void SetProgress(int position) = 0;
    virtual std::string RecoverButtonText() = 0;
    virtual void SetRecoverButtonText(const std::string& text) = 0;
    // Disables (false) or restores (true) the page's other chip tools, so that nothing else
    // uses the port while the chip is being flashed. A waiting recovery keeps its own button
    // (it reads "Cancel"); an update disables it too.
    virtual void SetOtherToolsEnabled(bool enabled, bool includingRecover) = 0;
    // Runs fn on a worker thread of the page.
    virtual void StartWorker(std::function<void()> fn) = 0;

    // The page's firmware file path (the first test image name in the bootloader test).
    virtual std::string& FirmwareFilePath() = 0;
    virtual std::string& SecondTestImageName() = 0;
};

// Sets a status line and sends the update.
void SetStatusAndUpdate(FirmwareHost& host, int line, const std::string& text);
