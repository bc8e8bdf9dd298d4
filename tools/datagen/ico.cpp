/*
 * Turns one RGBA picture into the bytes of a multi-size icon file, built in memory. EncodeIco
 * takes the sizes from IcoSizes in order, averages the picture down to each with ScaleIcon, and
 * encodes the result as PNG or bitmap. The directory is written only after that, because it holds
 * each entry's length and offset. Numbers go out low byte first.
 */
#include "ico.h"

#include <algorithm>
#include <cmath>

namespace {

void PutU16(std::vector<std::uint8_t> &out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t> &out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// How much of source pixel `from` lies in target pixel `to` along one axis, target pixels `scale`
// source pixels wide.
double Overlap(int to, int from, double scale) {
  // Shrinking 256 to 24 pixels gives a scale of 10.667: target 0 spans 0 to 10.667, so source
  // pixel 10 counts 0.667. Pixels that do not touch give a negative length, which becomes 0.
  const double begin = std::max(to * scale, static_cast<double>(from));
  const double end = std::min((to + 1) * scale, from + 1.0);
  return std::max(0.0, end - begin);
}

std::uint8_t Byte(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// An icon entry's bitmap: the header with twice the height (colour and mask), the BGRA rows bottom
// up, then the 1-bit mask, set where the pixel is transparent, each row padded to 32 bits.
std::vector<std::uint8_t> EncodeBitmapEntry(const RgbaImage &image) {
  std::vector<std::uint8_t> out;
  const int size = image.width;
  PutU32(out, 40);
  PutU32(out, static_cast<std::uint32_t>(size));
  PutU32(out, static_cast<std::uint32_t>(2 * size));
  PutU16(out, 1);  // Planes.
  PutU16(out, 32); // Bits per pixel.
  PutU32(out, 0);  // No compression.
  // Rounds the row up to whole 32-bit words: 20 pixels take 4 bytes, 40 take 8.
  const int maskRow = (size + 31) / 32 * 4;
  // Colour and mask together: 1024 + 64 = 1088 bytes at size 16.
  PutU32(out, static_cast<std::uint32_t>(size * size * 4 + maskRow * size));
  for (int k = 0; k < 4; ++k)
    PutU32(out, 0); // Resolution and palette: none.
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) {
      const std::uint8_t *p = &image.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(maskRow), 0);
    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
    for (int x = 0; x < size; ++x)
      if (image.rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0)
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

} // namespace

const std::vector<int> &IcoSizes() {
  static const std::vector<int> sizes = {16, 20, 24, 32, 40, 48, 64, 128, 256};
  return sizes;
}

// The picture must be square, since one scale taken from its width serves both axes.
RgbaImage ScaleIcon(const RgbaImage &picture, int size) {
  RgbaImage scaled;
  scaled.width = scaled.height = size;
  scaled.rgba.resize(static_cast<std::size_t>(size) * size * 4);
  const double scale = static_cast<double>(picture.width) / size;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double sum[4] = {0, 0, 0, 0};
      double area = 0;
      // The range takes in partly covered pixels: from 256 to 24, target 1 spans 10.667 to 21.333
      // and reads source pixels 10 to 21. The upper bound is capped so that rounding cannot step
      // past the picture.
      const int y0 = static_cast<int>(y * scale),
                y1 = std::min(picture.height, static_cast<int>(std::ceil((y + 1) * scale)));
      const int x0 = static_cast<int>(x * scale),
                x1 = std::min(picture.width, static_cast<int>(std::ceil((x + 1) * scale)));
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const double weight = Overlap(x, sx, scale) * Overlap(y, sy, scale);
          const std::uint8_t *p = &picture.rgba[(static_cast<std::size_t>(sy) * picture.width + sx) * 4];
          const double alpha = p[3] / 255.0;
          for (int c = 0; c < 3; ++c)
            sum[c] += weight * alpha * p[c];
          sum[3] += weight * alpha;
          area += weight;
        }
      std::uint8_t *out = &scaled.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      // Dividing by the summed opacity undoes the weighting: a red of 200 at full opacity beside
      // an equal area of clear pixels stays 200, while alpha becomes 128. A wholly transparent
      // target has no colour to divide and gets 0.
      for (int c = 0; c < 3; ++c)
        out[c] = sum[3] > 0 ? Byte(sum[c] / sum[3]) : 0;
      out[3] = area > 0 ? Byte(255 * sum[3] / area) : 0;
    }
  return scaled;
}

std::vector<std::uint8_t> EncodeIco(const RgbaImage &picture, std::string &error) {
  std::vector<std::vector<std::uint8_t>> entries;
  for (int size : IcoSizes()) {
    // A picture already at this size is copied, so its pixels stay exact.
    const RgbaImage image = size == picture.width ? picture : ScaleIcon(picture, size);
    if (size == 256) {
      entries.push_back(EncodePng(image, error));
      // EncodePng has filled in error by now; the empty result passes the failure on.
      if (entries.back().empty())
        return {};
    } else {
      entries.push_back(EncodeBitmapEntry(image));
    }
  }

  // The directory: a 6-byte header, 16 bytes per entry, then the entries in order.
  std::vector<std::uint8_t> out;
  PutU16(out, 0);
  PutU16(out, 1); // An icon, not a cursor.
  PutU16(out, static_cast<unsigned>(entries.size()));
  // Entry data starts right behind the directory: 6 + 16 * 9 = 150 for nine sizes.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (std::size_t k = 0; k < entries.size(); ++k) {
    // Entries were pushed in the order of IcoSizes, so index k names the same size in both.
    const int size = IcoSizes()[k];
    out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size)); // 0 stands for 256.
    out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
    out.push_back(0); // No palette.
    out.push_back(0);
    PutU16(out, 1);  // Planes.
    PutU16(out, 32); // Bits per pixel.
    PutU32(out, static_cast<std::uint32_t>(entries[k].size()));
    PutU32(out, offset);
    // Offsets add up in the order in which the loop below appends the entries; the two must stay
    // in step.
    offset += static_cast<std::uint32_t>(entries[k].size());
  }
  for (const std::vector<std::uint8_t> &entry : entries)
    out.insert(out.end(), entry.begin(), entry.end());
  return out;
}
