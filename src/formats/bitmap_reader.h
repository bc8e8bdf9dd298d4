// The platform's Windows BMP reader, the same decoder on both builds, delivering 24-bit RGB.
#pragma once

#include <cstddef>

struct RgbImage {
  int width;             // Pixels.
  int height;            // Pixels.
  unsigned char *pixels; // width * height * 3 bytes, red, green, blue; rows without gaps, bottom row first.
};

// The largest picture the reader takes: no side longer than the one given (what the GL context can
// hold as a texture; this bound where no context says) and at most 4096 x 4096 pixels in all, whose
// 24-bit colour is 48 MiB. A larger one is refused before anything of its size is allocated, as
// one whose file cannot hold the pixels its header claims: run-length codes can skip over most of
// a picture, so a file of a kilobyte could otherwise stand for gigabytes.
constexpr int kDefaultLargestBitmapSide = 4096;
constexpr int kLargestBitmapSquare = 4096;
constexpr long long kLargestBitmapPixels = 1LL * kLargestBitmapSquare * kLargestBitmapSquare;

// The image of the file at path, or null when it cannot be read or converted. The record and its
// pixels are allocated with malloc; the caller frees the pixels, then the record.
// Only a regular file is read; anything else, like a file that is missing or no readable BMP, gives
// null and one line on standard error that says why. A largestSide below 1 means the default.
RgbImage *ReadBitmapImage(const char *path, int largestSide = kDefaultLargestBitmapSide);

// The same reader on the bytes of a file in memory; null when they are no readable BMP.
RgbImage *DecodeBitmapImage(const void *bytes, std::size_t size, int largestSide = kDefaultLargestBitmapSide);

// Where the reader takes the picture's memory (its pixels and its record): std::malloc unless
// another is installed, so that a test can see how much a file makes it ask for. What an allocator
// returns is freed with std::free.
using BitmapAllocator = void *(*)(std::size_t bytes);

// Installs allocate for the reads from now on (null: std::malloc); returns the one it replaces.
BitmapAllocator InstallBitmapAllocator(BitmapAllocator allocate);
