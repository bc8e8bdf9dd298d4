// Control of the scripted backend: the same platform interface as the SDL2 backend, with no display.
// Input messages are queued by the test, message boxes are answered from a preset list and
// recorded, the clocks are set by hand, and any creation or release step can be made to fail.
// Every platform call is logged in order, so tests can check sequences. Link
// korvale_platform_scripted instead of korvale_platform_sdl.
#pragma once

#include "platform/winapi.h"

#include <functional>
#include <string>
#include <vector>

namespace scripted {

// Back to the state of a fresh process: no windows, classes, contexts, input, answers or failures;
// cursor at (0, 0) with display counter 0; performance counter present at 1 MHz, both clocks at 0.
void Reset();

// Platform calls that can be made to fail.
enum class Step {
  RegisterClass,
  UnregisterClass,
  CreateWindow,
  DestroyWindow,
  GetDC,
  ReleaseDC,
  ChoosePixelFormat,
  SetPixelFormat,
  CreateContext,
  MakeCurrent,    // wglMakeCurrent with a context
  ReleaseCurrent, // wglMakeCurrent(nullptr, nullptr)
  DeleteContext,
  MessageBox, // The box cannot be shown: it is answered as text on stderr, as by the real backend
              // when standard input is no terminal, and its answer list entry is not used.
};
// The next `count` calls of step fail (count < 0: every call from now on). As on the real system,
// a device context whose ReleaseDC failed goes with its window, and a window whose DestroyWindow
// failed stays, so UnregisterClassA then fails; neither is counted as a fault in Errors().
void Fail(Step step, int count = -1);

// The result of ChangeDisplaySettingsA for a full-screen request (default DISP_CHANGE_SUCCESSFUL).
void SetDisplayChangeResult(LONG result);

// With real GL, wglCreateContext makes a headless llvmpipe context of the window's client size, so
// the scene's GL calls really run; without it (the default) contexts are bookkeeping only and GL
// calls reach no context.
void UseRealGl(bool on);

// Input. A message becomes available to PeekMessageA once PeekMessageA has found the queue empty
// `pass` times: pass 0 is before the first frame, pass 1 after the first frame, and so on. Messages
// go to the live window of the moment they are taken.
void PostAtPass(int pass, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
void KeyDownAtPass(int pass, int virtualKey);
void KeyUpAtPass(int pass, int virtualKey);
// Once all scripted input is delivered and the queue has been found empty this many more times, a
// WM_QUIT with code kIdleQuitCode ends any loop that would otherwise never stop (1000 times).
constexpr int kIdleQuitCode = 0x1D1E;

// Message boxes are answered from this list in order; when it is empty a box gets its default
// button (IDOK, or IDYES for MB_YESNO).
void AnswerBoxes(std::vector<int> answers);
struct MessageBoxRecord {
  std::string text;    // Bytes as passed.
  std::string caption; // Bytes as passed.
  UINT type;           // Buttons and icon flags.
  int answer;
  int liveWindows;     // Windows that existed while the box was shown.
  bool displayChanged; // A full-screen display mode was in force while the box was shown.
  bool shown;          // False when an injected failure kept it from being shown.
};
const std::vector<MessageBoxRecord> &MessageBoxes();

// Every platform call in order by its name ("CreateWindowExA", "SwapBuffers", ...), with the window
// messages that the backend sends as "send WM_SIZE" and dispatches as "dispatch WM_KEYDOWN", and
// whatever tests add with Note().
const std::vector<std::string> &Calls();
void Note(const std::string &entry);

// Every message that reached DefWindowProcA, in order. DefWindowProcA returns the preset result
// (default 0), except for Alt+F4, which sends WM_CLOSE and returns what the window procedure gave.
struct DefaultProcedureCall {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
const std::vector<DefaultProcedureCall> &DefaultProcedureCalls();
void SetDefaultProcedureResult(LRESULT result);

// Misuse that real Windows would reject or that shows a bookkeeping fault: a handle released twice
// or unknown, a second pixel format on one device context, a context made current on the wrong
// device, swaps without a current context. Empty in a correct run.
const std::vector<std::string> &Errors();

// Called inside every SwapBuffers, with the frame's context still current.
void OnSwap(std::function<void()> callback);
int Swaps();

// State a test can check.
int LiveWindows();
int LiveDeviceContexts();
int LiveContexts();
bool ClassRegistered(const char *className);
bool ContextCurrent();
bool DisplayChanged();
const DEVMODEA &LastDisplayRequest();
const PIXELFORMATDESCRIPTOR &LastPixelFormatRequest();
RECT WindowRect(HWND window); // Outer rectangle given to CreateWindowExA.
DWORD WindowStyle(HWND window);
int CursorDisplayCount();
POINT CursorPos();
void SetCursor(int x, int y); // As if the user moved the mouse; the clip keeps it inside.
// The cursor's clip as Windows keeps it, for a test to install where the camera confines the cursor
// (the Windows build's ClipCursor and GetClipCursor): the area as far as it lies on the screen, or
// none when that is empty (the call fails) or the area is null. While a clip is set the cursor stays
// inside it, the program's moves and the user's alike; without one GetClipCursor gives the screen.
BOOL ClipCursor(const RECT *area);
BOOL GetClipCursor(RECT *area);
bool CursorClipped();
// The system lets the clip go by itself, as Wine does when another window takes the focus and no
// window manager tells the program.
void DropCursorClip();
// The screen of GetSystemMetrics (default 1920 x 1200). A window's client area lies on the screen
// where CreateWindowExA placed it; the live window is the active one.
void SetScreenSize(int width, int height);

// Clocks.
void SetPerformanceCounterAvailable(bool available);
void SetPerformanceFrequency(std::int64_t ticksPerSecond);
void SetPerformanceCount(std::int64_t count);
void SetMilliseconds(DWORD milliseconds);

} // namespace scripted
