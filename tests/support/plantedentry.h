#pragma once
// Entries planted in the place of a file the program opens in its own folders: a symbolic link
// to a file outside the folder, a dangling link to a place outside it, a FIFO, and a link to a
// FIFO outside. A test plants one, makes the program open the file, and checks that the target
// outside is untouched, that nothing was made outside and that nothing waited.
#include <functional>
#include <string>

#include "tests/support/tempdir.h"

namespace tbtest {

enum class Planted { LinkToFileOutside, DanglingLinkOutside, Fifo, LinkToFifoOutside };
// What a file written is tried with: none may be written through.
inline constexpr Planted kEveryPlanted[] = {Planted::LinkToFileOutside, Planted::DanglingLinkOutside,
                                            Planted::Fifo};
// What a file read is tried with: only the link to a file outside is read.
inline constexpr Planted kEveryPlantedForReading[] = {
    Planted::LinkToFileOutside, Planted::DanglingLinkOutside, Planted::Fifo, Planted::LinkToFifoOutside};
const char* describe(Planted kind);
// Whether a read through the door finds a file behind the entry (the link to a file outside).
inline bool isReadThrough(Planted kind) {
    return kind == Planted::LinkToFileOutside;
}

class PlantedEntry {
  public:
    // What the file outside holds, so a read through the link would find it.
    static constexpr const char* kOutsideContent = "outside the program's folders\n";

    // Plants kind at path, whose folder exists (an entry at path is removed first). The targets
    // of the links lie in a folder of the object's own. A non-empty outsideContent replaces the
    // default content of the file outside (a file the program would read, such as a setting).
    PlantedEntry(Planted kind, std::string path, std::string outsideContent = {});
    ~PlantedEntry();  // removes the planted entry and the folder outside
    PlantedEntry(const PlantedEntry&) = delete;
    PlantedEntry& operator=(const PlantedEntry&) = delete;

    Planted kind() const { return kind_; }
    // The file outside holds what it held, and behind the dangling link nothing was made.
    bool outsideUntouched() const;
    // The entry at path is still the one planted.
    bool stillInPlace() const;

    // Runs body on a thread of its own and waits for it. False when it did not end within
    // seconds: it then waits in an open of the FIFO (in the file's place or behind the link),
    // which is freed (opened from this side as well) until the body ends, so the test fails
    // instead of hanging.
    bool runsWithoutWaiting(const std::function<void()>& body, double seconds = 10) const;

  private:
    Planted kind_;
    std::string path_;
    TempDir outside_;
    std::string content_;
};

}  // namespace tbtest
