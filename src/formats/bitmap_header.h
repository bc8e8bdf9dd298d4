// The first checks that the BMP reader makes on a file's headers, before it decodes anything.
#pragma once

#include <cstddef>

// Bytes of the file that the check reads: the file header, then of the bitmap header its size, the
// two dimensions and, in the info forms, the plane count, the depth and the compression.
constexpr std::size_t kBitmapProbeSize = 14 + 20;

// Whether the first `length` bytes of a file (at most kBitmapProbeSize are looked at) start a BMP
// that the decoder reads correctly and whose picture it takes: no side longer than largestSide, at
// most kLargestBitmapPixels in all (bitmap_reader.h). A readable header of a larger picture also
// sets *tooLarge, when given.
bool BitmapHeaderReadable(const unsigned char *probe, std::size_t length, int largestSide,
                          bool *tooLarge = nullptr);
