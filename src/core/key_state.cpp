/*
 * Latches key presses between passes of the main loop, so that a tap shorter than a pass still
 * reaches a reader. Key events write KeyState and mark new presses as unseen; a key-up that meets
 * an unseen press is only noted. The readers then run, and ApplyHeldBackReleases must follow them
 * to clear the noted entries and restart the press order.
 */
#include "core/key_state.h"

#include "core/keys.h"

unsigned char KeyState[256] = {};

namespace {

// Entries pressed since the last pass read the table, and those of them released again meanwhile.
unsigned char pressedUnseen[sizeof KeyState] = {};
unsigned char releaseHeldBack[sizeof KeyState] = {};
// Entries whose reader left them for a later pass: ApplyHeldBackReleases passes them by once.
unsigned char keptForLater[sizeof KeyState] = {};
// The order of the presses since the last pass: 0 for none, then 1, 2, ...
unsigned pressOrder[sizeof KeyState] = {};
unsigned pressesSincePass = 0;

bool InTable(int first, int last) { return first >= 0 && last < static_cast<int>(sizeof KeyState); }

} // namespace

void RecordKeyDown(std::uintptr_t entry, bool pressed) {
  if (entry >= sizeof KeyState)
    return;
  KeyState[entry] = 1;
  // Down again before the pass ended: the earlier key-up must not clear a key that is now held.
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
    pressOrder[entry] = 0;
    // A kept entry stays latched for one call only, so its reader has to keep it again in each
    // pass.
    if (keptForLater[entry]) {
      keptForLater[entry] = 0;
      continue;
    }
    if (releaseHeldBack[entry])
      KeyState[entry] = 0;
    releaseHeldBack[entry] = 0;
    pressedUnseen[entry] = 0;
  }
  pressesSincePass = 0;
}

bool AnyDown(int first, int last) {
  if (!InTable(first, last))
    return false;
  for (int entry = first; entry <= last; ++entry)
    if (KeyState[entry] != 0 && !releaseHeldBack[entry])
      return true;
  return false;
}

int LatestTap(int first, int last) {
  if (!InTable(first, last))
    return -1;
  int latest = -1;
  for (int entry = first; entry <= last; ++entry) {
    // An entry already cleared by TakePress no longer counts. Taps ordered 1 and 2 give the
    // second; a tap kept from an earlier pass has order 0, so a new one outranks it.
    if (releaseHeldBack[entry] && KeyState[entry] != 0 &&
        (latest < 0 || pressOrder[entry] > pressOrder[latest]))
      latest = entry;
  }
  return latest;
}

void KeepForLaterPass(int entry) {
  if (InTable(entry, entry) && KeyState[entry] != 0)
    keptForLater[entry] = 1;
}

void ResetKeyLatch() {
  for (unsigned entry = 0; entry < sizeof KeyState; ++entry) {
    releaseHeldBack[entry] = 0;
    pressedUnseen[entry] = 0;
    pressOrder[entry] = 0;
    keptForLater[entry] = 0;
  }
  pressesSincePass = 0;
}

// Reads without clearing, so asking twice gives the same answer.
bool ExitRequested() { return Held(kKeyExit); }

bool failureExitRequested = false;

void RequestFailureExit() {
  KeyState[kKeyExit] = 1;
  failureExitRequested = true;
}
