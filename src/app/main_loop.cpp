// Process entry and the heartbeat: drain the queue, compose a frame, present it, rebuild on F1.
#include "app/main_loop.h"

#include "app/app_window.h"
#include "app/settings.h"
#include "camera/camera.h"
#include "core/input_focus.h"
#include "core/key_state.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/startup_phases.h"
#include "platform/termination.h"
#include "scene/frame.h"
#include "scene/scene.h"

HINSTANCE moduleInstance = nullptr;
bool windowActive = true;

namespace {

// Bit 30 of a key message's lParam: the key was already down (an auto-repeat).
constexpr LPARAM kWasDown = LPARAM{1} << 30;

// Every start or rebuild that fails ends the process with this status, after its message box; only
// Esc and closing the window after a good start end it with 0.
constexpr int kFailureExitCode = 1;

// Keys held when the focus goes would stay down for good: their key-ups go to another window.
void ReleaseKeysOnFocusLoss() {
  if (!DestroyingAppWindow())
    ReleaseHeldKeys();
}

// Activation and minimising decide whether the cursor is held; a hold that ended lets it go.
void FollowCursorHold() {
  if (!CursorHeld())
    ReleaseCursor();
}

} // namespace

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_SIZE:
    // SIZE_MAXSHOW and SIZE_MAXHIDE tell of another window.
    if (wParam == SIZE_RESTORED || wParam == SIZE_MINIMIZED || wParam == SIZE_MAXIMIZED)
      RecordWindowMinimised(wParam == SIZE_MINIMIZED);
    FollowCursorHold();
    ResizeView(LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam)));
    return 0;
  case WM_ACTIVATE:
    windowActive = HIWORD(wParam) == 0;
    RecordWindowActivation(LOWORD(wParam) != WA_INACTIVE, HIWORD(wParam) != 0);
    FollowCursorHold();
    if (LOWORD(wParam) == WA_INACTIVE)
      ReleaseKeysOnFocusLoss();
    return 0;
  case WM_KILLFOCUS:
    // The key-ups of keys held now go to the window that has the focus.
    ReleaseKeysOnFocusLoss();
    return DefWindowProcA(window, message, wParam, lParam);
  case WM_CLOSE:
    PostQuitMessage(0);
    return 0;
  case WM_KEYDOWN:
    // Keys reach only the window with the keyboard, buttons only the one under the pointer.
    RecordUserInput();
    RecordKeyDown(wParam, (lParam & kWasDown) == 0);
    return 0;
  case WM_KEYUP:
    RecordKeyUp(wParam);
    return 0;
  case WM_LBUTTONDOWN:
    RecordUserInput();
    RecordKeyDown(VK_LBUTTON, true);
    return 0;
  case WM_LBUTTONUP:
    RecordKeyUp(VK_LBUTTON);
    return 0;
  case WM_RBUTTONDOWN:
    RecordUserInput();
    RecordKeyDown(VK_RBUTTON, true);
    return 0;
  case WM_RBUTTONUP:
    RecordKeyUp(VK_RBUTTON);
    return 0;
  default:
    return DefWindowProcA(window, message, wParam, lParam);
  }
}

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  moduleInstance = instance;
  MarkStartupPhase(StartupPhase::kEntered);
  if (ReadSettings() && MessageBoxA(nullptr, "Would You Like To Run In Fullscreen Mode?", "Start FullScreen?",
                                    MB_YESNO | MB_ICONQUESTION) == IDNO)
    DisplaySettings.fullscreen = false;
  MarkStartupPhase(StartupPhase::kSettingsRead);
  // A signal during the question ends the start as a failed one, before any window exists.
  if (TerminationRequested())
    return kFailureExitCode;

  if (!CreateAppWindow("Korvale", DisplaySettings.width, DisplaySettings.height, DisplaySettings.colorBits,
                       DisplaySettings.fullscreen))
    return kFailureExitCode;

  MSG message = {};
  bool quitMessage = false;
  bool framePresented = false;
  bool terminated = false;
  bool done = false;
  // The first frame of each window ends its start-up: marked when composed and when presented.
  bool firstFrameComposed = false;
  bool firstFramePresented = false;
  while (!done) {
    // SIGTERM, SIGINT or SIGHUP: the loop ends as when the window is closed.
    if (TerminationRequested()) {
      terminated = true;
      break;
    }
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quitMessage = true;
        break;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
      continue;
    }

    if (windowActive) {
      ComposeFrame();
      if (!firstFrameComposed) {
        firstFrameComposed = true;
        MarkStartupPhase(StartupPhase::kFirstFrameComposed);
      }
    }
    // Esc ends the loop without presenting the frame it was seen in.
    if (ExitRequested()) {
      done = true;
    } else {
      SwapBuffers(deviceContext);
      framePresented = true;
      if (firstFrameComposed && !firstFramePresented) {
        firstFramePresented = true;
        MarkStartupPhase(StartupPhase::kFirstFramePresented);
      }
    }

    if (TakePress(kKeyRebuild)) {
      DestroyAppWindow();
      DisplaySettings.fullscreen = !DisplaySettings.fullscreen;
      // A rebuild cut short by a signal ends as a window close after frames were shown.
      if (!CreateAppWindow("Korvale", DisplaySettings.width, DisplaySettings.height,
                           DisplaySettings.colorBits, DisplaySettings.fullscreen))
        return TerminationRequested() ? 0 : kFailureExitCode;
      firstFrameComposed = false;
      firstFramePresented = false;
    }
    // This pass has read the table: a key tapped before it has now been seen once.
    ApplyHeldBackReleases();
  }

  DestroyAppWindow();
  // A loop ended by a fatal data failure failed, whatever came after it.
  if (failureExitRequested)
    return kFailureExitCode;
  // A signal before the first frame was shown ends a start that did not finish.
  if (terminated)
    return framePresented ? 0 : kFailureExitCode;
  // The quit code is the exit code. A loop ended by Esc succeeded: the last message taken then is
  // usually the Esc key-down itself, whose key code must not become a failure status.
  return quitMessage ? static_cast<int>(message.wParam) : 0;
}
