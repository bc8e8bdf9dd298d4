// The cursor, the clocks and the stock resources: ShowCursor, GetCursorPos, SetCursorPos,
// QueryPerformanceFrequency, QueryPerformanceCounter, timeGetTime, LoadIconA, LoadCursorA.
#include "platform/sdl/sdl_backend.h"

MouseFreedForBox::MouseFreedForBox() {
  ++Backend().boxesOpen;
  SettleMouseMode();
}

MouseFreedForBox::~MouseFreedForBox() {
  --Backend().boxesOpen;
  SettleMouseMode();
}

int ShowCursor(BOOL show) {
  SdlBackend &backend = Backend();
  backend.cursorCounter += show ? 1 : -1;
  // Before SDL's video starts the counter is only kept; StartVideo applies it.
  if (backend.videoStarted) {
    SDL_ShowCursor(backend.cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    UpdateMouseMode();
  }
  return backend.cursorCounter;
}

BOOL GetCursorPos(POINT *point) {
  if (point == nullptr || !StartVideo())
    return FALSE;
  SdlBackend &backend = Backend();
  if (backend.relativeMouse) {
    PumpX11Pointer();
    PumpWaylandPointer();
    *point = backend.cursor.Read();
    return TRUE;
  }
  // Not held (another window active, minimised, no window): the cursor reads where the program
  // left it, so that nothing turns while the user is elsewhere.
  if (!WindowHoldsCursor()) {
    *point = backend.cursor.LastPut();
    return TRUE;
  }
  int x = 0;
  int y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  *point = {x, y};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  if (!StartVideo())
    return FALSE;
  SdlBackend &backend = Backend();
  backend.cursor.Put({x, y});
  if (backend.relativeMouse) {
    // Motion is summed; the hidden real pointer follows where the driver lets it.
    WarpPointer({x, y});
    return TRUE;
  }
  if (!WindowHoldsCursor())
    return TRUE;
  if (WarpX11Pointer(x, y))
    return TRUE;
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
