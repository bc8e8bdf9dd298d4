// The cursor, the settable clocks and the stock resources: ShowCursor, GetCursorPos, SetCursorPos,
// QueryPerformanceFrequency, QueryPerformanceCounter, timeGetTime, LoadIconA, LoadCursorA.
#include "platform/scripted/scripted_backend.h"

#include <algorithm>

using namespace scripted_backend;

HICON LoadIconA(HINSTANCE, LPCSTR) { return reinterpret_cast<HICON>(std::uintptr_t{1}); }

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return reinterpret_cast<HCURSOR>(std::uintptr_t{1}); }

int ShowCursor(BOOL show) {
  Log(show ? "ShowCursor(TRUE)" : "ShowCursor(FALSE)");
  state->cursorCount += show ? 1 : -1;
  return state->cursorCount;
}

BOOL GetCursorPos(POINT *point) {
  if (point == nullptr)
    return FALSE;
  *point = state->cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // A clipped cursor stops at the clip's edge, the right and bottom ones inside it.
  if (state->clipped) {
    x = std::clamp(x, static_cast<int>(state->clip.left), static_cast<int>(state->clip.right) - 1);
    y = std::clamp(y, static_cast<int>(state->clip.top), static_cast<int>(state->clip.bottom) - 1);
  }
  state->cursor = {x, y};
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency) {
  if (frequency == nullptr)
    return FALSE;
  frequency->QuadPart = state->counterAvailable ? state->frequency : 0;
  return state->counterAvailable ? TRUE : FALSE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER *count) {
  if (count == nullptr || !state->counterAvailable)
    return FALSE;
  count->QuadPart = state->count;
  return TRUE;
}

DWORD timeGetTime() { return state->milliseconds; }
