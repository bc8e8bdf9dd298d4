// The BMP reader on SDL2: SDL decodes the file and converts it to RGB24. This file only checks the
// header form, the dimensions and the compression first, and turns SDL's top-first rows into
// bottom-first ones.
#include "platform/bitmap_reader.h"

#include "platform/regular_file.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// SDL allocates the whole surface before it reads a pixel, so a header that claims a huge image
// would cost gigabytes before the short file is noticed. 16384 pixels a side is far beyond what
// the program loads; 2^26 pixels keep SDL's surface and our copy within a few hundred megabytes.
constexpr std::int64_t kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

// The file header (14 bytes), then of the bitmap header its size, the two dimensions and, in the
// info forms, the plane count, the depth and the compression.
constexpr int kFileHeaderSize = 14;
constexpr int kCoreProbeSize = kFileHeaderSize + 12;
constexpr int kInfoProbeSize = kFileHeaderSize + 20;

std::uint32_t Le16(const unsigned char *p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const unsigned char *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

// Core (12), info (40) and the later Windows forms that SDL also decodes (52, 56, 108, 124 bytes);
// other sizes, such as the OS/2 2.x headers, lay their fields out differently.
bool KnownHeaderSize(std::uint32_t size) {
  return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// Uncompressed, RLE8, RLE4 and bit fields. SDL reads any other code, such as embedded JPEG or PNG
// data or the alpha bit fields, as plain pixels with default masks and so gives a wrong picture.
bool DecodableCompression(std::uint32_t compression) { return compression <= 3; }

bool HeaderLooksReadable(SDL_RWops *file) {
  unsigned char probe[kInfoProbeSize];
  if (SDL_RWread(file, probe, 1, kCoreProbeSize) != kCoreProbeSize)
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
    const std::size_t rest = kInfoProbeSize - kCoreProbeSize;
    if (SDL_RWread(file, probe + kCoreProbeSize, 1, rest) != rest)
      return false;
    if (!DecodableCompression(Le32(probe + kFileHeaderSize + 16)))
      return false;
    width = static_cast<std::int32_t>(Le32(dims));
    // A negative height marks a top-down image.
    height = static_cast<std::int32_t>(Le32(dims + 4));
    if (height < 0)
      height = -height;
  }
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// Takes over the stream and closes it.
SDL_Surface *LoadSurface(SDL_RWops *file) {
  if (file == nullptr)
    return nullptr;
  if (!HeaderLooksReadable(file) || SDL_RWseek(file, 0, RW_SEEK_SET) != 0) {
    SDL_RWclose(file);
    return nullptr;
  }
  return SDL_LoadBMP_RW(file, 1);
}

RgbImage *ConvertToImage(SDL_Surface *loaded) {
  if (loaded == nullptr)
    return nullptr;
  SDL_Surface *rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(loaded);
  if (rgb == nullptr)
    return nullptr;

  RgbImage *image = nullptr;
  const std::size_t rowBytes = static_cast<std::size_t>(rgb->w) * 3;
  auto *pixels = static_cast<unsigned char *>(std::malloc(rowBytes * static_cast<std::size_t>(rgb->h)));
  if (pixels != nullptr && SDL_LockSurface(rgb) == 0) {
    // SDL keeps the top row first, with each row padded to its pitch.
    const auto *source = static_cast<const unsigned char *>(rgb->pixels);
    for (int row = 0; row < rgb->h; ++row)
      std::memcpy(pixels + rowBytes * row, source + static_cast<std::size_t>(rgb->pitch) * (rgb->h - 1 - row),
                  rowBytes);
    SDL_UnlockSurface(rgb);
    image = static_cast<RgbImage *>(std::malloc(sizeof(RgbImage)));
  }
  if (image != nullptr) {
    image->width = rgb->w;
    image->height = rgb->h;
    image->pixels = pixels;
  } else {
    std::free(pixels);
  }
  SDL_FreeSurface(rgb);
  return image;
}

} // namespace

RgbImage *ReadBitmapImage(const char *path) {
  if (path == nullptr)
    return nullptr;
  // A FIFO or a device in place of the image would block SDL's open; only a regular file is read,
  // through the very descriptor whose type was checked.
  RegularFileResult opened = OpenRegularFile(path, "rb");
  if (opened.file == nullptr) {
    std::fprintf(stderr, "korvale: %s: %s\n", path, opened.error);
    return nullptr;
  }
  SDL_RWops *file = SDL_RWFromFP(opened.file, SDL_TRUE);
  if (file == nullptr) {
    std::fclose(opened.file);
    return nullptr;
  }
  RgbImage *image = ConvertToImage(LoadSurface(file));
  if (image == nullptr)
    std::fprintf(stderr, "korvale: %s: not a BMP image this program can read\n", path);
  return image;
}

RgbImage *DecodeBitmapImage(const void *bytes, std::size_t size) {
  if (bytes == nullptr || size > static_cast<std::size_t>(INT32_MAX))
    return nullptr;
  return ConvertToImage(LoadSurface(SDL_RWFromConstMem(bytes, static_cast<int>(size))));
}
