// The committed data files: they are exactly what the generator writes with its default seed, and
// they have the properties the viewer relies on.
#include "formats/bitmap_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

const std::string kDataDir = KORVALE_DATA_DIR;

Bytes ReadAll(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const char *const kDataFiles[] = {"height_map.raw", "piesok.bmp", "trava.bmp", "hneda.bmp",
                                  "hneda2.bmp",     "font.bmp",   "init.txt"};

TEST(DataFiles, AreWhatTheGeneratorWritesWithItsDefaultSeed) {
  std::string directory = testing::TempDir() + "korvale_datagen_XXXXXX";
  ASSERT_NE(mkdtemp(directory.data()), nullptr);
  const std::string command = std::string("'") + KORVALE_DATAGEN + "' '" + directory + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char *name : kDataFiles) {
    const Bytes fresh = ReadAll(directory + "/" + name);
    const Bytes committed = ReadAll(kDataDir + "/" + name);
    EXPECT_FALSE(committed.empty()) << name;
    EXPECT_TRUE(fresh == committed) << name << " differs from a fresh run; regenerate data/";
    std::remove((directory + "/" + name).c_str());
  }
  rmdir(directory.c_str());
}

// --- Height map ---

constexpr int kSamples = 256;
constexpr double kSampleSpacing = 100.0 / 255; // world units between neighbouring samples

class HeightMap : public testing::Test {
protected:
  void SetUp() override {
    samples_ = ReadAll(kDataDir + "/height_map.raw");
    ASSERT_EQ(samples_.size(), 65536u);
  }
  int At(int i, int j) const { return samples_[j * kSamples + i]; }

  // The largest difference between neighbouring samples that both lie within radius world units
  // of the origin, which lies between samples 127 and 128.
  int SteepestStepWithin(double radius) const {
    int steepest = 0;
    for (int j = 0; j < kSamples; ++j)
      for (int i = 0; i < kSamples; ++i)
        for (const auto &[ni, nj] : {std::pair{i + 1, j}, std::pair{i, j + 1}}) {
          if (ni >= kSamples || nj >= kSamples || !Within(i, j, radius) || !Within(ni, nj, radius))
            continue;
          steepest = std::max(steepest, std::abs(At(i, j) - At(ni, nj)));
        }
    return steepest;
  }

  static bool Within(int i, int j, double radius) {
    return std::hypot((i - 127.5) * kSampleSpacing, (j - 127.5) * kSampleSpacing) <= radius;
  }

  Bytes samples_;
};

int GroundClass(int sample) { return sample >= 201 ? 4 : sample >= 151 ? 3 : sample >= 101 ? 1 : 2; }

TEST_F(HeightMap, GivesEveryGroundClassAtLeastFivePercentOfTheCells) {
  int count[5] = {};
  for (std::uint8_t sample : samples_)
    ++count[GroundClass(sample)];
  for (int groundClass = 1; groundClass <= 4; ++groundClass)
    EXPECT_GE(count[groundClass] * 100, 5 * 65536) << "class " << groundClass;
}

// From the top view, 150 units up with the far plane at 150, ground at height 0 would be clipped.
TEST_F(HeightMap, HasNoSampleBelowTen) { EXPECT_GE(*std::min_element(samples_.begin(), samples_.end()), 10); }

// Walkable: the camera starts on a level terrace, and the ground around it rises no more than
// 0.3 units between samples 0.39 apart (under 40 degrees).
TEST_F(HeightMap, StartsOnWalkableGround) {
  const struct {
    double radius; // world units from the origin
    int steepest;  // largest neighbour difference, sample units of 0.1 world units
  } kLimits[] = {{2, 1}, {3, 3}};
  for (const auto &limit : kLimits)
    EXPECT_LE(SteepestStepWithin(limit.radius), limit.steepest) << "within " << limit.radius << " units";
}

// Smooth enough to walk everywhere: at most one neighbour pair in a hundred differs by more than
// 6, a rise of 0.6 units over 0.39.
TEST_F(HeightMap, IsSmoothAlmostEverywhere) {
  int pairs = 0;
  int steep = 0;
  for (int j = 0; j < kSamples; ++j)
    for (int i = 0; i < kSamples; ++i) {
      if (i + 1 < kSamples) {
        ++pairs;
        steep += std::abs(At(i, j) - At(i + 1, j)) > 6;
      }
      if (j + 1 < kSamples) {
        ++pairs;
        steep += std::abs(At(i, j) - At(i, j + 1)) > 6;
      }
    }
  EXPECT_LE(steep * 100, pairs);
}

// --- Images ---

struct Picture {
  int width = 0;
  int height = 0;
  Bytes rgb; // top row first
  const std::uint8_t *At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

bool Load(const std::string &name, Picture &picture) {
  RgbImage *image = ReadBitmapImage((kDataDir + "/" + name).c_str());
  if (image == nullptr)
    return false;
  picture.width = image->width;
  picture.height = image->height;
  const std::size_t rowBytes = static_cast<std::size_t>(image->width) * 3;
  for (int y = image->height - 1; y >= 0; --y)
    picture.rgb.insert(picture.rgb.end(), image->pixels + rowBytes * y, image->pixels + rowBytes * (y + 1));
  std::free(image->pixels);
  std::free(image);
  return true;
}

// Mean absolute channel difference between column (or row) a and column (or row) b.
double EdgeDifference(const Picture &p, bool columns, int a, int b) {
  const int length = columns ? p.height : p.width;
  double sum = 0;
  for (int k = 0; k < length; ++k) {
    const std::uint8_t *first = columns ? p.At(a, k) : p.At(k, a);
    const std::uint8_t *second = columns ? p.At(b, k) : p.At(k, b);
    for (int c = 0; c < 3; ++c)
      sum += std::abs(first[c] - second[c]);
  }
  return sum / (3.0 * length);
}

struct Mean {
  double r, g, b;
};

Mean MeanColour(const Picture &p) {
  Mean mean{0, 0, 0};
  for (std::size_t k = 0; k < p.rgb.size(); k += 3) {
    mean.r += p.rgb[k];
    mean.g += p.rgb[k + 1];
    mean.b += p.rgb[k + 2];
  }
  const double n = static_cast<double>(p.rgb.size() / 3);
  return {mean.r / n, mean.g / n, mean.b / n};
}

const char *const kGroundTextures[] = {"piesok.bmp", "trava.bmp", "hneda.bmp", "hneda2.bmp"};

class GroundTexture : public testing::TestWithParam<const char *> {};

// Rows of cells repeat the texture and neighbouring cells mirror it: across the wrap from the last
// row to the first, and from the last column to the first, the picture must change no more than
// between the neighbouring pairs on either side.
TEST_P(GroundTexture, TilesWithoutSeams) {
  Picture p;
  ASSERT_TRUE(Load(GetParam(), p));
  ASSERT_EQ(p.width, 256);
  ASSERT_EQ(p.height, 256);
  for (bool columns : {false, true}) {
    const double beside = (EdgeDifference(p, columns, 254, 255) + EdgeDifference(p, columns, 0, 1)) / 2;
    EXPECT_LE(EdgeDifference(p, columns, 255, 0), 1.5 * beside) << (columns ? "columns" : "rows");
  }
}

INSTANTIATE_TEST_SUITE_P(DataFiles, GroundTexture, testing::ValuesIn(kGroundTextures),
                         [](const testing::TestParamInfo<const char *> &test) {
                           std::string name = test.param;
                           return name.substr(0, name.find('.'));
                         });

// From a distance the mipmaps show each texture's mean colour: the four must stay apart.
TEST(DataFiles, GroundTexturesDifferInTheirMeanColours) {
  Mean means[4];
  for (int k = 0; k < 4; ++k) {
    Picture p;
    ASSERT_TRUE(Load(kGroundTextures[k], p)) << kGroundTextures[k];
    means[k] = MeanColour(p);
  }
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b)
      EXPECT_GE(std::hypot(means[a].r - means[b].r, means[a].g - means[b].g, means[a].b - means[b].b), 30)
          << kGroundTextures[a] << " and " << kGroundTextures[b];
}

// --- Font sheet ---

constexpr int kCell = 16;
constexpr int kAdvance = 11; // pixels from one character to the next

class FontSheet : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Load("font.bmp", sheet_));
    ASSERT_EQ(sheet_.width, 256);
    ASSERT_EQ(sheet_.height, 256);
  }
  // Grey level of pixel (x, y) of glyph g's cell, y from the top of the cell.
  int Ink(int glyph, int x, int y) const {
    return sheet_.At((glyph % 16) * kCell + x, (glyph / 16) * kCell + y)[0];
  }
  int InkSum(int glyph) const {
    int sum = 0;
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x)
        sum += Ink(glyph, x, y);
    return sum;
  }
  Picture sheet_;
};

// Printable codes 33..126 have ink in both character sets; the space, code 127 and the cells that
// no character selects are black.
TEST_F(FontSheet, HasInkExactlyInThePrintableGlyphs) {
  for (int glyph = 0; glyph < 256; ++glyph) {
    const int code = glyph < 128 ? glyph + 32 : glyph - 96;
    const bool printable = code >= 33 && code <= 126;
    if (printable)
      EXPECT_GT(InkSum(glyph), 0) << "glyph " << glyph;
    else
      EXPECT_EQ(InkSum(glyph), 0) << "glyph " << glyph;
  }
}

// White on black: the sheet is a grey-level mask that the blend turns into the current colour.
TEST_F(FontSheet, IsGrey) {
  for (std::size_t k = 0; k < sheet_.rgb.size(); k += 3) {
    ASSERT_EQ(sheet_.rgb[k], sheet_.rgb[k + 1]) << "pixel " << k / 3;
    ASSERT_EQ(sheet_.rgb[k], sheet_.rgb[k + 2]) << "pixel " << k / 3;
  }
}

// Glyph quads are 16 pixels wide but 11 apart: ink beyond the advance would run into the next
// character.
TEST_F(FontSheet, KeepsInkWithinTheAdvance) {
  for (int glyph = 0; glyph < 256; ++glyph)
    for (int y = 0; y < kCell; ++y)
      for (int x = kAdvance; x < kCell; ++x)
        ASSERT_EQ(Ink(glyph, x, y), 0) << "glyph " << glyph << " at " << x << "," << y;
}

// Letters with a flat foot end on the same row in both sets, so a line of text has one baseline.
TEST_F(FontSheet, SetsFlatFootedLettersOnOneBaseline) {
  int baseline = -1;
  for (int set = 0; set < 2; ++set)
    for (char letter : std::string("EFHIKLMNTXZhiklmnrz")) {
      const int glyph = letter - 32 + 128 * set;
      int lowest = -1;
      for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x)
          if (Ink(glyph, x, y) > 128)
            lowest = y;
      if (baseline < 0)
        baseline = lowest;
      EXPECT_EQ(lowest, baseline) << letter << " in set " << set;
    }
}

// The second set is the bold style: the same letters with more ink.
TEST_F(FontSheet, DrawsTheSecondSetBolder) {
  for (int code = 'A'; code <= 'Z'; ++code)
    EXPECT_GT(InkSum(code + 96), InkSum(code - 32)) << static_cast<char>(code);
}

// --- Settings ---

// The settings reader takes at most 99 characters as one line and reads the rest as a line of its
// own, so a long comment would turn into a setting. Every other line must name one of the keys.
TEST(DataFiles, SettingsHoldOnlyCommentsAndKnownKeys) {
  const Bytes text = ReadAll(kDataDir + "/init.txt");
  ASSERT_FALSE(text.empty());
  std::string line;
  int settings = 0;
  for (std::size_t k = 0; k <= text.size(); ++k) {
    if (k < text.size() && text[k] != '\n') {
      line += static_cast<char>(text[k]);
      continue;
    }
    EXPECT_LT(line.size(), 99u) << line;
    std::string useful = line.substr(0, line.find('/'));
    useful.erase(std::remove_if(useful.begin(), useful.end(), [](char c) { return c == ' ' || c == '\t'; }),
                 useful.end());
    if (!useful.empty()) {
      const std::string key = useful.substr(0, useful.find('='));
      EXPECT_NE(useful.find('='), std::string::npos) << line;
      EXPECT_TRUE(key == "width" || key == "height" || key == "colorbit" || key == "fullscreen") << line;
      ++settings;
    }
    line.clear();
  }
  EXPECT_EQ(settings, 4);
}

} // namespace
