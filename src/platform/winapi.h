// The Win32-shaped interface that the application shell, the camera and the frame timer call.
//
// Written from what the program needs of the windowing system, not from any vendor header: the
// handles are opaque, the records hold the fields the program sets or reads, and the constants
// carry the values the program's key table and messages are defined by. Two backends implement
// it: sdl_*.cpp (SDL2, the real program) and scripted_*.cpp (queued input, preset answers, a
// settable clock; for in-process tests). Nothing here includes SDL.
#pragma once

#include <cstdint>

// The key codes, from the system's headers on Windows and defined here otherwise.
#include "platform/virtual_keys.h"

#if defined(_WIN32) && !defined(KORVALE_OWN_WINAPI)
// The Windows build calls the system itself: the toolchain's headers declare everything below, and
// timeGetTime comes with the multimedia timer functions. NOMINMAX keeps std::min and std::max usable.
// Its portable tests define KORVALE_OWN_WINAPI to run the core on the scripted backend instead.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <mmsystem.h>

#include "platform/windows_message_box.h"
// Every box of the program goes through MessageBoxW, its Windows-1250 texts converted, so that
// the letters are right under any code page (platform/windows_message_box.h).
#define MessageBoxA MessageBoxFrom1250
#else

// Scalar types, sized as the program expects them (DWORD is 32 bits, WPARAM and LPARAM pointer-sized).
using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using ATOM = WORD;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPSTR = char *;
using LPCSTR = const char *;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// Opaque handles; the backends define the structures behind them.
using HINSTANCE = struct PlatformModule *;
using HWND = struct PlatformWindow *;
using HDC = struct PlatformDeviceContext *;
using HGLRC = struct PlatformGlContext *;
using HICON = struct PlatformIcon *;
using HCURSOR = struct PlatformCursor *;
using HBRUSH = struct PlatformBrush *;
using HMENU = struct PlatformMenu *;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct POINT {
  LONG x;
  LONG y;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time; // Milliseconds of the clock of timeGetTime when the message was queued.
  POINT pt;   // Cursor position in screen pixels when the message was queued.
};

struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};

// Display-mode request; only the fields named in dmFields are read.
struct DEVMODEA {
  WORD dmSize;
  DWORD dmFields;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFrequency;
};

struct PIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
};

struct LARGE_INTEGER {
  std::int64_t QuadPart;
};

constexpr WORD LOWORD(std::uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr std::uintptr_t MAKELONG(WORD low, WORD high) {
  return static_cast<std::uintptr_t>(low) | (static_cast<std::uintptr_t>(high) << 16);
}

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;

// WM_ACTIVATE: low word of wParam.
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

// WM_SIZE: wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM SIZE_MAXSHOW = 3; // Sent to the other windows when one is restored from maximised.
constexpr WPARAM SIZE_MAXHIDE = 4; // Sent to the other windows when one is maximised.

// PeekMessageA.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// MessageBoxA: button sets, icons and answers.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ChangeDisplaySettingsA.
constexpr DWORD CDS_FULLSCREEN = 0x00000004;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_RESTART = 1;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;
constexpr LONG DISP_CHANGE_NOTUPDATED = -3;
constexpr LONG DISP_CHANGE_BADFLAGS = -4;
constexpr LONG DISP_CHANGE_BADPARAM = -5;
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

// Window class and window styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_OWNDC = 0x0020;
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// GetSystemMetrics: the size of the primary screen in pixels, in its current display mode.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

// Pixel format.
constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_TYPE_COLORINDEX = 1;
constexpr BYTE PFD_MAIN_PLANE = 0;

// Stock icon and cursor identifiers for LoadIconA and LoadCursorA (resource numbers, not strings).
inline LPCSTR const IDI_APPLICATION = reinterpret_cast<LPCSTR>(std::uintptr_t{32512});
inline LPCSTR const IDI_WINLOGO = reinterpret_cast<LPCSTR>(std::uintptr_t{32517});
inline LPCSTR const IDC_ARROW = reinterpret_cast<LPCSTR>(std::uintptr_t{32512});

// The program's entry point, defined by the application; the backend's main() calls it.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

// Message queue and window procedure.
BOOL PeekMessageA(MSG *message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG *message);
LRESULT DispatchMessageA(const MSG *message);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Window class and window.
ATOM RegisterClassExA(const WNDCLASSEXA *windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void *createParam);
BOOL DestroyWindow(HWND window);
BOOL ShowWindow(HWND window, int showCommand);
BOOL SetForegroundWindow(HWND window);
HWND SetFocus(HWND window);
BOOL GetClientRect(HWND window, RECT *rect);
BOOL ClientToScreen(HWND window, POINT *point); // Client coordinates to screen pixels, in place.
HWND GetActiveWindow();                         // The program's active window, or null.
int GetSystemMetrics(int index);                // 0 for an index it does not know.
BOOL AdjustWindowRectEx(RECT *rect, DWORD style, BOOL hasMenu, DWORD exStyle);

// Modal message box; text and caption are Windows-1250 bytes.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Display mode; a null record restores the mode of the system settings.
LONG ChangeDisplaySettingsA(DEVMODEA *mode, DWORD flags);

// Cursor, in screen pixels. ShowCursor returns the new display counter; the cursor shows while it is >= 0.
int ShowCursor(BOOL show);
BOOL GetCursorPos(POINT *point);
BOOL SetCursorPos(int x, int y);

// Device context, pixel format and OpenGL rendering context.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC deviceContext);
int ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR *format);
BOOL SetPixelFormat(HDC deviceContext, int formatIndex, const PIXELFORMATDESCRIPTOR *format);
HGLRC wglCreateContext(HDC deviceContext);
BOOL wglMakeCurrent(HDC deviceContext, HGLRC renderContext);
BOOL wglDeleteContext(HGLRC renderContext);
BOOL SwapBuffers(HDC deviceContext);

// Clocks.
BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER *count);
DWORD timeGetTime();

#endif

// The longest window side, in pixels, that the program asks for; larger windows are no dependable
// window or GL viewport on either platform.
constexpr int kLargestWindowSide = 16384;
