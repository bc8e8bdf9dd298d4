#include "font_sheet.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// At 15 pixels per em a DejaVu Sans Mono glyph advances 9 pixels and fits its cell from the tops of
// brackets to the bottoms of descenders, leaving 2 pixels between characters drawn 11 apart.
constexpr int kPixelsPerEm = 15;
// Rows of the cell above the baseline; the rest take the descenders.
constexpr int kBaseline = 12;
// Pen position in the cell, so that glyphs whose ink starts left of the pen still fit.
constexpr int kPenX = 1;
// Ink must stay in the first 11 columns, the advance of the text, so neighbouring glyph quads,
// which overlap by 5 pixels, never draw over one another.
constexpr int kInkColumns = 11;

constexpr int kFirstInked = 33;
constexpr int kLastInked = 126;

bool DrawFace(FT_Library library, const std::string &path, int firstCell, Image &sheet, std::string &error) {
  FT_Face face;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    error = "cannot open font " + path;
    return false;
  }
  bool ok = FT_Set_Pixel_Sizes(face, 0, kPixelsPerEm) == 0;
  for (int code = kFirstInked; ok && code <= kLastInked; ++code) {
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) {
      error = "cannot render character " + std::to_string(code) + " of " + path;
      ok = false;
      break;
    }
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap &bitmap = glyph->bitmap;
    const int cell = firstCell + code - 32;
    const int cellX = (cell % kSheetCells) * kCellPixels;
    const int cellY = (cell / kSheetCells) * kCellPixels;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const int value = bitmap.buffer[row * bitmap.pitch + column];
        if (value == 0)
          continue;
        const int x = kPenX + glyph->bitmap_left + static_cast<int>(column);
        const int y = kBaseline - glyph->bitmap_top + static_cast<int>(row);
        if (x < 0 || x >= kInkColumns || y < 0 || y >= kCellPixels) {
          error = "character " + std::to_string(code) + " of " + path + " does not fit its cell";
          ok = false;
          break;
        }
        std::uint8_t *p = sheet.At(cellX + x, cellY + y);
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(value);
      }
      if (!ok)
        break;
    }
  }
  FT_Done_Face(face);
  return ok;
}

} // namespace

bool MakeFontSheet(const std::string &regularFont, const std::string &boldFont, Image &sheet,
                   std::string &error) {
  sheet = Image(kSheetCells * kCellPixels, kSheetCells * kCellPixels);
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) {
    error = "cannot start FreeType";
    return false;
  }
  const bool ok =
      DrawFace(library, regularFont, 0, sheet, error) && DrawFace(library, boldFont, 128, sheet, error);
  FT_Done_FreeType(library);
  return ok;
}
