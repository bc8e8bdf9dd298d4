// The message queue and the window procedure's defaults: PeekMessageA, TranslateMessage,
// DispatchMessageA, DefWindowProcA, PostQuitMessage, and the translation of SDL's events into
// window messages, posted to the queue here.
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_keys.h"

#include <SDL_syswm.h>

#include <algorithm>

namespace {

// Key-message lParam bits.
constexpr LPARAM kRepeatCountOne = 1;
// Bits 29, 30 and 31 of a key message's lParam: Alt held, key already down before the message, key
// being released.
constexpr LPARAM kAltDown = LPARAM{1} << 29;
constexpr LPARAM kWasDown = LPARAM{1} << 30;
constexpr LPARAM kReleased = LPARAM{1} << 31;

// Mouse-message wParam bits (MK_LBUTTON, MK_RBUTTON, MK_SHIFT, MK_CONTROL, MK_MBUTTON).
constexpr WPARAM kLeftButtonDown = 0x0001;
constexpr WPARAM kRightButtonDown = 0x0002;
constexpr WPARAM kShiftDown = 0x0004;
constexpr WPARAM kControlDown = 0x0008;
constexpr WPARAM kMiddleButtonDown = 0x0010;

// Two zeros let every message through; otherwise both ends are included, so a filter of WM_KEYDOWN
// to WM_KEYDOWN admits that one message.
bool InFilter(UINT message, UINT filterMin, UINT filterMax) {
  return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

// Input events name the window that had the focus. Those of a window that is gone are dropped: SDL
// releases every key it believes down when the focused window is destroyed (on F1), and a key held
// through the rebuild must stay down for the new window. Events of no window go to the active one.
PlatformWindow *TargetOf(Uint32 sdlId) { return sdlId != 0 ? WindowOfSdlId(sdlId) : Backend().activeWindow; }

// x goes in the low word and y in the high word, each cut to 16 bits: (-1, 5) gives 0x0005FFFF, so
// a reader must sign-extend both halves to get negative coordinates back.
LPARAM ClientPoint(int x, int y) {
  return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// The buttons come from the caller's SDL mask, Shift and Control from SDL's state at the time of
// the call. Left button with Shift gives 0x0001 | 0x0004 = 0x0005.
WPARAM MouseFlags(Uint32 buttons) {
  WPARAM flags = 0;
  if ((buttons & SDL_BUTTON_LMASK) != 0)
    flags |= kLeftButtonDown;
  if ((buttons & SDL_BUTTON_RMASK) != 0)
    flags |= kRightButtonDown;
  if ((buttons & SDL_BUTTON_MMASK) != 0)
    flags |= kMiddleButtonDown;
  SDL_Keymod modifiers = SDL_GetModState();
  if ((modifiers & KMOD_SHIFT) != 0)
    flags |= kShiftDown;
  if ((modifiers & KMOD_CTRL) != 0)
    flags |= kControlDown;
  return flags;
}

// Erasing shifts the vector, so a reference into keysHeldThroughDestroy must not be used after
// this call.
void ForgetHeldKey(int scancode) {
  std::vector<SdlBackend::HeldKey> &held = Backend().keysHeldThroughDestroy;
  held.erase(std::remove_if(held.begin(), held.end(),
                            [scancode](const SdlBackend::HeldKey &key) { return key.scancode == scancode; }),
             held.end());
}

void TranslateKeyEvent(const SDL_KeyboardEvent &event) {
  SdlBackend &backend = Backend();
  const int scancode = event.keysym.scancode;
  bool pressed = event.type == SDL_KEYDOWN;
  // Only a fresh press pairs the scancode with the latest X key code; repeats leave the pair
  // alone. A new press also makes any record of an earlier hold stale, so it is dropped.
  if (pressed && event.repeat == 0 && scancode >= 0 && scancode < SDL_NUM_SCANCODES) {
    backend.keycodeOfScancode[static_cast<std::size_t>(scancode)] = backend.lastPressedKeycode;
    ForgetHeldKey(scancode);
  }
  PlatformWindow *window = TargetOf(event.windowID);
  // A release naming a window that is gone is taken as SDL's own, not the user's: no message is
  // posted and the key is noted for TranslateSystemEvent to finish. Key code 0 means no X press
  // was seen, so no X release could match it and nothing is noted.
  if (window == nullptr) {
    unsigned keycode = scancode >= 0 && scancode < SDL_NUM_SCANCODES
                           ? backend.keycodeOfScancode[static_cast<std::size_t>(scancode)]
                           : 0;
    if (!pressed && event.windowID != 0 && keycode != 0) {
      ForgetHeldKey(scancode);
      backend.keysHeldThroughDestroy.push_back({scancode, keycode});
    }
    return;
  }
  bool altHeld = (event.keysym.mod & KMOD_ALT) != 0;
  KeyMessage key = TranslateKey(event.keysym.scancode, pressed, altHeld);
  if (key.message == WM_NULL)
    return;
  LPARAM flags = kRepeatCountOne;
  if (altHeld)
    flags |= kAltDown;
  // A release always counts as previously down, a press only when it repeats. Without Alt, a first
  // press gives 0x00000001, a repeat 0x40000001 and a release 0xC0000001.
  if (!pressed || event.repeat != 0)
    flags |= kWasDown;
  if (!pressed)
    flags |= kReleased;
  PostToQueue(window, key.message, key.virtualKey, flags);
}

void TranslateButtonEvent(const SDL_MouseButtonEvent &event) {
  PlatformWindow *window = TargetOf(event.windowID);
  if (window == nullptr)
    return;
  bool pressed = event.type == SDL_MOUSEBUTTONDOWN;
  UINT message = WM_NULL;
  switch (event.button) {
  case SDL_BUTTON_LEFT:
    message = pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    break;
  case SDL_BUTTON_RIGHT:
    message = pressed ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    break;
  case SDL_BUTTON_MIDDLE:
    message = pressed ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    break;
  // Other buttons post nothing.
  default:
    return;
  }
  PostToQueue(window, message, MouseFlags(SDL_GetMouseState(nullptr, nullptr)),
              ClientPoint(event.x, event.y));
}

void TranslateMotionEvent(const SDL_MouseMotionEvent &event) {
  // On X11 the backend's own connection has the motion (sdl_x11_pointer.cpp).
  if (Backend().x11Pointer != nullptr)
    return;
  // In relative mode every motion is the program's, whichever window SDL names; on Wayland the
  // backend's own relative pointer gives it accelerated.
  if (Backend().relativeMouse && Backend().waylandPointer == nullptr)
    Backend().cursor.AddMotion(event.xrel, event.yrel);
  // The move is posted in relative mode too, at SDL's window position; the summed motion is kept
  // apart in the cursor.
  if (PlatformWindow *window = TargetOf(event.windowID))
    PostMouseMove(window, event.x, event.y);
}

void TranslateWindowEvent(const SDL_WindowEvent &event) {
  PlatformWindow *window = WindowOfSdlId(event.windowID);
  if (window == nullptr || window->destroying)
    return;
  switch (event.event) {
  case SDL_WINDOWEVENT_SIZE_CHANGED:
    // While minimised, size changes are ignored so that the procedure's last word stays
    // SIZE_MINIMIZED; the restore below asks SDL for the size afresh.
    if (!window->minimized) {
      bool maximized = (SDL_GetWindowFlags(window->sdlWindow) & SDL_WINDOW_MAXIMIZED) != 0;
      ReportSize(window, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, event.data1, event.data2);
    }
    break;
  case SDL_WINDOWEVENT_MINIMIZED:
    // Set before anything is sent, so that the window procedure and SetActivation already see the
    // new state.
    window->minimized = true;
    ReportSize(window, SIZE_MINIMIZED, 0, 0);
    // ReportSize can run the window procedure, which may destroy the window, so the pointer is
    // looked up again by id before it is used.
    if ((window = WindowOfSdlId(event.windowID)) != nullptr)
      SetActivation(window, false);
    break;
  case SDL_WINDOWEVENT_RESTORED:
    // SDL also sends this event when a maximised window returns to normal; only the return from
    // minimised is handled here.
    if (window->minimized) {
      window->minimized = false;
      int width = 0;
      int height = 0;
      SDL_GetWindowSize(window->sdlWindow, &width, &height);
      ReportSize(window, SIZE_RESTORED, width, height);
      if ((window = WindowOfSdlId(event.windowID)) != nullptr)
        SetActivation(window, true);
    }
    break;
  case SDL_WINDOWEVENT_FOCUS_GAINED:
    SetActivation(window, true);
    break;
  case SDL_WINDOWEVENT_FOCUS_LOST:
    SetActivation(window, false);
    break;
  case SDL_WINDOWEVENT_CLOSE:
    // Posted, not sent, so the procedure sees it when the program dispatches it and not in the
    // middle of the pump.
    PostToQueue(window, WM_CLOSE, 0, 0);
    break;
  default:
    break;
  }
}

// The X events of the keyboard, which SDL passes on before it translates them.
void TranslateSystemEvent(const SDL_SysWMmsg *message) {
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11)
    return;
  const XEvent &x = message->msg.x11.event;
  SdlBackend &backend = Backend();
  if (x.type == KeyPress) {
    backend.lastPressedKeycode = x.xkey.keycode;
  } else if (x.type == KeyRelease) {
    for (const SdlBackend::HeldKey &held : backend.keysHeldThroughDestroy) {
      if (held.keycode != x.xkey.keycode)
        continue;
      // windowID stays 0, which sends the release to the active window. If there is none,
      // TranslateKeyEvent drops it and does not note the key again.
      SDL_KeyboardEvent release = {};
      release.type = SDL_KEYUP;
      release.state = SDL_RELEASED;
      release.keysym.scancode = static_cast<SDL_Scancode>(held.scancode);
      release.keysym.mod = static_cast<Uint16>(SDL_GetModState());
      ForgetHeldKey(held.scancode);
      TranslateKeyEvent(release); // Of no window: to the active one.
      // The loop must end here: ForgetHeldKey has erased the element that held refers to.
      break;
    }
  }
}

void TranslateEvent(const SDL_Event &event) {
  switch (event.type) {
  case SDL_SYSWMEVENT:
    TranslateSystemEvent(event.syswm.msg);
    break;
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    TranslateKeyEvent(event.key);
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP:
    TranslateButtonEvent(event.button);
    break;
  case SDL_MOUSEMOTION:
    TranslateMotionEvent(event.motion);
    break;
  case SDL_WINDOWEVENT:
    TranslateWindowEvent(event.window);
    break;
  case SDL_QUIT:
    // Each window is asked to close; WM_QUIT itself comes only from PostQuitMessage.
    for (const std::unique_ptr<PlatformWindow> &window : Backend().windows)
      PostToQueue(window.get(), WM_CLOSE, 0, 0);
    break;
  default:
    break;
  }
}

} // namespace

void PostMouseMove(PlatformWindow *window, int x, int y) {
  // Win32 keeps at most one pending move; a newer one replaces it.
  std::deque<MSG> &queue = Backend().queue;
  // Only the newest entry is compared. With move, button down, move, both moves stay, so the click
  // keeps its place between them.
  if (!queue.empty() && queue.back().message == WM_MOUSEMOVE && queue.back().hwnd == window)
    queue.pop_back();
  PostToQueue(window, WM_MOUSEMOVE, MouseFlags(SDL_GetMouseState(nullptr, nullptr)), ClientPoint(x, y));
}

void PostToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG posted = {};
  posted.hwnd = window;
  posted.message = message;
  posted.wParam = wParam;
  posted.lParam = lParam;
  posted.time = timeGetTime();
  // Before video starts there is no pointer to ask, and pt stays (0, 0).
  if (Backend().videoStarted) {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    posted.pt = {x, y};
  }
  Backend().queue.push_back(posted);
}

void PumpSdlEvents() {
  if (!Backend().videoStarted)
    return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0)
    TranslateEvent(event);
  PumpX11Pointer();
  PumpWaylandPointer();
  // Last, so that motion gathered above is summed before relative mode can be switched off.
  SettleMouseMode();
}

BOOL PeekMessageA(MSG *message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (message == nullptr)
    return FALSE;
  PumpSdlEvents();
  SdlBackend &backend = Backend();
  // The oldest match wins. Erasing invalidates the iterator, which is harmless only because the
  // function returns at once.
  for (auto queued = backend.queue.begin(); queued != backend.queue.end(); ++queued) {
    if ((window == nullptr || queued->hwnd == window) && InFilter(queued->message, filterMin, filterMax)) {
      *message = *queued;
      if ((removeFlags & PM_REMOVE) != 0)
        backend.queue.erase(queued);
      return TRUE;
    }
  }
  // Reached only when no queued message matches, so posted work is seen before WM_QUIT. The window
  // argument is not applied to it, and without PM_REMOVE it is reported again on the next call.
  if (backend.quitPosted && InFilter(WM_QUIT, filterMin, filterMax)) {
    *message = {};
    message->message = WM_QUIT;
    message->wParam = static_cast<WPARAM>(backend.quitCode);
    message->time = timeGetTime();
    if ((removeFlags & PM_REMOVE) != 0)
      backend.quitPosted = false;
    return TRUE;
  }
  return FALSE;
}

BOOL TranslateMessage(const MSG *message) {
  // Win32 reports every key message as translated; no character messages are made here.
  if (message == nullptr)
    return FALSE;
  switch (message->message) {
  case WM_KEYDOWN:
  case WM_KEYUP:
  case WM_SYSKEYDOWN:
  case WM_SYSKEYUP:
    return TRUE;
  default:
    return FALSE;
  }
}

LRESULT DispatchMessageA(const MSG *message) {
  if (message == nullptr)
    return 0;
  // A message whose window was destroyed after it was taken from the queue ends here, as does
  // WM_QUIT, which has no window.
  PlatformWindow *window = LiveWindow(message->hwnd);
  if (window == nullptr)
    return 0;
  return SendToWindow(window, message->message, message->wParam, message->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_CLOSE:
    DestroyWindow(window);
    return 0;
  case WM_SYSKEYDOWN:
    // Alt+F4 counts on the first press only, so holding it does not ask again. WM_CLOSE goes
    // through the window's own procedure, which can handle it before the default above destroys
    // the window.
    if (wParam == VK_F4 && (lParam & kAltDown) != 0 && (lParam & kWasDown) == 0)
      SendToWindow(LiveWindow(window), WM_CLOSE, 0, 0);
    return 0;
  default:
    return 0;
  }
}

// Nothing is queued; PeekMessageA builds WM_QUIT from these two fields. A second call before that
// replaces the exit code.
void PostQuitMessage(int exitCode) {
  Backend().quitPosted = true;
  Backend().quitCode = exitCode;
}
