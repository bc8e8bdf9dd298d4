// The BMP reader of the Windows build, in plain C++ on the C library's file input: the file is read
// whole and decoded here. It takes the forms the SDL reader of the Linux build takes (core, info and
// later headers; 1, 4 and 8 bits with a palette, run-length coded 4 and 8 bits, 16 and 32 bits with
// or without bit fields, 24 bits; bottom-up or top-down) and refuses the same damaged files: a cut
// file, a depth that does not exist, pixels past the end, a palette index past the palette.
#include "platform/bitmap_reader.h"

#include "platform/bitmap_header.h"
#include "platform/regular_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

std::uint32_t Le16(const unsigned char *p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const unsigned char *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

// The whole file, read only when it is a regular file; null, or the reason it could not be read.
const char *ReadFile(const char *path, Bytes &bytes) {
  RegularFileResult opened = OpenRegularFile(path, "rb");
  if (opened.file == nullptr)
    return opened.error;
  unsigned char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, opened.file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  const bool ok = std::ferror(opened.file) == 0;
  std::fclose(opened.file);
  return ok ? nullptr : "read error";
}

// One channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t top = 0; // The mask's largest value after the shift.

  explicit Channel(std::uint32_t m) : mask(m) {
    if (mask == 0)
      return;
    while (((mask >> shift) & 1) == 0)
      ++shift;
    top = mask >> shift;
  }
  unsigned char Of(std::uint32_t pixel) const {
    if (top == 0)
      return 0;
    return static_cast<unsigned char>((((pixel & mask) >> shift) * 255 + top / 2) / top);
  }
};

struct Picture {
  int width = 0;
  int height = 0;
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kRgb;
  std::vector<unsigned char> palette; // Red, green, blue per entry.
  std::uint32_t masks[3] = {0, 0, 0};
};

bool ReadHeaders(const Bytes &file, Picture &picture, std::size_t &pixelOffset) {
  const unsigned char *base = file.data();
  const std::uint32_t headerSize = Le32(base + 14);
  if (file.size() < 14 + static_cast<std::size_t>(headerSize))
    return false;
  const unsigned char *header = base + 14;
  std::size_t paletteAt = 14 + headerSize;
  std::uint32_t paletteCount = 0;
  int entrySize = 4;
  if (headerSize == 12) {
    picture.width = static_cast<int>(Le16(header + 4));
    picture.height = static_cast<int>(Le16(header + 6));
    picture.bitCount = static_cast<int>(Le16(header + 10));
    entrySize = 3;
  } else {
    picture.width = static_cast<std::int32_t>(Le32(header + 4));
    const std::int32_t height = static_cast<std::int32_t>(Le32(header + 8));
    picture.topDown = height < 0;
    picture.height = height < 0 ? -height : height;
    picture.bitCount = static_cast<int>(Le16(header + 14));
    picture.compression = Le32(header + 16);
    paletteCount = Le32(header + 32);
    if (picture.compression == kBitFields) {
      // Info headers keep the masks after themselves; the later forms inside.
      const std::size_t masksAt = headerSize == 40 ? paletteAt : 14 + 40;
      if (file.size() < masksAt + 12)
        return false;
      for (int c = 0; c < 3; ++c)
        picture.masks[c] = Le32(base + masksAt + 4 * c);
      if (headerSize == 40)
        paletteAt += 12;
    }
  }

  const int depth = picture.bitCount;
  const std::uint32_t compression = picture.compression;
  const bool known = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
  if (!known || (compression == kRle8 && depth != 8) || (compression == kRle4 && depth != 4) ||
      (compression == kBitFields && depth != 16 && depth != 32) || compression > kBitFields)
    return false;
  if ((compression == kRle8 || compression == kRle4) && picture.topDown)
    return false;

  pixelOffset = Le32(base + 10);
  if (pixelOffset > file.size())
    return false;
  if (depth <= 8) {
    // The palette holds what the header says, at most what the depth can index, and never runs
    // into the pixels (core headers cannot say how many entries they hold).
    const std::uint32_t most = 1u << depth;
    if (paletteCount == 0 || paletteCount > most)
      paletteCount = most;
    if (pixelOffset > paletteAt && (pixelOffset - paletteAt) / entrySize < paletteCount)
      paletteCount = static_cast<std::uint32_t>((pixelOffset - paletteAt) / entrySize);
    if (file.size() < paletteAt + static_cast<std::size_t>(paletteCount) * entrySize)
      return false;
    for (std::uint32_t i = 0; i < paletteCount; ++i) {
      const unsigned char *entry = base + paletteAt + static_cast<std::size_t>(i) * entrySize;
      picture.palette.insert(picture.palette.end(), {entry[2], entry[1], entry[0]});
    }
  } else if (compression != kBitFields) {
    // The default layouts: 5-5-5 in 16 bits, 8-8-8 in the low three bytes of 32.
    const bool sixteen = depth == 16;
    picture.masks[0] = sixteen ? 0x7C00 : 0x00FF0000;
    picture.masks[1] = sixteen ? 0x03E0 : 0x0000FF00;
    picture.masks[2] = sixteen ? 0x001F : 0x000000FF;
  }
  return true;
}

// Writes palette entry `index` to the pixel; false when the palette has no such entry.
bool PutIndex(const Picture &picture, unsigned index, unsigned char *pixel) {
  if (static_cast<std::size_t>(index) * 3 >= picture.palette.size())
    return false;
  std::memcpy(pixel, &picture.palette[static_cast<std::size_t>(index) * 3], 3);
  return true;
}

// Uncompressed and bit-field rows; every row must be in the file.
bool DecodeRows(const Bytes &file, std::size_t offset, const Picture &picture, unsigned char *pixels) {
  const std::size_t width = static_cast<std::size_t>(picture.width);
  const std::size_t storedRow = (width * picture.bitCount + 7) / 8;
  const std::size_t paddedRow = (storedRow + 3) & ~std::size_t{3};
  const std::size_t height = static_cast<std::size_t>(picture.height);
  if (offset + paddedRow * (height - 1) + storedRow > file.size())
    return false;
  const Channel red(picture.masks[0]), green(picture.masks[1]), blue(picture.masks[2]);
  for (std::size_t row = 0; row < height; ++row) {
    // Our rows are bottom first, as the bottom-up file stores them.
    const std::size_t fileRow = picture.topDown ? height - 1 - row : row;
    const unsigned char *source = file.data() + offset + paddedRow * fileRow;
    unsigned char *target = pixels + width * 3 * row;
    for (std::size_t x = 0; x < width; ++x, target += 3) {
      switch (picture.bitCount) {
      case 1:
      case 4:
      case 8: {
        const int depth = picture.bitCount;
        const std::size_t bit = x * depth;
        const unsigned index = (source[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        if (!PutIndex(picture, index, target))
          return false;
        break;
      }
      case 24:
        target[0] = source[3 * x + 2];
        target[1] = source[3 * x + 1];
        target[2] = source[3 * x];
        break;
      default: {
        const std::uint32_t value = picture.bitCount == 16 ? Le16(source + 2 * x) : Le32(source + 4 * x);
        target[0] = red.Of(value);
        target[1] = green.Of(value);
        target[2] = blue.Of(value);
      }
      }
    }
  }
  return true;
}

// Run-length coded 8 or 4 bits: runs, absolute stretches, end of line, delta and end of picture.
// Pixels the code skips keep palette entry 0, as a file that jumps over them means. A code that
// runs off the file or off the picture, or an index past the palette, gives nothing.
bool DecodeRunLength(const Bytes &file, std::size_t at, const Picture &picture, unsigned char *pixels) {
  const int width = picture.width, height = picture.height;
  for (int i = 0; i < width * height; ++i)
    if (!PutIndex(picture, 0, pixels + 3 * i))
      return false;
  const bool four = picture.compression == kRle4;
  int x = 0, y = 0;
  auto put = [&](unsigned index) {
    if (x >= width || y >= height)
      return false;
    return PutIndex(picture, index, pixels + 3 * (static_cast<std::size_t>(y) * width + x++));
  };
  while (true) {
    if (at + 2 > file.size())
      return false;
    const unsigned count = file[at], code = file[at + 1];
    at += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count; ++i)
        if (!put(four ? (i % 2 == 0 ? code >> 4 : code & 15) : code))
          return false;
    } else if (code == 0) {
      x = 0;
      ++y;
    } else if (code == 1) {
      return true;
    } else if (code == 2) {
      if (at + 2 > file.size())
        return false;
      x += file[at];
      y += file[at + 1];
      at += 2;
    } else {
      const std::size_t bytes = four ? (code + 1) / 2 : code;
      if (at + bytes > file.size())
        return false;
      for (unsigned i = 0; i < code; ++i) {
        const unsigned char byte = file[at + (four ? i / 2 : i)];
        if (!put(four ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte))
          return false;
      }
      at += (bytes + 1) & ~std::size_t{1}; // Stretches end on a 16-bit boundary.
    }
  }
}

} // namespace

RgbImage *DecodeBitmapImage(const void *bytes, std::size_t size) {
  if (bytes == nullptr)
    return nullptr;
  const auto *begin = static_cast<const unsigned char *>(bytes);
  const Bytes file(begin, begin + size);
  if (!BitmapHeaderReadable(file.data(), file.size()))
    return nullptr;
  Picture picture;
  std::size_t pixelOffset = 0;
  if (!ReadHeaders(file, picture, pixelOffset))
    return nullptr;

  const std::size_t pixelBytes = static_cast<std::size_t>(picture.width) * picture.height * 3;
  auto *pixels = static_cast<unsigned char *>(std::malloc(pixelBytes));
  if (pixels == nullptr)
    return nullptr;
  const bool decoded = picture.compression == kRle8 || picture.compression == kRle4
                           ? DecodeRunLength(file, pixelOffset, picture, pixels)
                           : DecodeRows(file, pixelOffset, picture, pixels);
  auto *image = decoded ? static_cast<RgbImage *>(std::malloc(sizeof(RgbImage))) : nullptr;
  if (image == nullptr) {
    std::free(pixels);
    return nullptr;
  }
  image->width = picture.width;
  image->height = picture.height;
  image->pixels = pixels;
  return image;
}

RgbImage *ReadBitmapImage(const char *path) {
  if (path == nullptr)
    return nullptr;
  Bytes file;
  const char *failure = ReadFile(path, file);
  if (failure != nullptr) {
    std::fprintf(stderr, "korvale: %s: %s\n", path, failure);
    return nullptr;
  }
  RgbImage *image = DecodeBitmapImage(file.data(), file.size());
  if (image == nullptr)
    std::fprintf(stderr, "korvale: %s: not a BMP image this program can read\n", path);
  return image;
}
