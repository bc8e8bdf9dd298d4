// The key-state table shared by the window procedure (writer) and the per-frame readers.
#pragma once

// One flag per Windows virtual-key code, 0 or 1. Entry 1 mirrors the left mouse button and entry 2
// the right one. Readers that act once per press clear the entry they consumed; the Esc entry
// doubles as the program's exit request.
extern unsigned char KeyState[256];
