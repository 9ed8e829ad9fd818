// Opening the program's files for writing: no entry planted in a file's place is written
// through, a second writer can be kept out, and a full disk is reported.
#include "platform/writefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/fullfs.h"
#include "tests/support/tempdir.h"

namespace {

using platform::closeWrittenStream;
using platform::openForReading;
using platform::openForWriting;
using platform::openStreamForReading;
using platform::openStreamForWriting;
using platform::readWholeFile;
using platform::writeAll;
using platform::WriteLock;
using platform::WriteMode;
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

// Every door refuses the same planted entries without waiting: reads and writes, descriptors,
// streams and whole files alike.
TEST(WriteFile, EveryDoorRefusesAPlantedEntryWithoutWaiting) {
    tbtest::TempDir dir;
    const std::string target = dir.write("target.txt", "keep me");
    const std::string linked = dir.file("linked.txt");
    const std::string dangling = dir.file("dangling.txt");
    const std::string fifo = dir.file("fifo.txt");
    const std::string folder = dir.file("folder.txt");
    ASSERT_EQ(::symlink(target.c_str(), linked.c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("nothing.txt").c_str(), dangling.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    for (const std::string& path : {linked, dangling, fifo, folder}) {
        const int fd = openForReading(path);
        EXPECT_EQ(fd, -1) << path;
        if (fd >= 0) ::close(fd);
        std::vector<unsigned char> bytes{1, 2};
        EXPECT_FALSE(readWholeFile(path, bytes)) << path;
        EXPECT_TRUE(bytes.empty()) << "nothing of a refused file is handed on";
        EXPECT_EQ(openStreamForReading(path), nullptr) << path;
        EXPECT_FALSE(writeWholeFile(path, "x", 1)) << path;
        for (auto mode : {WriteMode::Replace, WriteMode::Append})
            EXPECT_EQ(openStreamForWriting(path, mode), nullptr) << path;
    }
    EXPECT_EQ(dir.read("target.txt"), "keep me");
    struct stat st {};
    EXPECT_NE(::lstat(dir.file("nothing.txt").c_str(), &st), 0) << "nothing created behind the link";
}

TEST(WriteFile, WholeFilesAndStreamsCarryTheirBytes) {
    tbtest::TempDir dir;
    const std::string path = dir.write("image.bin", "old and longer");
    ASSERT_TRUE(writeWholeFile(path, "new", 3));
    EXPECT_EQ(dir.read("image.bin"), "new");
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(readWholeFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
    EXPECT_FALSE(readWholeFile(path, bytes, 2)) << "a file above the limit is refused";
    EXPECT_EQ(errno, EFBIG);
    EXPECT_FALSE(readWholeFile(dir.file("missing.bin"), bytes));
    EXPECT_EQ(errno, ENOENT);

    std::FILE* out = openStreamForWriting(path, WriteMode::Append);
    ASSERT_NE(out, nullptr);
    std::fputs(" line\n", out);
    EXPECT_TRUE(closeWrittenStream(out));
    std::FILE* in = openStreamForReading(path);
    ASSERT_NE(in, nullptr);
    char line[32] = {};
    ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
    EXPECT_STREQ(line, "new line\n");
    std::fclose(in);
}

// A full disk is reported by the whole-file write and by a stream's close, where stdio's
// buffered rest is written at the latest.
TEST(WriteFile, AFullDiskIsReportedByWholeFilesAndStreams) {
    tbtest::TempDir dir;
    dir.write("disk/.keep", "");
    const std::string skipped = tbtest::RunOnFullFileSystem(dir.file("disk"), [&] {
        errno = 0;
        EXPECT_FALSE(writeWholeFile(dir.file("disk/image.bmp"), "BM", 2));
        EXPECT_EQ(errno, ENOSPC);
        std::FILE* out = openStreamForWriting(dir.file("disk/results.txt"), WriteMode::Replace);
        ASSERT_NE(out, nullptr);
        std::fputs("a line\n", out);
        errno = 0;
        EXPECT_FALSE(closeWrittenStream(out));
        EXPECT_EQ(errno, ENOSPC);
    });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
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
