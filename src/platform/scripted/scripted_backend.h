// The scripted backend's one state record, the objects behind the opaque handles of winapi.h, and the
// helpers that its files share: the call log, injected failures and sending window messages. Only
// the scripted_*.cpp files include this.
#pragma once

#include "platform/headless_gl.h"
#include "platform/scripted/scripted.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct PlatformWindow {
  WNDPROC procedure;
  RECT rect;
  DWORD style;
  int clientWidth;
  int clientHeight;
  bool destroyFailed = false; // An injected DestroyWindow failure left it alive.
};

struct PlatformDeviceContext {
  HWND window;
  int pixelFormat;
  bool releaseFailed = false; // An injected ReleaseDC failure left it held.
};

struct PlatformGlContext {
  HDC deviceContext;
  std::unique_ptr<HeadlessGlContext> gl;
};

namespace scripted_backend {

struct ScheduledMessage {
  int pass;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct Backend {
  std::map<std::string, WNDPROC> classes;
  std::set<HWND> windows;
  std::set<HDC> deviceContexts;
  std::set<HGLRC> contexts;
  HGLRC current = nullptr;
  bool realGl = false;

  std::map<scripted::Step, int> failures;
  LONG displayChangeResult = DISP_CHANGE_SUCCESSFUL;
  bool displayChanged = false;
  DEVMODEA lastDisplayRequest = {};
  PIXELFORMATDESCRIPTOR lastPixelFormat = {};

  std::deque<ScheduledMessage> script;
  std::deque<MSG> queue;
  bool quitPosted = false;
  int quitCode = 0;
  int emptyPasses = 0;
  int idleLimit = 1000;
  int idleSinceScriptEnd = 0;

  std::deque<int> answers;
  std::vector<scripted::MessageBoxRecord> boxes;
  std::vector<std::string> calls;
  std::vector<std::string> errors;
  std::vector<scripted::DefaultProcedureCall> defaultCalls;
  LRESULT defaultResult = 0;
  std::function<void()> onSwap;
  int swaps = 0;

  int cursorCount = 0;
  POINT cursor = {0, 0};
  bool clipped = false;
  RECT clip = {0, 0, 0, 0};
  int screenWidth = 1920;
  int screenHeight = 1200;

  bool counterAvailable = true;
  std::int64_t frequency = 1000000;
  std::int64_t count = 0;
  DWORD milliseconds = 0;
};

// Destroyed and rebuilt whole by Reset; never touched by static destructors of other files. Made on
// first use, not by a static constructor: the global frame timer reads the clocks during static
// initialisation, possibly before this file's constructors have run.
struct BackendHandle {
  Backend *backend;
  Backend *operator->() {
    if (backend == nullptr)
      backend = new Backend;
    return backend;
  }
};
extern BackendHandle state;

// The call log and the list of misuses the tests read.
void Log(const char *name);
void Error(const std::string &text);

// True when an injected failure is due for this call, consuming one count.
bool Failing(scripted::Step step);

const char *MessageName(UINT message);

// Sends a message to the window's procedure at once, logging it.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The one live window, or nullptr; taken messages go to it.
HWND LiveWindow();

} // namespace scripted_backend
