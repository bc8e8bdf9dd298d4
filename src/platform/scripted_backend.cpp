// The scripted backend: the platform interface with no display, for in-process tests. It owns the
// window, class, device-context and context bookkeeping, the message queue and its script, the
// message-box answers, the cursor and the clocks. Messages that the real system sends during
// creation, showing and destruction are sent here too, synchronously and in the same places.
#include "platform/scripted.h"

#include "platform/headless_gl.h"
#include "platform/message_box_text.h"
#include "platform/text_encoding.h"

#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <set>

// Runs the windowed program in-process against a single in-memory record. The scripted:: functions
// fill that record with messages, failures, answers and clock values, and the global platform
// calls consume them while logging what happened. Time for the script is counted in empty
// message-queue peeks, so the program's own loop drives its input forward. Windows, device
// contexts and rendering contexts are heap objects whose membership in a set decides whether a
// handle is valid. Reset comes between tests, since it discards settings as well as results.
struct PlatformWindow {
  WNDPROC procedure;
  // Screen coordinates, with right and bottom computed as x + width and y + height.
  RECT rect;
  DWORD style;
  // Equal to the width and height given at creation, since no frame is taken off.
  int clientWidth;
  int clientHeight;
  bool destroyFailed = false; // An injected DestroyWindow failure left it alive.
};

struct PlatformDeviceContext {
  HWND window;
  // 0 until SetPixelFormat succeeds, then 1, the one index that ChoosePixelFormat offers.
  int pixelFormat;
  bool releaseFailed = false; // An injected ReleaseDC failure left it held.
};

struct PlatformGlContext {
  HDC deviceContext;
  // Null when the context was created without UseRealGl; such a context exists as bookkeeping
  // only.
  std::unique_ptr<HeadlessGlContext> gl;
};

namespace {

struct ScheduledMessage {
  // Compared with Backend::emptyPasses: the message is due once that counter has reached this
  // value.
  int pass;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The member initialisers are the state of a fresh process, and Reset relies on them by building a
// new object. The handle sets hold plain pointers and there is no destructor to free them, so
// Reset deletes the objects first.
struct Backend {
  std::map<std::string, WNDPROC> classes;
  // These three sets own their objects and also serve as the validity check: a handle is looked up
  // here before it is dereferenced.
  std::set<HWND> windows;
  std::set<HDC> deviceContexts;
  std::set<HGLRC> contexts;
  // Not owned: either null or a member of contexts.
  HGLRC current = nullptr;
  bool realGl = false;

  // A missing step or a count of 0 does not fail, a positive count is failures left, and a
  // negative one fails without end.
  std::map<scripted::Step, int> failures;
  LONG displayChangeResult = DISP_CHANGE_SUCCESSFUL;
  bool displayChanged = false;
  DEVMODEA lastDisplayRequest = {};
  PIXELFORMATDESCRIPTOR lastPixelFormat = {};

  // Sorted by pass, with equal passes in posting order; DeliverDue depends on this because it
  // looks only at the front.
  std::deque<ScheduledMessage> script;
  std::deque<MSG> queue;
  // A flag rather than a queue entry, so the quit can wait until every queued message has been
  // taken.
  bool quitPosted = false;
  int quitCode = 0;
  int emptyPasses = 0;
  int idleLimit = 1000;
  // Counts empty peeks made while the script is empty, and is compared with idleLimit.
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
  int screenWidth = 1920;
  int screenHeight = 1200;

  bool counterAvailable = true;
  // Ticks per second: at the default rate, raising count by 20000 advances the performance counter
  // by 20 ms.
  std::int64_t frequency = 1000000;
  std::int64_t count = 0;
  DWORD milliseconds = 0;
};

// Destroyed and rebuilt whole by Reset; never touched by static destructors of other files. Made on
// first use, not by a static constructor: the global frame timer reads the clocks during static
// initialisation, possibly before this file's constructors have run.
struct BackendHandle {
  Backend *backend;
  // Every use through state-> can create the record. Reset uses state.backend to replace the
  // pointer itself.
  Backend *operator->() {
    if (backend == nullptr)
      backend = new Backend;
    return backend;
  }
};
// A constant initialiser, so the pointer is already null before any constructor in the program
// runs, which the first-use test needs.
BackendHandle state = {nullptr};

void Log(const char *name) { state->calls.emplace_back(name); }

void Error(const std::string &text) { state->errors.push_back(text); }

// True when an injected failure is due for this call, consuming one count.
bool Failing(scripted::Step step) {
  // Fail(step, 1) stores 1: the first call lowers it to 0 and fails, and the next finds 0 and goes
  // through.
  auto found = state->failures.find(step);
  if (found == state->failures.end() || found->second == 0)
    return false;
  if (found->second > 0)
    --found->second;
  return true;
}

const char *MessageName(UINT message) {
  switch (message) {
  case WM_CREATE:
    return "WM_CREATE";
  case WM_DESTROY:
    return "WM_DESTROY";
  case WM_SIZE:
    return "WM_SIZE";
  case WM_ACTIVATE:
    return "WM_ACTIVATE";
  case WM_SETFOCUS:
    return "WM_SETFOCUS";
  case WM_KILLFOCUS:
    return "WM_KILLFOCUS";
  case WM_CLOSE:
    return "WM_CLOSE";
  case WM_SHOWWINDOW:
    return "WM_SHOWWINDOW";
  case WM_KEYDOWN:
    return "WM_KEYDOWN";
  case WM_KEYUP:
    return "WM_KEYUP";
  case WM_SYSKEYDOWN:
    return "WM_SYSKEYDOWN";
  case WM_SYSKEYUP:
    return "WM_SYSKEYUP";
  case WM_LBUTTONDOWN:
    return "WM_LBUTTONDOWN";
  case WM_LBUTTONUP:
    return "WM_LBUTTONUP";
  case WM_RBUTTONDOWN:
    return "WM_RBUTTONDOWN";
  case WM_RBUTTONUP:
    return "WM_RBUTTONUP";
  default:
    // Other messages share this word, so the log shows them as "send message" or "dispatch
    // message".
    return "message";
  }
}

// Logs first and then calls the procedure, so calls nested in the handler follow their cause in
// the log. The procedure's result is passed back, which DefWindowProcA uses for WM_CLOSE.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  state->calls.push_back(std::string("send ") + MessageName(message));
  return window->procedure(window, message, wParam, lParam);
}

// Built for one window at a time. With several, this is the first in pointer order, which says
// nothing about which was created last.
HWND LiveWindow() { return state->windows.empty() ? nullptr : *state->windows.begin(); }

// Moves the scripted messages that are due into the queue.
void DeliverDue() {
  while (!state->script.empty() && state->script.front().pass <= state->emptyPasses) {
    // Refers to the script's front entry, so pop_front must stay the last step.
    const ScheduledMessage &due = state->script.front();
    MSG message = {};
    message.message = due.message;
    message.wParam = due.wParam;
    message.lParam = due.lParam;
    // Time and cursor position are those of delivery, not those when the test scheduled the
    // message. The window is left empty here and filled in when the message is taken.
    message.time = state->milliseconds;
    message.pt = state->cursor;
    state->queue.push_back(message);
    state->script.pop_front();
  }
}

} // namespace

namespace scripted {

// Deletes objects without sending WM_DESTROY or logging anything, so the window procedure does not
// run during a reset.
void Reset() {
  for (HGLRC context : state->contexts)
    delete context;
  for (HDC deviceContext : state->deviceContexts)
    delete deviceContext;
  for (HWND window : state->windows)
    delete window;
  HeadlessGlContext::ReleaseCurrent();
  // Everything in the old record goes with it, including the OnSwap callback, the logs that
  // getters returned by reference, and pending failures.
  delete state.backend;
  state.backend = new Backend;
}

void Fail(Step step, int count) { state->failures[step] = count; }
void SetDisplayChangeResult(LONG result) { state->displayChangeResult = result; }
void UseRealGl(bool on) { state->realGl = on; }

void PostAtPass(int pass, UINT message, WPARAM wParam, LPARAM lParam) {
  ScheduledMessage entry = {pass, message, wParam, lParam};
  auto at = state->script.end();
  // Walks back only past later passes. Posting 1 into 0, 1, 3 steps over the 3 and lands behind
  // the existing 1.
  while (at != state->script.begin() && std::prev(at)->pass > pass)
    --at;
  state->script.insert(at, entry);
}
void KeyDownAtPass(int pass, int virtualKey) {
  // lParam takes its default, so handlers see no repeat count, scan code or previous-state bit.
  PostAtPass(pass, WM_KEYDOWN, static_cast<WPARAM>(virtualKey));
}
void KeyUpAtPass(int pass, int virtualKey) { PostAtPass(pass, WM_KEYUP, static_cast<WPARAM>(virtualKey)); }
// The quit comes when the idle count exceeds the limit: with 3, the fourth idle peek posts it.
// Idle peeks already counted are kept.
void SetIdleLimit(int emptyPasses) { state->idleLimit = emptyPasses; }
int EmptyPasses() { return state->emptyPasses; }

// Replaces the whole list, including answers not yet used.
void AnswerBoxes(std::vector<int> answers) { state->answers.assign(answers.begin(), answers.end()); }
const std::vector<MessageBoxRecord> &MessageBoxes() { return state->boxes; }
const std::vector<std::string> &Calls() { return state->calls; }
void Note(const std::string &entry) { state->calls.push_back(entry); }
const std::vector<std::string> &Errors() { return state->errors; }
const std::vector<DefaultProcedureCall> &DefaultProcedureCalls() { return state->defaultCalls; }
void SetDefaultProcedureResult(LRESULT result) { state->defaultResult = result; }
void OnSwap(std::function<void()> callback) { state->onSwap = std::move(callback); }
int Swaps() { return state->swaps; }

int LiveWindows() { return static_cast<int>(state->windows.size()); }
int LiveDeviceContexts() { return static_cast<int>(state->deviceContexts.size()); }
int LiveContexts() { return static_cast<int>(state->contexts.size()); }
// The name becomes a std::string key, so it must not be null.
bool ClassRegistered(const char *className) { return state->classes.count(className) != 0; }
bool ContextCurrent() { return state->current != nullptr; }
bool DisplayChanged() { return state->displayChanged; }
const DEVMODEA &LastDisplayRequest() { return state->lastDisplayRequest; }
const PIXELFORMATDESCRIPTOR &LastPixelFormatRequest() { return state->lastPixelFormat; }
RECT WindowRect(HWND window) { return state->windows.count(window) ? window->rect : RECT{}; }
// An unknown or destroyed window gives 0 and is not dereferenced.
DWORD WindowStyle(HWND window) { return state->windows.count(window) ? window->style : 0; }
int CursorDisplayCount() { return state->cursorCount; }
POINT CursorPos() { return state->cursor; }
void SetCursor(int x, int y) { state->cursor = {x, y}; }
void SetScreenSize(int width, int height) {
  state->screenWidth = width;
  state->screenHeight = height;
}

void SetPerformanceCounterAvailable(bool available) { state->counterAvailable = available; }
void SetPerformanceFrequency(std::int64_t ticksPerSecond) { state->frequency = ticksPerSecond; }
void SetPerformanceCount(std::int64_t count) { state->count = count; }
void SetMilliseconds(DWORD milliseconds) { state->milliseconds = milliseconds; }

} // namespace scripted

BOOL PeekMessageA(MSG *message, HWND, UINT, UINT, UINT removeFlags) {
  // Due messages are moved on every call, so input posted by a callback for a pass already reached
  // arrives at the next peek.
  DeliverDue();
  if (state->queue.empty()) {
    // Tested only with an empty queue, so a posted quit does not overtake waiting input.
    if (state->quitPosted) {
      *message = MSG{};
      message->message = WM_QUIT;
      message->wParam = static_cast<WPARAM>(state->quitCode);
      // Peeking without PM_REMOVE leaves the quit pending, and it is reported again next time.
      if (removeFlags & PM_REMOVE)
        state->quitPosted = false;
      return TRUE;
    }
    // This is the script's clock. For a pass 2 message, two peeks return FALSE and raise the
    // counter to 2, and the third delivers it.
    ++state->emptyPasses;
    // The && keeps the idle count still while scripted input remains. The quit posted here is seen
    // by a later peek, as this one still returns FALSE.
    if (state->script.empty() && ++state->idleSinceScriptEnd > state->idleLimit)
      PostQuitMessage(scripted::kIdleQuitCode);
    return FALSE;
  }
  *message = state->queue.front();
  // Chosen when the message is read, so input scheduled before a window was recreated reaches the
  // new one; with no window it is null.
  message->hwnd = LiveWindow();
  if (removeFlags & PM_REMOVE)
    state->queue.pop_front();
  return TRUE;
}

BOOL TranslateMessage(const MSG *) { return TRUE; }

LRESULT DispatchMessageA(const MSG *message) {
  // Drops messages without a window, such as WM_QUIT, and those whose window was destroyed after
  // they were taken. Checking the set first avoids calling through a freed object.
  if (message->hwnd == nullptr || state->windows.count(message->hwnd) == 0)
    return 0;
  state->calls.push_back(std::string("dispatch ") + MessageName(message->message));
  return message->hwnd->procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Recorded before the Alt+F4 case, so that key press appears in the list too.
  state->defaultCalls.push_back({window, message, wParam, lParam});
  // Alt+F4 asks the window to close, as the real system does.
  if (message == WM_SYSKEYDOWN && wParam == static_cast<WPARAM>(VK_F4) && state->windows.count(window) != 0)
    return Send(window, WM_CLOSE, 0, 0);
  return state->defaultResult;
}

void PostQuitMessage(int exitCode) {
  Log("PostQuitMessage");
  // A second call before the quit is read replaces the exit code; only one WM_QUIT is delivered.
  state->quitPosted = true;
  state->quitCode = exitCode;
}

ATOM RegisterClassExA(const WNDCLASSEXA *windowClass) {
  Log("RegisterClassExA");
  // The null tests must come before the name is used as a key. Registering a name twice fails and
  // leaves the first procedure in place.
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
    // A window marked destroyFailed explains itself, so it blocks the call without adding an
    // error.
    for (HWND window : state->windows)
      if (!window->destroyFailed)
        Error("UnregisterClassA while a window exists");
    return FALSE;
  }
  state->classes.erase(className);
  return TRUE;
}

// A non-null marker that callers can test for success; it points at no object.
HICON LoadIconA(HINSTANCE, LPCSTR) { return reinterpret_cast<HICON>(std::uintptr_t{1}); }
HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return reinterpret_cast<HCURSOR>(std::uintptr_t{1}); }

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR, DWORD style, int x, int y, int width, int height, HWND,
                     HMENU, HINSTANCE, void *) {
  Log("CreateWindowExA");
  // Failing is asked first, so a due failure is used up even when the arguments are bad. Class,
  // name and size problems return null without an error entry.
  if (Failing(scripted::Step::CreateWindow) || className == nullptr || state->classes.count(className) == 0 ||
      width <= 0 || height <= 0)
    return nullptr;
  HWND window =
      new PlatformWindow{state->classes[className], {x, y, x + width, y + height}, style, width, height};
  // The window must be in the set before WM_CREATE, or calls its handler makes with the handle
  // would be refused.
  state->windows.insert(window);
  Send(window, WM_CREATE, 0, 0);
  // Packs the client size as the real message does: 800 x 600 puts 800 in the low word and 600 in
  // the high word.
  Send(window, WM_SIZE, SIZE_RESTORED,
       static_cast<LPARAM>(MAKELONG(static_cast<WORD>(width), static_cast<WORD>(height))));
  return window;
}

BOOL DestroyWindow(HWND window) {
  Log("DestroyWindow");
  if (state->windows.count(window) == 0) {
    // While a destroy failure is due, a second attempt on a vanished window is not reported as
    // misuse.
    if (!Failing(scripted::Step::DestroyWindow))
      Error("DestroyWindow of an unknown window");
    return FALSE;
  }
  if (Failing(scripted::Step::DestroyWindow)) {
    // The window stays live and receives no messages; the mark later tells UnregisterClassA why it
    // is still there.
    window->destroyFailed = true;
    return FALSE;
  }
  // Sent while the handle is still valid, so the procedure can release its contexts here. Those
  // released in time are gone from the set before the loop checks it.
  Send(window, WM_ACTIVATE, WA_INACTIVE, 0);
  Send(window, WM_KILLFOCUS, 0, 0);
  Send(window, WM_DESTROY, 0, 0);
  // A device context whose release failed goes with its window, as the window's own DC does.
  for (auto at = state->deviceContexts.begin(); at != state->deviceContexts.end();) {
    HDC deviceContext = *at;
    if (deviceContext->window != window) {
      ++at;
    } else if (deviceContext->releaseFailed) {
      // The iterator is advanced by erase before the object is freed; incrementing the erased
      // position would be invalid.
      at = state->deviceContexts.erase(at);
      delete deviceContext;
    } else {
      Error("DestroyWindow while its device context is held");
      ++at;
    }
  }
  // Removed only after the handlers and the device-context check, both of which still need the
  // window.
  state->windows.erase(window);
  delete window;
  return TRUE;
}

BOOL ShowWindow(HWND window, int) {
  Log("ShowWindow");
  if (state->windows.count(window) == 0)
    return FALSE;
  // The procedure learns of showing, activation and focus in this order, before ShowWindow
  // returns.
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
  // Client and outer origins coincide, so the offset is the window's own corner: (5, 5) in a
  // window at (200, 100) becomes (205, 105).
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

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  Log("MessageBoxA");
  // A null text or caption is recorded as an empty string, since std::string cannot be built from
  // null.
  const std::string textBytes = text ? text : "";
  const std::string captionBytes = caption ? caption : "";
  if (Failing(scripted::Step::MessageBox)) {
    // Only the text printed is converted to UTF-8; the record below keeps the bytes as passed.
    int answer = AnswerMessageBoxAsText(Windows1250ToUtf8(captionBytes.c_str()),
                                        Windows1250ToUtf8(textBytes.c_str()), type, stdin, stderr, false);
    state->boxes.push_back(
        {textBytes, captionBytes, type, answer, scripted::LiveWindows(), state->displayChanged, false});
    return answer;
  }
  int answer = DefaultMessageBoxAnswer(type);
  // A preset answer replaces the default without being checked against the buttons the box offers.
  if (!state->answers.empty()) {
    answer = state->answers.front();
    state->answers.pop_front();
  }
  state->boxes.push_back(
      {textBytes, captionBytes, type, answer, scripted::LiveWindows(), state->displayChanged, true});
  return answer;
}

LONG ChangeDisplaySettingsA(DEVMODEA *mode, DWORD flags) {
  if (mode == nullptr) {
    // Restore is logged under its own name, so tests can tell it from a mode request in the call
    // order.
    Log("ChangeDisplaySettingsA(restore)");
    state->displayChanged = false;
    return DISP_CHANGE_SUCCESSFUL;
  }
  Log("ChangeDisplaySettingsA");
  state->lastDisplayRequest = *mode;
  // Masking out CDS_FULLSCREEN leaves any other flag set, and one is enough for
  // DISP_CHANGE_BADFLAGS. With CDS_FULLSCREEN alone or no flags, the preset result decides.
  LONG result = (flags & ~CDS_FULLSCREEN) != 0 ? DISP_CHANGE_BADFLAGS : state->displayChangeResult;
  if (result == DISP_CHANGE_SUCCESSFUL)
    state->displayChanged = true;
  return result;
}

int ShowCursor(BOOL show) {
  Log(show ? "ShowCursor(TRUE)" : "ShowCursor(FALSE)");
  // The count is not limited, so two hides from 0 give -2 and need two shows to return to 0.
  state->cursorCount += show ? 1 : -1;
  return state->cursorCount;
}

BOOL GetCursorPos(POINT *point) {
  if (point == nullptr)
    return FALSE;
  *point = state->cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  state->cursor = {x, y};
  return TRUE;
}

HDC GetDC(HWND window) {
  Log("GetDC");
  if (Failing(scripted::Step::GetDC) || state->windows.count(window) == 0)
    return nullptr;
  HDC deviceContext = new PlatformDeviceContext{window, 0};
  state->deviceContexts.insert(deviceContext);
  return deviceContext;
}

int ReleaseDC(HWND window, HDC deviceContext) {
  Log("ReleaseDC");
  // The set is checked before the window is compared, because an unknown pointer may already be
  // freed. A live context passed with the wrong window counts as unknown.
  if (state->deviceContexts.count(deviceContext) == 0 || deviceContext->window != window) {
    if (!Failing(scripted::Step::ReleaseDC))
      Error("ReleaseDC of an unknown device context");
    return 0;
  }
  if (Failing(scripted::Step::ReleaseDC)) {
    // Kept in the set, so it still counts as live until it is released or its window is destroyed.
    deviceContext->releaseFailed = true;
    return 0;
  }
  for (HGLRC context : state->contexts)
    if (context->deviceContext == deviceContext && context == state->current)
      Error("ReleaseDC while its rendering context is current");
  state->deviceContexts.erase(deviceContext);
  delete deviceContext;
  return 1;
}

int ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR *format) {
  Log("ChoosePixelFormat");
  // Copied ahead of the failure test, so LastPixelFormatRequest also shows requests that were
  // refused.
  if (format != nullptr)
    state->lastPixelFormat = *format;
  if (Failing(scripted::Step::ChoosePixelFormat) || state->deviceContexts.count(deviceContext) == 0 ||
      format == nullptr)
    return 0;
  const DWORD needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  // Both flags must be present: one of them alone makes the masked value differ from needed, and
  // the result is 0. Other fields, such as colour depth, do not affect the choice.
  return (format->dwFlags & needed) == needed && format->iPixelType == PFD_TYPE_RGBA ? 1 : 0;
}

BOOL SetPixelFormat(HDC deviceContext, int formatIndex, const PIXELFORMATDESCRIPTOR *) {
  Log("SetPixelFormat");
  if (Failing(scripted::Step::SetPixelFormat) || state->deviceContexts.count(deviceContext) == 0 ||
      formatIndex != 1)
    return FALSE;
  // A format can be set once per device context, so the second attempt fails and the first format
  // stays.
  if (deviceContext->pixelFormat != 0) {
    Error("SetPixelFormat twice on one device context");
    return FALSE;
  }
  deviceContext->pixelFormat = formatIndex;
  return TRUE;
}

HGLRC wglCreateContext(HDC deviceContext) {
  Log("wglCreateContext");
  if (Failing(scripted::Step::CreateContext) || state->deviceContexts.count(deviceContext) == 0 ||
      deviceContext->pixelFormat == 0)
    return nullptr;
  auto context = std::make_unique<PlatformGlContext>();
  context->deviceContext = deviceContext;
  // The headless context takes the window's client size at this moment. Turning UseRealGl on later
  // does not add one to contexts that already exist.
  if (state->realGl) {
    HWND window = deviceContext->window;
    context->gl = std::make_unique<HeadlessGlContext>(window->clientWidth, window->clientHeight);
    if (!context->gl->Ok()) {
      Error(std::string("headless GL context: ") + context->gl->Error());
      return nullptr;
    }
    // Creating a context does not make it current.
    HeadlessGlContext::ReleaseCurrent();
    // Puts back the context that was current before the new one was made, so GL calls keep going
    // where state->current says.
    if (state->current != nullptr && state->current->gl)
      state->current->gl->MakeCurrent();
  }
  // The raw pointer goes into the set before release gives up ownership, so the context stays
  // owned if the insert throws.
  state->contexts.insert(context.get());
  return context.release();
}

BOOL wglMakeCurrent(HDC deviceContext, HGLRC context) {
  if (context == nullptr) {
    Log("wglMakeCurrent(nullptr)");
    if (Failing(scripted::Step::ReleaseCurrent))
      return FALSE;
    if (state->realGl)
      HeadlessGlContext::ReleaseCurrent();
    // Reached only when no release failure was due; a failed release leaves the context current.
    state->current = nullptr;
    return TRUE;
  }
  Log("wglMakeCurrent");
  if (Failing(scripted::Step::MakeCurrent) || state->contexts.count(context) == 0)
    return FALSE;
  if (context->deviceContext != deviceContext) {
    Error("wglMakeCurrent on another device context than the context's own");
    return FALSE;
  }
  // Bookkeeping contexts have no gl and skip this. A real one must succeed before current is
  // changed.
  if (context->gl && !context->gl->MakeCurrent())
    return FALSE;
  state->current = context;
  return TRUE;
}

BOOL wglDeleteContext(HGLRC context) {
  Log("wglDeleteContext");
  if (Failing(scripted::Step::DeleteContext))
    return FALSE;
  if (state->contexts.count(context) == 0) {
    Error("wglDeleteContext of an unknown context");
    return FALSE;
  }
  // Deleting the current context also releases it, so a later swap is reported instead of reading
  // a freed object.
  if (state->current == context)
    state->current = nullptr;
  state->contexts.erase(context);
  delete context;
  return TRUE;
}

BOOL SwapBuffers(HDC deviceContext) {
  Log("SwapBuffers");
  if (state->deviceContexts.count(deviceContext) == 0) {
    Error("SwapBuffers on an unknown device context");
    return FALSE;
  }
  // Reported without returning, so Swaps() and the callback still follow the program's frames.
  if (state->current == nullptr || state->current->deviceContext != deviceContext)
    Error("SwapBuffers without the device's context current");
  ++state->swaps;
  // The callback runs before the call returns, so it can read the frame or schedule input for the
  // next peek.
  if (state->onSwap)
    state->onSwap();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency) {
  if (frequency == nullptr)
    return FALSE;
  // Without a counter the caller gets 0 as well as FALSE, so code that looks only at the value can
  // notice too.
  frequency->QuadPart = state->counterAvailable ? state->frequency : 0;
  return state->counterAvailable ? TRUE : FALSE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER *count) {
  // Unlike the frequency call, failure leaves the caller's value untouched.
  if (count == nullptr || !state->counterAvailable)
    return FALSE;
  count->QuadPart = state->count;
  return TRUE;
}

// Independent of the performance counter: setting one clock does not move the other, so a test
// must set both to keep them in step.
DWORD timeGetTime() { return state->milliseconds; }
