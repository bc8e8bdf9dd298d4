// Process entry, the message loop and the window procedure.
#pragma once

#include "platform/winapi.h"

extern HINSTANCE moduleInstance; // Given to WinMain; the window class is registered with it.
extern bool windowActive;        // Cleared while the window is minimised; frames are composed only while set.

// Records keys and mouse buttons in KeyState and releases them when the focus goes, tracks
// activation and minimising (core/input_focus.h) and passes size changes on.
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
