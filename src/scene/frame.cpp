// One frame: camera input, the view, the user's toggles and mode keys, the terrain, then the text.
#include "scene/frame.h"

#include "camera/camera.h"
#include "core/key_state.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "scene/bitmap_font.h"
#include "scene/frame_timer.h"
#include "scene/overlay.h"

#include <GL/gl.h>

#include <cmath>

namespace {

constexpr int kLastDrawMode = 10;

// A toggle acts once per key-down message: it consumes the entry, so auto-repeat flips it again.
void Toggle(int key, bool &flag) {
  if (TakePress(key))
    flag = !flag;
}

void ApplyModeKeys() {
  // With both step keys set only + acts; - stays set for a later frame, a tap of it included.
  if (TakePress(kKeyModeUp)) {
    if (drawMode != kLastDrawMode)
      ++drawMode;
    KeepForLaterPass(kKeyModeDown);
  } else if (TakePress(kKeyModeDown)) {
    if (drawMode != 0)
      --drawMode;
  }
  // Digits tapped so quickly that one frame sees several, with none held down: the one pressed
  // last is the user's choice.
  if (!AnyDown('0', '9')) {
    const int tapped = LatestTap('0', '9');
    if (tapped >= 0) {
      drawMode = tapped - '0';
      return;
    }
  }
  // Digits are held keys: the lowest of 1..9 this frame sees wins, taps included; 0 counts only
  // alone.
  for (int digit = 1; digit <= 9; ++digit) {
    if (Held('0' + digit)) {
      drawMode = digit;
      return;
    }
  }
  if (Held('0'))
    drawMode = 0;
}

} // namespace

void ComposeFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  mainCamera->HandleInput(framesPerSecond);

  // The top view replaces the view only; the spans keep following the main camera.
  const bool topView = Held(kKeyK);
  if (topView)
    topViewCamera->Look();

  Toggle(kKeyL, lightingOn);
  if (lightingOn)
    glEnable(GL_LIGHTING);
  Toggle(kKeyP, wireframeOn);
  glPolygonMode(GL_FRONT_AND_BACK, wireframeOn ? GL_LINE : GL_FILL);
  Toggle(kKeyT, texturingOn);
  if (texturingOn)
    glBindTexture(GL_TEXTURE_2D, textureNames[1]);
  else
    glDisable(GL_TEXTURE_2D);
  Toggle(kKeyG, flyingOn);
  Toggle(kKeyF, fogOn);
  if (fogOn && !topView)
    glEnable(GL_FOG);
  else
    glDisable(GL_FOG);
  ApplyModeKeys();

  glColor3f(1.0f, 1.0f, 1.0f);
  DrawTerrain();

  // Text is filled, unlit, textured and opaque whatever the terrain used.
  glDisable(GL_BLEND);
  glColor3f(1.0f, 1.0f, 1.0f);
  if (wireframeOn)
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);

  font->Begin();
  // A frame too short for the clock to see gives an infinite rate, which moves the camera by 0.
  const float elapsed = frameTimer.Elapsed();
  framesPerSecond = elapsed > 0.0f ? 1.0f / elapsed : HUGE_VALF;
  frameTimer.Restart();
  DrawOverlay();
  font->End();
}
