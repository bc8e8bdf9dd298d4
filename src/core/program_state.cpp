/*
 * Defines the shared state with its starting values. ResetProgramState repeats the frame-state
 * values by hand, so a changed default must be changed in both places.
 */
#include "core/program_state.h"

#include "core/input_focus.h"
#include "core/key_state.h"

#include <algorithm>
#include <iterator>

DisplaySettingsRecord DisplaySettings;

int drawMode = 2;
bool lightingOn = false;
bool wireframeOn = false;
bool texturingOn = true;
bool fogOn = true;
bool flyingOn = false;
float framesPerSecond = 0.0f;

BitmapFont *font = nullptr;
HeightField *heightField = nullptr;
Terrain *terrain = nullptr;
Camera *mainCamera = nullptr;
Camera *topViewCamera = nullptr;

unsigned int textureNames[kTextureCount] = {};

void ResetProgramState() {
  std::fill(std::begin(KeyState), std::end(KeyState), 0);
  ResetKeyLatch();
  ResetInputFocus();
  failureExitRequested = false;
  // A fresh record brings back the member defaults, so no values are repeated here.
  DisplaySettings = DisplaySettingsRecord{};
  drawMode = 2;
  lightingOn = false;
  wireframeOn = false;
  texturingOn = true;
  fogOn = true;
  flyingOn = false;
  framesPerSecond = 0.0f;
}
