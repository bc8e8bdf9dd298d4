// A stand-in for the scene behind ResizeView, InitScene, ReleaseScene and ComposeFrame, so that the
// shell runs on the scripted backend without GL. Every call is noted in scripted::Calls() under
// its name, and what the shell must guarantee about it (a current context, one release per build)
// is recorded here.
#pragma once

#include <functional>
#include <vector>

namespace fake {

struct Resize {
  int width;
  int height;
  bool contextCurrent;
};

struct SceneState {
  // Set by the test.
  bool failInit = false;                  // The next InitScene fails, as when a texture is missing.
  bool escapeOnInit = false;              // The next InitScene reports a fatal data failure through KeyState.
  std::function<void()> onInit;           // Inside each successful InitScene.
  std::function<void(int frame)> onFrame; // Inside each ComposeFrame; frames count from 1.

  // Recorded.
  bool built = false;
  int builds = 0;
  int releases = 0; // ReleaseScene calls that found a scene to release.
  int releasesWithoutContext = 0;
  int frames = 0;
  int framesWithoutContext = 0;
  std::vector<Resize> resizes;
};

SceneState &Scene();
void ResetScene();

} // namespace fake
