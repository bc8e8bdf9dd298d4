#include "core/input_focus.h"

namespace {

// At start the window about to be created is taken as active: it is shown and activated before
// the scene (and the cameras that put the cursor at its point) is built.
bool active = true;
bool minimised = false;
bool resumed = false;

void Update(bool nowActive, bool nowMinimised) {
  const bool wasHeld = CursorHeld();
  active = nowActive;
  minimised = nowMinimised;
  if (!wasHeld && CursorHeld())
    resumed = true;
}

} // namespace

void RecordWindowActivation(bool nowActive, bool nowMinimised) { Update(nowActive, nowMinimised); }

void RecordWindowMinimised(bool nowMinimised) { Update(active, nowMinimised); }

bool CursorHeld() { return active && !minimised; }

bool TakeCursorHoldResumed() {
  const bool was = resumed;
  resumed = false;
  return was;
}

void ResetInputFocus() {
  active = true;
  minimised = false;
  resumed = false;
}
