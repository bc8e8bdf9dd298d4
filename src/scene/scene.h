// Scene setup and projection: the objects every frame draws with, built for each rendering context.
#pragma once

// The scene references themselves (font, heightField, terrain, mainCamera, topViewCamera) are in
// core/program_state.h; all five are set between InitScene and ReleaseScene.
#include "core/program_state.h"

// Viewport and perspective for a client size in pixels; a height of 0 counts as 1.
void ResizeView(int width, int height);

// Loads the textures, sets the fixed rendering state and creates the scene objects. False when
// texture loading failed (nothing is then created) or when an object could not be allocated (those
// made before it stay set, for ReleaseScene).
bool InitScene();

// Destroys the scene objects, clearing each reference; the rendering context must still be current.
void ReleaseScene();

// Seams for the tests: each is installed at this one place and is empty in the program.

// What ResizeView sets the perspective with: gluPerspective, unless another setter is installed
// (nullptr puts gluPerspective back). A test records the exact planes through it, which the
// single-precision matrix cannot show.
using PerspectiveSetter = void (*)(double fovy, double aspect, double zNear, double zFar);
void InstallPerspectiveSetter(PerspectiveSetter setter);

// Observe-or-replace hooks around scene set-up and release: a hook receives the real routine and
// decides whether and when to call it, so a test can look at the context before and after. An empty
// entry (the default) calls the routine directly.
struct SceneHooks {
  bool (*initScene)(bool (*realInit)()) = nullptr;
  void (*releaseScene)(void (*realRelease)()) = nullptr;
};
void InstallSceneHooks(const SceneHooks &hooks);
