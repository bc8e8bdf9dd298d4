// The Windows program's icon, committed because the cross build cannot run the generator: exactly
// what the generator writes, an icon directory of 16 to 256 pixels, and the same picture at every
// size as the Linux icon.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

unsigned U16(const Bytes &b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t U32(const Bytes &b, std::size_t at) {
  return U16(b, at) | static_cast<std::uint32_t>(U16(b, at + 2)) << 16;
}

class WindowsIcon : public testing::Test {
protected:
  void SetUp() override {
    ico_ = ReadAll(KORVALE_WINDOWS_ICON);
    ASSERT_GE(ico_.size(), 6u) << KORVALE_WINDOWS_ICON;
  }
  // Writes the generator's output for a flag into a scratch directory and reads it back.
  static Bytes Generate(const std::string &flag, const std::string &name) {
    std::string directory = testing::TempDir() + "korvale_icon_XXXXXX";
    if (mkdtemp(directory.data()) == nullptr)
      return {};
    const std::string path = directory + "/" + name;
    const std::string command = std::string("'") + KORVALE_DATAGEN + "' " + flag + " '" + path + "'";
    Bytes bytes = std::system(command.c_str()) == 0 ? ReadAll(path) : Bytes{};
    std::remove(path.c_str());
    rmdir(directory.c_str());
    return bytes;
  }
  Bytes ico_;
};

TEST_F(WindowsIcon, IsWhatTheGeneratorWrites) {
  EXPECT_TRUE(Generate("--ico", "korvale.ico") == ico_)
      << "packaging/windows/korvale.ico differs from a fresh run; cmake --build build --target "
         "regenerate-windows-icon";
}

TEST_F(WindowsIcon, HoldsEverySizeFrom16To256As32BitEntries) {
  ASSERT_EQ(U16(ico_, 0), 0u);
  ASSERT_EQ(U16(ico_, 2), 1u); // An icon.
  const unsigned count = U16(ico_, 4);
  ASSERT_GE(ico_.size(), 6u + 16u * count);
  std::vector<int> sizes;
  for (unsigned k = 0; k < count; ++k) {
    const std::size_t entry = 6 + 16 * k;
    const int size = ico_[entry] == 0 ? 256 : ico_[entry];
    SCOPED_TRACE(size);
    sizes.push_back(size);
    EXPECT_EQ(ico_[entry + 1], ico_[entry]) << "not square";
    EXPECT_EQ(U16(ico_, entry + 6), 32u);
    const std::uint32_t length = U32(ico_, entry + 8), offset = U32(ico_, entry + 12);
    ASSERT_LE(std::uint64_t{offset} + length, ico_.size());
    if (size == 256) {
      const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
      EXPECT_TRUE(Bytes(ico_.begin() + offset, ico_.begin() + offset + 8) == signature);
      EXPECT_EQ(U32(ico_, offset + 16), 0x00010000u); // IHDR width 256, big-endian.
      continue;
    }
    // A bitmap with its mask: twice the height, 32 bits, uncompressed, rows of 4 bytes per pixel
    // and a mask padded to 32 bits.
    EXPECT_EQ(U32(ico_, offset), 40u);
    EXPECT_EQ(U32(ico_, offset + 4), static_cast<std::uint32_t>(size));
    EXPECT_EQ(U32(ico_, offset + 8), static_cast<std::uint32_t>(2 * size));
    EXPECT_EQ(U16(ico_, offset + 14), 32u);
    EXPECT_EQ(U32(ico_, offset + 16), 0u);
    EXPECT_EQ(length, 40u + size * size * 4u + (size + 31) / 32 * 4u * size);
    // The rounded corners are (mostly) transparent and the middle opaque; the mask marks exactly
    // the transparent pixels.
    const std::size_t pixels = offset + 40;
    const std::size_t mask = pixels + size * size * 4u;
    const std::size_t maskRow = (size + 31) / 32 * 4u;
    EXPECT_LT(ico_[pixels + 3], 128) << "bottom-left corner opaque";
    const std::size_t middle = pixels + (static_cast<std::size_t>(size / 2) * size + size / 2) * 4;
    EXPECT_EQ(ico_[middle + 3], 255);
    int wrongMask = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const bool transparent = ico_[pixels + (static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0;
        const bool masked = (ico_[mask + y * maskRow + x / 8] & (0x80 >> (x % 8))) != 0;
        wrongMask += transparent != masked;
      }
    EXPECT_EQ(wrongMask, 0);
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 128, 256}));
}

// The 256-pixel entry is the Linux icon itself.
TEST_F(WindowsIcon, LargestEntryIsTheLinuxIcon) {
  const Bytes png = Generate("--icon", "korvale.png");
  ASSERT_FALSE(png.empty());
  const unsigned count = U16(ico_, 4);
  ASSERT_GT(count, 0u);
  const std::size_t last = 6 + 16 * (count - 1);
  ASSERT_EQ(ico_[last], 0); // 256.
  const std::uint32_t length = U32(ico_, last + 8), offset = U32(ico_, last + 12);
  ASSERT_LE(std::uint64_t{offset} + length, ico_.size());
  EXPECT_TRUE(Bytes(ico_.begin() + offset, ico_.begin() + offset + length) == png);
}

} // namespace
