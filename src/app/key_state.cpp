/*
 * Stores the key flags and routes failure exits through Esc.
 */
#include "app/key_state.h"

#include "platform/winapi.h"

unsigned char KeyState[256] = {};
bool failureExitRequested = false;

void RequestFailureExit() {
  KeyState[VK_ESCAPE] = 1;
  // Esc alone would end with status 0.
  failureExitRequested = true;
}
