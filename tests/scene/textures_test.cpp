/*
 * Checks that LoadTextures turns the five picture files into mipmapped GL textures, and what
 * LoadBitmapFile returns for single files. The texture tests write the files, load them, and read
 * the textures back through the names stored in the global textureNames; failures show up as
 * message boxes in the scripted backend. The fixture resets both before each test. An image from
 * LoadBitmapFile belongs to the caller, who frees its pixels and then the structure.
 */
#include "formats/bitmap_reader.h"
#include "platform/headless_gl.h"
#include "platform/scripted/scripted.h"
#include "scene/textures.h"
#include "scene_fixtures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Single-byte text, not UTF-8, compared byte for byte. Each hex escape ends where it should
// because the character after it is no hex digit.
const char kLoadFailed[] = "Chyba na\xE8\xEDtania obr\xE1zka.";

class TexturesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    ASSERT_TRUE(work.Ok());
    ResetBackend();
    // The names are global; zeroing them means that a nonzero one was stored by the test's own
    // load.
    for (unsigned int &name : textureNames)
      name = 0;
  }

  // A backend reset releases the current context; take this one back.
  void ResetBackend() {
    scripted::Reset();
    ASSERT_TRUE(gl.MakeCurrent());
  }

  HeadlessGlContext &gl = fixtures::ProcessContext();
  fixtures::WorkDirectory work;
};

// The order matters beyond the paths: the tests below pick textures by index, such as 1 for the
// sand and 4 for the last one loaded.
TEST_F(TexturesTest, PathsInIndexOrder) {
  const char *expected[] = {"data/font.bmp", "data/piesok.bmp", "data/trava.bmp", "data/hneda.bmp",
                            "data/hneda2.bmp"};
  for (int index = 0; index < kTextureCount; ++index)
    EXPECT_STREQ(texturePaths[index], expected[index]);
}

TEST_F(TexturesTest, AllFivePresent) {
  ASSERT_TRUE(fixtures::WriteTextures());
  EXPECT_TRUE(LoadTextures());
  EXPECT_TRUE(scripted::MessageBoxes().empty());

  std::set<unsigned int> distinct;
  for (int index = 0; index < kTextureCount; ++index) {
    SCOPED_TRACE(index);
    ASSERT_NE(textureNames[index], 0u);
    // Collects the names, so that two slots sharing one texture would leave fewer than five in the
    // set.
    distinct.insert(textureNames[index]);
    glBindTexture(GL_TEXTURE_2D, textureNames[index]);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_REPEAT);
    // A full chain: level 0 has power-of-two sides (100 x 60 is rescaled) and the chain reaches 1 x 1.
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    // n & (n - 1) is 0 only for powers of two: 64 & 63 is 0, while 100 & 99 is 96. Zero would pass
    // as well, hence the two assertions before.
    EXPECT_EQ(width & (width - 1), 0);
    EXPECT_EQ(height & (height - 1), 0);
    // Finds the level where the longer side has been halved down to 1; 128 x 64 would give 7. A
    // level that was never defined reports width 0, so reading 1 there shows that the chain goes
    // all the way.
    int last = 0;
    while ((width >> last) > 1 || (height >> last) > 1)
      ++last;
    GLint lastWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, last, GL_TEXTURE_WIDTH, &lastWidth);
    EXPECT_EQ(lastWidth, 1);
  }
  EXPECT_EQ(distinct.size(), 5u);
  // The ground texture's colour survives the rescale.
  glBindTexture(GL_TEXTURE_2D, textureNames[1]);
  GLint width = 0, height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  std::vector<unsigned char> texels(static_cast<size_t>(width * height * 3));
  // Packs rows without padding to match the buffer size. Under the default alignment of 4, a row
  // whose byte length is no multiple of 4 would be padded and GL would write past the end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ(texels[0], 200);
  // The last three bytes are the red, green and blue of the last pixel, so size - 2 is its green.
  EXPECT_EQ(texels[texels.size() - 2], 180);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TexturesTest, LastTextureStaysBoundAndUnpackAlignmentIsKept) {
  ASSERT_TRUE(fixtures::WriteTextures());
  ASSERT_TRUE(LoadTextures());
  GLint value = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
  EXPECT_EQ(static_cast<unsigned int>(value), textureNames[4]);
  // 4 is GL's default, so a loader that changes the alignment to read tight rows has to put it
  // back.
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
  EXPECT_EQ(value, 4);
}

TEST_F(TexturesTest, RowsWithoutPaddingAreReadAsTheyAre) {
  // One pixel across: 3-byte rows, which the default unpack alignment of 4 would misread.
  const fixtures::Rgb rows[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ASSERT_TRUE(fixtures::WriteTextures());
  // Replaces the last texture's file. Both sides, 1 and 4, are already powers of two, so no
  // rescale blends the four colours.
  ASSERT_TRUE(fixtures::WriteBmp("data/hneda2.bmp", 1, 4, [&rows](int, int y) { return rows[y]; }));
  ASSERT_TRUE(LoadTextures());
  glBindTexture(GL_TEXTURE_2D, textureNames[4]);
  unsigned char texels[4 * 3] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
  // Row 0 is the bottom row both in the written picture and in what GL returns, so the indices
  // match directly. With an alignment of 4, row 1 would have been taken from byte 4 instead of
  // byte 3 and its colours shifted.
  for (int y = 0; y < 4; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(texels[y * 3 + 0], rows[y].r);
    EXPECT_EQ(texels[y * 3 + 1], rows[y].g);
    EXPECT_EQ(texels[y * 3 + 2], rows[y].b);
  }
}

// Both lists hold indices into texturePaths: one for files to delete, the other for files to
// overwrite with plain text.
TEST_F(TexturesTest, EachFailedFileGetsItsOwnMessageInIndexOrder) {
  struct Case {
    const char *name;
    std::vector<int> missing;
    std::vector<int> notBitmaps;
  };
  const Case cases[] = {
      {"two missing", {1, 3}, {}}, {"all missing", {0, 1, 2, 3, 4}, {}}, {"last missing", {4}, {}},
      {"one no bitmap", {}, {2}},  {"missing and no bitmap", {0}, {3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ResetBackend();
    // Writes all five again, since the case before deleted or spoiled some of them.
    ASSERT_TRUE(fixtures::WriteTextures());
    for (int index : c.missing)
      std::remove(texturePaths[index]);
    for (int index : c.notBitmaps)
      ASSERT_TRUE(fixtures::WriteFile(texturePaths[index], {'n', 'o', ' ', 'b', 'm', 'p', '\n'}));
    // Not zero, so that a failed slot which is cleared can be told from one left alone.
    const unsigned int kEarlier = 777;
    for (unsigned int &name : textureNames)
      name = kEarlier;

    EXPECT_FALSE(LoadTextures());

    // The set sorts the indices of both lists together, which gives the expected box order: {0}
    // and {3} become 0, 3.
    std::set<int> failed(c.missing.begin(), c.missing.end());
    failed.insert(c.notBitmaps.begin(), c.notBitmaps.end());
    const auto &boxes = scripted::MessageBoxes();
    // Must hold before the loop, which advances through the boxes once per failed index without
    // checking for the end.
    ASSERT_EQ(boxes.size(), failed.size());
    auto box = boxes.begin();
    for (int index : failed) {
      EXPECT_EQ(box->text, kLoadFailed);
      EXPECT_EQ(box->caption, texturePaths[index]);
      EXPECT_EQ(box->type, MB_OK | MB_ICONERROR);
      ++box;
    }
    // The others were still tried and loaded; a failed slot keeps its earlier value.
    for (int index = 0; index < kTextureCount; ++index) {
      if (failed.count(index)) {
        EXPECT_EQ(textureNames[index], kEarlier) << index;
      } else {
        // GL reports a name as a texture only once it has been bound, so this fails for a slot
        // that was never loaded.
        EXPECT_TRUE(glIsTexture(textureNames[index])) << index;
      }
    }
  }
}

// A picture is refused when its side is longer than the current context takes for a texture, and
// taken up to that side even where the reader's own bound is shorter.
TEST_F(TexturesTest, LoadBitmapFileTakesTheSidesTheContextTakes) {
  // Asked at run time because the limit differs between GL implementations. The pictures are only
  // 2 pixels high to keep them small at that width.
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  ASSERT_GT(largest, 0);
  ASSERT_TRUE(fixtures::WriteUniformBmp("data/longest.bmp", largest, 2, {10, 20, 30}));
  // One pixel over the limit, the smallest side that must be refused.
  ASSERT_TRUE(fixtures::WriteUniformBmp("data/too_long.bmp", largest + 1, 2, {10, 20, 30}));

  RgbImage *image = LoadBitmapFile("data/longest.bmp");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, largest);
  // The pixels are a separate allocation reached through the structure, so they have to go first.
  std::free(image->pixels);
  std::free(image);
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadBitmapFile("data/too_long.bmp"), nullptr);
  // Searches for a part of the output, so a prefix before the path doesn't matter.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("data/too_long.bmp: larger than this program takes"),
            std::string::npos);
}

// Runs without the fixture and makes no GL context current itself.
TEST(LoadBitmapFile, GivesTheReadersImageOrNothing) {
  fixtures::WorkDirectory work;
  ASSERT_TRUE(work.Ok());
  // Each pixel carries its own position, x in red and y in green, so a misplaced pixel shows which
  // one was read.
  ASSERT_TRUE(fixtures::WriteBmp("data/small.bmp", 3, 2, [](int x, int y) {
    return fixtures::Rgb{static_cast<unsigned char>(x), static_cast<unsigned char>(y), 9};
  }));
  ASSERT_TRUE(fixtures::WriteFile("data/text.bmp", {'h', 'i'}));

  EXPECT_EQ(LoadBitmapFile(nullptr), nullptr);
  EXPECT_EQ(LoadBitmapFile("data/none.bmp"), nullptr);
  EXPECT_EQ(LoadBitmapFile("data/text.bmp"), nullptr);
  // Neither a FIFO (whose open used to block for good) nor a directory is a file to read.
  ASSERT_EQ(mkfifo("data/fifo.bmp", 0644), 0);
  ASSERT_EQ(mkdir("data/folder.bmp", 0755), 0);
  // Starts after the three calls above, so that the exact comparison sees only the messages for
  // the FIFO and the directory.
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadBitmapFile("data/fifo.bmp"), nullptr);
  EXPECT_EQ(LoadBitmapFile("data/folder.bmp"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "korvale: data/fifo.bmp: not a regular file (a FIFO)\n"
            "korvale: data/folder.bmp: not a regular file (a directory)\n");
  RgbImage *image = LoadBitmapFile("data/small.bmp");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 3);
  EXPECT_EQ(image->height, 2);
  // Bottom row first, no padding: pixel (2, 1) is the last.
  EXPECT_EQ(image->pixels[15], 2);
  // Pixel (2, 1) starts at byte (1 * 3 + 2) * 3 = 15. Had the rows kept the file's padding to 12
  // bytes, it would start at 18.
  EXPECT_EQ(image->pixels[16], 1);
  EXPECT_EQ(image->pixels[17], 9);
  std::free(image->pixels);
  std::free(image);
}

} // namespace
