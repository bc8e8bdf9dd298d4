// The per-frame terrain draw: the mode's method from the methods table, after the span refresh that
// follows the main camera. Here rather than in terrain/ because it reads the camera, which walks on
// the terrain.
#include "scene/frame.h"

#include "camera/camera.h"
#include "core/program_state.h"
#include "terrain/draw_methods.h"
#include "terrain/terrain.h"

void DrawTerrain() {
  if (terrain == nullptr)
    return;
  // Only the culled methods refresh the spans, so a change seen in a frame of another mode (mode 1
  // from the start, or a walk in it) is kept for the next of theirs: they never draw an earlier pose.
  if (mainCamera != nullptr && mainCamera->changeState != 0)
    terrain->spansBehindCamera = true;
  const DrawMethod *method = FindDrawMethod(drawMode);
  if (method == nullptr)
    return;
  // The spans follow the main camera, also while the top view is shown, and only when it changed.
  if (method->culledSpans && mainCamera != nullptr && terrain->spansBehindCamera) {
    terrain->ComputeRowSpans(mainCamera->position, mainCamera->direction);
    terrain->TrimRowSpans(kSpanRadius, mainCamera->position, mainCamera->direction);
    terrain->spansBehindCamera = false;
  }
  method->draw(*terrain);
}
