#pragma once
// What the test program's fsync calls flushed while a FsyncWatch lives: for each call the file or
// folder flushed and what a watched name held at that moment. The program links with
// -Wl,--wrap=fsync, so every fsync of its code (the file door's included) comes through here and
// is then made as asked.
#include <sys/types.h>

#include <string>
#include <vector>

namespace tbtest {

struct Flushed {
    dev_t dev = 0;
    ino_t ino = 0;
    bool folder = false;
    ino_t nameHeld = 0;  // the inode the watched name held as the flush began, 0 for none
};

class FsyncWatch {
  public:
    explicit FsyncWatch(std::string watchedName);
    ~FsyncWatch();
    FsyncWatch(const FsyncWatch&) = delete;
    FsyncWatch& operator=(const FsyncWatch&) = delete;

    std::vector<Flushed> flushed() const;
};

}  // namespace tbtest
