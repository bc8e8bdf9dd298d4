// What the BMP reader allocates, seen through its installable allocator (the picture) and this
// program's operator new (its vectors): a header that claims far more pixels than the file holds,
// or a picture larger than the program takes, is refused before anything of that size is
// allocated; a picture at the bound, or a shipped one, costs its pixels and no more; and a file
// padded to 1 GiB costs no more than its picture.
#include "formats/bitmap_reader.h"
#include "run_length_bitmaps.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<std::size_t> largestRequest{0};

void Note(std::size_t size) {
  std::size_t seen = largestRequest.load();
  while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
  }
}

// The picture's memory, through the reader's allocator.
void *NotingMalloc(std::size_t size) {
  Note(size);
  return std::malloc(size);
}

} // namespace

// Everything else the reader allocates (its vectors), through the program's operator new. GCC
// takes the free in the replaced operator delete for a mismatch once both are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void *operator new(std::size_t size) {
  Note(size);
  if (void *block = std::malloc(size == 0 ? 1 : size))
    return block;
  throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t) noexcept { std::free(block); }

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes &out, std::uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes &out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// File and info headers of a bottom-up picture; the palette (if any) and the pixels follow.
Bytes Headers(int width, int height, int bitCount, std::uint32_t compression, int paletteEntries) {
  const std::uint32_t pixelOffset = 54 + 4 * paletteEntries;
  Bytes out = {'B', 'M'};
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, pixelOffset);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);
  Put16(out, 1);
  Put16(out, bitCount);
  Put32(out, compression);
  for (int i = 0; i < 5; ++i)
    Put32(out, 0);
  for (int i = 0; i < paletteEntries; ++i)
    Put32(out, 0x00808080u);
  return out;
}

// Installs the noting allocator for one test.
class BitmapAllocation : public testing::Test {
protected:
  void SetUp() override { replaced_ = InstallBitmapAllocator(NotingMalloc); }
  void TearDown() override { InstallBitmapAllocator(replaced_); }

private:
  BitmapAllocator replaced_ = nullptr;
};

struct Claim {
  const char *name;
  Bytes file;
};

TEST_F(BitmapAllocation, HeaderThatClaimsMoreThanTheFileHoldsIsRefusedBeforeTheAllocation) {
  Bytes fewRows = Headers(8192, 8192, 32, 0, 0);
  fewRows.resize(fewRows.size() + 8192 * 4 * 3, 0x40);
  const Claim claims[] = {
      {"24 bits, 8192 x 8192 in 54 bytes", Headers(8192, 8192, 24, 0, 0)},
      {"8 bits, 8192 x 8192, the palette and no pixels", Headers(8192, 8192, 8, 0, 256)},
      {"32 bits, 8192 x 8192 with three rows", fewRows},
  };
  for (const Claim &claim : claims) {
    SCOPED_TRACE(claim.name);
    largestRequest = 0;
    EXPECT_EQ(DecodeBitmapImage(claim.file.data(), claim.file.size()), nullptr);
    EXPECT_LT(largestRequest.load(), std::size_t{1} << 20);
  }
}

// A picture is taken up to the bound (no side longer than the GL context's largest texture, 4096
// pixels where no context says, and 4096 x 4096 pixels in all), whatever its codes skip; one larger
// is refused before anything of its size is asked for, whatever the context takes.
struct BoundCase {
  const char *name;
  Bytes file;
  int largestSide; // What the GL context takes; 0: no context.
  int width;       // 0: refused.
  int height;
};

TEST_F(BitmapAllocation, PictureLargerThanTheProgramTakesIsRefusedBeforeTheAllocation) {
  using run_length::DeltasToTheLastRow;
  using run_length::EndsOfLine;
  using run_length::File;
  const Bytes endCode = {0, 1};
  const BoundCase cases[] = {
      // The two of a hostile user: a kilobyte of deltas to the last row of 8192 x 8192 at 8 bits,
      // and 32 KiB of ends of line for 4096 x 16384 at 4 bits.
      {"Rle8DeltasTo8192By8192", File(8192, 8192, 8, DeltasToTheLastRow(8192)), 0, 0, 0},
      {"Rle8DeltasTo8192By8192UnderALargeTextureLimit", File(8192, 8192, 8, DeltasToTheLastRow(8192)), 16384,
       0, 0},
      {"Rle4EndsOfLineFor4096By16384", File(4096, 16384, 4, EndsOfLine(16384)), 0, 0, 0},
      {"Rle4EndsOfLineFor4096By16384UnderALargeTextureLimit", File(4096, 16384, 4, EndsOfLine(16384)), 16384,
       0, 0},
      // At the bound they load.
      {"Rle8DeltasTo4096By4096", File(4096, 4096, 8, DeltasToTheLastRow(4096)), 0, 4096, 4096},
      {"Rle4EndsOfLineFor4096By4096", File(4096, 4096, 4, EndsOfLine(4096)), 0, 4096, 4096},
      {"Rle8EndCodeAtOnce4096By4096", File(4096, 4096, 8, endCode), 0, 4096, 4096},
      {"Rle8LongSideTheContextTakes", File(16384, 1024, 8, endCode), 16384, 16384, 1024},
      // One past it in either way.
      {"Rle8OneColumnTooMany", File(4097, 4096, 8, endCode), 0, 0, 0},
      {"Rle8SideLongerThanTheDefault", File(4097, 16, 8, endCode), 0, 0, 0},
      {"Rle8SideLongerThanTheContextTakes", File(16385, 16, 8, endCode), 16384, 0, 0},
      {"Rle8OneRowTooManyForThePixels", File(16384, 1025, 8, endCode), 16384, 0, 0},
  };

  for (const BoundCase &c : cases) {
    SCOPED_TRACE(c.name);
    largestRequest = 0;
    RgbImage *image = DecodeBitmapImage(c.file.data(), c.file.size(), c.largestSide);
    if (c.width == 0) {
      EXPECT_EQ(image, nullptr);
      EXPECT_LT(largestRequest.load(), std::size_t{1} << 20);
      continue;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(largestRequest.load(), std::size_t(c.width) * c.height * 3);
    std::free(image->pixels);
    std::free(image);
  }
}

// The shipped pictures cost their pixels and nothing larger.
TEST_F(BitmapAllocation, ShippedPicturesCostTheirPixels) {
  for (const char *name : {"font.bmp", "piesok.bmp", "trava.bmp", "hneda.bmp", "hneda2.bmp"}) {
    SCOPED_TRACE(name);
    largestRequest = 0;
    RgbImage *image = ReadBitmapImage((std::string(KORVALE_DATA_DIR "/") + name).c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(largestRequest.load(), std::size_t(image->width) * image->height * 3);
    std::free(image->pixels);
    std::free(image);
  }
}

// The reader reads what the header says and not the rest: the picture of a 256 x 256 file padded
// with zeros to 1 GiB (a sparse file) is delivered, and nothing near the file's size is allocated.
TEST_F(BitmapAllocation, FilePaddedToAGibibyteCostsOnlyItsPicture) {
  Bytes file = Headers(256, 256, 24, 0, 0);
  file.resize(file.size() + 256 * 256 * 3, 0x7F);
  std::string path = testing::TempDir() + "korvale_padded_XXXXXX";
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
  close(fd);

  largestRequest = 0;
  RgbImage *image = ReadBitmapImage(path.c_str());
  unlink(path.c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 256);
  EXPECT_EQ(image->pixels[0], 0x7F);
  EXPECT_GE(largestRequest.load(), std::size_t{256 * 256 * 3}); // The allocator sees the picture.
  EXPECT_LT(largestRequest.load(), std::size_t{1} << 20);
  std::free(image->pixels);
  std::free(image);
}

} // namespace
