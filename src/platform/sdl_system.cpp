// The cursor, the clocks and the stock resources: ShowCursor, GetCursorPos, SetCursorPos,
// QueryPerformanceFrequency, QueryPerformanceCounter, timeGetTime, LoadIconA, LoadCursorA.
#include "platform/sdl_backend.h"

#include <cstdio>

namespace {

// A window of the program is active and not minimised: only then is the cursor held.
bool WindowHoldsCursor() {
  const SdlBackend &backend = Backend();
  const PlatformWindow *window = backend.activeWindow;
  return backend.videoStarted && window != nullptr && window->visible && !window->minimized &&
         !window->destroying;
}

// The real pointer to a screen point: through the backend's own X connection where it reads the
// motion, so that the warp takes its place in that stream.
void WarpPointer(POINT point, bool beginsHold = false) {
  if (!WarpX11Pointer(point.x, point.y, beginsHold))
    SDL_WarpMouseGlobal(point.x, point.y);
}

void ApplyMouseMode(bool offNow) {
  SdlBackend &backend = Backend();
  if (!backend.videoStarted)
    return;
  const bool ownMotion = backend.x11Pointer != nullptr;
  // Taken back (activated, restored): the cursor starts at the hold point, so the first pass reads
  // no offset from wherever the pointer was left meanwhile. A hold that went on through an F1
  // rebuild keeps the travel made meanwhile.
  const bool held = WindowHoldsCursor();
  if (held && !backend.cursorWasHeld && backend.cursorCounter < 0)
    WarpPointer(backend.cursor.LastPut(), !backend.relativeMouse);
  backend.cursorWasHeld = held;
  const bool wanted =
      backend.cursorCounter < 0 && backend.boxesOpen == 0 && !backend.cursor.Refused() && held;
  if (wanted == backend.relativeMouse || (!wanted && !offNow))
    return;
  if (!wanted) {
    // The real pointer takes over where the program's cursor is, so no motion read later is lost.
    const POINT at = backend.cursor.Read();
    if (!ownMotion)
      SDL_SetRelativeMouseMode(SDL_FALSE);
    backend.relativeMouse = false;
    backend.cursor.StopHolding();
    if (WindowHoldsCursor())
      WarpPointer(at);
    return;
  }
  if (!ownMotion && SDL_SetRelativeMouseMode(SDL_TRUE) != 0) {
    if (backend.cursor.Refuse())
      std::fprintf(stderr,
                   "platform: SDL_SetRelativeMouseMode: %s; the pointer is warped back to its hold point "
                   "instead, and a move made between a read and the warp is lost\n",
                   SDL_GetError());
    return;
  }
  backend.relativeMouse = true;
  // Coming back to the window turns nothing: the first read is the hold point itself. Hidden, the
  // real pointer waits there (not possible on Wayland), and on X11 travel counts from there.
  PumpX11Pointer();
  backend.cursor.StartHolding();
  WarpPointer(backend.cursor.LastPut(), true);
}

} // namespace

void UpdateMouseMode() { ApplyMouseMode(false); }

void SettleMouseMode() { ApplyMouseMode(true); }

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
