// The BMP reader of both builds, in plain C++ on the C library's file input. The file is read by
// what its headers say: the headers and the palette first, then the pixel rows or the run-length
// codes they point at, a block at a time, so that a file padded to gigabytes costs no more than the
// picture. It takes the core, info and later headers; 1, 4 and 8 bits with a palette, run-length
// coded 4 and 8 bits, 16 and 32 bits with or without bit fields, 24 bits; bottom-up or top-down.
// It refuses a cut file, a depth or coding that does not exist (2 bits, bit fields at 24 bits,
// run-length codes at another depth or top-down), pixels past the end of the file, codes that paint
// past the picture, a palette index past the palette and bit fields that overlap; a picture larger
// than the program takes (bitmap_reader.h), or a header that claims more pixels than the file can
// hold, is refused before the picture is allocated.
#include "formats/bitmap_reader.h"

#include "formats/bitmap_header.h"
#include "formats/little_endian.h"
#include "formats/regular_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

// The file header, the largest bitmap header, bit fields after an info header and a full palette.
constexpr std::size_t kHeadBytes = 14 + 124 + 12 + 256 * 4;

// Where the bytes come from: the file, at the offsets the headers give, or a block in memory.
class Source {
public:
  virtual ~Source() = default;
  std::int64_t Size() const { return size_; }
  // Copies count bytes from offset; false unless all of them are there.
  virtual bool Read(std::int64_t offset, unsigned char *into, std::size_t count) = 0;

protected:
  std::int64_t size_ = 0;
};

class MemorySource : public Source {
public:
  MemorySource(const unsigned char *bytes, std::size_t size) : bytes_(bytes) {
    size_ = static_cast<std::int64_t>(size);
  }
  bool Read(std::int64_t offset, unsigned char *into, std::size_t count) override {
    if (offset < 0 || offset > size_ || static_cast<std::int64_t>(count) > size_ - offset)
      return false;
    if (count > 0)
      std::memcpy(into, bytes_ + offset, count);
    return true;
  }

private:
  const unsigned char *bytes_;
};

class FileSource : public Source {
public:
  FileSource(std::FILE *file, std::int64_t size) : file_(file) { size_ = size; }
  bool Read(std::int64_t offset, unsigned char *into, std::size_t count) override {
    if (offset < 0 || offset > size_ || static_cast<std::int64_t>(count) > size_ - offset)
      return false;
    if (offset != position_) {
#ifdef _WIN32
      if (_fseeki64(file_, offset, SEEK_SET) != 0)
        return false;
#else
      if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
#endif
    }
    const std::size_t got = std::fread(into, 1, count, file_);
    position_ = offset + static_cast<std::int64_t>(got);
    return got == count;
  }

private:
  std::FILE *file_;
  std::int64_t position_ = 0;
};

// Reads the source forward from an offset, a block at a time.
class Cursor {
public:
  Cursor(Source &source, std::int64_t offset) : source_(source), next_(offset) {}
  // The next count bytes, or false when the source ends first.
  bool Take(unsigned char *into, std::size_t count) {
    while (count > 0) {
      if (at_ == block_.size() && !Refill())
        return false;
      const std::size_t step = std::min(count, block_.size() - at_);
      std::memcpy(into, block_.data() + at_, step);
      at_ += step;
      into += step;
      count -= step;
    }
    return true;
  }
  // Bytes still to come.
  std::int64_t Left() const {
    return static_cast<std::int64_t>(block_.size() - at_) + (source_.Size() - next_);
  }
  bool Skip(std::size_t count) {
    unsigned char ignored[4];
    for (; count > 0; count -= std::min<std::size_t>(count, sizeof ignored))
      if (!Take(ignored, std::min<std::size_t>(count, sizeof ignored)))
        return false;
    return true;
  }

private:
  bool Refill() {
    constexpr std::int64_t kBlock = 65536;
    const std::int64_t left = source_.Size() - next_;
    if (left <= 0)
      return false;
    block_.resize(static_cast<std::size_t>(std::min(left, kBlock)));
    if (!source_.Read(next_, block_.data(), block_.size()))
      return false;
    next_ += static_cast<std::int64_t>(block_.size());
    at_ = 0;
    return true;
  }

  Source &source_;
  std::int64_t next_;
  std::vector<unsigned char> block_;
  std::size_t at_ = 0;
};

// One channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t top = 0; // The mask's largest value after the shift.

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
    return static_cast<unsigned char>((std::uint64_t{(pixel & mask) >> shift} * 255 + top / 2) / top);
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
  std::int64_t pixelOffset = 0;
};

// The headers and the palette, from the first bytes of the file; fileSize is the whole file's.
bool ReadHeaders(const std::vector<unsigned char> &head, std::int64_t fileSize, Picture &picture) {
  const unsigned char *base = head.data();
  const std::uint32_t headerSize = Le32(base + 14);
  if (head.size() < 14 + static_cast<std::size_t>(headerSize))
    return false;
  const unsigned char *header = base + 14;
  std::size_t paletteAt = 14 + headerSize;
  std::uint32_t paletteCount = 0;
  std::size_t entrySize = 4;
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
      if (head.size() < masksAt + 12)
        return false;
      for (int c = 0; c < 3; ++c)
        picture.masks[c] = Le32(base + masksAt + 4 * c);
      // Channels that share a bit are no colour layout.
      if ((picture.masks[0] & picture.masks[1]) != 0 || (picture.masks[0] & picture.masks[2]) != 0 ||
          (picture.masks[1] & picture.masks[2]) != 0)
        return false;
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

  picture.pixelOffset = Le32(base + 10);
  if (picture.pixelOffset > fileSize)
    return false;
  if (depth <= 8) {
    // The palette holds what the header says, at most what the depth can index, and never runs
    // into the pixels (core headers cannot say how many entries they hold).
    const std::uint32_t most = 1u << depth;
    if (paletteCount == 0 || paletteCount > most)
      paletteCount = most;
    const std::size_t pixelOffset = static_cast<std::size_t>(picture.pixelOffset);
    if (pixelOffset > paletteAt && (pixelOffset - paletteAt) / entrySize < paletteCount)
      paletteCount = static_cast<std::uint32_t>((pixelOffset - paletteAt) / entrySize);
    if (head.size() < paletteAt + static_cast<std::size_t>(paletteCount) * entrySize)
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

// Writes palette entry `index` to the pixel (none: only checks it); false when the palette has no
// such entry.
bool PutIndex(const Picture &picture, unsigned index, unsigned char *pixel) {
  if (static_cast<std::size_t>(index) * 3 >= picture.palette.size())
    return false;
  if (pixel != nullptr)
    std::memcpy(pixel, &picture.palette[static_cast<std::size_t>(index) * 3], 3);
  return true;
}

std::size_t StoredRowBytes(const Picture &picture) {
  return (static_cast<std::size_t>(picture.width) * picture.bitCount + 7) / 8;
}

// Whether the file holds every byte of the uncompressed rows the header claims.
bool RowsFit(const Source &source, const Picture &picture) {
  const std::int64_t stored = static_cast<std::int64_t>(StoredRowBytes(picture));
  const std::int64_t padded = (stored + 3) & ~std::int64_t{3};
  return picture.pixelOffset + padded * (picture.height - 1) + stored <= source.Size();
}

// Uncompressed and bit-field rows, one at a time in the file's order.
bool DecodeRows(Source &source, const Picture &picture, unsigned char *pixels) {
  const std::size_t width = static_cast<std::size_t>(picture.width);
  const std::size_t storedRow = StoredRowBytes(picture);
  const std::size_t paddedRow = (storedRow + 3) & ~std::size_t{3};
  const std::size_t height = static_cast<std::size_t>(picture.height);
  const Channel red(picture.masks[0]), green(picture.masks[1]), blue(picture.masks[2]);
  Cursor cursor(source, picture.pixelOffset);
  std::vector<unsigned char> row(storedRow);
  for (std::size_t fileRow = 0; fileRow < height; ++fileRow) {
    // The last row of the file needs no filler after it.
    if (!cursor.Take(row.data(), storedRow) || (fileRow + 1 < height && !cursor.Skip(paddedRow - storedRow)))
      return false;
    // Our rows are bottom first, as the bottom-up file stores them.
    const std::size_t targetRow = picture.topDown ? height - 1 - fileRow : fileRow;
    const unsigned char *sourceBytes = row.data();
    unsigned char *target = pixels + width * 3 * targetRow;
    for (std::size_t x = 0; x < width; ++x, target += 3) {
      switch (picture.bitCount) {
      case 1:
      case 4:
      case 8: {
        const int depth = picture.bitCount;
        const std::size_t bit = x * depth;
        const unsigned index = (sourceBytes[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        if (!PutIndex(picture, index, target))
          return false;
        break;
      }
      case 24:
        target[0] = sourceBytes[3 * x + 2];
        target[1] = sourceBytes[3 * x + 1];
        target[2] = sourceBytes[3 * x];
        break;
      default: {
        const std::uint32_t value =
            picture.bitCount == 16 ? Le16(sourceBytes + 2 * x) : Le32(sourceBytes + 4 * x);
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
// Pixels the code skips keep palette entry 0, as a file that jumps over them means. The picture
// ends at its end-of-picture code, as writers also end it: with an end of line after the last row,
// or with the codes simply stopping once the last row is reached. A code that would paint off the
// picture, codes that stop before the last row (a cut file), a code cut short, an index past the
// palette, or codes longer than any coder writes for the picture (two bytes a pixel, and an end of
// line a row) give nothing. Without pixels the codes are only checked, so that the picture is
// allocated only for a good file.
bool DecodeRunLength(Source &source, const Picture &picture, unsigned char *pixels) {
  const int width = picture.width, height = picture.height;
  if (!PutIndex(picture, 0, nullptr))
    return false;
  if (pixels != nullptr)
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i)
      PutIndex(picture, 0, pixels + 3 * i);
  const std::int64_t mostBytes = 2 * static_cast<std::int64_t>(width) * height + 2 * std::int64_t{height} + 2;
  Cursor cursor(source, picture.pixelOffset);
  std::int64_t used = 0;
  const bool four = picture.compression == kRle4;
  int x = 0, y = 0;
  auto put = [&](unsigned index) {
    if (x >= width || y >= height)
      return false;
    unsigned char *target =
        pixels != nullptr ? pixels + 3 * (static_cast<std::size_t>(y) * width + x) : nullptr;
    ++x;
    return PutIndex(picture, index, target);
  };
  auto take = [&](unsigned char *into, std::size_t count) {
    used += static_cast<std::int64_t>(count);
    return used <= mostBytes && cursor.Take(into, count);
  };
  unsigned char stretch[256];
  while (true) {
    unsigned char pair[2];
    if (cursor.Left() < 2)
      return y >= height - 1;
    if (!take(pair, 2))
      return false;
    const unsigned count = pair[0], code = pair[1];
    if (count > 0) {
      for (unsigned i = 0; i < count; ++i)
        if (!put(four ? (i % 2 == 0 ? code >> 4 : code & 15) : code))
          return false;
    } else if (code == 0) {
      x = 0;
      if (++y >= height)
        return true;
    } else if (code == 1) {
      return true;
    } else if (code == 2) {
      unsigned char delta[2];
      if (!take(delta, 2))
        return false;
      x += delta[0];
      y += delta[1];
    } else {
      const std::size_t bytes = four ? (code + 1) / 2 : code;
      // Stretches end on a 16-bit boundary.
      if (!take(stretch, (bytes + 1) & ~std::size_t{1}))
        return false;
      for (unsigned i = 0; i < code; ++i) {
        const unsigned char byte = stretch[four ? i / 2 : i];
        if (!put(four ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte))
          return false;
      }
    }
  }
}

BitmapAllocator pictureAllocator = std::malloc;

RgbImage *Decode(Source &source, int largestSide, bool *tooLarge) {
  std::vector<unsigned char> head(
      static_cast<std::size_t>(std::min<std::int64_t>(source.Size(), kHeadBytes)));
  if (head.empty() || !source.Read(0, head.data(), head.size()) ||
      !BitmapHeaderReadable(head.data(), head.size(), largestSide, tooLarge))
    return nullptr;
  Picture picture;
  if (!ReadHeaders(head, source.Size(), picture))
    return nullptr;
  const bool runLength = picture.compression == kRle8 || picture.compression == kRle4;
  // Nothing of the picture's size is allocated before the file is known to hold it.
  if (runLength ? !DecodeRunLength(source, picture, nullptr) : !RowsFit(source, picture))
    return nullptr;

  const std::size_t pixelBytes = static_cast<std::size_t>(picture.width) * picture.height * 3;
  auto *pixels = static_cast<unsigned char *>(pictureAllocator(pixelBytes));
  if (pixels == nullptr)
    return nullptr;
  const bool decoded =
      runLength ? DecodeRunLength(source, picture, pixels) : DecodeRows(source, picture, pixels);
  auto *image = decoded ? static_cast<RgbImage *>(pictureAllocator(sizeof(RgbImage))) : nullptr;
  if (image == nullptr) {
    std::free(pixels);
    return nullptr;
  }
  image->width = picture.width;
  image->height = picture.height;
  image->pixels = pixels;
  return image;
}

// A failed allocation inside the reader is a file that cannot be read, never an exception out of it.
RgbImage *DecodeCatching(Source &source, int largestSide, bool *tooLarge = nullptr) {
  try {
    return Decode(source, largestSide, tooLarge);
  } catch (...) {
    return nullptr;
  }
}

} // namespace

BitmapAllocator InstallBitmapAllocator(BitmapAllocator allocate) {
  const BitmapAllocator replaced = pictureAllocator;
  pictureAllocator = allocate != nullptr ? allocate : std::malloc;
  return replaced;
}

RgbImage *DecodeBitmapImage(const void *bytes, std::size_t size, int largestSide) {
  if (bytes == nullptr)
    return nullptr;
  MemorySource source(static_cast<const unsigned char *>(bytes), size);
  return DecodeCatching(source, largestSide);
}

RgbImage *ReadBitmapImage(const char *path, int largestSide) {
  if (path == nullptr)
    return nullptr;
  // A FIFO or a device in place of the image would block the open for good; only a regular file is
  // read, through the very descriptor whose type was checked.
  RegularFileResult opened = OpenRegularFile(path, "rb");
  if (opened.file == nullptr) {
    std::fprintf(stderr, "korvale: %s: %s\n", path, opened.error);
    return nullptr;
  }
  FileSource source(opened.file, opened.size);
  bool tooLarge = false;
  RgbImage *image = DecodeCatching(source, largestSide, &tooLarge);
  std::fclose(opened.file);
  if (image == nullptr && tooLarge)
    std::fprintf(stderr, "korvale: %s: larger than this program takes (%d pixels a side, %d x %d in all)\n",
                 path, largestSide > 0 ? largestSide : kDefaultLargestBitmapSide, kLargestBitmapSquare,
                 kLargestBitmapSquare);
  else if (image == nullptr)
    std::fprintf(stderr, "korvale: %s: not a BMP image this program can read\n", path);
  return image;
}
