// Text on screen read back against the glyphs of the program's own font sheet, for the end-to-end
// tests of the overlay and the help screen.
#pragma once

#include "harness.h"

#include <string>
#include <vector>

namespace e2e {

// The font sheet's glyphs: white on black, 16 x 16 cells; set 1 is 128 glyphs further on. Every
// glyph's ink lies within the 11 pixels a character advances, so each text cell on screen is its own
// glyph blended over the scene: white where the glyph is white, the scene where it is black.
class FontSheet {
public:
  explicit FontSheet(const std::string &path);
  bool Ok() const { return width_ == 256 && height_ == 256; }

  // Texel (x, y) of glyph g, y counted from the top of its cell.
  int Texel(int glyph, int x, int y) const {
    int sheetX = glyph % 16 * 16 + x, sheetY = 255 - (glyph / 16 * 16 + y); // The image is bottom-up.
    return red_[(static_cast<size_t>(sheetY) * width_ + sheetX) * 3];
  }

private:
  int width_ = 0, height_ = 0;
  std::vector<unsigned char> red_;
};

// Characters and their sets ('0', '1', '*' for a glyph alike in both) read from text cells, and how far the
// screen is from the glyphs read (the sum of channel differences).
struct Text {
  std::string chars, sets;
  double error = 0;
  std::string Trimmed() const { return chars.substr(0, chars.find_last_not_of(' ') + 1); }
};

// The printable character, in either set, whose glyph in the text colour best explains each cell:
// per channel the glyph times the colour, plus the scene times one minus that, the scene taken as
// the mean of the cell where the glyph is black. Unprinted cells read as spaces.
Text ReadText(const Image &screen, const FontSheet &font, const Rect &window, int column, int row, int length,
              const double (&colour)[3] = {1.0, 1.0, 1.0});

// The overlay's caption of each drawing mode, 1 to 4 (column 6 of the first line).
inline const char *const kModeCaptions[] = {
    nullptr,
    "Kresli_display - use display list",
    "Kresli_glBegin - direct draw with glBegin..",
    "Kresli_ArrayElement",
    "Kresli_glBegin_ - direct draw with glBegin..",
};

} // namespace e2e
