/*
 * Waits on a modal error box, requests the exit and returns, so callers must still cope with null
 * arrays.
 */
#include "terrain/no_memory.h"

#include "core/key_state.h"
#include "platform/winapi.h"

void ReportNoMemory() {
  MessageBoxA(nullptr, "Chyba", "Malo pamete", MB_ICONERROR);
  RequestFailureExit();
}
