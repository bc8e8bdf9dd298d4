// The BMP reader on Windows: the system's LoadImageA decodes the file, and GetDIBits hands its
// pixels back as 24-bit rows, bottom row first, which is how the program wants them. The headers
// are checked first, as on Linux, so that both builds accept the same files.
#include "platform/bitmap_reader.h"

#include "platform/bitmap_header.h"
#include "platform/winapi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool HeaderReadable(const char *path) {
  std::FILE *file = std::fopen(path, "rb");
  if (file == nullptr)
    return false;
  unsigned char probe[kBitmapProbeSize];
  const std::size_t length = std::fread(probe, 1, sizeof probe, file);
  std::fclose(file);
  return BitmapHeaderReadable(probe, length);
}

// The bitmap's pixels as bottom-first BGR rows padded to four bytes, or null.
unsigned char *ReadRows(HBITMAP bitmap, int width, int height, std::size_t paddedRow) {
  auto *rows = static_cast<unsigned char *>(std::malloc(paddedRow * static_cast<std::size_t>(height)));
  if (rows == nullptr)
    return nullptr;
  BITMAPINFO request = {};
  request.bmiHeader.biSize = sizeof request.bmiHeader;
  request.bmiHeader.biWidth = width;
  request.bmiHeader.biHeight = height; // Positive: bottom row first.
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = 24;
  request.bmiHeader.biCompression = BI_RGB;
  HDC memory = CreateCompatibleDC(nullptr);
  const int copied =
      memory != nullptr ? GetDIBits(memory, bitmap, 0, height, rows, &request, DIB_RGB_COLORS) : 0;
  if (memory != nullptr)
    DeleteDC(memory);
  if (copied != height) {
    std::free(rows);
    return nullptr;
  }
  return rows;
}

} // namespace

RgbImage *ReadBitmapImage(const char *path) {
  if (path == nullptr || !HeaderReadable(path))
    return nullptr;
  auto bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (bitmap == nullptr)
    return nullptr;
  BITMAP shape = {};
  unsigned char *rows = nullptr;
  int width = 0;
  int height = 0;
  std::size_t paddedRow = 0;
  if (GetObjectA(bitmap, sizeof shape, &shape) == sizeof shape && shape.bmWidth > 0 && shape.bmHeight != 0) {
    width = shape.bmWidth;
    height = shape.bmHeight < 0 ? -shape.bmHeight : shape.bmHeight;
    paddedRow = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    rows = ReadRows(bitmap, width, height, paddedRow);
  }
  DeleteObject(bitmap);
  if (rows == nullptr)
    return nullptr;

  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  auto *pixels = static_cast<unsigned char *>(std::malloc(rowBytes * static_cast<std::size_t>(height)));
  auto *image = pixels != nullptr ? static_cast<RgbImage *>(std::malloc(sizeof(RgbImage))) : nullptr;
  if (image == nullptr) {
    std::free(pixels);
    std::free(rows);
    return nullptr;
  }
  // Blue, green, red in the system's rows; red, green, blue without padding in ours.
  for (int row = 0; row < height; ++row) {
    const unsigned char *source = rows + paddedRow * row;
    unsigned char *target = pixels + rowBytes * row;
    for (int column = 0; column < width; ++column) {
      target[3 * column] = source[3 * column + 2];
      target[3 * column + 1] = source[3 * column + 1];
      target[3 * column + 2] = source[3 * column];
    }
  }
  std::free(rows);
  image->width = width;
  image->height = height;
  image->pixels = pixels;
  return image;
}
