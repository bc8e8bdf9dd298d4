// The statistics that make the drawing methods comparable, the mode caption and the help screen.
#include "scene/overlay.h"

#include "core/key_state.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "scene/bitmap_font.h"
#include "terrain/draw_methods.h"
#include "terrain/terrain.h"

#include <GL/gl.h>

namespace {

// The caption of the methods table; none for a mode that draws nothing.
const char *ModeCaption(int mode) {
  const DrawMethod *method = FindDrawMethod(mode);
  return method != nullptr ? method->caption : nullptr;
}

struct HelpLine {
  int row;
  const char *text;
};

// Character set 1, column 15; rows 10 and 17..19 stay empty.
constexpr HelpLine kControls[] = {
    {8, "T - on/off texturing"},
    {9, "P - change polygon mode - drawing lines"},
    {11, "F - on/off fog"},
    {12, "G - on/off flying"},
    {13, "K - switch on perpendicularly view to terrain"},
    {14, "1,2,3 - change mode of drawing"},
    {15, "S - move clip plane fordward so that are on edge of screen"},
    {16, "Shift+S - move clip plane fordward so that are in screen"},
    {20, "R - reset camera"},
    {21, "H - help"},
    {22, "mouse, button on mouse - moving"},
    {23, "arrow, Page Up,Page Down - moving"},
    {24, "Home, End - moving up and down"},
    {25, "shift - slow moving"},
};

// Prints through the font's current view, so it runs only inside the Begin and End pair that
// encloses DrawOverlay. The tint set before the second line lasts until white is restored, which
// keeps the lines below it untinted.
void DrawHelp() {
  font->Print(15, 3, "Program: Korvale", 0);
  glColor3f(0.9f, 0.9f, 1.0f);
  font->Print(8, 4, "by the Korvale developers - see README.md", 0);
  glColor3f(1.0f, 1.0f, 1.0f);
  font->Print(10, 6, "Control keys:", 0);
  for (const HelpLine &line : kControls)
    font->Print(15, line.row, line.text, 1);
}

} // namespace

void DrawOverlay() {
  // DrawTerrain has already run in this frame. In a mode without a method it leaves the count
  // alone, so the last drawn total stays.
  const int triangles = terrain->triangleCount;
  // One buffer serves all three numbers because Print consumes the text before returning.
  font->Print(0, 0, FormatGeneral(framesPerSecond, 4, numberText), 0);
  // Eight digits keep counts below 100000000 out of exponent form; trailing zeros go but the point
  // stays, so 12000 prints as "12000.".
  font->Print(20, 1, FormatGeneral(triangles, 8, numberText), 0);
  font->Print(0, 1, "Triangles on scene:", 0);
  // The product is taken in double, beyond int's range if need be: 100000000 prints as "1.e+008",
  // and zero triangles at an infinite rate as "nan".
  font->Print(22, 2, FormatGeneral(static_cast<double>(triangles) * framesPerSecond, 8, numberText), 0);
  font->Print(0, 2, "Triangles per second:", 0);
  if (const char *caption = ModeCaption(drawMode))
    font->Print(6, 0, caption, 1);
  if (Held(kKeyH))
    DrawHelp();
}
