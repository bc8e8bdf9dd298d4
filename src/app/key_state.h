// The key-state table shared by the window procedure (writer) and the per-frame readers.
#pragma once

// One flag per Windows virtual-key code, 0 or 1. Entry 1 mirrors the left mouse button and entry 2
// the right one. Readers that act once per press clear the entry they consumed; the Esc entry
// doubles as the program's exit request.
extern unsigned char KeyState[256];

// Set together with the Esc entry by a fatal data failure during scene setup: the loop ends as for
// Esc, and the process then reports the failure in its exit status.
extern bool failureExitRequested;

// What a fatal data failure does after its message: ends the loop at its next pass with status 1.
void RequestFailureExit();
