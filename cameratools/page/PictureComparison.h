#pragma once
// The camera self test's comparison of the picture the camera sent with the reference picture,
// both as pixel bits in the display's own format (ui::Bitmap::bits()).
#include <cstddef>
#include <span>

// Each picture's bits go into a buffer of this size; the fetch is told the same capacity.
inline constexpr std::size_t kSelfTestBufferSize = 50000;
// The count of a fetch that received nothing: the test fails.
inline constexpr int kNothingReceivedCount = 999;

// The self test's count of invalid bytes for a fetch of n bytes. Each picture's bits, at most n
// bytes and never more than the picture holds, go into a zeroed buffer of kSelfTestBufferSize
// bytes; positions 100 to n-101 are compared (the first and last 100 are not), and a position
// that only one of the two pictures holds counts as differing. 0 when 0 < n <= 200; 999 when
// n is 0. An n above the buffer's size is taken as the buffer's size.
int CountInvalidBytes(std::span<const unsigned char> testPicture, std::span<const unsigned char> reference,
                      std::size_t n);
