#include "core/input_focus.h"

#include "core/key_state.h"

namespace {

struct InputFocus {
  // At start the window about to be created is taken as active: it is shown and activated before
  // the scene (and the cameras that put the cursor at its point) is built.
  bool active = true;
  bool minimised = false;
  bool letGo = false; // Until the user is back (RecordUserInput) or the window is activated.
  bool resumed = false;
};
InputFocus focus;

void Update(const InputFocus &now) {
  const bool wasHeld = CursorHeld();
  const bool resumed = focus.resumed;
  focus = now;
  focus.resumed = resumed || (!wasHeld && CursorHeld());
}

} // namespace

void RecordWindowActivation(bool nowActive, bool nowMinimised) {
  InputFocus now = focus;
  now.active = nowActive;
  now.minimised = nowMinimised;
  // An activation is news from the system that the user is here, or has gone.
  now.letGo = false;
  Update(now);
}

void RecordWindowMinimised(bool nowMinimised) {
  InputFocus now = focus;
  now.minimised = nowMinimised;
  Update(now);
}

void RecordCursorLetGo() {
  InputFocus now = focus;
  now.letGo = true;
  Update(now);
  ReleaseHeldKeys();
}

void RecordUserInput() {
  if (!focus.letGo)
    return;
  InputFocus now = focus;
  now.letGo = false;
  Update(now);
}

bool CursorHeld() { return focus.active && !focus.minimised && !focus.letGo; }

bool TakeCursorHoldResumed() {
  const bool was = focus.resumed;
  focus.resumed = false;
  return was;
}

void ResetInputFocus() { focus = InputFocus(); }
