/*
 * Matches in one pass without rereading input: a mismatch shortens the match through fallback_
 * instead of starting over.
 */
#include "devlib/markfinder.h"

MarkFinder::MarkFinder(std::string_view mark) : mark_(mark), fallback_(mark.size() + 1, 0) {
    for (std::size_t n = 2; n <= mark_.size(); ++n) {
        std::size_t k = fallback_[n - 1];
        while (k > 0 && mark_[k] != mark_[n - 1]) k = fallback_[k];
        // "AAB" gives 0, 0, 1, 0, so in "AAAB" the third A keeps two characters matched.
        fallback_[n] = mark_[k] == mark_[n - 1] ? k + 1 : 0;
    }
}

bool MarkFinder::take(unsigned char byte) {
    if (mark_.empty()) return true;
    if (matched_ == mark_.size()) matched_ = fallback_[matched_];
    while (matched_ > 0 && static_cast<unsigned char>(mark_[matched_]) != byte)
        matched_ = fallback_[matched_];
    if (static_cast<unsigned char>(mark_[matched_]) == byte) ++matched_;
    return matched_ == mark_.size();
}
