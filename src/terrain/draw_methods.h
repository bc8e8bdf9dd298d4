// The ways of drawing the terrain, one entry each: the drawMode that selects it, its routine, the
// overlay's caption and whether it draws the culled row spans. DrawTerrain, the overlay and the
// bench all read this table, so a new method is one entry plus its routine.
#pragma once

#include <functional>
#include <vector>

class Terrain;

// Distance in world units to which the culled methods' spans are trimmed: where the fog is full.
constexpr float kSpanRadius = 40.0f;

// The highest mode the keys select; methods added through the seam below use modes above it.
constexpr int kLastKeyMode = 10;

struct DrawMethod {
  int mode;            // The drawMode that selects it.
  const char *name;    // Short name, as the bench lists it: "1".."4" for the viewer's.
  const char *caption; // The overlay's mode caption; null shows none.
  bool culledSpans;    // Draws the row spans, which DrawTerrain refreshes first when the camera changed.
  std::function<void(Terrain &)> draw; // Leaves the triangles it submitted in triangleCount.
};

// The viewer's four methods, modes 1 to 4 in order.
const std::vector<DrawMethod> &ViewerDrawMethods();

// The method drawMode `mode` selects: one of the viewer's, else one added through the seam; null
// for a mode that draws nothing.
const DrawMethod *FindDrawMethod(int mode);

// Seam for a bench that draws reference paths in the viewer's own frames: methods beside the
// viewer's, under modes above kLastKeyMode so that no key reaches them and none replaces one of
// the viewer's. The caller keeps the list alive while it is installed; null removes it.
void InstallAddedDrawMethods(const std::vector<DrawMethod> *methods);
