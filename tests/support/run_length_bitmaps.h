// Run-length coded BMP files as the tests write them: the headers, a palette of distinct colours
// and the codes given, and the codes by which a few bytes stand for a large picture.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace run_length {

using Bytes = std::vector<std::uint8_t>;

// Palette entry i as red, green, blue: every entry, and every channel of it, differs.
inline std::array<std::uint8_t, 3> PaletteColour(int index) {
  return {static_cast<std::uint8_t>(index * 37 + 11), static_cast<std::uint8_t>(index * 91 + 7),
          static_cast<std::uint8_t>(index * 53 + 40)};
}

// A bottom-up info-header file of the given sides, 8 bits (RLE8, 256 palette entries) or 4 bits
// (RLE4, 16 entries), whose pixel data are the codes.
inline Bytes File(int width, int height, int bitCount, const Bytes &codes) {
  const int entries = bitCount == 8 ? 256 : 16;
  const std::uint32_t pixelOffset = 14 + 40 + 4 * entries;
  Bytes out;
  auto put16 = [&out](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto put32 = [&put16](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  out = {'B', 'M'};
  put32(pixelOffset + static_cast<std::uint32_t>(codes.size()));
  put32(0);
  put32(pixelOffset);
  put32(40);
  put32(static_cast<std::uint32_t>(width));
  put32(static_cast<std::uint32_t>(height));
  put16(1);
  put16(static_cast<std::uint32_t>(bitCount));
  put32(bitCount == 8 ? 1 : 2);
  put32(static_cast<std::uint32_t>(codes.size()));
  put32(2835); // 72 dots per inch.
  put32(2835);
  put32(static_cast<std::uint32_t>(entries));
  put32(0);
  for (int i = 0; i < entries; ++i) {
    const std::array<std::uint8_t, 3> colour = PaletteColour(i);
    out.insert(out.end(), {colour[2], colour[1], colour[0], 0});
  }
  out.insert(out.end(), codes.begin(), codes.end());
  return out;
}

// Deltas of 255 rows (and one of the rest) to the last row of a picture, then the end code: about
// a kilobyte for any height.
inline Bytes DeltasToTheLastRow(int height) {
  Bytes codes;
  const int rows = height - 1;
  for (int i = 0; i < rows / 255; ++i)
    codes.insert(codes.end(), {0, 2, 0, 255});
  if (rows % 255 != 0)
    codes.insert(codes.end(), {0, 2, 0, static_cast<std::uint8_t>(rows % 255)});
  codes.insert(codes.end(), {0, 1});
  return codes;
}

// One end of line for each row, and no end code, as some writers end a picture.
inline Bytes EndsOfLine(int rows) {
  Bytes codes;
  for (int i = 0; i < rows; ++i)
    codes.insert(codes.end(), {0, 0});
  return codes;
}

inline bool Write(const std::string &path, const Bytes &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

} // namespace run_length
