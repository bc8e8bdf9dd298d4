// The platform's Windows BMP reader, the same decoder on both builds, delivering 24-bit RGB.
#pragma once

#include <cstddef>

struct RgbImage {
  int width;             // Pixels.
  int height;            // Pixels.
  unsigned char *pixels; // width * height * 3 bytes, red, green, blue; rows without gaps, bottom row first.
};

// The image of the file at path, or null when it cannot be read or converted. The record and its
// pixels are allocated with malloc; the caller frees the pixels, then the record.
// Only a regular file is read; anything else, like a file that is missing or no readable BMP, gives
// null and one line on standard error that says why.
RgbImage *ReadBitmapImage(const char *path);

// The same reader on the bytes of a file in memory; null when they are no readable BMP.
RgbImage *DecodeBitmapImage(const void *bytes, std::size_t size);
