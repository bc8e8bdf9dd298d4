// Text on screen read back as characters. The font sheet written here paints every glyph cell in
// one flat colour that names the glyph, so the middle pixel of a text cell, which only its own
// glyph covers (neighbouring quads overlap by 5 pixels), tells over a black background which glyph
// was printed there, from which half of the sheet, and in which colour.
#pragma once

#include "scene_fixtures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace glyphs {

// Glyph g: red and blue carry its column and row on the sheet; green, 255, shows the text colour.
inline fixtures::Rgb CellColour(int glyph) {
  return {static_cast<unsigned char>(glyph % 16 * 16 + 8), 255,
          static_cast<unsigned char>(glyph / 16 * 16 + 8)};
}

// A 256 x 256 sheet of 16 x 16 cells, row 0 at the top of the image.
inline bool WriteSheet(const std::string &path) {
  return fixtures::WriteBmp(path, 256, 256,
                            [](int x, int y) { return CellColour((255 - y) / 16 * 16 + x / 16); });
}

constexpr char kBlank = '`'; // A cell nothing was printed in.

// Per text row: the characters, their character sets ('0', '1') and their colours ('w' white, 'c'
// the credit line's (0.9, 0.9, 1.0), '?' neither); a blank cell is kBlank in all three.
struct Screen {
  std::vector<std::string> text, sets, colours;

  Screen(int columns, int rows) : text(rows, std::string(columns, kBlank)), sets(text), colours(text) {}

  int Columns() const { return text.empty() ? 0 : static_cast<int>(text[0].size()); }
  int Rows() const { return static_cast<int>(text.size()); }

  // What BitmapFont::Print(column, row, s, set) in colour should leave; cells off screen are lost.
  Screen &Print(int column, int row, const std::string &s, int set, char colour = 'w') {
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
      int c = column + i;
      if (row < 0 || row >= Rows() || c < 0 || c >= Columns())
        continue;
      text[row][c] = s[i];
      sets[row][c] = set == 0 ? '0' : '1';
      colours[row][c] = colour;
    }
    return *this;
  }
};

// Cells of 11 x 16 pixels from the top left; a column counts when its middle pixel is on screen.
inline Screen ReadScreen(int width, int height) {
  Screen screen((width - 9) / 11 + 1, height / 16);
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  for (int row = 0; row < screen.Rows(); ++row) {
    for (int column = 0; column < screen.Columns(); ++column) {
      const int x = 11 * column + 8, y = height - 16 * row - 8;
      const unsigned char *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      if (p[1] < 100)
        continue;
      // The colour scales red and green; blue is scaled by 1 in both colours.
      const double scale = p[1] / 255.0;
      const int glyph = static_cast<int>(std::lround((p[0] / scale - 8) / 16)) +
                        16 * static_cast<int>(std::lround((p[2] - 8) / 16.0));
      const bool second = glyph >= 128;
      screen.text[row][column] = static_cast<char>(second ? glyph - 96 : glyph + 32);
      screen.sets[row][column] = second ? '1' : '0';
      screen.colours[row][column] = p[1] == 255 ? 'w' : std::abs(p[1] - 229.5) < 2 ? 'c' : '?';
    }
  }
  return screen;
}

// Row by row, so that a failure shows the lines that differ.
inline void ExpectScreen(const Screen &actual, const Screen &expected) {
  ASSERT_EQ(actual.Rows(), expected.Rows());
  for (int row = 0; row < expected.Rows(); ++row) {
    SCOPED_TRACE(testing::Message() << "text row " << row);
    EXPECT_EQ(actual.text[row], expected.text[row]);
    EXPECT_EQ(actual.sets[row], expected.sets[row]);
    EXPECT_EQ(actual.colours[row], expected.colours[row]);
  }
}

} // namespace glyphs
