// The per-frame terrain draw: the mode's routine, after the span refresh that follows the main
// camera. Here rather than in terrain/ because it reads the camera, which walks on the terrain.
#include "scene/frame.h"

#include "camera/camera.h"
#include "core/program_state.h"
#include "terrain/terrain.h"

namespace {

// Distance, in world units, to which the spans are trimmed: where the fog reaches full strength.
constexpr float kSpanRadius = 40.0f;

} // namespace

void DrawTerrain() {
  if (terrain == nullptr)
    return;
  switch (drawMode) {
  case 1:
    terrain->Kresli_display();
    return;
  case 2:
  case 3:
  case 4:
    break;
  default:
    return;
  }
  // The spans follow the main camera, also while the top view is shown, and only when it changed.
  if (mainCamera != nullptr && mainCamera->changeState != 0) {
    terrain->ComputeRowSpans(mainCamera->position, mainCamera->direction);
    terrain->TrimRowSpans(kSpanRadius, mainCamera->position, mainCamera->direction);
  }
  if (drawMode == 2)
    terrain->Kresli_glBegin();
  else if (drawMode == 3)
    terrain->Kresli_ArrayElement();
  else
    terrain->Kresli_glBegin_();
}
