// Whether the program's window has the user's input. The window procedure records activation and
// minimising; the camera control holds the cursor only while the window is active and not
// minimised, so that another program's window, or the desktop, gets the mouse back.
#pragma once

// WM_ACTIVATE: active unless its low word is WA_INACTIVE; minimised by the flag of its high word.
void RecordWindowActivation(bool active, bool minimised);
// WM_SIZE: SIZE_MINIMIZED, or another kind that shows the window again.
void RecordWindowMinimised(bool minimised);

// The system let go of the cursor that the window kept inside its client area, and told the window
// nothing (Wine without a window manager, when another window takes the focus): the user is
// elsewhere, so every held key is released and the hold waits until they are back.
void RecordCursorLetGo();
// A key pressed or a mouse button pressed in the window: the user is back, if the cursor was let go.
void RecordUserInput();

// The cursor is held at its screen point and read for turns only while this is true.
bool CursorHeld();

// True once after the hold began again: that pass puts the cursor at the hold point and reads no
// offset, so that where the cursor went meanwhile does not turn the view.
bool TakeCursorHoldResumed();

// Back to the start: active, not minimised, nothing to resume.
void ResetInputFocus();
