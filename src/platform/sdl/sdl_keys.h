// Translation of SDL key events into the window messages and virtual-key codes of winapi.h. The
// interface takes plain integers so that it can be tested without SDL: a scancode is SDL's, which
// is the USB HID keyboard usage of the physical key.
#pragma once

#include "platform/winapi.h"

// The virtual-key code of a physical key, or 0 for a key the program's table does not know.
// Letters and digits follow the key's position (scancode), not the keyboard layout.
int VirtualKeyOfScancode(int scancode);

struct KeyMessage {
  UINT message;      // WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP; WM_NULL when untranslated.
  WPARAM virtualKey; // The virtual-key code.
};

// The message for a key going down (pressed) or up. altHeld: an Alt key is down at the time of the
// event. F10, Alt itself and any key while Alt is held are system keys.
KeyMessage TranslateKey(int scancode, bool pressed, bool altHeld);
