// The BMP reader on any bytes: no crash, no sanitizer report, no leak, and an image it delivers has
// positive sides within the reader's limit and every one of its width x height x 3 bytes readable.
#include "formats/bitmap_reader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  RgbImage *image = DecodeBitmapImage(data, size);
  if (image == nullptr)
    return 0;
  if (image->width <= 0 || image->height <= 0 || image->pixels == nullptr ||
      image->width > kDefaultLargestBitmapSide || image->height > kDefaultLargestBitmapSide ||
      std::int64_t{image->width} * image->height > kLargestBitmapPixels)
    std::abort();
  // Reading every byte lets AddressSanitizer catch a block shorter than the record says.
  const std::size_t bytes = std::size_t(image->width) * image->height * 3;
  volatile unsigned sum = 0;
  for (std::size_t i = 0; i < bytes; ++i)
    sum = sum + image->pixels[i];
  std::free(image->pixels);
  std::free(image);
  return 0;
}
