#include "core/key_state.h"

#include "core/keys.h"

unsigned char KeyState[256] = {};

namespace {

// Entries pressed since the last pass read the table, and those of them released again meanwhile.
unsigned char pressedUnseen[sizeof KeyState] = {};
unsigned char releaseHeldBack[sizeof KeyState] = {};

} // namespace

void RecordKeyDown(std::uintptr_t entry, bool pressed) {
  if (entry >= sizeof KeyState)
    return;
  KeyState[entry] = 1;
  releaseHeldBack[entry] = 0;
  if (pressed)
    pressedUnseen[entry] = 1;
}

void RecordKeyUp(std::uintptr_t entry) {
  if (entry >= sizeof KeyState)
    return;
  if (pressedUnseen[entry])
    releaseHeldBack[entry] = 1;
  else
    KeyState[entry] = 0;
}

void ReleaseHeldKeys() {
  for (unsigned entry = 0; entry < sizeof KeyState; ++entry) {
    if (KeyState[entry] == 0 || (entry == kKeyExit && failureExitRequested))
      continue;
    RecordKeyUp(entry);
  }
}

void ApplyHeldBackReleases() {
  for (unsigned entry = 0; entry < sizeof KeyState; ++entry) {
    if (releaseHeldBack[entry])
      KeyState[entry] = 0;
    releaseHeldBack[entry] = 0;
    pressedUnseen[entry] = 0;
  }
}

void ResetKeyLatch() {
  for (unsigned entry = 0; entry < sizeof KeyState; ++entry) {
    releaseHeldBack[entry] = 0;
    pressedUnseen[entry] = 0;
  }
}

bool ExitRequested() { return Held(kKeyExit); }

bool failureExitRequested = false;

void RequestFailureExit() {
  KeyState[kKeyExit] = 1;
  failureExitRequested = true;
}
