#include "formats/bitmap_header.h"

#include "formats/bitmap_reader.h"
#include "formats/little_endian.h"

#include <cstdint>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreProbeSize = kFileHeaderSize + 12;

// Core (12), info (40) and the later Windows forms (52, 56, 108, 124 bytes); other sizes, such as
// the OS/2 2.x headers, lay their fields out differently.
bool KnownHeaderSize(std::uint32_t size) {
  return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// Uncompressed, RLE8, RLE4 and bit fields. A decoder reads any other code, such as embedded JPEG or
// PNG data or the alpha bit fields, as plain pixels with default masks or not at all.
bool DecodableCompression(std::uint32_t compression) { return compression <= 3; }

} // namespace

bool BitmapHeaderReadable(const unsigned char *probe, std::size_t length, int largestSide, bool *tooLarge) {
  if (length < kCoreProbeSize)
    return false;
  if (probe[0] != 'B' || probe[1] != 'M')
    return false;
  const std::uint32_t headerSize = Le32(probe + kFileHeaderSize);
  if (!KnownHeaderSize(headerSize))
    return false;
  const unsigned char *dims = probe + kFileHeaderSize + 4;
  std::int64_t width;
  std::int64_t height;
  if (headerSize == 12) {
    width = Le16(dims);
    height = Le16(dims + 2);
  } else {
    if (length < kBitmapProbeSize)
      return false;
    if (!DecodableCompression(Le32(probe + kFileHeaderSize + 16)))
      return false;
    width = static_cast<std::int32_t>(Le32(dims));
    // A negative height marks a top-down image.
    height = static_cast<std::int32_t>(Le32(dims + 4));
    if (height < 0)
      height = -height;
  }
  if (width <= 0 || height <= 0)
    return false;
  // Whether the file holds that many pixels is checked later, before the allocation.
  const std::int64_t side = largestSide > 0 ? largestSide : kDefaultLargestBitmapSide;
  if (width <= side && height <= side && width * height <= kLargestBitmapPixels)
    return true;
  if (tooLarge != nullptr)
    *tooLarge = true;
  return false;
}
