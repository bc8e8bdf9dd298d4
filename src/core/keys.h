// Every key the program reads, as the KeyState entry (virtual-key code) it reads.
#pragma once

#include "platform/virtual_keys.h"

// Letters: the code of a letter key is its capital's character code.
constexpr int kKeyF = 'F'; // Fog on/off.
constexpr int kKeyG = 'G'; // Flying on/off.
constexpr int kKeyH = 'H'; // Help screen while held.
constexpr int kKeyK = 'K'; // Top view while held.
constexpr int kKeyL = 'L'; // Lighting on/off.
constexpr int kKeyP = 'P'; // Wireframe on/off.
constexpr int kKeyR = 'R'; // Camera back to its start pose.
constexpr int kKeyS = 'S'; // Span apex at the eye; with Shift, 5 units ahead of it.
constexpr int kKeyT = 'T'; // Texturing on/off.

// The digit characters '0'..'9' select a drawing mode while held; VK_ADD and VK_SUBTRACT (the
// keypad's + and -) step it.
constexpr int kKeyModeUp = VK_ADD;
constexpr int kKeyModeDown = VK_SUBTRACT;

constexpr int kKeyExit = VK_ESCAPE; // Ends the loop; a failed setup sets it as the exit request.
constexpr int kKeyRebuild = VK_F1;  // Rebuilds the window with full screen inverted.

// Camera: VK_SHIFT slows every motion; VK_UP or the left button (VK_LBUTTON) forward, VK_DOWN or
// the right button (VK_RBUTTON) back, VK_HOME up, VK_END down, VK_LEFT and VK_RIGHT turn, VK_PRIOR
// and VK_NEXT (Page Up, Page Down) tilt.
