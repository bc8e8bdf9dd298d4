// An 8-bit RGB picture held top row first, and its writer as a 24-bit bottom-up BMP file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Image {
  Image(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3, 0) {}

  std::uint8_t *At(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
  void Set(int x, int y, double r, double g, double b);

  int width;
  int height;
  std::vector<std::uint8_t> rgb; // red, green, blue; row 0 is the top of the picture
};

// Rounds a channel value to the nearest byte, clamped to 0..255.
std::uint8_t ToByte(double value);

// The bytes of a Windows BMP file: 40-byte info header, 24 bits, uncompressed, bottom row first.
std::vector<std::uint8_t> EncodeBmp(const Image &image);

bool WriteFile(const std::string &path, const std::vector<std::uint8_t> &bytes);
