// The message queue and its script, and the window procedure's defaults: PeekMessageA,
// TranslateMessage, DispatchMessageA, DefWindowProcA, PostQuitMessage.
#include "platform/scripted/scripted_backend.h"

using namespace scripted_backend;

namespace {

// Moves the scripted messages that are due into the queue.
void DeliverDue() {
  // The script is sorted by pass, so checking the front entry is enough. A pass 1 message waits
  // until one peek has found the queue empty and raised emptyPasses to 1.
  while (!state->script.empty() && state->script.front().pass <= state->emptyPasses) {
    // A reference into the script, so the entry may be popped only after its fields are copied.
    const ScheduledMessage &due = state->script.front();
    MSG message = {};
    message.message = due.message;
    message.wParam = due.wParam;
    message.lParam = due.lParam;
    message.time = state->milliseconds;
    message.pt = state->cursor;
    state->queue.push_back(message);
    state->script.pop_front();
  }
}

} // namespace

BOOL PeekMessageA(MSG *message, HWND, UINT, UINT, UINT removeFlags) {
  DeliverDue();
  if (state->queue.empty()) {
    // A quit is reported only once the queue is empty, so messages already waiting are handled
    // first.
    if (state->quitPosted) {
      *message = MSG{};
      message->message = WM_QUIT;
      message->wParam = static_cast<WPARAM>(state->quitCode);
      if (removeFlags & PM_REMOVE)
        state->quitPosted = false;
      return TRUE;
    }
    ++state->emptyPasses;
    // Idle peeks count only once the script is empty. With a limit of 1000 the 1001st posts the
    // quit but still returns FALSE; the next peek on an empty queue delivers it.
    if (state->script.empty() && ++state->idleSinceScriptEnd > state->idleLimit)
      PostQuitMessage(scripted::kIdleQuitCode);
    return FALSE;
  }
  *message = state->queue.front();
  message->hwnd = LiveWindow();
  if (removeFlags & PM_REMOVE)
    state->queue.pop_front();
  return TRUE;
}

BOOL TranslateMessage(const MSG *) { return TRUE; }

LRESULT DispatchMessageA(const MSG *message) {
  // The window may have been destroyed between taking and dispatching the message.
  if (message->hwnd == nullptr || state->windows.count(message->hwnd) == 0)
    return 0;
  state->calls.push_back(std::string("dispatch ") + MessageName(message->message));
  return message->hwnd->procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  state->defaultCalls.push_back({window, message, wParam, lParam});
  // Alt+F4 asks the window to close, as the real system does.
  if (message == WM_SYSKEYDOWN && wParam == static_cast<WPARAM>(VK_F4) && state->windows.count(window) != 0)
    return Send(window, WM_CLOSE, 0, 0);
  return state->defaultResult;
}

void PostQuitMessage(int exitCode) {
  Log("PostQuitMessage");
  state->quitPosted = true;
  state->quitCode = exitCode;
}
