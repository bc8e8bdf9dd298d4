// The SDL2 backend of winapi.h: its state record, the start of SDL's video, the delivery of window
// messages and the mouse mode. The other sdl_*.cpp files implement the calls, grouped by subject,
// on top of this one, which calls none of them.
//
// How each call maps onto SDL2
//
// Entry: main() (sdl_main.cpp) calls WinMain(module, null, the arguments joined by spaces,
//   SW_SHOWDEFAULT) and then ShutDownPlatform(), which frees leftovers and calls SDL_Quit. SDL's
//   video starts on the first call that needs it (window, display mode, cursor, message box). The
//   driver is SDL_VIDEODRIVER's when it is set; otherwise SDL chooses among the drivers that can
//   show something here (X11 when DISPLAY is set, Wayland when its socket exists, the console's),
//   never its invisible offscreen or dummy driver, and with none of them video fails with one line
//   that says why.
// Queue: PeekMessageA pumps SDL's events (SDL_PollEvent) and then takes the oldest posted message
//   that matches the filter; WM_QUIT comes from PostQuitMessage once nothing else matches.
//   Keys and mouse buttons are posted; WM_SIZE and WM_ACTIVATE are sent to the window procedure
//   while pumping, as Win32 delivers sent messages inside PeekMessage. DispatchMessageA calls the
//   procedure of the message's window. TranslateMessage makes no character messages.
// Keys (sdl_keys.cpp): one table from SDL scancodes to virtual-key codes. SDL_KEYDOWN (also its
//   auto-repeats) and SDL_KEYUP become WM_KEYDOWN / WM_KEYUP; with Alt held, for Alt itself and
//   for F10 they become WM_SYSKEYDOWN / WM_SYSKEYUP. lParam carries a repeat count of 1 and the
//   Alt, previous-state and transition bits, but no PC scan code.
// Mouse: SDL button events become WM_[LRM]BUTTONDOWN/UP, motion WM_MOUSEMOVE (one at a time in the
//   queue), with client coordinates in lParam and the MK_ button and modifier bits in wParam.
//   Key, button and motion events of a window that no longer exists are dropped (SDL releases every
//   key it believes down when the focused window is destroyed); those of no window go to the active
//   window. SDL then believes such a key up and drops its real release, so the backend watches the
//   X key events (SDL_SYSWMEVENT) and posts WM_KEYUP when that key's X release comes.
// Window events: SDL_WINDOWEVENT_SIZE_CHANGED -> WM_SIZE; MINIMIZED -> WM_SIZE(SIZE_MINIMIZED) and
//   WM_ACTIVATE(WA_INACTIVE, minimised); RESTORED -> WM_SIZE and WM_ACTIVATE(WA_ACTIVE);
//   FOCUS_GAINED / FOCUS_LOST -> WM_ACTIVATE with WM_SETFOCUS / WM_KILLFOCUS; CLOSE (the window
//   manager's WM_DELETE_WINDOW) -> WM_CLOSE posted. SDL_QUIT (SDL's own quit request; signals do
//   not make one, see below) -> WM_CLOSE posted to every window. DefWindowProcA destroys the window on
//   WM_CLOSE, turns Alt+F4 into WM_CLOSE and returns 0 for everything else.
// Classes: RegisterClassExA / UnregisterClassA keep a list of (name, instance) pairs, names
//   compared without case.
// Windows: CreateWindowExA creates a hidden SDL_WINDOW_OPENGL window of the given size and
//   position, borderless for WS_POPUP without a caption, resizable with WS_THICKFRAME, and sends
//   WM_CREATE and WM_SIZE before it returns. A WS_POPUP window at the size of the display mode set
//   by ChangeDisplaySettingsA becomes an SDL_WINDOW_FULLSCREEN window in that mode. ShowWindow ->
//   SDL_ShowWindow / SDL_HideWindow / SDL_MinimizeWindow / SDL_RestoreWindow, sending
//   WM_SHOWWINDOW and the activation; SetForegroundWindow -> SDL_RaiseWindow; SetFocus ->
//   SDL_SetWindowInputFocus. DestroyWindow sends the deactivation and WM_DESTROY, drops the
//   window's queued messages and calls SDL_DestroyWindow. GetClientRect -> SDL_GetWindowSize;
//   ClientToScreen adds SDL_GetWindowPosition; GetActiveWindow is the window that last took the
//   activation; GetSystemMetrics(SM_CXSCREEN / SM_CYSCREEN) -> SDL_GetDisplayBounds of display 0.
// Display mode: ChangeDisplaySettingsA matches the requested width x height against
//   SDL_GetDisplayMode of display 0 and records the mode; the full-screen window then switches to it
//   (SDL_SetWindowDisplayMode, SDL_WINDOW_FULLSCREEN). A null record takes every full-screen window
//   out of full screen (SDL_SetWindowFullscreen(0)), which restores the desktop mode.
// GL (sdl_gl.cpp): GetDC returns the window's one device context. The backend offers one pixel
//   format, index 1: double-buffered RGBA, at least 5 bits per colour, at least 16 depth bits, no
//   stencil, compatibility profile; its SDL_GL attributes are set before every SDL window is made.
//   wglCreateContext -> SDL_GL_CreateContext (the previous current context is restored, since a new
//   Win32 context is not current), wglMakeCurrent -> SDL_GL_MakeCurrent then
//   SDL_GL_SetSwapInterval(0), wglDeleteContext -> SDL_GL_DeleteContext, SwapBuffers ->
//   SDL_GL_SwapWindow. The GL library (SDL_GL_LoadLibrary) is held from video start to shutdown.
// Message boxes (sdl_message_box.cpp): SDL_ShowMessageBox with no parent unless an owner is given,
//   texts converted from Windows-1250 to UTF-8 by iconv, buttons left to right.
// Cursor and clocks (sdl_system.cpp): ShowCursor keeps the display counter and calls
//   SDL_ShowCursor. While the counter is below 0 and a window of the program is active and not
//   minimised, the cursor is held: on X11 the pointer is warped back to the hold point and its
//   travel read on the backend's own connection (sdl_x11_pointer.cpp), elsewhere SDL's relative
//   mouse mode is on (the pointer hidden and kept in the window). Either way
//   GetCursorPos gives the point of the last SetCursorPos plus the motion summed since, and
//   SetCursorPos takes off only the motion that was read (relative_cursor.h), so a move made between
//   the read and the put is kept. Otherwise GetCursorPos -> SDL_GetGlobalMouseState and SetCursorPos
//   -> SDL_WarpMouseGlobal, as where SDL refuses relative mode (said once on stderr);
//   QueryPerformanceFrequency / Counter -> SDL_GetPerformanceFrequency / Counter; timeGetTime is the
//   same counter in milliseconds, cut to 32 bits. LoadIconA / LoadCursorA return stock handles.
//
// Where the layer cannot match Win32
//
// - Window frames belong to the window manager and lie outside the client area: AdjustWindowRectEx
//   leaves the rectangle as it is, a window is created with its client size, and the position given
//   to CreateWindowExA places the client area (the window manager may move it to fit its frame).
//   Without a window manager no window has a frame.
// - The display mode changes when the full-screen window is shown, not inside
//   ChangeDisplaySettingsA, and only for that window; other windows never see a changed mode.
//   Colour depth cannot be chosen on X: among the modes of the requested size the one of the
//   requested depth is taken when listed, otherwise the deepest. A refresh rate is matched only
//   when DM_DISPLAYFREQUENCY asks for one. CDS_FULLSCREEN and 0 are the only flags understood.
// - One pixel format: ChoosePixelFormat returns it for every RGBA request (0 for colour-index), so
//   cColorBits, cDepthBits beyond 16, alpha, stencil and accumulation requests are not honoured.
// - SDL can release a context only by the window it was made current with: destroying a window
//   leaves no context current (Win32 keeps it current with a dead device context), and SwapBuffers
//   fails unless the window's device context is the current one.
// - Message boxes: the question icon is shown as SDL's information icon (SDL has no question
//   icon); the buttons read "OK", "Cancel", "Yes", "No" in English; a box closed by the window
//   manager answers IDOK, IDCANCEL or IDNO (Win32 disables closing a Yes/No box). Return presses
//   the first button; Esc presses OK in an OK box and Cancel in an OK/Cancel box, and does nothing
//   in a Yes/No box, as on Win32. Box types other than MB_OK, MB_OKCANCEL and MB_YESNO are not
//   shown. A box that SDL cannot show (no display; an X server without the core fonts SDL's box
//   needs) writes its caption and text to stderr and then asks on the terminal when standard
//   input is one, or takes the button Return would press and says so. SDL resets
//   its keyboard while a box is open, so keys held then arrive as released.
// - ShowCursor hides the cursor only over the program's windows; Win32 hides it while the
//   program is in front.
// - The cursor is held only while a window of the program is active and not minimised. Meanwhile
//   SetCursorPos moves nothing (it records the point) and GetCursorPos gives that point, not the
//   real pointer, so that nothing turns while the user works elsewhere; taken back, the cursor
//   starts at that point. Relative mode is switched off at the next event pump or message box, so
//   an F1 rebuild keeps summing the motion made during it. A box frees the pointer while it is open.
// - WM_CREATE carries no creation record (lParam 0). No WM_CHAR, WM_MOVE, WM_PAINT, WM_SYSCOMMAND
//   or non-client messages are sent. Child windows, GetDC(null) and integer class atoms as names
//   are not provided. A window side must lie in 1..16384 pixels.
// - SIGTERM, SIGINT and SIGHUP do not go through SDL (its handlers are off): they set the program's
//   own flag (termination.h), which the loop and the wait for a message box read.
#include "platform/sdl/sdl_backend.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define KORVALE_LEAK_CHECKED_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVALE_LEAK_CHECKED_AT_EXIT 1
#endif
#endif

#ifdef KORVALE_LEAK_CHECKED_AT_EXIT
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

namespace {

// An environment variable's value; null when it is unset or empty.
const char *NonEmptyVariable(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Whether the Wayland socket a client would connect to exists: WAYLAND_DISPLAY (wayland-0 when
// unset), an absolute path or a name in XDG_RUNTIME_DIR. Without it SDL's probe gets nothing but a
// complaint of libwayland's on stderr.
bool WaylandSocketExists() {
  const char *name = NonEmptyVariable("WAYLAND_DISPLAY");
  std::string path = name != nullptr ? name : "wayland-0";
  if (path[0] != '/') {
    const char *runtime = NonEmptyVariable("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/')
      return false;
    path = std::string(runtime) + "/" + path;
  }
  struct stat status = {};
  return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// SDL's drivers that can show a window here, in SDL's order, as a list for SDL_HINT_VIDEODRIVER:
// X11 when DISPLAY names a display, Wayland when its socket exists, and those of a console. SDL's
// invisible offscreen and dummy drivers (and evdev, input without a screen) are left out: a program
// that nobody can see or stop is worse than one that says it has no display.
std::string VisibleDrivers() {
  std::string drivers;
  for (int index = 0; index < SDL_GetNumVideoDrivers(); ++index) {
    const char *driver = SDL_GetVideoDriver(index);
    if (driver == nullptr || SDL_strcasecmp(driver, "offscreen") == 0 ||
        SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "evdev") == 0)
      continue;
    if (SDL_strcasecmp(driver, "x11") == 0 && NonEmptyVariable("DISPLAY") == nullptr)
      continue;
    if (SDL_strcasecmp(driver, "wayland") == 0 && !WaylandSocketExists())
      continue;
    drivers += (drivers.empty() ? "" : ",") + std::string(driver);
  }
  return drivers;
}

// The one line for a start with no display to show a window on, naming what is missing.
void ReportNoDisplay() {
  std::string why;
  if (const char *display = NonEmptyVariable("DISPLAY"))
    why = std::string("cannot open the X display \"") + display + "\" that DISPLAY names";
  else
    why = "DISPLAY is not set";
  if (const char *wayland = NonEmptyVariable("WAYLAND_DISPLAY"))
    why += std::string(WaylandSocketExists() ? "; cannot connect to the Wayland display \""
                                             : "; there is no Wayland display \"") +
           wayland + "\" that WAYLAND_DISPLAY names";
  std::fprintf(stderr, "korvale: no display found: %s\n", why.c_str());
}

} // namespace

SdlBackend &Backend() {
  // Built on first use: the frame timer's clocks are read during static initialisation.
  static SdlBackend backend;
  return backend;
}

// LeakSanitizer checks at exit, and it can only name (and so suppress) allocations of libraries that
// are still loaded then. The GL driver and its helpers are unloaded when the X connection closes,
// which leaves their exit-time allocations as nameless leaks; in sanitizer builds every library
// loaded when video starts and when a context is made is therefore kept until exit (RTLD_NODELETE).
// Other builds unload as before.
void KeepLibrariesLoadedForTheLeakCheck() {
#ifdef KORVALE_LEAK_CHECKED_AT_EXIT
  // Names first: the loader is not to be re-entered from inside its own iteration.
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info *info, std::size_t, void *list) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
          static_cast<std::vector<std::string> *>(list)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const std::string &name : names)
    dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

void ReportSdlFailure(const char *call) { std::fprintf(stderr, "platform: %s: %s\n", call, SDL_GetError()); }

bool StartVideo() {
  SdlBackend &backend = Backend();
  if (backend.videoStarted)
    return true;
  if (backend.videoFailed)
    return false;

  // Closing the last window must only post WM_CLOSE, and a full-screen window that loses the focus
  // stays as it is, as on Win32.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // A Wayland dock matches a window to its desktop entry by the app_id, which is the entry's id.
  // (X11's WM_CLASS stays the program's name, the entry's StartupWMClass.)
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "org.korvale.korvale", 0);
  const char *asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (asked == nullptr || *asked == '\0') {
    const std::string drivers = VisibleDrivers();
    // Over the environment: an empty SDL_VIDEODRIVER would otherwise keep the list from applying.
    if (drivers.empty() ||
        !SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE) ||
        SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      ReportNoDisplay();
      backend.videoFailed = true;
      return false;
    }
  } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    ReportSdlFailure("SDL_InitSubSystem(SDL_INIT_VIDEO)");
    backend.videoFailed = true;
    return false;
  }
  // SDL loads the GL library with its first GL window and unloads it with its last; holding it
  // until shutdown keeps a rebuild from reloading the driver, as Win32 keeps its GL library.
  if (SDL_GL_LoadLibrary(nullptr) != 0)
    ReportSdlFailure("SDL_GL_LoadLibrary");
  else
    backend.glLibraryLoaded = true;
  // The keyboard's X events show the real release of a key held while its window was destroyed.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  StartX11Pointer();
  KeepLibrariesLoadedForTheLeakCheck();
  backend.videoStarted = true;
  SDL_ShowCursor(backend.cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
  UpdateMouseMode();
  return true;
}

PlatformWindow *LiveWindow(HWND window) {
  if (window == nullptr)
    return nullptr;
  for (const std::unique_ptr<PlatformWindow> &record : Backend().windows)
    if (record.get() == window)
      return record.get();
  return nullptr;
}

PlatformWindow *WindowOfSdlId(Uint32 sdlId) {
  for (const std::unique_ptr<PlatformWindow> &record : Backend().windows)
    if (record->sdlId == sdlId)
      return record.get();
  return nullptr;
}

PlatformWindow *WindowOfDeviceContext(HDC deviceContext) {
  if (deviceContext == nullptr)
    return nullptr;
  for (const std::unique_ptr<PlatformWindow> &record : Backend().windows)
    if (&record->deviceContext == deviceContext)
      return record.get();
  return nullptr;
}

LRESULT SendToWindow(PlatformWindow *window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == nullptr || window->procedure == nullptr)
    return 0;
  return window->procedure(window, message, wParam, lParam);
}

void DropQueuedMessages(HWND window) {
  std::deque<MSG> &queue = Backend().queue;
  for (auto message = queue.begin(); message != queue.end();)
    message = message->hwnd == window ? queue.erase(message) : message + 1;
}

void SetActivation(PlatformWindow *window, bool active) {
  SdlBackend &backend = Backend();
  if (window->active == active && window->activeSentMinimized == window->minimized)
    return;
  HWND handle = window;
  if (active && backend.activeWindow != nullptr && backend.activeWindow != window)
    SetActivation(backend.activeWindow, false);
  // The procedure may destroy windows; each step looks its window up again.
  window = LiveWindow(handle);
  if (window == nullptr)
    return;
  bool focusChanges = window->active != active;
  window->active = active;
  window->activeSentMinimized = window->minimized;
  if (active) {
    backend.activeWindow = window;
  } else {
    if (backend.activeWindow == window)
      backend.activeWindow = nullptr;
    if (focusChanges)
      SendToWindow(window, WM_KILLFOCUS, 0, 0);
    window = LiveWindow(handle);
    if (window == nullptr)
      return;
  }
  SendToWindow(window, WM_ACTIVATE, MAKELONG(active ? WA_ACTIVE : WA_INACTIVE, window->minimized ? 1 : 0), 0);
  window = LiveWindow(handle);
  if (active && focusChanges && window != nullptr)
    SendToWindow(window, WM_SETFOCUS, 0, 0);
  UpdateMouseMode();
}

void ReportSize(PlatformWindow *window, WPARAM kind, int width, int height) {
  if (window->sizeKind == kind && window->reportedWidth == width && window->reportedHeight == height)
    return;
  window->sizeKind = kind;
  window->reportedWidth = width;
  window->reportedHeight = height;
  LPARAM size = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(width), static_cast<WORD>(height)));
  SendToWindow(window, WM_SIZE, kind, size);
}

bool WindowHoldsCursor() {
  const SdlBackend &backend = Backend();
  const PlatformWindow *window = backend.activeWindow;
  return backend.videoStarted && window != nullptr && window->visible && !window->minimized &&
         !window->destroying;
}

void WarpPointer(POINT point, bool beginsHold) {
  if (!WarpX11Pointer(point.x, point.y, beginsHold))
    SDL_WarpMouseGlobal(point.x, point.y);
}

namespace {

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
    // The offscreen driver has no pointer at all, so no move can be lost there: nothing to say.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (backend.cursor.Refuse() && (driver == nullptr || SDL_strcmp(driver, "offscreen") != 0))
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

void ShutDownPlatform() {
  SdlBackend &backend = Backend();
  if (backend.videoStarted) {
    StopWaylandPointer();
    SDL_GL_MakeCurrent(nullptr, nullptr);
    for (const std::unique_ptr<PlatformGlContext> &context : backend.contexts)
      SDL_GL_DeleteContext(context->sdlContext);
    for (const std::unique_ptr<PlatformWindow> &window : backend.windows)
      SDL_DestroyWindow(window->sdlWindow);
    if (backend.glLibraryLoaded)
      SDL_GL_UnloadLibrary();
  }
  backend.glLibraryLoaded = false;
  backend.contexts.clear();
  backend.windows.clear();
  backend.classes.clear();
  backend.queue.clear();
  backend.activeWindow = nullptr;
  backend.relativeMouse = false;
  backend.cursor.StopHolding();
  StopX11Pointer();
  backend.videoStarted = false;
  SDL_Quit();
}
