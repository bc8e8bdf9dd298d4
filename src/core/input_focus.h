// Whether the program's window has the user's input. The window procedure records activation and
// minimising; the camera control holds the cursor only while the window is active and not
// minimised, so that another program's window, or the desktop, gets the mouse back.
#pragma once

// WM_ACTIVATE: active unless its low word is WA_INACTIVE; minimised by the flag of its high word.
void RecordWindowActivation(bool active, bool minimised);
// WM_SIZE: SIZE_MINIMIZED, or another kind that shows the window again.
void RecordWindowMinimised(bool minimised);

// The cursor is held at its screen point and read for turns only while this is true.
bool CursorHeld();

// True once after the hold began again: that pass puts the cursor at the hold point and reads no
// offset, so that where the cursor went meanwhile does not turn the view.
bool TakeCursorHoldResumed();

// Back to the start: active, not minimised, nothing to resume.
void ResetInputFocus();
