// The BMP reader on SDL2: SDL decodes the file and converts it to RGB24. This file only has the
// headers checked first, and turns SDL's top-first rows into bottom-first ones.
#include "platform/bitmap_reader.h"

#include "platform/bitmap_header.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

SDL_Surface *LoadSurface(const char *path) {
  SDL_RWops *file = SDL_RWFromFile(path, "rb");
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

} // namespace

RgbImage *ReadBitmapImage(const char *path) {
  if (path == nullptr)
    return nullptr;
  SDL_Surface *loaded = LoadSurface(path);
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
