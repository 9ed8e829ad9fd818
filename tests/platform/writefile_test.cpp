// Opening the program's files for writing: no entry planted in a file's place is written
// through, a second writer can be kept out, and a full disk is reported.
#include "platform/writefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/fullfs.h"
#include "tests/support/tempdir.h"

namespace {

using platform::openForWriting;
using platform::writeAll;
using platform::WriteLock;
using platform::WriteMode;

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
