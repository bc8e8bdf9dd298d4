// The BMP reader on SDL2: SDL decodes the file and converts it to RGB24. This file only has the
// headers checked first, and turns SDL's top-first rows into bottom-first ones.
#include "platform/bitmap_reader.h"

#include "platform/bitmap_header.h"
#include "platform/regular_file.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Takes over the stream and closes it.
SDL_Surface *LoadSurface(SDL_RWops *file) {
  if (file == nullptr)
    return nullptr;
  unsigned char probe[kBitmapProbeSize];
  const std::size_t length = SDL_RWread(file, probe, 1, sizeof probe);
  if (!BitmapHeaderReadable(probe, length) || SDL_RWseek(file, 0, RW_SEEK_SET) != 0) {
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
