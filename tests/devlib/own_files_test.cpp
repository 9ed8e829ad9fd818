// The files the library opens in the current folder and the cache folder: a link planted in a
// file's place is never written through (a link to a file is read), a FIFO there is not waited
// on, and a full disk takes each file's own failure path (a dropped message for the library log,
// the old contents kept for a cache written whole).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "devlib/devcore/core/core.h"
#include "devlib/devutil.h"
#include "devlib/osutil.h"
#include "devlib/serutil_ini.h"
#include "tests/support/envguard.h"
#include "tests/support/fullfs.h"
#include "tests/support/plantedentry.h"
#include "tests/support/readwatch.h"
#include "tests/support/tempdir.h"

namespace {

using tbtest::Planted;
using tbtest::PlantedEntry;

// One file of the library: how it is made to open it, and what shows when it cannot.
struct OwnFile {
    const char* name;
    std::string outsideContent;  // what a read through a link would find (empty: any text)
    std::function<void()> use;
    std::function<void()> refused;           // checked after use with an entry in the file's place
    std::function<void()> full;              // checked after use on a full disk (on its thread); empty for
                                             // files only read
    std::function<void()> readThrough = {};  // for a file read: checked after use through a link
    bool writtenWhole = false;               // on a full disk it keeps what it held
};

class OwnFiles : public ::testing::Test {
  protected:
    void SetUp() override { osutilResetForTests(); }
    void TearDown() override {
        devcoreCloseTrace();
        devcoreSetTraceFlags(0);
        osutilResetForTests();
    }

    std::vector<OwnFile> files() {
        const uint8_t record[3] = {1, 2, 3};
        auto writeCache = [this, record](const char* name) {
            return [this, record, name] { result = devutilWriteHexBytes(name, 3, record); };
        };
        auto cacheNotWritten = [this] { EXPECT_EQ(result, 0) << "not written, and not reported"; };
        return {
            {"vtcore.log", "", [] { osutilLog("a library message"); }, [] {},
             [this] { EXPECT_EQ(work.read("vtcore.log"), "") << "the message is dropped, nothing else"; }},
            {"serial.log", "",
             [this] {
                 devcoreCloseTrace();
                 devcoreSetTraceFlags(DEVCORE_TRACE_FILE);
                 testing::internal::CaptureStdout();
                 devcoreTrace("T ", "%s", "a traced line");
                 printed = testing::internal::GetCapturedStdout();
             },
             [this] {
                 EXPECT_EQ(printed, "Failed to open log file\n");
                 EXPECT_EQ(devcoreTraceFlags() & DEVCORE_TRACE_FILE, 0u);
             },
             [this] {
                 EXPECT_EQ(printed, "Failed to write log file\n");
                 EXPECT_EQ(devcoreTraceFlags() & DEVCORE_TRACE_FILE, 0u) << "the trace stops";
             }},
            {"vtports.ini",
             "PORT1 = COM7\n",
             [this] { entry = serutilIniLookup(1); },
             [this] { EXPECT_FALSE(entry.fileFound) << "not found, as a file that does not open"; },
             {},
             [this] {
                 EXPECT_TRUE(entry.fileFound);
                 EXPECT_TRUE(entry.matched);
                 EXPECT_EQ(entry.comNumber, 7) << "the port the user assigned";
             }},
            {"hardware.cfg",
             "#SDP\nsdpHardware = 2\n",
             [this] { result = devutilReadSdpSection(&value); },
             [this] {
                 EXPECT_EQ(result, 0);
                 EXPECT_EQ(value, 0);
             },
             {},
             [this] {
                 EXPECT_EQ(result, 1);
                 EXPECT_EQ(value, 2);
             }},
            {"rf03.ini",
             "01 02 03\n",
             [this] { result = devutilReadHexBytes("rf03.ini", 32, bytes, &value); },
             [this] {
                 EXPECT_EQ(result, 0) << "a cache that is not a regular file is not used";
                 EXPECT_EQ(value, 0);
             },
             {},
             [this] {
                 EXPECT_EQ(result, 1);
                 EXPECT_EQ(value, 3);
             }},
            {"rf13.ini", "", writeCache("rf13.ini"), cacheNotWritten, cacheNotWritten, {}, true},
            {"rf13.dsc", "", writeCache("rf13.dsc"), cacheNotWritten, cacheNotWritten, {}, true},
        };
    }

    tbtest::TempDir work;
    tbtest::CwdGuard cwd{work.path()};
    tbtest::EnvGuard logOn{"VT_NOLOG"};
    tbtest::EnvGuard noIniDir{"VTPORTS_INI_DIR"};
    std::string printed;
    SerutilIniEntry entry;
    int result = -1;
    int value = -1;
    uint8_t bytes[33] = {};
};

// A file written is never written through an entry in its place; a file read follows a link to a
// file and takes nothing else. Nothing waits on a FIFO.
TEST_F(OwnFiles, AnEntryPlantedInAFilesPlaceIsNeverWrittenThroughNorWaitedOn) {
    for (const OwnFile& f : files()) {
        const bool read = static_cast<bool>(f.readThrough);
        for (Planted kind : read ? std::span<const Planted>(tbtest::kEveryPlantedForReading)
                                 : std::span<const Planted>(tbtest::kEveryPlanted)) {
            SCOPED_TRACE(std::string(f.name) + ", " + tbtest::describe(kind));
            osutilResetForTests();
            PlantedEntry planted(kind, work.file(f.name), f.outsideContent);
            EXPECT_TRUE(planted.runsWithoutWaiting(f.use)) << "waited on the FIFO";
            EXPECT_TRUE(planted.outsideUntouched());
            EXPECT_TRUE(planted.stillInPlace());
            if (read && tbtest::isReadThrough(kind)) {
                f.readThrough();
            } else {
                f.refused();
            }
        }
    }
}

// Each file's own failure path on a full disk; a file written whole keeps what it held and leaves
// no fresh file beside it.
TEST_F(OwnFiles, AFullDiskTakesEachFilesOwnFailurePath) {
    for (const OwnFile& f : files()) {
        if (!f.full) continue;
        SCOPED_TRACE(f.name);
        osutilResetForTests();
        const std::string skipped = tbtest::RunOnFullFileSystem(work.path(), [&] {
            // Into the full file system mounted over the working folder.
            ASSERT_EQ(::chdir(work.path().c_str()), 0);
            std::optional<tbtest::OldFilesOnFullDisk> old;
            if (f.writtenWhole) old.emplace(work.path(), std::vector<std::string>{work.file(f.name)});
            f.use();
            f.full();
            if (old) old->expectKept(f.name);
        });
        if (!skipped.empty()) GTEST_SKIP() << skipped;
    }
}

// A file that is over its reader's limit (a 2 GiB one costs no disk) is refused from its size, as
// a file that does not open: nothing of it is read.
TEST_F(OwnFiles, AFileOverItsReadersLimitIsNotReadAndCountsAsOneThatDoesNotOpen) {
    tbtest::ReadWatch reads(work.path());
    if (!reads.made()) GTEST_SKIP() << reads.why();
    for (const OwnFile& f : files()) {
        if (!f.readThrough) continue;
        SCOPED_TRACE(f.name);
        std::filesystem::resize_file(work.write(f.name, f.outsideContent), std::uintmax_t{2} << 30);
        f.use();
        f.refused();
        std::filesystem::remove(work.file(f.name));
    }
    const std::set<std::string> read = reads.filesRead();
    EXPECT_TRUE(read.empty()) << *read.begin();
}

// A message that could not be written leaves the run's log to start afresh with the next one.
TEST_F(OwnFiles, TheLibraryLogTakesMessagesAgainOnceTheDiskHasRoom) {
    const std::string skipped = tbtest::RunOnFullFileSystem(work.path(), [&] {
        ASSERT_EQ(::chdir(work.path().c_str()), 0);
        osutilLog("lost");
        EXPECT_EQ(std::filesystem::file_size("vtcore.log"), 0u);
        std::filesystem::remove(".filler");
        osutilLog("kept");
        const std::string content = work.read("vtcore.log");
        EXPECT_EQ(content.substr(content.find(']') + 1), " kept\n") << content;
    });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A line the disk cuts short is taken back, so the file holds whole lines only: the library log
// takes the next message that finds room on a line of its own, the trace stops at its failure.
TEST_F(OwnFiles, AFullDiskLeavesWholeLinesOnly) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> writeLine;
        bool writesOn;
    } cases[] = {
        {"vtcore.log", [](const std::string& text) { osutilLog(text.c_str()); }, true},
        {"serial.log",
         [](const std::string& text) {
             testing::internal::CaptureStdout();
             devcoreTrace("T ", "%s", text.c_str());
             testing::internal::GetCapturedStdout();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        osutilResetForTests();
        devcoreCloseTrace();
        devcoreSetTraceFlags(DEVCORE_TRACE_FILE);
        const std::string path = work.file(c.name);
        const std::string skipped = tbtest::ExpectWholeLinesAcrossAFullDisk(
            work.path(), {[this] { ASSERT_EQ(::chdir(work.path().c_str()), 0); }, c.writeLine,
                          [] { devcoreCloseTrace(); }, [path] { return path; }, c.writesOn});
        if (!skipped.empty()) GTEST_SKIP() << skipped;
    }
}

}  // namespace
