#pragma once
// A simulated chip on COM3, a headless UI thread for the file dialogs and message boxes, and a
// chip-page stand-in that records what the firmware workers showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/firmware/FirmwareHost.h"
#include "devlib/serutil.h"
#include "tests/support/chipports.h"
#include "tests/support/tempdir.h"
#include "ui/Context.h"
#include "ui/headless/Session.h"

namespace fwtest {

using Lines = std::vector<std::string>;

class RecordingHost : public FirmwareHost {
  public:
    void StatusUpdate() override {
        Lines lines;
        for (int i = 0; i < kStatusLineCount; ++i) lines.push_back(g_statusLines.get(i));
        std::lock_guard<std::mutex> lock(m_);
        updates_.push_back(std::move(lines));
    }
    void SetProgress(int position) override {
        std::lock_guard<std::mutex> lock(m_);
        progress_.push_back(position);
    }
    std::string RecoverButtonText() override {
        std::lock_guard<std::mutex> lock(m_);
        return button_;
    }
    void SetRecoverButtonText(const std::string& text) override {
        std::lock_guard<std::mutex> lock(m_);
        button_ = text;
    }
    void SetOtherToolsEnabled(bool enabled, bool includingRecover) override {
        std::lock_guard<std::mutex> lock(m_);
        tools_.push_back({enabled, includingRecover});
    }
    void StartWorker(std::function<void()> fn) override {
        ++running_;
        ui::startWorker([this, fn = std::move(fn)] {
            fn();
            --running_;
        });
    }
    std::string& FirmwareFilePath() override { return firmwarePath_; }
    std::string& SecondTestImageName() override { return secondImage_; }

    // Runs fn as a worker of this host and waits (with a bound) until every worker has ended.
    bool runAndWait(std::function<void()> fn, int seconds = 120) {
        StartWorker(std::move(fn));
        return waitIdle(seconds);
    }
    bool waitIdle(int seconds = 120) {
        for (int i = 0; i < seconds * 100 && running_.load() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return running_.load() == 0;
    }
    int running() const { return running_.load(); }

    std::vector<Lines> updates() const {
        std::lock_guard<std::mutex> lock(m_);
        return updates_;
    }
    std::vector<int> progress() const {
        std::lock_guard<std::mutex> lock(m_);
        return progress_;
    }
    std::vector<std::pair<bool, bool>> toolChanges() const {
        std::lock_guard<std::mutex> lock(m_);
        return tools_;
    }
    // Every distinct text that line showed, in order.
    std::vector<std::string> historyOf(int line) const {
        std::vector<std::string> seen;
        for (const Lines& u : updates())
            if (!u[line].empty() && (seen.empty() || seen.back() != u[line])) seen.push_back(u[line]);
        return seen;
    }

  private:
    mutable std::mutex m_;
    std::vector<Lines> updates_;
    std::vector<int> progress_;
    std::vector<std::pair<bool, bool>> tools_;
    std::string button_ = "Recover Device";
    std::string firmwarePath_, secondImage_;
    std::atomic<int> running_{0};
};

inline sim::StrixelConfig FastBootChip() {
    sim::StrixelConfig cfg;
    cfg.bootWindowMs = 150;
    return cfg;
}

class FirmwareFixture : public ::testing::Test {
  protected:
    static constexpr int kPort = 2;  // COM3

    // Also run again by tests that go through several cases.
    void SetUp() override {
        tbtest::ResetChipState();
        g_sxPort = kPort;
    }
    void TearDown() override { tbtest::ResetChipState(); }

    // Puts a new chip on COM3 and marks it connected at 115200, as the chip page leaves it.
    sim::PtyStrixel& AttachChip(const sim::StrixelConfig& cfg = {}) {
        chip_ = &ports_.addChip(kPort + 1, cfg);
        EXPECT_EQ(serutilOpen(kPort, 115200, 0), 1) << serutilLastError();
        g_sxPortOpen = true;
        return *chip_;
    }
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        return files_.write(name, std::string(bytes.begin(), bytes.end()));
    }
    // Waits (bounded) until the last chip attached has taken in what was sent to it: its count of
    // frames stands still for 100 ms. A request nobody answers may still be on its way when the
    // tool that sent it returns.
    void SettleChip() {
        if (!chip_) return;
        for (size_t seen = SIZE_MAX, i = 0; i < 100 && chip_->chip().framesReceived().size() != seen; ++i) {
            seen = chip_->chip().framesReceived().size();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // frames the chip received whose byte 1 and 3 are given (bootloader requests: 0x0F, op)
    size_t CountFrames(uint8_t byte1, int byte3, size_t length) {
        size_t n = 0;
        for (const auto& f : chip_->chip().framesReceived())
            if (f.bytes.size() == length && f.bytes[1] == byte1 && (byte3 < 0 || f.bytes[3] == byte3)) ++n;
        return n;
    }

    // Declared so that the UI session (which joins the workers) goes first, then the chips.
    tbtest::ChipPorts ports_;
    tbtest::TempDir files_;
    RecordingHost host_;
    sim::PtyStrixel* chip_ = nullptr;  // the last one attached
    ui::headless::Session session_;
};

// An image whose every 16-byte block differs from every other (its number leads it) and from
// the blocks of an image with another seed.
inline std::vector<uint8_t> PatternImage(size_t length, uint8_t seed = 1) {
    std::vector<uint8_t> image(length);
    for (size_t i = 0; i < length; ++i) {
        const size_t block = i / 16;
        switch (i % 16) {
            case 0:
                image[i] = static_cast<uint8_t>(block & 0xFF);
                break;
            case 1:
                image[i] = static_cast<uint8_t>(block >> 8);
                break;
            case 2:
                image[i] = seed;
                break;
            default:
                image[i] = static_cast<uint8_t>(i * 7 + seed);
                break;
        }
    }
    return image;
}

// Waits until the chip has seen the host open its port (the count it keeps runs behind).
inline int SettledOpenCount(sim::PtyStrixel& chip) {
    for (int i = 0; i < 200 && chip.chip().openCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return chip.chip().openCount();
}

// The image as the chip holds it: whole 16-byte blocks, the last padded with 0xFF.
inline std::vector<uint8_t> Padded(std::vector<uint8_t> image) {
    while (image.size() % 16 != 0) image.push_back(0xFF);
    return image;
}

}  // namespace fwtest
