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
  // Only modes 2 to 4 refresh the spans, so a change seen in a frame of another mode (mode 1 from
  // the start, or a walk in it) is kept for the next of theirs: they never draw an earlier pose.
  if (mainCamera != nullptr && mainCamera->changeState != 0)
    terrain->spansBehindCamera = true;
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
  if (mainCamera != nullptr && terrain->spansBehindCamera) {
    terrain->ComputeRowSpans(mainCamera->position, mainCamera->direction);
    terrain->TrimRowSpans(kSpanRadius, mainCamera->position, mainCamera->direction);
    terrain->spansBehindCamera = false;
  }
  if (drawMode == 2)
    terrain->Kresli_glBegin();
  else if (drawMode == 3)
    terrain->Kresli_ArrayElement();
  else
    terrain->Kresli_glBegin_();
}
