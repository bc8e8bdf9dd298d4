// Window classes, windows, showing and focus, the client rectangle and the display mode:
// RegisterClassExA, UnregisterClassA, CreateWindowExA, DestroyWindow, ShowWindow,
// SetForegroundWindow, SetFocus, GetActiveWindow, GetClientRect, ClientToScreen, AdjustWindowRectEx,
// GetSystemMetrics, ChangeDisplaySettingsA.
#include "platform/scripted/scripted_backend.h"

using namespace scripted_backend;

// Keeps the class table and the live windows, and plays the system's part by calling the window
// procedure directly while a window is created, shown or destroyed. A class must be registered
// before a window can be created from it, and every window must be gone before the class can be
// unregistered. A destroyed window takes with it the device contexts whose release failed; others
// still held are reported. Window size, position and the display mode are only numbers in the
// record.
ATOM RegisterClassExA(const WNDCLASSEXA *windowClass) {
  Log("RegisterClassExA");
  if (Failing(scripted::Step::RegisterClass) || windowClass == nullptr ||
      windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr ||
      state->classes.count(windowClass->lpszClassName) != 0)
    return 0;
  state->classes[windowClass->lpszClassName] = windowClass->lpfnWndProc;
  return 1;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  Log("UnregisterClassA");
  if (Failing(scripted::Step::UnregisterClass))
    return FALSE;
  if (className == nullptr || state->classes.count(className) == 0) {
    Error("UnregisterClassA of a class that is not registered");
    return FALSE;
  }
  // The system refuses while a window of the class exists; only a window the program tried to
  // destroy is an expected reason.
  if (!state->windows.empty()) {
    // Each window whose destruction was not already made to fail adds one error; the call is
    // refused in either case.
    for (HWND window : state->windows)
      if (!window->destroyFailed)
        Error("UnregisterClassA while a window exists");
    return FALSE;
  }
  state->classes.erase(className);
  return TRUE;
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR, DWORD style, int x, int y, int width, int height, HWND,
                     HMENU, HINSTANCE, void *) {
  Log("CreateWindowExA");
  if (Failing(scripted::Step::CreateWindow) || className == nullptr || state->classes.count(className) == 0 ||
      width <= 0 || height <= 0)
    return nullptr;
  HWND window =
      new PlatformWindow{state->classes[className], {x, y, x + width, y + height}, style, width, height};
  // Inserted before the messages go out, so platform calls made from the WM_CREATE handler find
  // the window live.
  state->windows.insert(window);
  Send(window, WM_CREATE, 0, 0);
  // The width goes in the low word and the height in the high word: 1024 x 768 gives 0x03000400.
  Send(window, WM_SIZE, SIZE_RESTORED,
       static_cast<LPARAM>(MAKELONG(static_cast<WORD>(width), static_cast<WORD>(height))));
  return window;
}

BOOL DestroyWindow(HWND window) {
  Log("DestroyWindow");
  if (state->windows.count(window) == 0) {
    // With a destroy failure due, an unknown handle is refused without an error entry, and one
    // count is used up.
    if (!Failing(scripted::Step::DestroyWindow))
      Error("DestroyWindow of an unknown window");
    return FALSE;
  }
  if (Failing(scripted::Step::DestroyWindow)) {
    window->destroyFailed = true;
    return FALSE;
  }
  // The window stays in the set during these three messages, so its procedure can still release
  // device contexts and use the handle. Cleanup done in WM_DESTROY is therefore finished before
  // the loop below looks for held ones.
  Send(window, WM_ACTIVATE, WA_INACTIVE, 0);
  Send(window, WM_KILLFOCUS, 0, 0);
  Send(window, WM_DESTROY, 0, 0);
  // A device context whose release failed goes with its window, as the window's own DC does.
  for (auto at = state->deviceContexts.begin(); at != state->deviceContexts.end();) {
    HDC deviceContext = *at;
    if (deviceContext->window != window) {
      ++at;
    } else if (deviceContext->releaseFailed) {
      // erase returns the next position, which keeps the loop valid while entries are removed.
      at = state->deviceContexts.erase(at);
      delete deviceContext;
    } else {
      Error("DestroyWindow while its device context is held");
      ++at;
    }
  }
  state->windows.erase(window);
  delete window;
  return TRUE;
}

BOOL ShowWindow(HWND window, int) {
  Log("ShowWindow");
  if (state->windows.count(window) == 0)
    return FALSE;
  Send(window, WM_SHOWWINDOW, TRUE, 0);
  Send(window, WM_ACTIVATE, WA_ACTIVE, 0);
  Send(window, WM_SETFOCUS, 0, 0);
  return FALSE; // The window was hidden before.
}

BOOL SetForegroundWindow(HWND window) {
  Log("SetForegroundWindow");
  return state->windows.count(window) != 0;
}

HWND SetFocus(HWND window) {
  Log("SetFocus");
  return state->windows.count(window) != 0 ? window : nullptr;
}

BOOL GetClientRect(HWND window, RECT *rect) {
  Log("GetClientRect");
  if (state->windows.count(window) == 0 || rect == nullptr)
    return FALSE;
  *rect = {0, 0, window->clientWidth, window->clientHeight};
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT *point) {
  if (state->windows.count(window) == 0 || point == nullptr)
    return FALSE;
  // Adds the window's top-left corner: with a window at (100, 50), client point (10, 20) becomes
  // (110, 70).
  point->x += window->rect.left;
  point->y += window->rect.top;
  return TRUE;
}

HWND GetActiveWindow() { return LiveWindow(); }

int GetSystemMetrics(int index) {
  if (index == SM_CXSCREEN)
    return state->screenWidth;
  return index == SM_CYSCREEN ? state->screenHeight : 0;
}

// Frames belong to the window manager, outside the client area, so the client is the whole window.
BOOL AdjustWindowRectEx(RECT *rect, DWORD, BOOL, DWORD) {
  Log("AdjustWindowRectEx");
  return rect != nullptr;
}

LONG ChangeDisplaySettingsA(DEVMODEA *mode, DWORD flags) {
  if (mode == nullptr) {
    // Restoring ignores the preset result and succeeds even when no mode was changed.
    Log("ChangeDisplaySettingsA(restore)");
    state->displayChanged = false;
    return DISP_CHANGE_SUCCESSFUL;
  }
  Log("ChangeDisplaySettingsA");
  // The request is kept even if it is then refused, so tests can inspect it.
  state->lastDisplayRequest = *mode;
  // Flags other than CDS_FULLSCREEN give DISP_CHANGE_BADFLAGS whatever result was preset. A
  // refused request leaves displayChanged as it was.
  LONG result = (flags & ~CDS_FULLSCREEN) != 0 ? DISP_CHANGE_BADFLAGS : state->displayChangeResult;
  if (result == DISP_CHANGE_SUCCESSFUL)
    state->displayChanged = true;
  return result;
}
