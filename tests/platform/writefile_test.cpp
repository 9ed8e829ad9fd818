// The program's file door: no entry planted in a file's place is written through, reads follow a
// link to a regular file only, nothing waits on a FIFO, a second writer can be kept out, a file
// written whole keeps its old contents when the new ones cannot be written, a file that grows
// holds whole lines only, a full disk is reported, and a read over its limit reads nothing.
#include "platform/writefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/filesizelimit.h"
#include "tests/support/fullfs.h"
#include "tests/support/plantedentry.h"
#include "tests/support/readwatch.h"
#include "tests/support/tempdir.h"

namespace {

using platform::openForReading;
using platform::openForWriting;
using platform::openStreamForReading;
using platform::placeTakesWholeFile;
using platform::readFileAtMost;
using platform::ReadOutcome;
using platform::readWholeFile;
using platform::writeAll;
using platform::WriteLock;
using platform::WriteMode;
using platform::WriteOutcome;
using platform::writeWholeFile;

TEST(WriteFile, ReplaceEmptiesTheFileAndAppendWritesBehindIt) {
    tbtest::TempDir dir;
    const std::string path = dir.write("log.txt", "first run\n");
    int fd = openForWriting(path, WriteMode::Append);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(writeAll(fd, "second run\n", 11));
    ::close(fd);
    EXPECT_EQ(dir.read("log.txt"), "first run\nsecond run\n");
    fd = openForWriting(path, WriteMode::Replace);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(writeAll(fd, "new", 3));
    ::close(fd);
    EXPECT_EQ(dir.read("log.txt"), "new");
    fd = openForWriting(dir.file("fresh.txt"), WriteMode::Append);
    EXPECT_GE(fd, 0) << "a missing file is created";
    ::close(fd);
}

TEST(WriteFile, ASecondExclusiveWriterIsKeptOutAndTheFileIsEmptiedOnlyOnceLocked) {
    tbtest::TempDir dir;
    const std::string path = dir.write("log.txt", "old content");
    const int first = openForWriting(path, WriteMode::Replace, WriteLock::Exclusive);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(writeAll(first, "new", 3));
    EXPECT_EQ(openForWriting(path, WriteMode::Replace, WriteLock::Exclusive), -1);
    EXPECT_EQ(dir.read("log.txt"), "new") << "the refused open must not empty the file";
    ::close(first);
    const int full = ::open("/dev/full", O_WRONLY);
    EXPECT_FALSE(writeAll(full, "x", 1)) << "a write the device refuses is reported";
    ::close(full);
}

// A link, a FIFO or a folder planted where a file goes is not written through, and the open does
// not wait for a reader; the target keeps its content and no file appears behind a dangling link.
TEST(WriteFile, AnEntryPlantedInTheFilesPlaceIsNotWrittenThrough) {
    tbtest::TempDir dir;
    const std::string target = dir.write("target.txt", "keep me");
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {{"link to a file", dir.file("linked.txt")},
                 {"dangling link", dir.file("dangling.txt")},
                 {"FIFO", dir.file("fifo.txt")},
                 {"folder", dir.file("folder.txt")}};
    ASSERT_EQ(::symlink(target.c_str(), cases[0].path.c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("nothing.txt").c_str(), cases[1].path.c_str()), 0);
    ASSERT_EQ(::mkfifo(cases[2].path.c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(cases[3].path.c_str(), 0755), 0);
    for (const Case& c : cases) {
        for (WriteMode mode : {WriteMode::Replace, WriteMode::Append}) {
            for (WriteLock lock : {WriteLock::None, WriteLock::Exclusive}) {
                const int fd = openForWriting(c.path, mode, lock);
                EXPECT_EQ(fd, -1) << c.what;
                if (fd >= 0) ::close(fd);
            }
        }
    }
    EXPECT_EQ(dir.read("target.txt"), "keep me");
    struct stat st {};
    EXPECT_NE(::lstat(dir.file("nothing.txt").c_str(), &st), 0) << "nothing created behind the link";
}

// Every writing door refuses the same planted entries without waiting, and a file written whole
// leaves nothing of its own behind.
TEST(WriteFile, EveryWritingDoorRefusesAPlantedEntryWithoutWaiting) {
    tbtest::TempDir dir;
    const std::string target = dir.write("target.txt", "keep me");
    struct Case {
        const char* what;
        std::string path;
        int err;
    } cases[] = {{"link to a file", dir.file("linked.txt"), ELOOP},
                 {"dangling link", dir.file("dangling.txt"), ELOOP},
                 {"FIFO", dir.file("fifo.txt"), EINVAL},
                 {"folder", dir.file("folder.txt"), EISDIR}};
    ASSERT_EQ(::symlink(target.c_str(), cases[0].path.c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("nothing.txt").c_str(), cases[1].path.c_str()), 0);
    ASSERT_EQ(::mkfifo(cases[2].path.c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(cases[3].path.c_str(), 0755), 0);
    const std::vector<std::string> before = tbtest::FolderNames(dir.path());
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_FALSE(placeTakesWholeFile(c.path)) << c.what;
        EXPECT_EQ(errno, c.err) << c.what;
        errno = 0;
        EXPECT_EQ(writeWholeFile(c.path, "x", 1), WriteOutcome::NotCreated) << c.what;
        EXPECT_EQ(errno, c.err) << c.what;
        for (auto mode : {WriteMode::Replace, WriteMode::Append})
            EXPECT_FALSE(platform::GrowingFile().open(c.path, mode)) << c.what;
    }
    EXPECT_EQ(dir.read("target.txt"), "keep me");
    EXPECT_EQ(tbtest::FolderNames(dir.path()), before) << "nothing made, nothing replaced";
    EXPECT_TRUE(std::filesystem::is_symlink(cases[0].path));
}

// Reading follows a link to a regular file and nothing else: a FIFO, in the file's place or
// behind a link, is no file and is not waited on; a dangling link is a missing file.
TEST(WriteFile, TheReadingDoorsFollowALinkToARegularFileAndNothingElse) {
    using tbtest::Planted;
    struct Case {
        Planted kind;
        int err;  // 0: read
    } cases[] = {{Planted::LinkToFileOutside, 0},
                 {Planted::LinkToFifoOutside, EINVAL},
                 {Planted::DanglingLinkOutside, ENOENT},
                 {Planted::Fifo, EINVAL}};
    tbtest::TempDir dir;
    const std::string path = dir.file("vtports.ini");
    const std::string content = "PORT1 = COM7\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(tbtest::describe(c.kind));
        const tbtest::PlantedEntry planted(c.kind, path, content);
        int fd = -1, fdErr = 0, wholeErr = 0, streamErr = 0;
        bool whole = false;
        std::vector<unsigned char> bytes{1, 2};
        std::string line;
        EXPECT_TRUE(planted.runsWithoutWaiting([&] {
            errno = 0;
            fd = openForReading(path);
            fdErr = errno;
            errno = 0;
            whole = readWholeFile(path, bytes, 1024);
            wholeErr = errno;
            errno = 0;
            if (std::FILE* in = openStreamForReading(path, 1024)) {
                char text[32] = {};
                if (std::fgets(text, sizeof text, in)) line = text;
                std::fclose(in);
            } else {
                streamErr = errno;
            }
        }));
        if (fd >= 0) ::close(fd);
        EXPECT_EQ(fd >= 0, c.err == 0);
        EXPECT_EQ(whole, c.err == 0);
        if (c.err != 0) {
            EXPECT_EQ(fdErr, c.err);
            EXPECT_EQ(wholeErr, c.err);
            EXPECT_EQ(streamErr, c.err);
            EXPECT_TRUE(bytes.empty()) << "nothing of a refused file is handed on";
            EXPECT_EQ(line, "");
        } else {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
            EXPECT_EQ(line, content);
        }
        EXPECT_TRUE(planted.outsideUntouched());
        EXPECT_TRUE(planted.stillInPlace());
    }
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    errno = 0;
    EXPECT_EQ(openForReading(path), -1) << "a folder is no file";
    EXPECT_EQ(errno, EINVAL);
}

TEST(WriteFile, AFileWrittenWholeTakesThePlaceOfTheOldOneAndKeepsItsMode) {
    tbtest::TempDir dir;
    const std::string path = dir.write("image.bin", "old and longer");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    struct stat old {};
    ASSERT_EQ(::stat(path.c_str(), &old), 0);
    ASSERT_EQ(writeWholeFile(path, "new", 3), WriteOutcome::Written);
    EXPECT_EQ(dir.read("image.bin"), "new");
    struct stat now {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 07777, 0640u) << "the mode the old file had";
    EXPECT_NE(now.st_ino, old.st_ino) << "renamed into place, not written over";
    const mode_t umask = ::umask(027);
    EXPECT_EQ(writeWholeFile(dir.file("fresh.bin"), "", 0), WriteOutcome::Written);
    ::umask(umask);
    ASSERT_EQ(::stat(dir.file("fresh.bin").c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 07777, 0640u) << "0666 less the umask";
    EXPECT_EQ(tbtest::FolderNames(dir.path()), (std::vector<std::string>{"fresh.bin", "image.bin"}));
    errno = 0;
    EXPECT_EQ(writeWholeFile(dir.file("missing/image.bin"), "x", 1), WriteOutcome::NotCreated);
    EXPECT_EQ(errno, ENOENT);
}

TEST(WriteFile, WholeFilesAndStreamsCarryTheirBytes) {
    tbtest::TempDir dir;
    const std::string path = dir.write("image.bin", "new");
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(readWholeFile(path, bytes, 3));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
    EXPECT_FALSE(readWholeFile(path, bytes, 2)) << "a file above the limit is refused";
    EXPECT_EQ(errno, EFBIG);
    EXPECT_FALSE(readWholeFile(dir.file("missing.bin"), bytes, 3));
    EXPECT_EQ(errno, ENOENT);

    platform::GrowingFile out;
    ASSERT_TRUE(out.open(path, WriteMode::Append));
    EXPECT_TRUE(out.writeLines(" line\n"));
    EXPECT_TRUE(out.close());
    std::FILE* in = openStreamForReading(path, 9);
    ASSERT_NE(in, nullptr);
    char line[32] = {};
    ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
    EXPECT_STREQ(line, "new line\n");
    std::fclose(in);
}

// On a full disk a file written whole keeps what it held (8 KiB given 64 KiB: none of the new
// bytes, all of the old), a file that was missing stays missing, and no fresh file is left.
TEST(WriteFile, OnAFullDiskAFileWrittenWholeKeepsItsOldContentsAndLeavesNothingBehind) {
    tbtest::TempDir dir;
    dir.write("disk/.keep", "");
    const std::string disk = dir.file("disk");
    const std::string old(8192, 'o');
    const std::string skipped = tbtest::RunOnFullFileSystem(disk, [&] {
        std::filesystem::remove(disk + "/.filler");
        dir.write("disk/image.bmp", old);
        ASSERT_EQ(tbtest::RefillFileSystem(disk), "");
        const std::vector<std::string> before = tbtest::FolderNames(disk);
        const std::vector<unsigned char> bytes(65536, 'n');
        for (const char* name : {"image.bmp", "missing.bmp"}) {
            SCOPED_TRACE(name);
            errno = 0;
            EXPECT_EQ(writeWholeFile(disk + "/" + name, bytes.data(), bytes.size()),
                      WriteOutcome::NotWritten);
            EXPECT_EQ(errno, ENOSPC);
        }
        EXPECT_EQ(dir.read("disk/image.bmp"), old);
        EXPECT_EQ(tbtest::FolderNames(disk), before);
    });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A file that grows keeps its first failure for the close, which says why; a line that finds
// room once the disk has room again is still written.
TEST(WriteFile, AGrowingFileKeepsItsFirstFailureForTheCloseAndWritesOnOnceThereIsRoom) {
    tbtest::TempDir dir;
    dir.write("disk/.keep", "");
    const std::string disk = dir.file("disk");
    const std::string skipped = tbtest::RunOnFullFileSystem(disk, [&] {
        platform::GrowingFile report;
        ASSERT_TRUE(report.open(disk + "/report.txt", WriteMode::Replace));
        EXPECT_FALSE(report.writeLines("a line\n"));
        EXPECT_TRUE(report.failed());
        std::filesystem::remove(disk + "/.filler");
        EXPECT_TRUE(report.writeLines("the next line\n"));
        EXPECT_TRUE(report.failed()) << "the first failure stays known";
        errno = 0;
        EXPECT_FALSE(report.close());
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(dir.read("disk/report.txt"), "the next line\n");
        ASSERT_TRUE(report.open(disk + "/report.txt", WriteMode::Append)) << "a fresh open starts clean";
        EXPECT_TRUE(report.writeLines("kept\n"));
        EXPECT_TRUE(report.close());
        EXPECT_EQ(dir.read("disk/report.txt"), "the next line\nkept\n");
    });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// Whatever way a file that grows is opened, a line the disk cuts short is taken back: the file
// holds whole lines only, later lines that find room follow on lines of their own, and the close
// says why the file is not whole.
TEST(WriteFile, OnAFullDiskAGrowingFileHoldsWholeLinesOnly) {
    for (WriteMode mode : {WriteMode::Replace, WriteMode::Append}) {
        for (WriteLock lock : {WriteLock::None, WriteLock::Exclusive}) {
            SCOPED_TRACE(testing::Message() << (mode == WriteMode::Append ? "append" : "replace")
                                            << (lock == WriteLock::Exclusive ? ", locked" : ""));
            tbtest::TempDir dir;
            dir.write("disk/.keep", "");
            const std::string path = dir.file("disk/log.txt");
            platform::GrowingFile log;
            const std::string skipped = tbtest::ExpectWholeLinesAcrossAFullDisk(
                dir.file("disk"), {[&] { ASSERT_TRUE(log.open(path, mode, lock)); },
                                   [&](const std::string& text) { log.writeLines(text + '\n'); },
                                   [&] {
                                       EXPECT_TRUE(log.failed());
                                       errno = 0;
                                       EXPECT_FALSE(log.close());
                                       EXPECT_EQ(errno, ENOSPC);
                                   },
                                   [&] { return path; }});
            if (!skipped.empty()) GTEST_SKIP() << skipped;
        }
    }
}

// Of several lines written at once, those that find room stay and the one cut short is taken
// back; a record is written whole or not at all. The next write starts where the cut one did,
// with no gap, whether the file is appended to or written from its start.
TEST(WriteFile, WhatFindsNoRoomIsTakenBackToTheLastWholeLineOrRecord) {
    for (WriteMode mode : {WriteMode::Replace, WriteMode::Append}) {
        SCOPED_TRACE(mode == WriteMode::Append ? "append" : "replace");
        tbtest::TempDir dir;
        const std::string path = dir.file("log.txt");
        platform::GrowingFile log;
        ASSERT_TRUE(log.open(path, mode));
        ASSERT_TRUE(log.writeLines("first\n"));
        {
            tbtest::FileSizeLimit fullDisk(16);
            errno = 0;
            EXPECT_FALSE(log.writeLines("second\nthird\n"));
            EXPECT_EQ(errno, EFBIG);
            EXPECT_EQ(dir.read("log.txt"), "first\nsecond\n");
            EXPECT_FALSE(log.write("a record", 8));
            EXPECT_EQ(dir.read("log.txt"), "first\nsecond\n");
        }
        EXPECT_TRUE(log.writeLines("fourth\n"));
        EXPECT_TRUE(log.write("record", 6));
        EXPECT_FALSE(log.close());
        EXPECT_EQ(dir.read("log.txt"), "first\nsecond\nfourth\nrecord");
    }
}

// A writer that appends does not wait long on a lock another program keeps: its line is written.
TEST(WriteFile, AnAppendingWriterIsNotHeldByALockAnotherProgramKeeps) {
    tbtest::TempDir dir;
    const std::string path = dir.write("log.txt", "");
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    platform::GrowingFile log;
    ASSERT_TRUE(log.open(path, WriteMode::Append));
    EXPECT_TRUE(log.writeLines("a line\n"));
    EXPECT_TRUE(log.close());
    ::close(holder);
    EXPECT_EQ(dir.read("log.txt"), "a line\n");
}

// readWholeFile refuses path, more than limit bytes, as too large and hands nothing of it on.
void expectWholeReadRefused(const std::string& path, std::size_t limit) {
    std::vector<unsigned char> bytes{1};
    errno = 0;
    EXPECT_FALSE(readWholeFile(path, bytes, limit));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(bytes.empty());
}

// The characters a stream gives until it ends (at the end of its file, or with an error).
std::size_t charactersToTheEnd(std::FILE* in) {
    std::size_t n = 0;
    while (std::fgetc(in) != EOF) ++n;
    return n;
}

// A file over its reader's limit (a 2 GiB one costs no disk) is refused from its size: nothing
// of it is read. One at the limit is read whole.
TEST(WriteFile, AFileOverItsLimitIsRefusedFromItsSizeBeforeAnythingOfItIsRead) {
    tbtest::TempDir dir;
    const std::string huge = dir.write("huge.bin", "");
    std::filesystem::resize_file(huge, std::uintmax_t{2} << 30);
    const std::string over = dir.write("over.bin", std::string(1025, 'o'));
    tbtest::ReadWatch reads(dir.path());
    if (!reads.made()) GTEST_SKIP() << reads.why();
    for (const std::string& path : {huge, over}) {
        SCOPED_TRACE(path);
        expectWholeReadRefused(path, 1024);
        char buffer[1024];
        std::size_t n = 1;
        EXPECT_EQ(readFileAtMost(path, buffer, 1024, n), ReadOutcome::TooLarge);
        EXPECT_EQ(n, 0u);
        errno = 0;
        EXPECT_EQ(openStreamForReading(path, 1024), nullptr);
        EXPECT_EQ(errno, EFBIG);
    }
    const std::set<std::string> read = reads.filesRead();
    EXPECT_TRUE(read.empty()) << *read.begin();

    const std::string full = dir.write("full.bin", std::string(1024, 'f'));
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(readWholeFile(full, bytes, 1024));
    EXPECT_EQ(bytes.size(), 1024u);
    char buffer[1024];
    std::size_t n = 0;
    EXPECT_EQ(readFileAtMost(full, buffer, 1024, n), ReadOutcome::Read);
    EXPECT_EQ(n, 1024u);
    EXPECT_EQ(readFileAtMost(full, buffer, 1023, n), ReadOutcome::TooLarge);
    std::FILE* in = openStreamForReading(full, 1024);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(charactersToTheEnd(in), 1024u);
    EXPECT_FALSE(std::ferror(in));
    std::fclose(in);
}

// A file that holds more than its size says, as one that grows while it is read does (a /proc
// file gives its size as 0), is read no further than the limit, and is refused, not cut.
TEST(WriteFile, AFileThatGrowsWhileReadIsReadNoFurtherThanTheLimit) {
    const std::string growing = "/proc/self/maps";
    expectWholeReadRefused(growing, 64);
    char buffer[64];
    std::size_t n = 0;
    EXPECT_EQ(readFileAtMost(growing, buffer, sizeof buffer, n), ReadOutcome::TooLarge);
    EXPECT_EQ(n, sizeof buffer);
    std::FILE* in = openStreamForReading(growing, 64);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(charactersToTheEnd(in), 64u);
    EXPECT_TRUE(std::ferror(in)) << "a file that goes on past the limit is no whole file";
    std::rewind(in);  // as a reader that looks for a section from the top does
    EXPECT_FALSE(std::ferror(in));
    EXPECT_NE(std::fgetc(in), EOF) << "read again from its start";
    std::fclose(in);
}

// On a full disk the file opens and the write says why it failed.
TEST(WriteFile, AFullDiskRefusesTheWriteWithItsReason) {
    tbtest::TempDir dir;
    dir.write("disk/.keep", "");
    const std::string skipped = tbtest::RunOnFullFileSystem(dir.file("disk"), [&] {
        const int fd = openForWriting(dir.file("disk/report.txt"), WriteMode::Replace);
        ASSERT_GE(fd, 0) << "a full disk still has room for a name";
        errno = 0;
        EXPECT_FALSE(writeAll(fd, "a line\n", 7));
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
