// The key-state table shared by the window procedure (writer) and the per-frame readers.
#pragma once

#include <cstdint>

// One flag per Windows virtual-key code, 0 or 1. Entry 1 mirrors the left mouse button and entry 2
// the right one. Readers that act once per press take the entry (TakePress), so that auto-repeat
// acts again; the Esc entry doubles as the program's exit request.
extern unsigned char KeyState[256];

// A held key acts in every frame while its entry is set.
inline bool Held(int key) { return KeyState[key] != 0; }

// A key that acts once per press: true when the entry was set, which is then cleared.
inline bool TakePress(int key) {
  if (KeyState[key] == 0)
    return false;
  KeyState[key] = 0;
  return true;
}

// The exit request: the Esc entry, set by the user or by RequestFailureExit. The loop ends after
// the frame in which it is seen.
bool ExitRequested();

// Set together with the Esc entry by a fatal data failure during scene setup: the loop ends as for
// Esc, and the process then reports the failure in its exit status.
extern bool failureExitRequested;

// What a fatal data failure does after its message: ends the loop at its next pass with status 1.
void RequestFailureExit();

// The window procedure's writes. A key pressed and released between two frames would leave no
// trace in the table, so the release of a press that no frame has seen yet is held back until the
// next frame has read the table. Auto-repeated key-downs (pressed = false) are not new presses:
// held keys are released at once, as before. Entries outside the table are ignored.
void RecordKeyDown(std::uintptr_t entry, bool pressed);
void RecordKeyUp(std::uintptr_t entry);

// The window lost the keyboard: no key-up will come for the keys held now, so each is released as
// if its key-up had come (a tap no frame has seen yet still reaches one frame). The exit request
// of a fatal data failure is no key and stays.
void ReleaseHeldKeys();

// Called by the main loop once a pass has read the table (its frame, Esc and F1): applies the
// releases held back for it.
void ApplyHeldBackReleases();

// True when one of the entries first..last is down now: set, and not only by the latch keeping a
// tap (pressed and released since the last pass) for this pass.
bool AnyDown(int first, int last);

// Taps that one pass sees together were made in an order that the table alone does not show: among
// the entries first..last tapped since the last pass, the one pressed last; -1 when none was.
int LatestTap(int first, int last);

// A press that its reader leaves for a later pass: a tap's release held back for it waits until
// the entry has been taken, instead of being applied after this pass.
void KeepForLaterPass(int entry);

// Forgets every press and held-back release; KeyState itself is left as it is.
void ResetKeyLatch();
