// DrawOverlay against real Mesa: every line read back from the screen through a glyph-naming sheet.
#include "scene/overlay.h"

#include "core/key_state.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "glyph_grid.h"
#include "scene/bitmap_font.h"
#include "scene/frame.h"
#include "scene_start.h"
#include "terrain/terrain.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr int kWidth = 1024, kHeight = 768;
const char *const kCredit = "by the Korvale developers - see README.md";

// Each test sets the globals the overlay reads, builds the expected Screen by hand and compares it
// cell by cell with what Draw reads back from the frame buffer.
class OverlayTest : public fixtures::SceneStartTest {
protected:
  // The sheet from WriteSheet is what makes the text readable: ReadScreen decodes a glyph from the
  // flat colour that sheet gives it, which an ordinary font image would not provide.
  OverlayTest() : SceneStartTest({kWidth, kHeight, [](int, int) { return 0; }, glyphs::WriteSheet}) {}

  // The overlay as the frame draws it: white, over a black screen.
  static glyphs::Screen Draw() {
    // Black is needed because ReadScreen takes a cell with green below 100 as blank. Clearing on
    // every call also means that text from an earlier Draw cannot show up in this one.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    font->Begin();
    DrawOverlay();
    font->End();
    return glyphs::ReadScreen(kWidth, kHeight);
  }

  // Must use the same size formula as ReadScreen, or the rows would differ in length: (1024 - 9) /
  // 11 + 1 = 93 columns and 768 / 16 = 48 rows.
  static glyphs::Screen Blank() { return glyphs::Screen((kWidth - 9) / 11 + 1, kHeight / 16); }

  // The numbers start one blank cell after their labels: the labels take 19 and 21 characters,
  // hence columns 20 and 22. Nothing overlaps, so the order of the Print calls does not matter.
  static glyphs::Screen Statistics(const char *rate, const char *triangles, const char *perSecond) {
    glyphs::Screen screen = Blank();
    screen.Print(0, 0, rate, 0)
        .Print(20, 1, triangles, 0)
        .Print(0, 1, "Triangles on scene:", 0)
        .Print(22, 2, perSecond, 0)
        .Print(0, 2, "Triangles per second:", 0);
    return screen;
  }
};

TEST_F(OverlayTest, StatisticsAndTheCaptionOfEachMode) {
  const float kInf = std::numeric_limits<float>::infinity();
  const float kNan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int mode;
    // The rate is expected with four significant digits and the product with eight. 1234.5 becomes
    // 1235, so a half rounds up here, where rounding to even would give 1234. The product still
    // uses the unrounded rate: 1234.5 * 77 = 95056.5.
    float rate;
    int triangles;
    const char *rateText, *trianglesText, *perSecondText, *caption;
  } cases[] = {
      {1, 60.0f, 131072, "60.", "131072.", "7864320.", "Kresli_display - use display list"},
      {2, 59.94f, 2048, "59.94", "2048.", "122757.12", "Kresli_glBegin - direct draw with glBegin.."},
      // Formed in single precision this product would print 823456.94.
      {2, 67.21f, 12252, "67.21", "12252.", "823456.91", "Kresli_glBegin - direct draw with glBegin.."},
      {3, 0.5f, 1000, "0.5", "1000.", "500.", "Kresli_ArrayElement"},
      {4, 1234.5f, 77, "1235", "77.", "95056.5", "Kresli_glBegin_ - direct draw with glBegin.."},
      {0, 60.0f, 4, "60.", "4.", "240.", nullptr},
      {5, 60.0f, 4, "60.", "4.", "240.", nullptr},
      {7, 60.0f, 4, "60.", "4.", "240.", nullptr},
      {10, 60.0f, 4, "60.", "4.", "240.", nullptr},
      // Rates that are not numbers: short words, and a product of 0 and infinity is no number.
      {1, kInf, 131072, "inf", "131072.", "inf", "Kresli_display - use display list"},
      {3, kInf, 0, "inf", "0.", "nan", "Kresli_ArrayElement"},
      {2, kNan, 512, "nan", "512.", "nan", "Kresli_glBegin - direct draw with glBegin.."},
      {0, 0.0f, 0, "0.", "0.", "0.", nullptr},
  };
  // The case above tells the two precisions apart only if their products print differently.
  char single[32];
  // Floats of this size are 0.0625 apart, so storing the product as one moves it from about
  // 823456.909 to 823456.9375, which prints as .94 instead of .91.
  const float singleProduct = 12252 * 67.21f;
  ASSERT_STREQ(FormatGeneral(singleProduct, 8, single), "823456.94");
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.rate << " per second");
    drawMode = c.mode;
    framesPerSecond = c.rate;
    // Overwriting the count lets each case choose its own product without building another mesh.
    terrain->triangleCount = c.triangles;
    glyphs::Screen expected = Statistics(c.rateText, c.trianglesText, c.perSecondText);
    // Modes without a caption must leave the cells from column 6 on blank; the comparison covers
    // the whole screen, so a stray caption fails too.
    if (c.caption)
      expected.Print(6, 0, c.caption, 1);
    glyphs::ExpectScreen(Draw(), expected);
  }
}

TEST_F(OverlayTest, HelpScreenOnlyWhileHIsHeld) {
  drawMode = 3;
  framesPerSecond = 60.0f;
  terrain->triangleCount = 131072;
  glyphs::Screen statistics = Statistics("60.", "131072.", "7864320.");
  statistics.Print(6, 0, "Kresli_ArrayElement", 1);

  // Help is added to the statistics and does not replace them, so the expected screen starts as a
  // copy.
  glyphs::Screen help = statistics;
  help.Print(15, 3, "Program: Korvale", 0)
      .Print(8, 4, kCredit, 0, 'c')
      .Print(10, 6, "Control keys:", 0)
      .Print(15, 8, "T - on/off texturing", 1)
      .Print(15, 9, "P - change polygon mode - drawing lines", 1)
      .Print(15, 11, "F - on/off fog", 1)
      .Print(15, 12, "G - on/off flying", 1)
      .Print(15, 13, "K - switch on perpendicularly view to terrain", 1)
      .Print(15, 14, "1,2,3 - change mode of drawing", 1)
      .Print(15, 15, "S - move clip plane fordward so that are on edge of screen", 1)
      .Print(15, 16, "Shift+S - move clip plane fordward so that are in screen", 1)
      .Print(15, 20, "R - reset camera", 1)
      .Print(15, 21, "H - help", 1)
      .Print(15, 22, "mouse, button on mouse - moving", 1)
      .Print(15, 23, "arrow, Page Up,Page Down - moving", 1)
      .Print(15, 24, "Home, End - moving up and down", 1)
      .Print(15, 25, "shift - slow moving", 1);

  {
    SCOPED_TRACE("H up");
    glyphs::ExpectScreen(Draw(), statistics);
  }
  KeyState[kKeyH] = 1;
  {
    SCOPED_TRACE("H held");
    glyphs::ExpectScreen(Draw(), help);
    // The colour is white again after the credit line, for whatever is drawn next.
    GLfloat colour[4];
    // Red and green are the telling channels: the credit line sets them to 0.9, while blue is 1.0
    // in both colours.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[2], 1.0f);
    // Held, not pressed: the entry stays.
    EXPECT_EQ(KeyState[kKeyH], 1);
  }
  // Drawing once more after the release shows that the help depends on the current key state and
  // is not a toggle left on by the first press.
  KeyState[kKeyH] = 0;
  {
    SCOPED_TRACE("H released");
    glyphs::ExpectScreen(Draw(), statistics);
  }
}

} // namespace
