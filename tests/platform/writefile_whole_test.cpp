// A file written whole against a program racing it between the write's steps: the fresh file is
// private from its first byte, an entry put in its place or the file's is never taken for the
// file written, a folder swapped for a link keeps nothing hidden anywhere, and the bytes reach
// the disk before the name does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/writefile.h"
#include "tests/platform/fsyncwatch.h"
#include "tests/support/fullfs.h"
#include "tests/support/plantedentry.h"
#include "tests/support/tempdir.h"
#include "tests/support/wholefilestep.h"

namespace {

using platform::Flush;
using platform::WholeFileStep;
using platform::WriteOutcome;

constexpr const char* kNew = "the new contents";

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Whether a process of another user (nobody) opens path for reading; none when this one is not
// root and cannot be another user, or when that user cannot reach the folder at all.
std::optional<bool> otherUserReads(const std::string& path) {
    if (::geteuid() != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const std::string folder = std::filesystem::path(path).parent_path().string();
        if (::access(folder.c_str(), X_OK) != 0) ::_exit(2);
        ::_exit(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) >= 0 ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

// What path holds, read only when it is a regular file (a FIFO carried to the name is not waited
// on by the check).
std::string regularContents(const tbtest::TempDir& dir, const std::string& name) {
    struct stat st {};
    if (::lstat(dir.file(name).c_str(), &st) != 0) return "";
    return S_ISREG(st.st_mode) ? dir.read(name) : "(not a regular file)";
}

// Names of the folder that a write may have left behind: hidden ones.
std::vector<std::string> hiddenNames(const std::string& folder) {
    std::vector<std::string> hidden;
    for (const std::string& name : tbtest::FolderNames(folder))
        if (name.starts_with(".")) hidden.push_back(name);
    return hidden;
}

TEST(WholeFile, TheFreshFileIsReadableByItsOwnerAloneFromItsFirstByte) {
    struct Case {
        const char* what;
        mode_t old;  // 0: no old file
        mode_t umask;
        mode_t final;
    } cases[] = {{"a private file", 0600, 022, 0600},
                 {"a file its group reads", 0640, 022, 0640},
                 {"a new file", 0, 022, 0644},
                 {"a new file under umask 027", 0, 027, 0640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tbtest::TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // others may look into the folder
        const std::string path = dir.file("cache.dsc");
        if (c.old != 0) {
            dir.write("cache.dsc", "the old contents");
            ASSERT_EQ(::chmod(path.c_str(), c.old), 0);
        }
        const mode_t umask = ::umask(c.umask);
        std::vector<WholeFileStep> seen;
        {
            const tbtest::WholeFileStepHook hook([&](WholeFileStep step, const std::string& fresh) {
                seen.push_back(step);
                const bool finalModeNow = step != WholeFileStep::FreshFileMade;
                const mode_t othersMay = finalModeNow ? c.final & 077 : 0;
                EXPECT_EQ(modeOf(fresh) & 077, othersMay) << "at step " << static_cast<int>(step);
                if (othersMay == 0) {
                    EXPECT_NE(otherUserReads(fresh), std::optional<bool>(true));
                }
            });
            EXPECT_EQ(platform::writeWholeFile(path, kNew, std::strlen(kNew)), WriteOutcome::Written);
        }
        ::umask(umask);
        EXPECT_EQ(seen.size(), 3u);
        EXPECT_EQ(modeOf(path), c.final);
        EXPECT_EQ(dir.read("cache.dsc"), kNew);
        // The check above means something: the user who may not read the fresh file reaches the
        // folder, and reads a file that others may read.
        if ((c.final & 004) != 0) {
            EXPECT_NE(otherUserReads(path), std::optional<bool>(false));
        }
    }
}

// An entry put in the fresh file's place while it is written is never renamed over the file and
// reported written: before the last look the old file (or the free name) stays as it was, after
// it the entry is carried to the name; either way the write fails and the entry stays where it
// is, what it leads to untouched.
TEST(WholeFile, AnEntryPutInTheFreshFilesPlaceIsNeverTakenForTheFileWritten) {
    const WholeFileStep steps[] = {WholeFileStep::FreshFileMade, WholeFileStep::FreshFileClosed,
                                   WholeFileStep::FreshFileChecked};
    for (const bool replace : {true, false}) {
        for (const WholeFileStep at : steps) {
            for (const tbtest::Planted kind : tbtest::kEveryPlanted) {
                SCOPED_TRACE(std::string(replace ? "over an old file, " : "onto a free name, ") + "step " +
                             std::to_string(static_cast<int>(at)) + ", " + tbtest::describe(kind));
                tbtest::TempDir dir;
                const std::string path = dir.file("rf13.ini");
                if (replace) dir.write("rf13.ini", "the old contents");
                std::optional<tbtest::PlantedEntry> planted;
                std::string freshName;
                WriteOutcome outcome;
                errno = 0;
                {
                    const tbtest::WholeFileStepHook hook([&](WholeFileStep step, const std::string& fresh) {
                        if (step != at) return;
                        freshName = std::filesystem::path(fresh).filename().string();
                        planted.emplace(kind, fresh);
                    });
                    outcome = replace ? platform::writeWholeFile(path, kNew, std::strlen(kNew))
                                      : platform::writeNewWholeFile(path, kNew, std::strlen(kNew));
                }
                const int err = errno;
                ASSERT_TRUE(planted.has_value());
                EXPECT_EQ(outcome, WriteOutcome::NotWritten);
                EXPECT_EQ(err, kind == tbtest::Planted::Fifo ? EINVAL : ELOOP);
                EXPECT_TRUE(planted->outsideUntouched());
                if (at != WholeFileStep::FreshFileChecked) {
                    EXPECT_TRUE(planted->stillInPlace());
                    EXPECT_EQ(regularContents(dir, "rf13.ini"), replace ? "the old contents" : "");
                    std::vector<std::string> names{freshName};
                    if (replace) names.push_back("rf13.ini");
                    std::sort(names.begin(), names.end());
                    EXPECT_EQ(tbtest::FolderNames(dir.path()), names);
                } else {
                    struct stat st {};
                    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
                    EXPECT_EQ(kind == tbtest::Planted::Fifo, S_ISFIFO(st.st_mode));
                    EXPECT_EQ(kind != tbtest::Planted::Fifo, S_ISLNK(st.st_mode));
                    EXPECT_EQ(tbtest::FolderNames(dir.path()), std::vector<std::string>{"rf13.ini"});
                }
            }
        }
    }
}

// A link or FIFO put in the file's own place before the last look stays there, the fresh file
// goes, and the write counts as one that could not be created.
TEST(WholeFile, AnEntryPutInTheFilesPlaceBeforeTheLastLookStaysAndTheFreshFileGoes) {
    for (const tbtest::Planted kind : tbtest::kEveryPlanted) {
        SCOPED_TRACE(tbtest::describe(kind));
        tbtest::TempDir dir;
        const std::string path = dir.write("vtcore62.dsc", "the old contents");
        std::optional<tbtest::PlantedEntry> planted;
        WriteOutcome outcome;
        {
            const tbtest::WholeFileStepHook hook([&](WholeFileStep step, const std::string&) {
                if (step == WholeFileStep::FreshFileClosed) planted.emplace(kind, path);
            });
            outcome = platform::writeWholeFile(path, kNew, std::strlen(kNew));
        }
        EXPECT_EQ(outcome, WriteOutcome::NotCreated);
        EXPECT_TRUE(planted->stillInPlace());
        EXPECT_TRUE(planted->outsideUntouched());
        EXPECT_EQ(tbtest::FolderNames(dir.path()), std::vector<std::string>{"vtcore62.dsc"});
    }
}

// The folder moved away and a link to another put in its place mid-write: the write goes on in
// the folder it began in, and no hidden fresh file is left in either folder.
TEST(WholeFile, AFolderSwappedForALinkMidWriteLeavesNoFreshFileInEither) {
    struct Case {
        const char* what;
        bool linkInTheFilesPlace;  // and then a link put where the file goes, in the moved folder
        WriteOutcome outcome;
    } cases[] = {{"the swap alone", false, WriteOutcome::Written},
                 {"the swap and a link in the file's place", true, WriteOutcome::NotCreated}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tbtest::TempDir dir;
        dir.write("cache/vtcore62.dsc", "the old contents");
        dir.write("elsewhere/.keep", "");
        const std::string moved = dir.file("moved");
        WriteOutcome outcome;
        {
            const tbtest::WholeFileStepHook hook([&](WholeFileStep step, const std::string&) {
                if (step == WholeFileStep::FreshFileMade) {
                    ASSERT_EQ(::rename(dir.file("cache").c_str(), moved.c_str()), 0);
                    ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), dir.file("cache").c_str()), 0);
                }
                if (step == WholeFileStep::FreshFileClosed && c.linkInTheFilesPlace) {
                    ASSERT_EQ(::unlink((moved + "/vtcore62.dsc").c_str()), 0);
                    ASSERT_EQ(
                        ::symlink(dir.file("elsewhere/.keep").c_str(), (moved + "/vtcore62.dsc").c_str()), 0);
                }
            });
            outcome = platform::writeWholeFile(dir.file("cache/vtcore62.dsc"), kNew, std::strlen(kNew));
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(tbtest::FolderNames(moved), std::vector<std::string>{"vtcore62.dsc"});
        EXPECT_EQ(tbtest::FolderNames(dir.file("elsewhere")), std::vector<std::string>{".keep"});
        EXPECT_TRUE(hiddenNames(moved).empty());
        if (!c.linkInTheFilesPlace) {
            EXPECT_EQ(dir.read("moved/vtcore62.dsc"), kNew);
        }
        EXPECT_EQ(dir.read("elsewhere/.keep"), "");
    }
}

// The fresh file is flushed while the name does not hold it yet, and the folder once it does,
// for a file replaced and a file made new alike; a file left to the system is flushed by neither.
TEST(WholeFile, TheBytesReachTheDiskBeforeTheNameAndTheFolderEntryAfter) {
    struct Case {
        const char* what;
        bool old;
        bool onlyWhereFree;
        Flush flush;
    } cases[] = {{"replacing a file", true, false, Flush::ToDisk},
                 {"a new file", false, false, Flush::ToDisk},
                 {"a new file under a free name", false, true, Flush::ToDisk},
                 {"a file left to the system", true, false, Flush::LeftToTheSystem}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tbtest::TempDir dir;
        const std::string path = dir.file("calFileOut.bin");
        if (c.old) dir.write("calFileOut.bin", "the old contents");
        const ino_t oldFile = inodeOf(path);
        std::vector<tbtest::Flushed> flushed;
        {
            const tbtest::FsyncWatch watch(path);
            const WriteOutcome outcome =
                c.onlyWhereFree ? platform::writeNewWholeFile(path, kNew, std::strlen(kNew))
                                : platform::writeWholeFile(path, kNew, std::strlen(kNew), c.flush);
            ASSERT_EQ(outcome, WriteOutcome::Written);
            flushed = watch.flushed();
        }
        if (c.flush == Flush::LeftToTheSystem) {
            EXPECT_TRUE(flushed.empty());
            continue;
        }
        const ino_t file = inodeOf(path);
        const ino_t folder = inodeOf(dir.path());
        ASSERT_EQ(flushed.size(), 2u);
        EXPECT_FALSE(flushed[0].folder);
        EXPECT_EQ(flushed[0].ino, file) << "the file written is flushed first";
        EXPECT_EQ(flushed[0].nameHeld, oldFile) << "while the name holds the old file, or none";
        EXPECT_TRUE(flushed[1].folder);
        EXPECT_EQ(flushed[1].ino, folder);
        EXPECT_EQ(flushed[1].nameHeld, file) << "the folder once its entry names the new file";
    }
}

}  // namespace
