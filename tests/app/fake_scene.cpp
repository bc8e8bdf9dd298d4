/*
 * Records what the shell asks of the scene and lets a test steer it, with no drawing at all. The
 * four scene functions note their call, then update one shared state that also holds the test's
 * switches and callbacks.
 */
#include "fake_scene.h"

#include "core/key_state.h"
#include "platform/scripted/scripted.h"
#include "scene/frame.h"
#include "scene/scene.h"

namespace fake {

SceneState &Scene() {
  static SceneState state;
  return state;
}

// Assigning a fresh state also drops the callbacks, which may refer to locals of a finished test.
void ResetScene() { Scene() = SceneState{}; }

} // namespace fake

void ResizeView(int width, int height) {
  scripted::Note("ResizeView");
  fake::Scene().resizes.push_back({width, height, scripted::ContextCurrent()});
}

// As the real scene: nothing is created when it fails, and a built scene hides the cursor once.
bool InitScene() {
  scripted::Note("InitScene");
  fake::SceneState &scene = fake::Scene();
  if (scene.failInit) {
    // Cleared at once, so only one setup fails.
    scene.failInit = false;
    return false;
  }
  scene.built = true;
  ++scene.builds;
  ShowCursor(FALSE);
  if (scene.escapeOnInit) {
    scene.escapeOnInit = false;
    RequestFailureExit();
  }
  if (scene.onInit)
    scene.onInit();
  return true;
}

void ReleaseScene() {
  scripted::Note("ReleaseScene");
  fake::SceneState &scene = fake::Scene();
  if (!scene.built)
    return;
  scene.built = false;
  ++scene.releases;
  if (!scripted::ContextCurrent())
    ++scene.releasesWithoutContext;
}

void ComposeFrame() {
  scripted::Note("ComposeFrame");
  fake::SceneState &scene = fake::Scene();
  // Counted before the callback, so the first frame is 1.
  ++scene.frames;
  if (!scripted::ContextCurrent())
    ++scene.framesWithoutContext;
  if (scene.onFrame)
    scene.onFrame(scene.frames);
}
