// The SDL2 backend's one state record, the objects behind the opaque handles of winapi.h, and the
// helpers that its files share: starting SDL's video, finding live windows and delivering window
// messages. Only the sdl_*.cpp files include this.
#pragma once

#include "platform/sdl/relative_cursor.h"
#include "platform/winapi.h"

#include <SDL.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

struct X11Pointer;
struct WaylandPointer;

struct PlatformModule {
  int unused;
};
struct PlatformIcon {
  int unused;
};
struct PlatformCursor {
  int unused;
};

// Every window has exactly one device context, as with CS_OWNDC; it lives and dies with the window.
struct PlatformDeviceContext {
  PlatformWindow *window;
};

struct PlatformWindow {
  SDL_Window *sdlWindow = nullptr;
  Uint32 sdlId = 0;
  WNDPROC procedure = nullptr;
  std::string className;
  HINSTANCE instance = nullptr;
  bool fullscreen = false; // An SDL full-screen window in the changed display mode.
  bool visible = false;
  bool minimized = false;
  bool destroying = false;
  // What the window procedure was last told, so that repeated SDL events send nothing new.
  bool active = false;
  bool activeSentMinimized = false;
  WPARAM sizeKind = 0;
  int reportedWidth = -1;
  int reportedHeight = -1;
  PlatformDeviceContext deviceContext = {nullptr};
  int pixelFormat = 0; // 0 until SetPixelFormat; then the one format the backend offers.
};

struct PlatformGlContext {
  SDL_GLContext sdlContext = nullptr;
};

struct WindowClassRecord {
  std::string name;
  HINSTANCE instance;
  WNDPROC procedure;
  ATOM atom;
  int liveWindows;
};

struct SdlBackend {
  PlatformModule module = {0};
  PlatformIcon stockIcon = {0};
  PlatformCursor stockCursor = {0};

  bool videoStarted = false;
  bool videoFailed = false; // Tried once and failed; not retried on every call.
  bool glLibraryLoaded = false;

  std::vector<WindowClassRecord> classes;
  std::vector<std::unique_ptr<PlatformWindow>> windows;
  std::vector<std::unique_ptr<PlatformGlContext>> contexts;
  PlatformWindow *activeWindow = nullptr;

  std::deque<MSG> queue; // Posted messages, oldest first.
  bool quitPosted = false;
  int quitCode = 0;

  int cursorCounter = 0; // The cursor shows while this is >= 0.

  // The mouse as the program sees it: while the cursor is hidden over the active, not minimised
  // window GetCursorPos reads the summed motion (relativeMouse); otherwise the real pointer. On X11
  // the motion is the cursor's travel from the backend's own connection (x11Pointer), the pointer
  // warped back to the hold point; elsewhere SDL's relative mode gives it. Where relative mode is
  // refused the pointer is warped back instead, and GetCursorPos reads it.
  RelativeCursor cursor;
  bool relativeMouse = false;
  X11Pointer *x11Pointer = nullptr;         // Owned; null off X11 or without XInput 2.2.
  WaylandPointer *waylandPointer = nullptr; // Owned; the accelerated motion on Wayland.
  bool cursorWasHeld = false; // Whether a window held the cursor when the mode was last applied.
  int boxesOpen = 0;          // A message box needs the pointer free to be clicked.

  // Destroying the focused window makes SDL release every key it believes down and then drop the
  // real release of each (it thinks the key is up already). Such keys are kept here with the X key
  // code they were pressed with, and their release is taken from the X event itself.
  struct HeldKey {
    int scancode;
    unsigned keycode;
  };
  std::vector<HeldKey> keysHeldThroughDestroy;
  std::vector<unsigned> keycodeOfScancode = std::vector<unsigned>(SDL_NUM_SCANCODES, 0);
  unsigned lastPressedKeycode = 0; // Of the latest X key press; SDL's key-down for it follows.

  bool modeChanged = false; // A ChangeDisplaySettingsA request is in force.
  SDL_DisplayMode changedMode = {};
};

SdlBackend &Backend();

// Starts SDL's video on first use. False when there is no display to show windows on.
bool StartVideo();
// In sanitizer builds: keeps every library loaded now until the process exits; nothing otherwise.
void KeepLibrariesLoadedForTheLeakCheck();
// Prints a failed SDL call with SDL's reason to stderr; the Win32 calls themselves only fail.
void ReportSdlFailure(const char *call);

// The record of a live window, or null for a null, destroyed or foreign handle.
PlatformWindow *LiveWindow(HWND window);
PlatformWindow *WindowOfSdlId(Uint32 sdlId);
PlatformWindow *WindowOfDeviceContext(HDC deviceContext);

// Calls the window procedure now, as Win32 does for sent messages.
LRESULT SendToWindow(PlatformWindow *window, UINT message, WPARAM wParam, LPARAM lParam);
// Appends a message to the queue that PeekMessageA reads.
void PostToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Drops the queued messages of a window that is going away.
void DropQueuedMessages(HWND window);

// Tells the window procedure about a change of activation or minimised state (WM_ACTIVATE, with
// WM_SETFOCUS or WM_KILLFOCUS); nothing is sent when the procedure already knows the state.
void SetActivation(PlatformWindow *window, bool active);
// Sends WM_SIZE unless the procedure already has this kind and client size.
void ReportSize(PlatformWindow *window, WPARAM kind, int width, int height);

// A window of the program is active and not minimised: only then is the cursor held.
bool WindowHoldsCursor();
// Puts the real pointer at a screen point: through the backend's own X connection where it reads
// the motion, so that the warp takes its place in that stream (beginsHold: travel made before it is
// not counted); SDL's warp elsewhere.
void WarpPointer(POINT point, bool beginsHold = false);
// Switches SDL's relative mouse mode on as soon as the cursor's count, the active window and open
// message boxes ask for it; called wherever one of them changes. Switching it off waits for
// SettleMouseMode, which the next pump of SDL's events and every message box call: an F1 rebuild
// (cursor shown, window destroyed and made again, cursor hidden) then goes on summing the motion
// made meanwhile instead of dropping it.
void UpdateMouseMode();
void SettleMouseMode();
// Frees the pointer while a message box is open, so that its buttons can be clicked.
struct MouseFreedForBox {
  MouseFreedForBox();
  ~MouseFreedForBox();
  MouseFreedForBox(const MouseFreedForBox &) = delete;
  MouseFreedForBox &operator=(const MouseFreedForBox &) = delete;
};

// Moves SDL's pending events into the queue, sending window-state messages on the way.
void PumpSdlEvents();
// Posts WM_MOUSEMOVE at a client point, replacing one still queued for the window (as Win32 keeps one).
void PostMouseMove(PlatformWindow *window, int x, int y);

// The pointer on X11 (sdl_x11_pointer.cpp). StartX11Pointer opens the backend's own connection when
// SDL's driver is x11 and the server has XInput 2.2; false otherwise, and the rest do nothing.
// WatchX11Pointer selects a new window's pointer events; PumpX11Pointer adds the travel of the
// events that came to the cursor while it is held; WarpX11Pointer puts the pointer at a screen point
// (beginsHold: travel made before it is not counted); ForgetX11PointerDevices forgets where
// positioning devices were, as a window goes.
bool StartX11Pointer();
void WatchX11Pointer(PlatformWindow *window);
void PumpX11Pointer();
bool WarpX11Pointer(int x, int y, bool beginsHold = false);
void ForgetX11PointerDevices();
void StopX11Pointer();

// The pointer on Wayland (sdl_wayland_pointer.cpp): StartWaylandPointer binds a relative pointer of
// the backend's own on the connection of SDL's first Wayland window (nothing elsewhere, or where the
// compositor offers none, and SDL's motion is summed instead); PumpWaylandPointer adds its
// accelerated motion to the cursor while SDL's relative mode holds it.
void StartWaylandPointer(SDL_Window *window);
void PumpWaylandPointer();
void StopWaylandPointer();

// Frees what the program left behind and shuts SDL down; called by main() after WinMain.
void ShutDownPlatform();
