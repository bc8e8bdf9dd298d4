// The platform's Windows BMP reader: any file SDL can decode, delivered as 24-bit RGB.
#pragma once

struct RgbImage {
  int width;             // Pixels.
  int height;            // Pixels.
  unsigned char *pixels; // width * height * 3 bytes, red, green, blue; rows without gaps, bottom row first.
};

// The image of the file at path, or null when it cannot be read or converted. The record and its
// pixels are allocated with malloc; the caller frees the pixels, then the record.
RgbImage *ReadBitmapImage(const char *path);
