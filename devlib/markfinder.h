#pragma once
// Finding a fixed mark in bytes as they arrive, one at a time.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Follows the bytes of a line for one mark and tells when its last byte has come, however the
// bytes before it begin: a broken start of the mark itself ("S9030S9030000FC" holds
// "S9030000FC", "AAAB" holds "AAB") still leads to the mark.
class MarkFinder {
  public:
    explicit MarkFinder(std::string_view mark);

    // Takes the next byte; true when it completes the mark (then the following bytes are
    // followed as after any other byte). An empty mark is complete at every byte.
    bool take(unsigned char byte);

  private:
    std::string mark_;
    // For each matched length n, the longest proper start of the mark that also ends its first
    // n bytes: where the match goes on when the next byte breaks it.
    std::vector<std::size_t> fallback_;
    std::size_t matched_ = 0;
};
