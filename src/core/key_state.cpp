/*
 * Latches key presses between passes, so that a tap shorter than a frame still reaches one pass.
 * RecordKeyDown sets the table entry at once; RecordKeyUp clears it, or defers the clear while the
 * press is unseen. ApplyHeldBackReleases closes the pass by carrying out the deferred clears and
 * emptying the latch.
 */
#include "core/key_state.h"

#include "core/keys.h"

unsigned char KeyState[256] = {};

namespace {

// Entries pressed since the last pass read the table, and those of them released again meanwhile.
unsigned char pressedUnseen[sizeof KeyState] = {};
unsigned char releaseHeldBack[sizeof KeyState] = {};
// The order of the presses since the last pass: 0 for none, then 1, 2, ...
unsigned pressOrder[sizeof KeyState] = {};
unsigned pressesSincePass = 0;

} // namespace

void RecordKeyDown(std::uintptr_t entry, bool pressed) {
  if (entry >= sizeof KeyState)
    return;
  KeyState[entry] = 1;
  // A new key-down cancels a release still held back, so down, up, down between two passes leaves
  // the key held.
  releaseHeldBack[entry] = 0;
  if (pressed) {
    pressedUnseen[entry] = 1;
    pressOrder[entry] = ++pressesSincePass;
  }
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
    pressOrder[entry] = 0;
  }
  pressesSincePass = 0;
}

int LatestPressAmongTaps(int first, int last) {
  if (first < 0 || last >= static_cast<int>(sizeof KeyState))
    return -1;
  bool tapped = false;
  int latest = -1;
  for (int entry = first; entry <= last; ++entry) {
    if (!pressedUnseen[entry])
      continue;
    // One release among the presses is enough: with entry 3 pressed, then 5, and only 3 released,
    // the result is 5, whose order 2 beats 1.
    tapped = tapped || releaseHeldBack[entry] != 0;
    if (latest < 0 || pressOrder[entry] > pressOrder[latest])
      latest = entry;
  }
  return tapped ? latest : -1;
}

void ResetKeyLatch() {
  for (unsigned entry = 0; entry < sizeof KeyState; ++entry) {
    releaseHeldBack[entry] = 0;
    pressedUnseen[entry] = 0;
    pressOrder[entry] = 0;
  }
  pressesSincePass = 0;
}

bool ExitRequested() { return Held(kKeyExit); }

bool failureExitRequested = false;

void RequestFailureExit() {
  KeyState[kKeyExit] = 1;
  failureExitRequested = true;
}
