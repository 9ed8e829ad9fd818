// Every file the camera tools store, with an entry planted in its place (a link to a file outside
// the program's folders, a dangling link, a FIFO) and on a full disk: the file outside keeps its
// bytes, nothing is made behind the dangling link, nothing waits on the FIFO, and each failure
// takes its file's own way: the error box and exit status 1, a picture not shown, or a noise run
// that fails naming the file. The driver error log says which file and why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "cameratools/TAB_LUMO2.h"
#include "cameratools/noise/NoiseTestThread.h"
#include "cameratools/viewer/DLG_ImageViewer.h"
#include "res/CodeBitmaps.h"
#include "res/ResourceIds.h"
#include "tests/cameratools/StandInCamera.h"
#include "tests/support/envguard.h"
#include "tests/support/fullfs.h"

namespace {

enum class Tool { SelfTest, SingleGrab, Continuous, NoiseRun };
// What the tool does when the file cannot be created.
enum class Failure { ExitsWithTheBox, NotShown, RunFails };

struct CameraFile {
    const char* path;  // relative to the program's folder
    Tool tool;
    Failure failure;
    int statusLine = 0;  // RunFails: the status line that names it
};

const CameraFile kFiles[] = {
    {"Bin/test_image.bmp", Tool::SelfTest, Failure::ExitsWithTheBox},
    {"Data/Images/fromCamera.jpg", Tool::SingleGrab, Failure::ExitsWithTheBox},
    {"Data/Images/fromCamera.jpg", Tool::Continuous, Failure::ExitsWithTheBox},
    {"Data/Images/toDisplay.bmp", Tool::SingleGrab, Failure::NotShown},
    {"Data/Images/toDisplay.bmp", Tool::Continuous, Failure::NotShown},
    {"Data/Images/Image001.bmp", Tool::NoiseRun, Failure::RunFails, 4},
    {"Data/Images/Image002.bmp", Tool::NoiseRun, Failure::RunFails, 5},
    {"Data/Images/Image003.bmp", Tool::NoiseRun, Failure::RunFails, 6},
    {"Data/Images/imgNoiseResults.txt", Tool::NoiseRun, Failure::RunFails, 9},
    {"Data/Images/noiseImage01.bmp", Tool::NoiseRun, Failure::RunFails, 9},
    {"Data/Images/noiseImage02.bmp", Tool::NoiseRun, Failure::RunFails, 9},
    {"Data/Images/noiseImage03.bmp", Tool::NoiseRun, Failure::RunFails, 9},
    {"Data/Images/noiseImage04.bmp", Tool::NoiseRun, Failure::RunFails, 9},
    {"Data/Images/noiseImage05.bmp", Tool::NoiseRun, Failure::RunFails, 9},
    {"Data/Images/noiseImage06.bmp", Tool::NoiseRun, Failure::RunFails, 9},
};

const char* const kNoiseFiles[] = {"Data/Images/Image001.bmp",     "Data/Images/Image002.bmp",
                                   "Data/Images/Image003.bmp",     "Data/Images/imgNoiseResults.txt",
                                   "Data/Images/noiseImage01.bmp", "Data/Images/noiseImage02.bmp",
                                   "Data/Images/noiseImage03.bmp", "Data/Images/noiseImage04.bmp",
                                   "Data/Images/noiseImage05.bmp", "Data/Images/noiseImage06.bmp"};

enum class Plant { LinkOutside, DanglingLink, Fifo };
const Plant kPlants[] = {Plant::LinkOutside, Plant::DanglingLink, Plant::Fifo};

std::string Name(const CameraFile& f, Plant p) {
    const char* tools[] = {"self test", "single grab", "continuous grab", "noise run"};
    const char* plants[] = {"a link outside", "a dangling link", "a FIFO"};
    return std::string(f.path) + " (" + tools[static_cast<int>(f.tool)] + "), " + plants[static_cast<int>(p)];
}

std::string Folder(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

std::string BaseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Gives a writer that hangs in the open of a FIFO its reader after 10 s (real time), and drains
// what it writes, so that a tool waiting on the FIFO fails the test instead of holding it.
class FifoWatch {
  public:
    explicit FifoWatch(std::string path) : path_(std::move(path)), thread_([this] { watch(); }) {}
    ~FifoWatch() {
        {
            std::lock_guard g(lock_);
            done_ = true;
        }
        woken_.notify_all();
        thread_.join();
    }
    bool waitedOn() const { return waited_; }

  private:
    void watch() {
        std::unique_lock g(lock_);
        if (woken_.wait_for(g, std::chrono::seconds(10), [this] { return done_; })) return;
        waited_ = true;
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        char sink[4096];
        while (!done_) {
            g.unlock();
            while (fd >= 0 && ::read(fd, sink, sizeof sink) > 0) {
            }
            g.lock();
            woken_.wait_for(g, std::chrono::milliseconds(1));
        }
        if (fd >= 0) ::close(fd);
    }

    std::string path_;
    std::mutex lock_;
    std::condition_variable woken_;
    bool done_ = false;
    std::atomic<bool> waited_{false};
    std::thread thread_;
};

class CameraFiles : public camtest::CameraFixture {
  protected:
    CameraFiles() {
        // The child process of a death test runs the tool: its links point into the parent's
        // folder, where the parent sees what the tool did.
        const char* shared = std::getenv(kSharedOutside);
        outsideDir = shared ? shared : dir.file("outside");
        if (!shared) dir.write("outside/kept.bmp", "kept");
        outside = outsideDir + "/kept.bmp";
        camera.config.shutterMode = 2;
        camera.config.exposure = 0.005;
        camera.config.reg121 = 7000;
    }

    // Puts the entry in the file's place (whatever was there goes first).
    void plant(const CameraFile& f, Plant p) {
        const std::string path = dir.file(f.path);
        std::filesystem::remove(path);
        std::filesystem::remove(nothing());
        switch (p) {
            case Plant::LinkOutside:
                ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0);
                break;
            case Plant::DanglingLink:
                ASSERT_EQ(::symlink(nothing().c_str(), path.c_str()), 0);
                break;
            case Plant::Fifo:
                ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
                fifo.emplace(path);
                break;
        }
    }
    // Nothing outside the program's folders was touched or made, and nothing waited.
    void expectNothingOutside(const std::string& what) {
        EXPECT_EQ(camtest::FileBytes(outside), "kept") << what;
        struct stat st {};
        EXPECT_NE(::lstat(nothing().c_str(), &st), 0) << what;
        if (fifo) {
            EXPECT_FALSE(fifo->waitedOn()) << what << ": waited on the FIFO";
        }
        fifo.reset();
    }

    // Runs the tool that stores the file, from the start, and returns what it showed: the self
    // test's status line 5, the viewer's status text, or the noise run's status line that names
    // the file.
    struct Shown {
        std::string status;
        int pictures = 0;
    };
    Shown run(const CameraFile& f) {
        ClearStatusLines(true);
        switch (f.tool) {
            case Tool::SelfTest: {
                camera.lastFetch = {DEV_OK, Reference(), 0};
                TAB_LUMO2 page;
                page.RunCameraSelfTest(nullptr);
                return {g_statusLines.get(5)};
            }
            case Tool::SingleGrab:
            case Tool::Continuous:
                camera.lastFetch = {DEV_OK, camtest::Fixture("halves_grey.jpg"), 0};
                return grab(f.tool == Tool::Continuous);
            case Tool::NoiseRun:
                g_noiseImageCount = 3;
                camera.lastFetch = {DEV_OK, std::string(1078, '\7') + std::string(3000, '\x3C'), 0};
                NoiseTestThreadProc();
                return {g_statusLines.get(f.statusLine)};
        }
        return {};
    }
    // The viewer on a UI thread started here (so that it sees the file system this thread sees):
    // one grab, or continuous mode until the first frame is shown or refused; then Close.
    Shown grab(bool continuous) {
        ui::headless::Session session;
        session.robot().setAutoAnswer(ui::IDOK);
        DLG_ImageViewer viewer;
        session.start([&] { viewer.doModal(); });
        EXPECT_TRUE(session.robot().waitUntil([&] { return viewer.isCreated(); }));
        session.robot().settle();
        auto shown = [&] {
            return session.onUi([&] {
                return Shown{viewer.m_statusText, viewer.control(IDC_IV_PICTURE).bitmapCount()};
            });
        };
        if (!continuous) {
            session.robot().click(viewer, IDC_IV_SINGLE);
        } else {
            session.robot().click(viewer, IDC_IV_CONTINUOUS);
            EXPECT_TRUE(session.robot().waitUntil([&] {
                const Shown now = shown();
                return now.pictures > 0 || now.status == kTransferError;
            }));
        }
        const Shown seen = shown();
        session.onUi([&] { viewer.OnCloseButton(); });
        EXPECT_TRUE(session.robot().waitUntil([&] { return session.finished(); }));
        return seen;
    }
    static std::string Reference() {
        const std::vector<unsigned char> f = res::cameraReferenceFile();
        return std::string(f.begin(), f.end());
    }

    // What each way of failing leaves, the file having been refused with the reason given; a
    // noise run names the first of its files that was not stored.
    void expectFailure(const CameraFile& f, const Shown& shown, const std::string& reason,
                       const std::string& named, const std::string& what) {
        const std::string log = driverLog();
        EXPECT_TRUE(Contains(log, std::string("Unable to ") + reason + " " + f.path + " (")) << what << "\n"
                                                                                             << log;
        switch (f.failure) {
            case Failure::ExitsWithTheBox:  // on a full disk: the file is made, its write fails
                if (f.tool == Tool::SelfTest) {
                    EXPECT_EQ(shown.status, "CAMERA SELF-TESTS FAILED: Unable to load test image") << what;
                    EXPECT_EQ(g_statusLines.get(10), "Errors Were Generated (See DriverErrorLog.txt)")
                        << what;
                    break;
                }
                [[fallthrough]];
            case Failure::NotShown:
                EXPECT_EQ(shown.status, kTransferError) << what;
                EXPECT_EQ(shown.pictures, 0) << what;
                break;
            case Failure::RunFails:
                EXPECT_EQ(shown.status, "Unable to Save '" + named + "' (See DriverErrorLog.txt)") << what;
                EXPECT_EQ(g_statusLines.get(17), "FINAL RESULT: Tests Failed") << what;
                EXPECT_EQ(g_statusLines.get(3), "TESTS COMPLETE") << what;
                EXPECT_EQ(g_testStatus.load(), 0) << what;
                break;
        }
    }

    std::string nothing() const { return outsideDir + "/nothing.bmp"; }

    static constexpr const char* kTransferError = ":: TRANSFER ERR (See DriverErrorLog.txt) ::";
    static constexpr const char* kSharedOutside = "TB_TEST_CAMERA_FILES_OUTSIDE";
    std::string outsideDir;
    std::string outside;
    std::optional<FifoWatch> fifo;
};

TEST_F(CameraFiles, EachToolStoresItsFilesWhenNothingIsInTheWay) {
    for (Tool tool : {Tool::SelfTest, Tool::SingleGrab, Tool::Continuous, Tool::NoiseRun}) {
        const Shown shown = run({"", tool, Failure::NotShown, 17});
        switch (tool) {
            case Tool::SelfTest:
                EXPECT_EQ(shown.status, "CAMERA SELF-TESTS PASSED");
                EXPECT_EQ(file("Bin/test_image.bmp"), Reference());
                break;
            case Tool::SingleGrab:
            case Tool::Continuous:
                EXPECT_GE(shown.pictures, 1);
                EXPECT_EQ(file("Data/Images/fromCamera.jpg"), camtest::Fixture("halves_grey.jpg"));
                EXPECT_EQ(file("Data/Images/toDisplay.bmp").substr(0, 2), "BM");
                break;
            case Tool::NoiseRun:
                EXPECT_EQ(shown.status, "FINAL RESULT: Tests Passed");
                for (const char* path : kNoiseFiles) EXPECT_FALSE(file(path).empty()) << path;
                break;
        }
    }
    EXPECT_FALSE(Contains(driverLog(), "Unable to"));
}

TEST_F(CameraFiles, AnEntryPlantedInAFilesPlaceIsNeverWrittenThroughNorWaitedOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const tbtest::EnvGuard share(kSharedOutside, outsideDir);
    for (const CameraFile& f : kFiles) {
        for (Plant p : kPlants) {
            const std::string what = Name(f, p);
            plant(f, p);
            if (f.failure == Failure::ExitsWithTheBox) {
                EXPECT_EXIT(run(f), ::testing::ExitedWithCode(1), "") << what;
            } else {
                const Shown shown = run(f);
                expectFailure(f, shown, "create", BaseName(f.path), what);
                // The run went on: every other file of it is stored.
                for (const char* other : kNoiseFiles) {
                    if (f.tool == Tool::NoiseRun && std::string(other) != f.path) {
                        EXPECT_FALSE(file(other).empty()) << what << ": " << other;
                    }
                }
            }
            expectNothingOutside(what);
            std::filesystem::remove(dir.file(f.path));  // the next file's tool may store this one
        }
    }
}

// Each file is written whole: on a full disk it keeps what it held, no fresh file is left beside
// it, and the failure takes its file's own way. The self test's old picture is the reference
// itself, so a test that judged it would pass.
TEST_F(CameraFiles, AFullDiskIsAFailureThatNamesTheFileAndKeepsWhatItHeld) {
    bool noiseRan = false;
    for (const CameraFile& f : kFiles) {
        const std::string what = std::string(f.path) + " on a full disk";
        // Every file of a noise run fails in the one run; the results file is the first of the
        // comparison's, and the status lines stay as the run left them.
        const std::string named = f.statusLine == 9 ? "imgNoiseResults.txt" : BaseName(f.path);
        if (f.tool == Tool::NoiseRun && noiseRan) {
            expectFailure(f, {g_statusLines.get(f.statusLine)}, "write", named, what);
            continue;
        }
        noiseRan = f.tool == Tool::NoiseRun;
        const std::string disk = dir.file(Folder(f.path));
        const std::string skipped = tbtest::RunOnFullFileSystem(disk, [&] {
            std::vector<std::pair<std::string, std::string>> old;
            if (f.tool == Tool::NoiseRun) {
                for (const char* path : kNoiseFiles) old.emplace_back(dir.file(path), std::string(512, 'n'));
            } else {
                old.emplace_back(dir.file(f.path),
                                 f.tool == Tool::SelfTest ? Reference() : std::string(8192, 'o'));
            }
            // The shown picture's own turn: the disk holds the frame, not the picture.
            const bool shownPicture = std::string(f.path) == "Data/Images/toDisplay.bmp";
            if (shownPicture) dir.write("Data/Images/fromCamera.jpg", "");  // its name, no room
            const tbtest::OldFilesOnFullDisk kept(disk, old);
            if (shownPicture) {
                ASSERT_EQ(::truncate(dir.file("Data/Images/.filler").c_str(), 0), 0);
            }
            expectFailure(f, run(f), "write", named, what);
            kept.expectKept(what);
        });
        if (!skipped.empty()) GTEST_SKIP() << skipped;
    }
}

}  // namespace
