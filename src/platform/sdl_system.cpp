// The cursor, the clocks and the stock resources: ShowCursor, GetCursorPos, SetCursorPos,
// QueryPerformanceFrequency, QueryPerformanceCounter, timeGetTime, LoadIconA, LoadCursorA.
#include "platform/sdl_backend.h"

int ShowCursor(BOOL show) {
  SdlBackend &backend = Backend();
  backend.cursorCounter += show ? 1 : -1;
  // Before SDL's video starts the counter is only kept; StartVideo applies it.
  if (backend.videoStarted)
    SDL_ShowCursor(backend.cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return backend.cursorCounter;
}

BOOL GetCursorPos(POINT *point) {
  if (point == nullptr || !StartVideo())
    return FALSE;
  int x = 0;
  int y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  *point = {x, y};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  if (!StartVideo())
    return FALSE;
  return SDL_WarpMouseGlobal(x, y) == 0 ? TRUE : FALSE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency) {
  if (frequency == nullptr)
    return FALSE;
  frequency->QuadPart = static_cast<std::int64_t>(SDL_GetPerformanceFrequency());
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER *count) {
  if (count == nullptr)
    return FALSE;
  count->QuadPart = static_cast<std::int64_t>(SDL_GetPerformanceCounter());
  return TRUE;
}

DWORD timeGetTime() {
  // The performance counter runs from system start on Linux; in milliseconds it wraps at 2^32.
  Uint64 frequency = SDL_GetPerformanceFrequency();
  Uint64 count = SDL_GetPerformanceCounter();
  Uint64 milliseconds = count / frequency * 1000 + count % frequency * 1000 / frequency;
  return static_cast<DWORD>(milliseconds);
}

HICON LoadIconA(HINSTANCE, LPCSTR) { return &Backend().stockIcon; }

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return &Backend().stockCursor; }
