// Window classes, windows, showing and focus, the client rectangle and the display mode:
// RegisterClassExA, UnregisterClassA, CreateWindowExA, DestroyWindow, ShowWindow,
// SetForegroundWindow, SetFocus, GetActiveWindow, GetClientRect, ClientToScreen, AdjustWindowRectEx,
// GetSystemMetrics, ChangeDisplaySettingsA.
#include "formats/text_encoding.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/window_icon_rgba.h"

#include <algorithm>

namespace {

// Registered class atoms, as Win32 numbers them.
constexpr unsigned kFirstClassAtom = 0xC000;
constexpr unsigned kLastClassAtom = 0xFFFF;

// SDL_strcasecmp returns 0 for equal names, so "GameWnd" and "GAMEWND" name the same class.
bool SameName(const std::string &a, const char *b) {
  // Class names compare without case, like Win32's.
  return SDL_strcasecmp(a.c_str(), b) == 0;
}

// A class is identified by name and instance together, so two instances may each register the same
// name. The result points into the classes vector: a later registration or removal can move the
// records, so use the pointer before anything that might do either.
WindowClassRecord *FindClass(const char *name, HINSTANCE instance) {
  if (name == nullptr)
    return nullptr;
  for (WindowClassRecord &record : Backend().classes)
    if (record.instance == instance && SameName(record.name, name))
      return &record;
  return nullptr;
}

// The attributes of the one pixel format; SDL chooses the X visual from them when it makes a window.
void SetPixelFormatAttributes() {
  // Starts from SDL's defaults so that no attribute set earlier survives. The sizes below are
  // minimums: a driver may give 8 bits per colour where 5 are asked for.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

void ClientSize(const PlatformWindow *window, int *width, int *height) {
  SDL_GetWindowSize(window->sdlWindow, width, height);
}

// The best listed mode of the requested size, or false when the display has none.
bool FindDisplayMode(const DEVMODEA &request, SDL_DisplayMode *found) {
  // Size fields the request does not mark as set in dmFields fall back to the desktop's. A depth
  // of 0 then means no preference, since no listed mode has 0 bits.
  SDL_DisplayMode current;
  if (SDL_GetDesktopDisplayMode(0, &current) != 0)
    return false;
  int width = (request.dmFields & DM_PELSWIDTH) != 0 ? static_cast<int>(request.dmPelsWidth) : current.w;
  int height = (request.dmFields & DM_PELSHEIGHT) != 0 ? static_cast<int>(request.dmPelsHeight) : current.h;
  int depth = (request.dmFields & DM_BITSPERPEL) != 0 ? static_cast<int>(request.dmBitsPerPel) : 0;
  int refresh =
      (request.dmFields & DM_DISPLAYFREQUENCY) != 0 ? static_cast<int>(request.dmDisplayFrequency) : 0;

  // A Wayland client cannot change the output's mode: SDL lists smaller sizes that it would only
  // scale up to the output, so full screen is offered at the output's own size alone.
  const char *driver = SDL_GetCurrentVideoDriver();
  // Depth and refresh rate are ignored here: only the size decides.
  if (driver != nullptr && SDL_strcmp(driver, "wayland") == 0) {
    if (width != current.w || height != current.h)
      return false;
    *found = current;
    return true;
  }

  bool any = false;
  int count = SDL_GetNumDisplayModes(0);
  for (int index = 0; index < count; ++index) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, index, &mode) != 0 || mode.w != width || mode.h != height)
      continue;
    // A refresh rate of 0 or 1 stands for the default rate in Win32, so only values above 1 filter
    // the list.
    if (refresh > 1 && mode.refresh_rate != refresh)
      continue;
    // Counts the bits that carry colour, so a 32-bit XRGB mode gives 24. A request for 32 then
    // matches no such mode by depth and keeps the first one of the right size. A request for 16
    // takes the 24-bit mode first, replaces it when a 16-bit one turns up, and keeps that one
    // against later matches.
    int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    // SDL lists the deepest modes first, so the first match is the deepest unless one has the
    // requested depth.
    if (!any || (bits == depth && static_cast<int>(SDL_BITSPERPIXEL(found->format)) != depth)) {
      *found = mode;
      any = true;
    }
  }
  return any;
}

} // namespace

ATOM RegisterClassExA(const WNDCLASSEXA *windowClass) {
  if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA) ||
      windowClass->lpszClassName == nullptr || windowClass->lpszClassName[0] == '\0')
    return 0;
  // A second registration of a name under the same instance fails and leaves the first as it is.
  if (FindClass(windowClass->lpszClassName, windowClass->hInstance) != nullptr)
    return 0;
  // The lowest free atom, so that registering and unregistering on every rebuild never runs out.
  std::vector<WindowClassRecord> &classes = Backend().classes;
  // The counter is wider than 16 bits so that it can pass 0xFFFF and end the loop. With all 0x4000
  // atoms taken, the function returns 0.
  for (unsigned atom = kFirstClassAtom; atom <= kLastClassAtom; ++atom) {
    auto taken = [atom](const WindowClassRecord &record) { return record.atom == atom; };
    if (std::none_of(classes.begin(), classes.end(), taken)) {
      classes.push_back({windowClass->lpszClassName, windowClass->hInstance, windowClass->lpfnWndProc,
                         static_cast<ATOM>(atom), 0});
      return static_cast<ATOM>(atom);
    }
  }
  return 0;
}

// Refused while windows of the class exist, so DestroyWindow can still find the class to lower its
// count.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  WindowClassRecord *record = FindClass(className, instance);
  if (record == nullptr || record->liveWindows > 0)
    return FALSE;
  std::vector<WindowClassRecord> &classes = Backend().classes;
  classes.erase(classes.begin() + (record - classes.data()));
  return TRUE;
}

// Makes the SDL window hidden, registers its record, then sends WM_CREATE, reports the first size
// and, for WS_VISIBLE, shows it. The window procedure may destroy the window along the way, so the
// handle is looked up again before each further use, and null is returned once it is gone. Child
// windows are not supported: any parent fails.
HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU, HINSTANCE instance, void *) {
  WindowClassRecord *windowClass = FindClass(className, instance);
  if (windowClass == nullptr || parent != nullptr)
    return nullptr;
  if (width < 1 || height < 1 || width > kLargestWindowSide || height > kLargestWindowSide)
    return nullptr;
  if (!StartVideo())
    return nullptr;

  SdlBackend &backend = Backend();
  bool popup = (style & WS_POPUP) != 0;
  // Only a popup of exactly the size chosen through ChangeDisplaySettingsA becomes full screen.
  // After a change to 1024x768, a 1024x768 popup does, and a 1024x700 one is an ordinary window.
  bool fullscreen =
      popup && backend.modeChanged && width == backend.changedMode.w && height == backend.changedMode.h;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  // WS_CAPTION is made of two bits, so the whole mask is compared: one bit alone is a border
  // without a title bar.
  if (popup && (style & WS_CAPTION) != WS_CAPTION)
    flags |= SDL_WINDOW_BORDERLESS;
  if ((style & WS_THICKFRAME) != 0)
    flags |= SDL_WINDOW_RESIZABLE;
  if (fullscreen)
    flags |= SDL_WINDOW_FULLSCREEN;

  SetPixelFormatAttributes();
  SDL_Window *sdlWindow =
      SDL_CreateWindow(Windows1250ToUtf8(title != nullptr ? title : "").c_str(), x, y, width, height, flags);
  if (sdlWindow == nullptr) {
    ReportSdlFailure("SDL_CreateWindow");
    return nullptr;
  }
  // The picture docks and task bars show for the window; without it they show none.
  if (SDL_Surface *icon = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<unsigned char *>(kWindowIconRgba), kWindowIconRgbaSize, kWindowIconRgbaSize, 32,
          kWindowIconRgbaSize * 4, SDL_PIXELFORMAT_RGBA32)) {
    // SDL keeps its own copy of the picture, so the surface can be freed at once.
    SDL_SetWindowIcon(sdlWindow, icon);
    SDL_FreeSurface(icon);
  }
  // No record exists yet, so a failure here only has to undo the SDL window.
  if (fullscreen && SDL_SetWindowDisplayMode(sdlWindow, &backend.changedMode) != 0) {
    ReportSdlFailure("SDL_SetWindowDisplayMode");
    SDL_DestroyWindow(sdlWindow);
    return nullptr;
  }

  auto record = std::make_unique<PlatformWindow>();
  record->sdlWindow = sdlWindow;
  record->sdlId = SDL_GetWindowID(sdlWindow);
  record->procedure = windowClass->procedure;
  record->className = windowClass->name;
  record->instance = instance;
  record->fullscreen = fullscreen;
  // The record lives on the heap, so this back pointer and the HWND, which is the record's
  // address, stay valid when the windows vector grows.
  record->deviceContext.window = record.get();
  HWND window = record.get();
  backend.windows.push_back(std::move(record));
  // Counted before WM_CREATE: a handler that registers a class could move the vector and leave
  // windowClass dangling, and DestroyWindow expects the window to be counted.
  ++windowClass->liveWindows;
  WatchX11Pointer(LiveWindow(window));
  StartWaylandPointer(sdlWindow);

  // An answer of -1 refuses the window, which still goes through the full DestroyWindow,
  // WM_DESTROY included.
  if (SendToWindow(window, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  if (PlatformWindow *created = LiveWindow(window)) {
    int clientWidth = 0;
    int clientHeight = 0;
    ClientSize(created, &clientWidth, &clientHeight);
    ReportSize(created, SIZE_RESTORED, clientWidth, clientHeight);
  }
  if (LiveWindow(window) == nullptr)
    return nullptr;
  if ((style & WS_VISIBLE) != 0)
    ShowWindow(window, SW_SHOW);
  return LiveWindow(window) != nullptr ? window : nullptr;
}

BOOL DestroyWindow(HWND window) {
  PlatformWindow *record = LiveWindow(window);
  if (record == nullptr || record->destroying)
    return FALSE;
  // Makes a nested DestroyWindow from the WM_DESTROY handler return FALSE instead of freeing the
  // record twice.
  record->destroying = true;
  if (record->active)
    SetActivation(record, false);
  // Sent while the record and the SDL window still exist, so the handler can use both. The queue
  // is emptied afterwards, which also drops what the handler posted for this window.
  SendToWindow(record, WM_DESTROY, 0, 0);
  DropQueuedMessages(window);

  SdlBackend &backend = Backend();
  // GetActiveWindow and SetFocus hand this pointer out, so it must not outlive the record erased
  // below.
  if (backend.activeWindow == record)
    backend.activeWindow = nullptr;
  ForgetX11PointerDevices();
  SDL_DestroyWindow(record->sdlWindow);
  if (WindowClassRecord *windowClass = FindClass(record->className.c_str(), record->instance))
    --windowClass->liveWindows;
  auto &windows = backend.windows;
  windows.erase(
      std::find_if(windows.begin(), windows.end(),
                   [record](const std::unique_ptr<PlatformWindow> &w) { return w.get() == record; }));
  return TRUE;
}

namespace {

// Shows a hidden window after telling its procedure; null when the procedure destroyed it meanwhile.
PlatformWindow *ShowIfHidden(HWND window, PlatformWindow *record) {
  if (record->visible)
    return record;
  // Set before the message, so that a handler calling ShowWindow itself does not cause a second
  // WM_SHOWWINDOW.
  record->visible = true;
  SendToWindow(record, WM_SHOWWINDOW, TRUE, 0);
  if ((record = LiveWindow(window)) != nullptr)
    SDL_ShowWindow(record->sdlWindow);
  return record;
}

} // namespace

// Returns whether the window was visible before the call, not whether the call worked: showing a
// hidden window gives FALSE.
BOOL ShowWindow(HWND window, int showCommand) {
  PlatformWindow *record = LiveWindow(window);
  if (record == nullptr)
    return FALSE;
  BOOL wasVisible = record->visible ? TRUE : FALSE;
  switch (showCommand) {
  case SW_HIDE:
    if (record->visible) {
      SDL_HideWindow(record->sdlWindow);
      record->visible = false;
      SendToWindow(record, WM_SHOWWINDOW, FALSE, 0);
      if ((record = LiveWindow(window)) != nullptr && record->active)
        SetActivation(record, false);
    }
    break;
  case SW_MINIMIZE:
  case SW_SHOWMINIMIZED:
    // A hidden window is first shown, then minimised, so its procedure gets WM_SHOWWINDOW before
    // the size report.
    if ((record = ShowIfHidden(window, record)) == nullptr)
      break;
    SDL_MinimizeWindow(record->sdlWindow);
    // Set before the report, so that GetClientRect already gives an empty rectangle, in line with
    // the reported 0 by 0.
    record->minimized = true;
    ReportSize(record, SIZE_MINIMIZED, 0, 0);
    if ((record = LiveWindow(window)) != nullptr)
      SetActivation(record, false);
    break;
  // Every command other than hiding and minimising lands here and is treated alike: show, restore
  // if minimised, raise and activate.
  default:
    if ((record = ShowIfHidden(window, record)) == nullptr)
      break;
    if (record->minimized) {
      SDL_RestoreWindow(record->sdlWindow);
      record->minimized = false;
      int width = 0;
      int height = 0;
      ClientSize(record, &width, &height);
      ReportSize(record, SIZE_RESTORED, width, height);
      if ((record = LiveWindow(window)) == nullptr)
        break;
    }
    SDL_RaiseWindow(record->sdlWindow);
    SetActivation(record, true);
    break;
  }
  return wasVisible;
}

// TRUE means the window exists; whether the desktop really raised it is not checked.
BOOL SetForegroundWindow(HWND window) {
  PlatformWindow *record = LiveWindow(window);
  if (record == nullptr)
    return FALSE;
  SDL_RaiseWindow(record->sdlWindow);
  SetActivation(record, true);
  return TRUE;
}

// Focus and activation are one state here, so the previous active window is the answer. Without a
// live window nothing changes, and a hidden window is activated without asking SDL for input
// focus.
HWND SetFocus(HWND window) {
  HWND previous = Backend().activeWindow;
  PlatformWindow *record = LiveWindow(window);
  if (record == nullptr)
    return previous;
  if (record->visible)
    SDL_SetWindowInputFocus(record->sdlWindow);
  SetActivation(record, true);
  return previous;
}

BOOL GetClientRect(HWND window, RECT *rect) {
  PlatformWindow *record = LiveWindow(window);
  if (record == nullptr || rect == nullptr)
    return FALSE;
  int width = 0;
  int height = 0;
  if (!record->minimized)
    ClientSize(record, &width, &height);
  *rect = {0, 0, width, height};
  return TRUE;
}

// Shifts the point in place: with the window at (100, 50), (10, 20) becomes (110, 70).
BOOL ClientToScreen(HWND window, POINT *point) {
  PlatformWindow *record = LiveWindow(window);
  if (record == nullptr || point == nullptr)
    return FALSE;
  // SDL places a window by its client area.
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(record->sdlWindow, &x, &y);
  point->x += x;
  point->y += y;
  return TRUE;
}

HWND GetActiveWindow() { return Backend().activeWindow; }

// Knows only the width and height of the first display; any other index gives 0, as does a
// failure.
int GetSystemMetrics(int index) {
  if ((index != SM_CXSCREEN && index != SM_CYSCREEN) || !StartVideo())
    return 0;
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(0, &bounds) != 0)
    return 0;
  return index == SM_CXSCREEN ? bounds.w : bounds.h;
}

BOOL AdjustWindowRectEx(RECT *rect, DWORD, BOOL, DWORD) {
  // The window manager draws any frame outside the client area, so the window is its client area.
  return rect != nullptr ? TRUE : FALSE;
}

// Changes no mode by itself: it records the choice for the next matching popup in CreateWindowExA
// and passes it to windows already full screen. A null mode drops the choice and returns those
// windows to windowed state.
LONG ChangeDisplaySettingsA(DEVMODEA *mode, DWORD flags) {
  if ((flags & ~CDS_FULLSCREEN) != 0)
    return DISP_CHANGE_BADFLAGS;
  if (!StartVideo())
    return DISP_CHANGE_FAILED;
  SdlBackend &backend = Backend();

  if (mode == nullptr) {
    backend.modeChanged = false;
    for (const std::unique_ptr<PlatformWindow> &window : backend.windows) {
      if (window->fullscreen) {
        SDL_SetWindowFullscreen(window->sdlWindow, 0);
        window->fullscreen = false;
      }
    }
    return DISP_CHANGE_SUCCESSFUL;
  }

  SDL_DisplayMode found;
  if (!FindDisplayMode(*mode, &found))
    return DISP_CHANGE_BADMODE;
  backend.modeChanged = true;
  backend.changedMode = found;
  for (const std::unique_ptr<PlatformWindow> &window : backend.windows)
    if (window->fullscreen && SDL_SetWindowDisplayMode(window->sdlWindow, &found) != 0)
      return DISP_CHANGE_FAILED;
  return DISP_CHANGE_SUCCESSFUL;
}
