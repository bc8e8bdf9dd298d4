#include "terrain/height_field.h"

#include "core/key_state.h"
#include "core/program_state.h"
#include "failing_allocation.h"
#include "height_map_fixture.h"
#include "platform/scripted/scripted.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

class HeightFieldTest : public ::testing::Test {
protected:
  void SetUp() override {
    scripted::Reset();
    ResetProgramState();
  }
};

// Distinct, irregular samples, with the values the cases below look at set by hand. The 0.1 of the
// height unit is single precision: 9 x 0.1f and 10.5 x 0.1f round to other floats than 9 x 0.1 and
// 10.5 x 0.1, so the corners and the centre tell the two constants apart.
int Sample(int i, int j) {
  if (i == 0 && j == 0)
    return 9;
  if (i == 255 && j == 255)
    return 26;
  if ((i == 127 || i == 128) && (j == 127 || j == 128))
    return 9 + (i - 127) + 2 * (j - 127); // 9, 10, 11, 12: mean 10.5
  return (i * 37 + j * 101 + (i * j) % 53) % 256;
}

// Bilinear mix of the four samples in double, times the single-precision 0.1, rounded to float.
float Reference(int i0, int i1, double fu, int j0, int j1, double fv) {
  double a = Sample(i0, j0) + fu * (Sample(i1, j0) - Sample(i0, j0));
  double b = Sample(i0, j1) + fu * (Sample(i1, j1) - Sample(i0, j1));
  return static_cast<float>((a + fv * (b - a)) * static_cast<double>(0.1f));
}

// Sample-grid coordinate of a world coordinate, computed another way than the field does.
double GridCoordinate(float w) { return std::fabs(static_cast<double>(w) + 50.0) * 255.0 / 100.0; }
double Fraction(double u) { return u - std::floor(u); }

TEST_F(HeightFieldTest, HeightAtInterpolatesTheFourSurroundingSamples) {
  HeightMapDirectory directory(MakeHeightMap(Sample));
  ASSERT_TRUE(directory.Ok());
  HeightField field;

  const float kStep = 100.0f / 255.0f;
  struct Case {
    const char *what;
    float x, z;
    int i0, i1, j0, j1; // Columns and rows expected to be sampled.
  } cases[] = {
      {"near corner", -50.0f, -50.0f, 0, 1, 0, 1},
      {"far corner", 50.0f, 50.0f, 255, 255, 255, 255},
      {"centre", 0.0f, 0.0f, 127, 128, 127, 128},
      {"inside a cell", -12.3f, 31.7f, 96, 97, 208, 209},
      {"mirrored below -50", -63.1f, -71.9f, 33, 34, 55, 56},
      {"column 255 alone", 50.0f + 0.4f * kStep, 10.1f, 255, 255, 153, 154},
      {"row 255 alone", -20.0f, 50.0f + 0.7f * kStep, 76, 77, 255, 255},
      {"past the grid: columns 0 and 1", 50.0f + 1.3f * kStep, 10.1f, 0, 1, 153, 154},
      {"past the grid: rows 0 and 1", -20.0f, 50.0f + 1.6f * kStep, 76, 77, 0, 1},
      {"far past the grid", 50.0f + 7.25f * kStep, 50.0f + 3.5f * kStep, 0, 1, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double u = GridCoordinate(c.x);
    double v = GridCoordinate(c.z);
    float expected = Reference(c.i0, c.i1, Fraction(u), c.j0, c.j1, Fraction(v));
    EXPECT_EQ(field.HeightAt(c.x, c.z), expected);
  }

  EXPECT_EQ(field.HeightAt(-50.0f, -50.0f), 9 * 0.1f);
  EXPECT_NE(field.HeightAt(-50.0f, -50.0f), static_cast<float>(9 * 0.1));
  EXPECT_EQ(field.HeightAt(50.0f, 50.0f), 26 * 0.1f);
  EXPECT_EQ(field.HeightAt(0.0f, 0.0f), 10.5f * 0.1f);
  EXPECT_NE(field.HeightAt(0.0f, 0.0f), static_cast<float>(10.5 * 0.1));
}

TEST_F(HeightFieldTest, PointsBelowMinusFiftyMirrorThoseAbove) {
  HeightMapDirectory directory(MakeHeightMap(Sample));
  ASSERT_TRUE(directory.Ok());
  HeightField field;
  for (float offset : {0.0f, 3.25f, 10.0f, 27.8125f, 49.90625f}) { // Both sides exact in float.
    for (float other : {-50.0f, -17.2f, 0.0f, 44.4f}) {
      SCOPED_TRACE(offset);
      EXPECT_EQ(field.HeightAt(-50.0f - offset, other), field.HeightAt(-50.0f + offset, other));
      EXPECT_EQ(field.HeightAt(other, -50.0f - offset), field.HeightAt(other, -50.0f + offset));
    }
  }
}

TEST_F(HeightFieldTest, GroundClassesFollowTheSampleBands) {
  // Row 0 holds its column number; row 1 holds 255 - column, so a row index that failed to wrap
  // would show.
  HeightMapDirectory directory(MakeHeightMap([](int i, int j) { return j == 1 ? 255 - i : i; }));
  ASSERT_TRUE(directory.Ok());
  HeightField field;

  struct Case {
    int sample;
    int groundClass;
  } cases[] = {{0, 2}, {100, 2}, {101, 1}, {150, 1}, {151, 3}, {200, 3}, {201, 4}, {255, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sample);
    EXPECT_EQ(field.GroundClassAt(c.sample, 0), c.groundClass);
    EXPECT_EQ(field.GroundClassAt(c.sample + 256, 0), c.groundClass);
    EXPECT_EQ(field.GroundClassAt(c.sample + 512, 256), c.groundClass);
    EXPECT_EQ(field.GroundClassAt(255 - c.sample, 257), c.groundClass);
  }
  EXPECT_EQ(field.GroundClassAt(256, 3), field.GroundClassAt(0, 3));

  // Not passed by any caller; must stay inside the grid.
  for (int index : {-1, -256, -257, -100000}) {
    SCOPED_TRACE(index);
    int groundClass = field.GroundClassAt(index, index);
    EXPECT_GE(groundClass, 1);
    EXPECT_LE(groundClass, 4);
  }
}

TEST_F(HeightFieldTest, NonFiniteAndHugeCoordinatesStayInsideTheGrid) {
  HeightMapDirectory directory(MakeHeightMap(Sample));
  ASSERT_TRUE(directory.Ok());
  HeightField field;
  const float inf = INFINITY;
  for (float w : {1e30f, -1e30f, 3e9f, inf, -inf, NAN}) {
    SCOPED_TRACE(w);
    field.HeightAt(w, 0.0f);
    field.HeightAt(0.0f, w);
  }
  // Past 255 the index is 0 however far out the point is, the fraction of u kept.
  EXPECT_EQ(field.HeightAt(1e6f, -50.0f), Reference(0, 1, Fraction(GridCoordinate(1e6f)), 0, 1, 0.0));
}

TEST_F(HeightFieldTest, MissingFileIsReportedOnceAndLeavesFlatGround) {
  HeightMapDirectory directory;
  ASSERT_TRUE(directory.Ok());
  HeightField field;

  ASSERT_EQ(scripted::MessageBoxes().size(), 1u);
  const scripted::MessageBoxRecord &box = scripted::MessageBoxes()[0];
  EXPECT_EQ(box.text, "Nemozem otvorit data/height_map.raw !");
  EXPECT_EQ(box.caption, "Chyba");
  EXPECT_EQ(box.type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(KeyState[VK_ESCAPE], 1);

  ASSERT_NE(field.samples, nullptr);
  for (float x : {-50.0f, -3.7f, 0.0f, 50.0f, 80.0f})
    for (float z : {-60.0f, 0.0f, 12.5f, 50.0f})
      EXPECT_EQ(field.HeightAt(x, z), 0.0f) << x << ", " << z;
  EXPECT_EQ(field.GroundClassAt(0, 0), 2);
  EXPECT_EQ(field.GroundClassAt(255, 255), 2);
}

TEST_F(HeightFieldTest, NoMemoryForTheSamplesIsReportedAndLeavesFlatGround) {
  HeightMapDirectory directory(MakeHeightMap(Sample));
  ASSERT_TRUE(directory.Ok());
  FailArrayAllocations({256 * 256});
  HeightField field;
  EXPECT_EQ(PendingAllocationFailures(), 0);

  ASSERT_EQ(scripted::MessageBoxes().size(), 1u);
  const scripted::MessageBoxRecord &box = scripted::MessageBoxes()[0];
  EXPECT_EQ(box.text, "Chyba");
  EXPECT_EQ(box.caption, "Malo pamete");
  EXPECT_EQ(box.type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(KeyState[VK_ESCAPE], 1);

  EXPECT_EQ(field.samples, nullptr);
  EXPECT_EQ(field.HeightAt(-50.0f, -50.0f), 0.0f);
  EXPECT_EQ(field.HeightAt(0.0f, 0.0f), 0.0f);
  EXPECT_EQ(field.GroundClassAt(0, 0), 2);
  EXPECT_EQ(field.GroundClassAt(300, 7), 2);
}

// Anything but a regular file is reported as a file that cannot be opened, at once: a FIFO without a
// writer used to block the open for good, and a directory read as a flat plain without a word.
TEST_F(HeightFieldTest, FileThatIsNoRegularFileIsReportedAsUnopenable) {
  const std::vector<std::pair<const char *, std::function<void()>>> cases = {
#ifndef _WIN32 // Windows has no FIFOs in its file system.
      {"a FIFO", [] { ASSERT_EQ(mkfifo("data/height_map.raw", 0644), 0); }},
#endif
      {"a directory", [] { std::filesystem::create_directory("data/height_map.raw"); }},
  };
  for (const auto &[kind, make] : cases) {
    SCOPED_TRACE(kind);
    SetUp();
    HeightMapDirectory directory;
    ASSERT_TRUE(directory.Ok());
    make();

    testing::internal::CaptureStderr();
    HeightField field;
    const std::string diagnostic = testing::internal::GetCapturedStderr();

    ASSERT_EQ(scripted::MessageBoxes().size(), 1u);
    EXPECT_EQ(scripted::MessageBoxes()[0].text, "Nemozem otvorit data/height_map.raw !");
    EXPECT_EQ(KeyState[VK_ESCAPE], 1);
    EXPECT_TRUE(failureExitRequested);
    EXPECT_EQ(diagnostic, std::string("korvale: data/height_map.raw: not a regular file (") + kind + ")\n");
    ASSERT_NE(field.samples, nullptr);
    EXPECT_EQ(field.HeightAt(0.0f, 0.0f), 0.0f);
  }
}

TEST_F(HeightFieldTest, FilesOfTheWrongSizeAreReadWithoutABoxButWithALine) {
  // A short file fills the samples it covers and leaves the rest 0; a long one is cut at 65,536.
  std::vector<unsigned char> full = MakeHeightMap(Sample);
  std::vector<unsigned char> longer = full;
  longer.insert(longer.end(), 5000, 0xEE);
  struct Case {
    const char *what;
    std::vector<unsigned char> file;
  } cases[] = {
      {"empty", {}},
      {"one byte", {200}},
      {"one and a bit rows", std::vector<unsigned char>(300, 180)},
      {"one byte short", std::vector<unsigned char>(full.begin(), full.end() - 1)},
      {"exact", full},
      {"longer", longer},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    scripted::Reset();
    ResetProgramState();
    HeightMapDirectory directory(c.file);
    ASSERT_TRUE(directory.Ok());
    testing::internal::CaptureStderr();
    HeightField field;
    const std::string diagnostic = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(scripted::MessageBoxes().empty());
    EXPECT_EQ(KeyState[VK_ESCAPE], 0);
    EXPECT_FALSE(failureExitRequested);
    if (c.file.size() == 256 * 256)
      EXPECT_EQ(diagnostic, "");
    else
      EXPECT_EQ(diagnostic, "korvale: data/height_map.raw has " + std::to_string(c.file.size()) +
                                " bytes; 65536 were expected (256 x 256 samples)\n");
    ASSERT_NE(field.samples, nullptr);
    std::vector<unsigned char> expected(256 * 256, 0);
    std::copy_n(c.file.begin(), std::min<std::size_t>(c.file.size(), expected.size()), expected.begin());
    EXPECT_EQ(std::vector<unsigned char>(field.samples, field.samples + 256 * 256), expected);
  }
}

// Sizes past 32 bits are reported as they are, on both builds (the Windows one used to say a 1 TiB
// file has 0 bytes and one of 2 GiB + 5 bytes -2147483643). The files are sparse.
TEST(HeightFieldLoad, HugeFileSizeIsReportedWhole) {
  for (const std::uintmax_t size : {(std::uintmax_t{1} << 31) + 5, std::uintmax_t{1} << 40}) {
    SCOPED_TRACE(size);
    scripted::Reset();
    ResetProgramState();
    HeightMapDirectory directory(std::vector<unsigned char>(16, 100));
    ASSERT_TRUE(directory.Ok());
    std::error_code error;
    std::filesystem::resize_file("data/height_map.raw", size, error);
    // Not every file system (Wine's, for one) makes a sparse file of 1 TiB; 2 GiB + 5 it must.
    if (error && size > (std::uintmax_t{1} << 32)) {
      std::printf("no sparse file of %ju bytes here: %s\n", size, error.message().c_str());
      continue;
    }
    ASSERT_FALSE(error) << error.message();
    testing::internal::CaptureStderr();
    HeightField field;
    const std::string diagnostic = testing::internal::GetCapturedStderr();
    EXPECT_EQ(diagnostic, "korvale: data/height_map.raw has " + std::to_string(size) +
                              " bytes; 65536 were expected (256 x 256 samples)\n");
    ASSERT_NE(field.samples, nullptr);
    EXPECT_EQ(field.samples[0], 100);
  }
}

} // namespace
