#include "scene/bitmap_font.h"

#include "core/program_state.h"

#include <GL/gl.h>

#include <cstring>

namespace {

constexpr int kGlyphCount = 256;
constexpr float kCell = 0.0625f;    // One of 16 sheet cells, in texture coordinates.
constexpr int kGlyphSize = 16;      // Quad side, pixels.
constexpr int kAdvance = 11;        // Pen step after each glyph, pixels; neighbours overlap by 5.
constexpr unsigned kFirstCode = 32; // Character code of glyph 0 in set 0.

} // namespace

BitmapFont::BitmapFont(unsigned int sheetTexture) : listBase(0), textureName(sheetTexture) {
  listBase = glGenLists(kGlyphCount);
  glBindTexture(GL_TEXTURE_2D, textureName);
  for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
    // Column from the left, row from the top of the sheet (row 0 has t from 0.9375 to 1).
    float s0 = static_cast<float>(glyph % 16) * kCell;
    float t1 = 1.0f - static_cast<float>(glyph / 16) * kCell;
    float t0 = t1 - kCell;
    glNewList(listBase + static_cast<unsigned>(glyph), GL_COMPILE);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2i(0, 0);
    glTexCoord2f(s0 + kCell, t0);
    glVertex2i(kGlyphSize, 0);
    glTexCoord2f(s0 + kCell, t1);
    glVertex2i(kGlyphSize, kGlyphSize);
    glTexCoord2f(s0, t1);
    glVertex2i(0, kGlyphSize);
    glEnd();
    glTranslatef(static_cast<float>(kAdvance), 0.0f, 0.0f);
    glEndList();
  }
}

BitmapFont::~BitmapFont() { glDeleteLists(listBase, kGlyphCount); }

void BitmapFont::Begin() {
  // Adds the glyph's colour and keeps the scene where the glyph is black.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
  glEnable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, textureName);
  glDisable(GL_DEPTH_TEST);
  // Pixels of the configured screen size, not the window's client size.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, DisplaySettings.width, 0, DisplaySettings.height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
}

void BitmapFont::End() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
}

void BitmapFont::Print(int column, int row, const char *text, int characterSet) {
  if (characterSet > 1)
    characterSet = 1;
  glLoadIdentity();
  glTranslatef(static_cast<float>(kAdvance * column),
               static_cast<float>(DisplaySettings.height - kGlyphSize * (row + 1)), 0.0f);
  // Set 0 maps code c to glyph c - 32, set 1 to glyph c + 96 (128 further on). Unsigned
  // arithmetic: a base below 32 wraps, as GL's own list-name sums do.
  glListBase(listBase - kFirstCode + 128u * static_cast<unsigned>(characterSet));
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_BYTE, text);
}
