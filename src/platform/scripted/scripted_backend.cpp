// The scripted backend: the platform interface with no display, for in-process tests. It owns the
// window, class, device-context and context bookkeeping, the message queue and its script, the
// message-box answers, the cursor and the clocks. Messages that the real system sends during
// creation, showing and destruction are sent here too, synchronously and in the same places.
//
// This file holds the state record, the shared helpers and the scripted:: controls; the other
// scripted_*.cpp files implement the calls, grouped by subject as the SDL backend's are.
#include "platform/scripted/scripted_backend.h"

#include <algorithm>
#include <iterator>

using namespace scripted_backend;

namespace scripted_backend {

// Holds the record behind every fake platform call and gives tests their controls over it. A test
// usually calls Reset, then sets failures, scheduled messages, answers and clocks, runs the
// program, and reads back the logs and live-object counts. The platform calls in the sibling files
// ask Failing whether to refuse, use Log, Error and Send to leave a trace, and look handles up in
// the record's sets. The list getters return references into the record, so a reference taken
// before Reset dangles after it.
BackendHandle state = {nullptr};

void Log(const char *name) { state->calls.emplace_back(name); }

void Error(const std::string &text) { state->errors.push_back(text); }

// A missing entry or a count of 0 means no failure. After Fail(step, 2) the count goes 2, 1, 0, so
// two calls fail and the third goes through; a negative count is not decremented and fails every
// call.
bool Failing(scripted::Step step) {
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
    return "message";
  }
}

// The log entry is written before the procedure runs, so platform calls made inside the handler
// appear after their "send" line. The window must be live, because it is dereferenced without a
// lookup.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  state->calls.push_back(std::string("send ") + MessageName(message));
  return window->procedure(window, message, wParam, lParam);
}

HWND LiveWindow() { return state->windows.empty() ? nullptr : *state->windows.begin(); }

} // namespace scripted_backend

namespace scripted {

// Frees the objects directly, with no window messages and no log entries. The sets hold plain
// pointers that Backend does not delete itself, so this must happen before the record goes.
// Options such as UseRealGl return to their defaults, so set them after this call.
void Reset() {
  for (HGLRC context : state->contexts)
    delete context;
  for (HDC deviceContext : state->deviceContexts)
    delete deviceContext;
  for (HWND window : state->windows)
    delete window;
  HeadlessGlContext::ReleaseCurrent();
  delete state.backend;
  state.backend = new Backend;
}

// Replaces any count left from an earlier call rather than adding to it; a count of 0 cancels the
// failure.
void Fail(Step step, int count) { state->failures[step] = count; }
void SetDisplayChangeResult(LONG result) { state->displayChangeResult = result; }
void UseRealGl(bool on) { state->realGl = on; }

void PostAtPass(int pass, UINT message, WPARAM wParam, LPARAM lParam) {
  ScheduledMessage entry = {pass, message, wParam, lParam};
  auto at = state->script.end();
  // Searching from the back keeps the script sorted by pass and leaves equal passes in posting
  // order. With passes 0, 2, 2 queued, a new pass 1 steps back over both 2s and lands after the 0;
  // a new pass 2 goes to the end.
  while (at != state->script.begin() && std::prev(at)->pass > pass)
    --at;
  state->script.insert(at, entry);
}
void KeyDownAtPass(int pass, int virtualKey) {
  PostAtPass(pass, WM_KEYDOWN, static_cast<WPARAM>(virtualKey));
}
void KeyUpAtPass(int pass, int virtualKey) { PostAtPass(pass, WM_KEYUP, static_cast<WPARAM>(virtualKey)); }

// Answers left over from an earlier call are dropped, not kept in front of the new ones.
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
bool ClassRegistered(const char *className) { return state->classes.count(className) != 0; }
bool ContextCurrent() { return state->current != nullptr; }
bool DisplayChanged() { return state->displayChanged; }
const DEVMODEA &LastDisplayRequest() { return state->lastDisplayRequest; }
const PIXELFORMATDESCRIPTOR &LastPixelFormatRequest() { return state->lastPixelFormat; }
// The handle is looked up before it is dereferenced, so a window already destroyed gives an empty
// rectangle instead of a read of freed memory.
RECT WindowRect(HWND window) { return state->windows.count(window) ? window->rect : RECT{}; }
DWORD WindowStyle(HWND window) { return state->windows.count(window) ? window->style : 0; }
int CursorDisplayCount() { return state->cursorCount; }
POINT CursorPos() { return state->cursor; }
void SetCursor(int x, int y) { ::SetCursorPos(x, y); }

BOOL ClipCursor(const RECT *area) {
  // The old clip goes first, so a call that fails below leaves the cursor unconfined.
  state->clipped = false;
  if (area == nullptr)
    return TRUE;
  // On the default 1920 x 1200 screen, an area of (-10, 50, 2000, 1300) becomes (0, 50, 1920,
  // 1200).
  const RECT clip = {std::max(area->left, LONG{0}), std::max(area->top, LONG{0}),
                     std::min(area->right, static_cast<LONG>(state->screenWidth)),
                     std::min(area->bottom, static_cast<LONG>(state->screenHeight))};
  if (clip.left >= clip.right || clip.top >= clip.bottom)
    return FALSE;
  // The flag and rectangle must be set before SetCursorPos, which clamps only while a clip is in
  // force; moving the cursor to its own position then pulls it inside.
  state->clipped = true;
  state->clip = clip;
  ::SetCursorPos(state->cursor.x, state->cursor.y);
  return TRUE;
}

BOOL GetClipCursor(RECT *area) {
  if (area == nullptr)
    return FALSE;
  *area = state->clipped ? state->clip : RECT{0, 0, state->screenWidth, state->screenHeight};
  return TRUE;
}

bool CursorClipped() { return state->clipped; }

void DropCursorClip() { state->clipped = false; }
void SetScreenSize(int width, int height) {
  state->screenWidth = width;
  state->screenHeight = height;
}

void SetPerformanceCounterAvailable(bool available) { state->counterAvailable = available; }
void SetPerformanceFrequency(std::int64_t ticksPerSecond) { state->frequency = ticksPerSecond; }
void SetPerformanceCount(std::int64_t count) { state->count = count; }
void SetMilliseconds(DWORD milliseconds) { state->milliseconds = milliseconds; }

} // namespace scripted
