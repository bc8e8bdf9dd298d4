// Data files for scene tests and benchmarks, written into a fresh working directory.
#pragma once

#include "platform/headless_gl.h"
#include "process_gl_context.h"
#include "work_directory.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

struct Rgb {
  unsigned char r, g, b;
};

inline bool WriteFile(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::FILE *out = std::fopen(path.c_str(), "wb");
  if (!out)
    return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

// A 24-bit bottom-up Windows BMP with the 40-byte info header; pixel(x, y) counts y from the bottom.
inline bool WriteBmp(const std::string &path, int width, int height,
                     const std::function<Rgb(int, int)> &pixel) {
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  const std::uint32_t imageBytes = static_cast<std::uint32_t>(rowBytes * height);
  std::vector<unsigned char> file;
  auto put16 = [&file](std::uint32_t v) {
    file.push_back(static_cast<unsigned char>(v));
    file.push_back(static_cast<unsigned char>(v >> 8));
  };
  auto put32 = [&put16](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  file.push_back('B');
  file.push_back('M');
  put32(54 + imageBytes);
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<std::uint32_t>(width));
  put32(static_cast<std::uint32_t>(height));
  put16(1);
  put16(24);
  put32(0); // Uncompressed.
  put32(imageBytes);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgb p = pixel(x, y);
      file.push_back(p.b);
      file.push_back(p.g);
      file.push_back(p.r);
    }
    for (int pad = width * 3; pad < rowBytes; ++pad)
      file.push_back(0);
  }
  return WriteFile(path, file);
}

inline bool WriteUniformBmp(const std::string &path, int width, int height, Rgb colour) {
  return WriteBmp(path, width, height, [colour](int, int) { return colour; });
}

// The five bitmaps of data/, small; the two sides of the ground texture 1 are no powers of two.
inline bool WriteTextures() {
  return WriteUniformBmp("data/font.bmp", 16, 16, {255, 255, 255}) &&
         WriteUniformBmp("data/piesok.bmp", 100, 60, {200, 180, 120}) &&
         WriteUniformBmp("data/trava.bmp", 8, 8, {40, 160, 40}) &&
         WriteUniformBmp("data/hneda.bmp", 8, 8, {120, 80, 40}) &&
         WriteUniformBmp("data/hneda2.bmp", 8, 8, {90, 60, 30});
}

// 256 x 256 height samples, byte j * 256 + i for column i and row j.
inline bool WriteHeightMap(const std::function<unsigned char(int, int)> &sample) {
  std::vector<unsigned char> bytes(256 * 256);
  for (int j = 0; j < 256; ++j)
    for (int i = 0; i < 256; ++i)
      bytes[j * 256 + i] = sample(i, j);
  return WriteFile("data/height_map.raw", bytes);
}

// The process's GL context and the working directory, under the names the scene tests and the start-up
// bench use.
inline HeadlessGlContext &ProcessContext(int width = 64, int height = 64) {
  return ProcessGlContext(width, height);
}
using WorkDirectory = ::WorkDirectory;

} // namespace fixtures
