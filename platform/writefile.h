#pragma once
// The one door to the program's files: everything it writes or reads in its own folders, the
// user's cache folder and the current folder (reports, logs, images, caches, settings), under
// folders that anyone may put entries in, and the files the user chooses in a dialog. Nothing
// here waits on a FIFO, and every write and close is checked.
//
// Reading follows a link to a regular file (a setting the user points to is read); anything
// else in a file's place (a FIFO, a device, a folder, a dangling link) counts as a missing file,
// and is never opened, however the link changes.
// Writing never follows a link: a link, FIFO or anything but a regular file in a file's place is
// a file that cannot be created. Two ways to write:
// - a file written whole (a picture, a cache, a copy of the chip's blocks) is written under a
//   fresh name beside it, private to its owner from its first byte, flushed to the disk (unless
//   told otherwise) and renamed over the old one once every write and the close succeeded; it
//   counts as written only when the name then holds that very file, so a failure leaves the old
//   contents as they were and nothing beside them (writeWholeFile; writeNewWholeFile for a name
//   that no file holds, never replacing one);
// - a file that grows as it is written (a log, a report, results) is opened once and written
//   a whole line at a time, afresh or behind what it holds (GrowingFile): a line the disk has no
//   room for is taken back, so the file holds whole lines only.
//
// Every read has a limit fit for what it reads: a file over it is refused from its size before
// anything of it is read, and a read stops at the limit should the file grow meanwhile.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// How a file that grows is opened: Replace empties it at open (it grows from nothing), Append
// writes behind what it holds. A file written whole goes through writeWholeFile instead.
enum class WriteMode { Replace, Append };
enum class WriteLock { None, Exclusive };

// Opens path for reading: a link is followed, and what it names is looked at before anything
// opens it for reading; only a regular file is then opened, that very file however the link
// changes meanwhile, so a device or a FIFO is never opened (nor waited on), and no terminal
// becomes the program's. The descriptor, or -1 with errno: ENOENT for a missing file or a
// dangling link, EINVAL for a FIFO, a device or a folder.
int openForReading(const std::string& path);

// What became of a file read into a buffer of a given size.
enum class ReadOutcome {
    Read,       // the whole file is in the buffer, n bytes
    NotOpened,  // openForReading refused the file
    NotRead,    // a read failed (n holds what came before it)
    TooLarge,   // the file holds more than capacity bytes: refused from its size before anything
                // was read, or, when it grew meanwhile, once a byte past the buffer came
};

// Reads path through openForReading into buffer when it holds at most capacity bytes; n is the
// count read. errno says why when the outcome is not Read (EFBIG for TooLarge).
ReadOutcome readFileAtMost(const std::string& path, void* buffer, std::size_t capacity, std::size_t& n);

// Reads the whole of path through openForReading into bytes; false with errno when it cannot be
// opened or read, holds more than maxBytes (EFBIG: refused from its size before anything is read,
// or as soon as a file that grows meanwhile passes it) or does not fit in memory (ENOMEM).
// Nothing of a refused file is handed on.
bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::size_t maxBytes);

// What became of a file written whole.
enum class WriteOutcome {
    Written,     // the file holds exactly the bytes
    NotCreated,  // the file could not be made: a link, FIFO or folder in its place, a folder
                 // that is missing or refuses a new name, an old file that may not be written
                 // (for writeNewWholeFile: an entry holds the name, EEXIST)
    NotWritten,  // a write, the flush, the close or the rename failed (a full disk): the old
                 // file is as it was, or there is none; or an entry was put in the fresh file's
                 // place, which stays where it is (put there after the last look, the rename
                 // carried it to the file's name), and errno says what it is: ELOOP a link,
                 // EINVAL a FIFO or a device, EISDIR a folder, EEXIST another file, ENOENT none
};

// Whether a file written whole reaches the disk before it takes the name: ToDisk, so a power cut
// leaves the old contents or the new, never an empty file; LeftToTheSystem for a file replaced so
// often that the flush would cost more than the file is worth after a power cut.
enum class Flush { ToDisk, LeftToTheSystem };

// Makes path hold exactly the n bytes. They are written under a fresh name beside it, in the
// folder path names as the write begins (opened once, so a folder moved meanwhile takes the
// file with it and nothing is left elsewhere): a file created readable by its owner alone, given
// the mode of the file it replaces (or 0666 less the umask) once its bytes are in, flushed
// (Flush::ToDisk), closed, looked at again and renamed over the old file; the folder's entry is
// then flushed too, where the folder can be read. Written only when the name then holds that
// very file. The fresh file is removed on every failure while its name still holds it. errno
// says why when the outcome is not Written.
WriteOutcome writeWholeFile(const std::string& path, const void* bytes, std::size_t n,
                            Flush flush = Flush::ToDisk);

// Makes path a new file holding exactly the n bytes, written as writeWholeFile writes them, but
// only where no entry (a link, dangling or not, included) holds the name: the fresh file takes
// the name without ever replacing one, so a file another program made under it meanwhile keeps
// it (NotCreated, EEXIST).
WriteOutcome writeNewWholeFile(const std::string& path, const void* bytes, std::size_t n);

// The steps of a whole-file write between which a test acts as a racing program would.
enum class WholeFileStep {
    FreshFileMade,     // the fresh file is created, nothing written
    FreshFileClosed,   // its bytes written, flushed and closed; not yet looked at again
    FreshFileChecked,  // looked at again, about to take the name
};
// For tests: runs hook at each step with the fresh file's path (an empty hook runs nothing).
void setWholeFileStepHook(std::function<void(WholeFileStep step, const std::string& freshPath)> hook);

// Whether the place of path takes a file written whole: nothing there, or a regular file that may
// be written; else false with errno as writeWholeFile's NotCreated gives it. For a writer that
// gathers its bytes for long and would not gather them for a file it cannot make; the write
// itself looks again.
bool placeTakesWholeFile(const std::string& path);

// Opens a file that grows as it is written, creating it (mode 0666 less the umask) when it is
// missing. Replace empties it, Append writes every write behind what it holds. With
// WriteLock::Exclusive other writers are kept out: an exclusive lock is taken without waiting
// (failing when another writer holds it) before the file is emptied, so a refused open leaves
// the file as it was. The descriptor, or -1 with errno (ELOOP for a link in the file's place).
// What is written to it through writeAll is not taken back when the disk cuts it short: the
// program's files that grow are written through GrowingFile, which holds such a descriptor.
int openForWriting(const std::string& path, WriteMode mode, WriteLock lock = WriteLock::None);

// Writes all n bytes; false with errno (ENOSPC on a full disk) when any is not written.
bool writeAll(int fd, const void* bytes, std::size_t n);

// Closes fd; false with errno when the close reports a write that did not reach the file.
bool closeWritten(int fd);

// A file that grows as it is written, held open from open to close, written a whole line (or
// record) at a time. What the disk has no room for is taken back: the part of a line (or record)
// that was written is cut off again, so the next one that finds room is not glued onto a torn one.
// It is not taken back when another writer has written behind it meanwhile (their line would go
// with it); writers that append to one file through this class take turns with a lock on it
// around each write, waited for 100 ms at most (a program that keeps it held is not waited on).
// The first failure is kept with its errno for the close; a later line that finds room is still
// written (a disk that was full for a moment loses the lines of that moment, not the rest of the
// run).
class GrowingFile {
  public:
    GrowingFile() = default;
    ~GrowingFile();  // closes the file, the outcome unasked
    // Takes other's file over (a reset to a fresh one closes the file held, unasked).
    GrowingFile& operator=(GrowingFile&& other) noexcept;

    // Opens path as openForWriting does (closing a file held before, unasked); false with errno.
    bool open(const std::string& path, WriteMode mode, WriteLock lock = WriteLock::None);
    bool isOpen() const { return fd_ >= 0; }
    // Writes text, one line or several: the lines that find room are written whole, and the one
    // the disk cuts short is taken back. False with errno when not all of it reached the file, or
    // none is open.
    bool writeLines(const std::string& text);
    // Writes the n bytes as one record: all of them, or none (a part written is taken back);
    // false with errno when they did not reach the file, or none is open.
    bool write(const void* bytes, std::size_t n);
    // The size of the file now, in bytes; -1 with errno when it cannot be told or none is open.
    long long size() const;
    // True once a write has failed.
    bool failed() const { return error_ != 0; }
    // Closes the file; true when every write and the close reached it (also when none was
    // open), else false with errno of the first failure.
    bool close();

  private:
    bool writeWhole(const void* bytes, std::size_t n, bool linesThatFit);

    int fd_ = -1;
    int error_ = 0;
    bool shared_ = false;  // appended to without a lock of its own: others may append as well
};

// A stdio stream over a file read line by line, through openForReading, refused (EFBIG) when it
// holds more than maxBytes; reading ends at maxBytes should the file grow meanwhile (the stream's
// error flag is then set). The stream owns its descriptor; nullptr with errno when the file cannot
// be opened.
std::FILE* openStreamForReading(const std::string& path, std::size_t maxBytes);

}  // namespace platform
