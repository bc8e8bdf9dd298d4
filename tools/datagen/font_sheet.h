// The font sheet: 16 x 16 cells of 16 pixels, white glyphs on black, rendered with FreeType.
#pragma once

#include "image.h"

#include <string>

constexpr int kSheetCells = 16;
constexpr int kCellPixels = 16;

// Character set 0 (regular) puts code c at cell c - 32, character set 1 (bold) at cell c + 96;
// cell g lies in column g mod 16 and row g div 16 from the top. Only codes 33..126 have ink: 32 is
// the space and 127 has no visible form. False, with a message in error, when a font file cannot
// be used or a glyph would leave its cell.
bool MakeFontSheet(const std::string &regularFont, const std::string &boldFont, Image &sheet,
                   std::string &error);
