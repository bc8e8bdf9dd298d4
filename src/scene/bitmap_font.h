// Text over the 3-D scene: 256 glyphs cut from the font sheet, one display list each.
#pragma once

class BitmapFont {
public:
  // Needs a current rendering context; builds the 256 glyph lists on the sheet's texture.
  explicit BitmapFont(unsigned int textureName);
  ~BitmapFont();
  BitmapFont(const BitmapFont &) = delete;
  BitmapFont &operator=(const BitmapFont &) = delete;

  // A pixel-based orthographic view of the configured screen size, with blending for text.
  void Begin();
  void End();

  // Column and row in text cells (11 pixels across, 16-pixel lines from the top); characterSet 0 or
  // 1 (larger acts as 1) selects the half of the sheet. Only between Begin and End.
  void Print(int column, int row, const char *text, int characterSet);

  unsigned int listBase;    // First of 256 consecutive display lists.
  unsigned int textureName; // The font sheet; owned by the texture table.
};
