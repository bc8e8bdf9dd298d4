/*
 * Rounds channel values into an RGB picture, lays such a picture out as BMP bytes in memory, and
 * writes byte buffers to disk.
 */
#include "image.h"

#include <cmath>
#include <fstream>

std::uint8_t ToByte(double value) {
  // Written as a negation so that NaN also ends up as 0.
  if (!(value > 0))
    return 0;
  // Must come before the cast, as converting a double outside the byte's range is undefined.
  if (value >= 255)
    return 255;
  return static_cast<std::uint8_t>(std::floor(value + 0.5));
}

void Image::Set(int x, int y, double r, double g, double b) {
  std::uint8_t *p = At(x, y);
  p[0] = ToByte(r);
  p[1] = ToByte(g);
  p[2] = ToByte(b);
}

namespace {

void Put16(std::vector<std::uint8_t> &out, std::uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<std::uint8_t> &out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

} // namespace

std::vector<std::uint8_t> EncodeBmp(const Image &image) {
  constexpr std::uint32_t kHeadersSize = 14 + 40;
  // BMP rows fill whole 4-byte words: 10 pixels need 30 bytes and take 32.
  const std::uint32_t rowBytes = (image.width * 3 + 3) / 4 * 4;
  const std::uint32_t imageBytes = rowBytes * image.height;
  std::vector<std::uint8_t> out = {'B', 'M'};
  Put32(out, kHeadersSize + imageBytes);
  Put32(out, 0);
  Put32(out, kHeadersSize);
  Put32(out, 40);
  Put32(out, image.width);
  Put32(out, image.height); // positive: bottom row first
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0); // uncompressed
  Put32(out, imageBytes);
  // In pixels per metre: 72 / 0.0254 is about 2835.
  Put32(out, 2835); // 72 dots per inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = image.height - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t *p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
      out.insert(out.end(), {p[2], p[1], p[0]});
    }
    // Zero bytes pad the row to the length that the header's sizes were computed from.
    out.resize(start + rowBytes, 0);
  }
  return out;
}

// Replaces an existing file. If it cannot be opened, the stream is already in a failed state, the
// write does nothing and the result is false.
bool WriteFile(const std::string &path, const std::vector<std::uint8_t> &bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}
