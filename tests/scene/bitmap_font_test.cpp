/*
 * Draws text with BitmapFont in a live GL context and judges it by the pixels and GL state read
 * back. The fixture builds a sheet whose colours encode the glyph number, gives it to a new font
 * and sets the global DisplaySettings to the window's size; teardown puts the settings back. Some
 * tests print through Draw and probe single pixels, others call the font directly to read the
 * matrices between Print and End.
 */
#include "app/settings.h"
#include "platform/headless_gl.h"
#include "scene/bitmap_font.h"
#include "scene_fixtures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kSheet = 256; // 16 cells of 16 texels.

struct Pixel {
  int r, g, b;
};

// A sheet whose cell of glyph g has red g and green 128, with blue 255 only in the lower-left
// quarter, so that the glyph, its placement and its orientation can be read back.
GLuint MakeSheet() {
  std::vector<unsigned char> texels(kSheet * kSheet * 3);
  for (int y = 0; y < kSheet; ++y) {
    for (int x = 0; x < kSheet; ++x) {
      // Glyph 33 is in row 2 from the top, column 1, so it fills texel rows 208 to 223 and columns
      // 16 to 31.
      int rowFromTop = 15 - y / 16; // Texel row 0 is the bottom of the image.
      int glyph = rowFromTop * 16 + x / 16;
      unsigned char *texel = &texels[(y * kSheet + x) * 3];
      texel[0] = static_cast<unsigned char>(glyph);
      texel[1] = 128;
      texel[2] = (x % 16 < 8 && y % 16 < 8) ? 255 : 0;
    }
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Nearest filtering keeps red an exact glyph number. The default minifying filter also wants
  // mipmaps, and with level 0 alone the texture would be incomplete and not drawn.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // A row takes 256 x 3 = 768 bytes, a multiple of 4, so the default unpack alignment expects no
  // padding.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kSheet, kSheet, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  return name;
}

class BitmapFontTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    saved = DisplaySettings;
    DisplaySettings.width = kWidth;
    DisplaySettings.height = kHeight;
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    sheet = MakeSheet();
    font = new BitmapFont(sheet);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void TearDown() override {
    // DestructorDeletesTheGlyphLists leaves the pointer null, which delete accepts.
    delete font;
    glDeleteTextures(1, &sheet);
    DisplaySettings = saved;
  }

  void Draw(int column, int row, const char *text, int characterSet) {
    font->Begin();
    font->Print(column, row, text, characterSet);
    font->End();
    glFinish();
  }

  // y counts from the bottom of the window, so text row 0 is read just below kHeight.
  Pixel At(int x, int y) {
    unsigned char rgb[3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
  }

  // True when the pixel shows the glyph's cell (green 128 marks the sheet, black is the clear).
  bool ShowsGlyph(int x, int y, int glyph) {
    // An exact match holds only where one glyph lies on black. Where two overlap, blending lifts
    // green to about 128 + 128 x 127 / 255 = 192 and the test fails.
    Pixel p = At(x, y);
    return p.g == 128 && p.r == glyph;
  }

  // Glyph 0 has red 0 as well, but its green of 128 keeps it from passing as background.
  bool Background(int x, int y) {
    Pixel p = At(x, y);
    return p.r == 0 && p.g == 0 && p.b == 0;
  }

  HeadlessGlContext &gl = fixtures::ProcessContext(kWidth, kHeight);
  DisplaySettingsRecord saved;
  GLuint sheet = 0;
  BitmapFont *font = nullptr;
};

TEST_F(BitmapFontTest, GlyphChoiceAndPlacement) {
  struct Case {
    int column, row;
    const char *text;
    int characterSet;
    int glyph;
    int x, y; // Lower-left corner of the quad, window pixels.
  };
  // x is 11 x column, y is kHeight - 16 x (row + 1), and the glyph is the character code less 32,
  // plus 128 for the nonzero sets tried here. "A" at column 20, row 1 gives x 220, y 208 and glyph
  // 65 - 32 = 33, or 161 in set 1.
  const Case cases[] = {
      {0, 0, "A", 0, 33, 0, kHeight - 16},     {20, 1, "A", 0, 33, 220, kHeight - 32},
      {0, 0, "A", 1, 161, 0, kHeight - 16},    {0, 0, "A", 5, 161, 0, kHeight - 16},
      {3, 2, " ", 0, 0, 33, kHeight - 48},     {3, 2, " ", 1, 128, 33, kHeight - 48},
      {7, 4, "\x7F", 0, 95, 77, kHeight - 80}, {7, 4, "\x7F", 1, 223, 77, kHeight - 80},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "text " << int(c.text[0]) << " set " << c.characterSet);
    // Colour alone is enough: the text is drawn with the depth test off, so old depth values
    // cannot hide it.
    glClear(GL_COLOR_BUFFER_BIT);
    Draw(c.column, c.row, c.text, c.characterSet);
    // The whole 16 x 16 quad, the right way up (blue marks the lower-left quarter of the cell).
    EXPECT_TRUE(ShowsGlyph(c.x, c.y, c.glyph));
    EXPECT_TRUE(ShowsGlyph(c.x + 15, c.y + 15, c.glyph));
    EXPECT_EQ(At(c.x + 3, c.y + 3).b, 255);
    EXPECT_EQ(At(c.x + 12, c.y + 12).b, 0);
    EXPECT_EQ(At(c.x + 12, c.y + 3).b, 0);
    EXPECT_TRUE(Background(c.x + 16, c.y + 8));
    EXPECT_TRUE(Background(c.x + 8, c.y + 16));
    EXPECT_TRUE(Background(c.x + 8, c.y - 1));
    // At column 0 the pixel to the left is outside the window, where a read gives undefined
    // values.
    if (c.x > 0) {
      EXPECT_TRUE(Background(c.x - 1, c.y + 8));
    }
  }
}

TEST_F(BitmapFontTest, CharactersAdvanceElevenPixels) {
  const char text[] = "Kresli";
  const int n = static_cast<int>(std::strlen(text));
  font->Begin();
  font->Print(2, 3, text, 0);
  // Read before End, which brings back the earlier matrix. Elements 12 and 13 are the translation:
  // after six characters 22 + 66 = 88, and 240 - 64 = 176.
  GLfloat modelView[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
  font->End();
  glFinish();

  // The pen stands 11 x n pixels right of the start, on the same line.
  EXPECT_EQ(modelView[12], 22.0f + 11.0f * n);
  EXPECT_EQ(modelView[13], static_cast<float>(kHeight - 64));
  const int y = kHeight - 64;
  // Quad k = 1 covers x 33 to 48, its neighbours reach 37 and begin at 44, so it is alone from 38
  // to 43: offsets 5 and 10, the two probed.
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    // Neighbouring quads overlap by 5 pixels and blend there; in between each glyph shows alone.
    EXPECT_TRUE(ShowsGlyph(22 + 11 * k + 5, y + 8, text[k] - 32));
    EXPECT_TRUE(ShowsGlyph(22 + 11 * k + 10, y + 8, text[k] - 32));
  }
  // The last quad starts at 77 and ends at 92, which is 88 + 4; pixel 93 is clear again.
  EXPECT_TRUE(ShowsGlyph(22 + 11 * n + 4, y + 8, text[n - 1] - 32));
  EXPECT_TRUE(Background(22 + 11 * n + 5, y + 8));
}

TEST_F(BitmapFontTest, EmptyTextDrawsNothing) {
  font->Begin();
  font->Print(1, 1, "", 0);
  GLfloat modelView[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
  font->End();
  glFinish();
  // Print has still moved the pen to column 1, though no character follows.
  EXPECT_EQ(modelView[12], 11.0f);
  std::vector<unsigned char> rgb(kWidth * kHeight * 3);
  // Rows of 320 x 3 = 960 bytes fit any pack alignment up to 8 without padding, so the buffer is
  // filled exactly.
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  EXPECT_EQ(std::vector<unsigned char>(rgb.size(), 0), rgb);
}

TEST_F(BitmapFontTest, ProjectionUsesTheConfiguredSizeNotTheWindow) {
  // The window is 320 x 240; an 800 x 600 screen maps row 0 (y 584..600) onto its top 6.4 pixels.
  DisplaySettings.width = 800;
  DisplaySettings.height = 600;
  // The scale is 320 / 800 = 0.4, so the quad shrinks to 6.4 pixels a side and spans y 233.6 to
  // 240. Pixel row 234 is inside, row 232 and column 7 are outside.
  Draw(0, 0, "A", 0);
  EXPECT_TRUE(ShowsGlyph(2, kHeight - 2, 33));
  EXPECT_TRUE(ShowsGlyph(5, kHeight - 6, 33));
  EXPECT_TRUE(Background(3, kHeight - 8));
  EXPECT_TRUE(Background(7, kHeight - 3));
}

TEST_F(BitmapFontTest, BeginAndEndRestoreMatricesAndSetTheTextState) {
  struct Entry {
    bool depthTest, blend;
  };
  // End does not restore these two flags: it leaves the depth test on and blending off whatever
  // they were. The last entry starts from the exact opposite.
  const Entry before[] = {{false, false}, {true, true}, {false, true}};
  for (const Entry &state : before) {
    SCOPED_TRACE(testing::Message() << state.depthTest << state.blend);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    GLfloat projection[16], modelView[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    state.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    state.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    // With no texture bound, the sheet found after Begin must have been bound by Begin.
    glBindTexture(GL_TEXTURE_2D, 0);

    font->Begin();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint value = 0;
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_COLOR);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), sheet);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    GLfloat ortho[16];
    glGetFloatv(GL_PROJECTION_MATRIX, ortho);
    // Elements 0 and 5 are the x and y scales, here 2 / 320 and 2 / 240.
    EXPECT_FLOAT_EQ(ortho[0], 2.0f / kWidth);
    EXPECT_FLOAT_EQ(ortho[5], 2.0f / kHeight);
    font->Print(0, 0, "AB", 1);
    font->Print(0, 1, "CD", 0);
    font->End();

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    GLfloat projectionAfter[16], modelViewAfter[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelViewAfter);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(projectionAfter[i], projection[i]) << i;
      EXPECT_EQ(modelViewAfter[i], modelView[i]) << i;
    }
    // GL keeps an error until it is asked for, so this also catches a matrix stack overflow or
    // underflow from the calls above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(BitmapFontTest, DestructorDeletesTheGlyphLists) {
  // Copied because the font is gone when the lists are checked again. The lists run from base to
  // base + 255.
  GLuint base = font->listBase;
  ASSERT_NE(base, 0u);
  EXPECT_TRUE(glIsList(base));
  EXPECT_TRUE(glIsList(base + 255));
  EXPECT_EQ(font->textureName, sheet);
  delete font;
  // Stops TearDown from deleting the font a second time.
  font = nullptr;
  EXPECT_FALSE(glIsList(base));
  EXPECT_FALSE(glIsList(base + 255));
}

} // namespace
