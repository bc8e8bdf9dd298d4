/*
 * Reads text back from a screenshot by matching each 11 x 16 cell against the printable glyphs of
 * both sets and keeping the one with the smallest colour error. The glyphs come from a bitmap
 * loaded once into FontSheet. Callers must check Ok() before reading, since Texel indexes the
 * pixels without a bounds check.
 */
#include "screen_text.h"

#include "formats/bitmap_reader.h"

#include <cmath>
#include <cstdlib>

namespace e2e {

// A failed read leaves both sizes 0, so Ok() is false.
FontSheet::FontSheet(const std::string &path) {
  if (RgbImage *image = ReadBitmapImage(path.c_str())) {
    width_ = image->width;
    height_ = image->height;
    red_.assign(image->pixels, image->pixels + static_cast<size_t>(width_) * height_ * 3);
    std::free(image->pixels);
    std::free(image);
  }
}

Text ReadText(const Image &screen, const FontSheet &font, const Rect &window, int column, int row, int length,
              const double (&colour)[3]) {
  Text text;
  for (int i = 0; i < length; ++i) {
    const int x0 = window.x + 11 * (column + i), y0 = window.y + 16 * row;
    // A cell past the right or bottom edge ends the reading, so the result can be shorter than
    // length.
    if (x0 + 11 > screen.Width() || y0 + 16 > screen.Height())
      break;
    Rgb cell[16][11];
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 11; ++x)
        cell[y][x] = screen.At(x0 + x, y0 + y);
    double bestError = 1e300;
    char bestChar = '?', bestSet = '?';
    double errors[2][127] = {};
    for (int set = 0; set <= 1; ++set) {
      for (int code = 32; code < 127; ++code) {
        // 'A' (65) in set 1 is glyph 161: column 1, row 10 of the sheet.
        const int glyph = code - 32 + 128 * set;
        double scene[3] = {0, 0, 0};
        int blank = 0;
        for (int y = 0; y < 16; ++y) {
          for (int x = 0; x < 11; ++x) {
            if (font.Texel(glyph, x, y) == 0) {
              scene[0] += cell[y][x].r, scene[1] += cell[y][x].g, scene[2] += cell[y][x].b;
              ++blank;
            }
          }
        }
        for (double &channel : scene)
          channel = blank > 0 ? channel / blank : 0.0;
        double error = 0;
        for (int y = 0; y < 16; ++y) {
          for (int x = 0; x < 11; ++x) {
            const double texel = font.Texel(glyph, x, y) / 255.0;
            const int actual[3] = {cell[y][x].r, cell[y][x].g, cell[y][x].b};
            for (int c = 0; c < 3; ++c) {
              const double source = texel * colour[c];
              // A half-lit texel in white over a scene of 100 should show 127.5 + 50 = 177.5.
              error += std::abs(actual[c] - (255.0 * source + scene[c] * (1.0 - source)));
            }
          }
        }
        errors[set][code] = error;
        // Strictly less: on a tie set 0 and the lower code win.
        if (error < bestError) {
          bestError = error;
          bestChar = static_cast<char>(code);
          bestSet = static_cast<char>('0' + set);
        }
      }
    }
    text.chars += bestChar;
    // A few glyphs, such as '_', are the same in both sets.
    const bool either = errors[0][static_cast<int>(bestChar)] == errors[1][static_cast<int>(bestChar)];
    text.sets += bestChar == ' ' ? ' ' : either ? '*' : bestSet;
    text.error += bestError;
  }
  return text;
}

} // namespace e2e
