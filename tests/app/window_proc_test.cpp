// The window procedure, one message at a time on a scripted window: what each message writes to
// KeyState and windowActive, what it passes on, and what goes to the default procedure.
#include "shell_fixture.h"

#include "camera/camera.h"
#include "core/input_focus.h"
#include "core/keys.h"

#include <optional>
#include <utility>

namespace {

constexpr LRESULT kDefaultResult = 0x5A5A;

struct ProcedureCase {
  const char *name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::vector<int> downBefore; // KeyState entries set before; all others are 0.
  bool activeBefore;
  std::vector<int> downAfter;
  bool activeAfter;
  bool toDefault;                            // Passed to DefWindowProcA.
  std::optional<std::pair<int, int>> resize; // ResizeView(width, height).
  bool quits;                                // Posts a quit with code 0.
  LRESULT result;
};

class WindowProcedure : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.lpszClassName = "OpenGL";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    window_ =
        CreateWindowExA(0, "OpenGL", "Korvale", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    scripted::SetDefaultProcedureResult(kDefaultResult);
  }

  HWND window_ = nullptr;
};

LPARAM Words(WORD low, WORD high) { return static_cast<LPARAM>(MAKELONG(low, high)); }

TEST_F(WindowProcedure, HandlesEachMessageOfItsTable) {
  const WPARAM beyond = WPARAM{0x100} + 'A'; // Not a key code, though its low byte is 'A'.
  const std::vector<ProcedureCase> cases = {
      {"key down", WM_KEYDOWN, 'W', 0x00110001, {}, true, {'W'}, true, false, {}, false, 0},
      {"auto-repeat", WM_KEYDOWN, 'W', 0x40110001, {'W'}, true, {'W'}, true, false, {}, false, 0},
      {"key up",
       WM_KEYUP,
       'W',
       static_cast<LPARAM>(0xC0110001u),
       {'W', 'A'},
       true,
       {'A'},
       true,
       false,
       {},
       false,
       0},
      {"Esc", WM_KEYDOWN, VK_ESCAPE, 0x00010001, {}, true, {VK_ESCAPE}, true, false, {}, false, 0},
      {"F1", WM_KEYDOWN, VK_F1, 0x003B0001, {}, true, {VK_F1}, true, false, {}, false, 0},
      {"Shift", WM_KEYDOWN, VK_SHIFT, 0x002A0001, {}, true, {VK_SHIFT}, true, false, {}, false, 0},
      {"last entry", WM_KEYDOWN, 255, 0, {}, true, {255}, true, false, {}, false, 0},
      {"code beyond the table", WM_KEYDOWN, beyond, 0, {}, true, {}, true, false, {}, false, 0},
      {"key up beyond the table", WM_KEYUP, beyond, 0, {'A'}, true, {'A'}, true, false, {}, false, 0},
      {"largest code", WM_KEYDOWN, ~WPARAM{0}, 0, {}, true, {}, true, false, {}, false, 0},
      {"Alt", WM_SYSKEYDOWN, VK_MENU, 0x20380001, {}, true, {}, true, true, {}, false, kDefaultResult},
      {"Alt+X", WM_SYSKEYDOWN, 'X', 0x202D0001, {}, true, {}, true, true, {}, false, kDefaultResult},
      {"F10", WM_SYSKEYDOWN, VK_F10, 0x00440001, {}, true, {}, true, true, {}, false, kDefaultResult},
      {"system key up",
       WM_SYSKEYUP,
       'X',
       static_cast<LPARAM>(0xE02D0001u),
       {'X'},
       true,
       {'X'},
       true,
       true,
       {},
       false,
       kDefaultResult},
      {"Alt+F4 closes through the default procedure",
       WM_SYSKEYDOWN,
       VK_F4,
       0x203E0001,
       {},
       true,
       {},
       true,
       true,
       {},
       true,
       0},
      {"left button down",
       WM_LBUTTONDOWN,
       0x0001,
       Words(10, 20),
       {},
       true,
       {VK_LBUTTON},
       true,
       false,
       {},
       false,
       0},
      {"left button up",
       WM_LBUTTONUP,
       0,
       Words(10, 20),
       {VK_LBUTTON, VK_RBUTTON},
       true,
       {VK_RBUTTON},
       true,
       false,
       {},
       false,
       0},
      {"right button down",
       WM_RBUTTONDOWN,
       0x0002,
       Words(10, 20),
       {},
       true,
       {VK_RBUTTON},
       true,
       false,
       {},
       false,
       0},
      {"right button up",
       WM_RBUTTONUP,
       0,
       Words(10, 20),
       {VK_LBUTTON, VK_RBUTTON},
       true,
       {VK_LBUTTON},
       true,
       false,
       {},
       false,
       0},
      {"middle button",
       WM_MBUTTONDOWN,
       0x0010,
       Words(10, 20),
       {},
       true,
       {},
       true,
       true,
       {},
       false,
       kDefaultResult},
      {"size", WM_SIZE, SIZE_RESTORED, Words(1024, 768), {}, true, {}, true, false, {{1024, 768}}, false, 0},
      {"size words are unsigned",
       WM_SIZE,
       SIZE_MAXIMIZED,
       Words(65535, 40000),
       {},
       true,
       {},
       true,
       false,
       {{65535, 40000}},
       false,
       0},
      {"minimised size", WM_SIZE, SIZE_MINIMIZED, 0, {}, true, {}, true, false, {{0, 0}}, false, 0},
      {"activated", WM_ACTIVATE, MAKELONG(WA_ACTIVE, 0), 0, {}, false, {}, true, false, {}, false, 0},
      {"focus lost, not minimised",
       WM_ACTIVATE,
       MAKELONG(WA_INACTIVE, 0),
       0,
       {},
       true,
       {},
       true,
       false,
       {},
       false,
       0},
      {"minimised", WM_ACTIVATE, MAKELONG(WA_INACTIVE, 1), 0, {}, true, {}, false, false, {}, false, 0},
      {"activated while minimised",
       WM_ACTIVATE,
       MAKELONG(WA_ACTIVE, 1),
       0,
       {},
       true,
       {},
       false,
       false,
       {},
       false,
       0},
      {"close", WM_CLOSE, 0, 0, {}, true, {}, true, false, {}, true, 0},
      {"mouse move", WM_MOUSEMOVE, 0x0001, Words(5, 6), {}, true, {}, true, true, {}, false, kDefaultResult},
      {"focus", WM_SETFOCUS, 0, 0, {}, true, {}, true, true, {}, false, kDefaultResult},
      {"null", WM_NULL, 0, 0, {}, true, {}, true, true, {}, false, kDefaultResult},
  };
  for (const ProcedureCase &row : cases) {
    SCOPED_TRACE(row.name);
    std::memset(KeyState, 0, sizeof KeyState);
    ResetKeyLatch();
    for (int key : row.downBefore)
      KeyState[key] = 1;
    windowActive = row.activeBefore;
    const std::size_t defaultsBefore = scripted::DefaultProcedureCalls().size();
    const std::size_t resizesBefore = fake::Scene().resizes.size();

    EXPECT_EQ(WindowProc(window_, row.message, row.wParam, row.lParam), row.result);

    unsigned char expected[256] = {};
    for (int key : row.downAfter)
      expected[key] = 1;
    EXPECT_EQ(std::vector<int>(KeyState, KeyState + 256), std::vector<int>(expected, expected + 256));
    EXPECT_EQ(windowActive, row.activeAfter);

    const std::vector<scripted::DefaultProcedureCall> &defaults = scripted::DefaultProcedureCalls();
    ASSERT_EQ(defaults.size() - defaultsBefore, row.toDefault ? 1u : 0u);
    if (row.toDefault) {
      const scripted::DefaultProcedureCall &call = defaults.back();
      EXPECT_EQ(call.window, window_);
      EXPECT_EQ(std::make_tuple(call.message, call.wParam, call.lParam),
                std::make_tuple(row.message, row.wParam, row.lParam));
    }

    const std::vector<fake::Resize> &resizes = fake::Scene().resizes;
    ASSERT_EQ(resizes.size() - resizesBefore, row.resize ? 1u : 0u);
    if (row.resize) {
      EXPECT_EQ(std::make_pair(resizes.back().width, resizes.back().height), *row.resize);
    }

    MSG message = {};
    const bool quit = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) && message.message == WM_QUIT;
    EXPECT_EQ(quit, row.quits);
    if (quit) {
      EXPECT_EQ(message.wParam, 0u);
    }
    EXPECT_EQ(scripted::LiveWindows(), 1); // Closing asks; it destroys nothing.
  }
}

// Mouse buttons and keys share the table: no key code reaches entries 1 and 2, and the buttons
// reach no other entry.
TEST_F(WindowProcedure, KeysAndMouseButtonsKeepToTheirEntries) {
  KeyState[VK_LBUTTON] = 1;
  KeyState[VK_RBUTTON] = 1;
  for (WPARAM key = 0; key < 256; ++key) {
    if (key == VK_LBUTTON || key == VK_RBUTTON)
      continue;
    WindowProc(window_, WM_KEYDOWN, key, 0);
    EXPECT_EQ(KeyState[key], 1) << key;
    ApplyHeldBackReleases(); // A frame has seen the press, so the release acts at once.
    WindowProc(window_, WM_KEYUP, key, 0);
    EXPECT_EQ(KeyState[key], 0) << key;
  }
  EXPECT_EQ(KeyState[VK_LBUTTON], 1);
  EXPECT_EQ(KeyState[VK_RBUTTON], 1);

  for (UINT message : {WM_LBUTTONUP, WM_RBUTTONUP, WM_LBUTTONDOWN, WM_RBUTTONDOWN})
    WindowProc(window_, message, 0, 0);
  for (int key = 0; key < 256; ++key)
    EXPECT_EQ(KeyState[key], key == VK_LBUTTON || key == VK_RBUTTON ? 1 : 0) << key;
}

// What each frame sees of one entry after a run of messages: 'F' stands for a pass of the main
// loop that reads the table and then applies the releases held back for it.
struct LatchCase {
  const char *name;
  int entry;
  std::vector<std::pair<UINT, LPARAM>> before; // Messages before the first frame ('F' marks none).
  std::vector<int> seen;                       // The entry as each of the following frames sees it.
  std::vector<std::vector<std::pair<UINT, LPARAM>>> between; // Messages after each frame.
};

constexpr LPARAM kRepeat = 0x40000001; // Auto-repeat: the key was already down.

TEST_F(WindowProcedure, ATapBetweenTwoFramesIsSeenByOneFrame) {
  const std::vector<LatchCase> cases = {
      {"tap", 'P', {{WM_KEYDOWN, 1}, {WM_KEYUP, 1}}, {1, 0}, {{}, {}}},
      {"held across a frame: released at once", 'P', {{WM_KEYDOWN, 1}}, {1, 0}, {{{WM_KEYUP, 1}}, {}}},
      {"auto-repeat then release in one gap: released at once",
       VK_UP,
       {{WM_KEYDOWN, 1}},
       {1, 0},
       {{{WM_KEYDOWN, kRepeat}, {WM_KEYUP, 1}}, {}}},
      {"tap and press again: still held",
       'K',
       {{WM_KEYDOWN, 1}, {WM_KEYUP, 1}, {WM_KEYDOWN, 1}},
       {1, 1, 0},
       {{}, {{WM_KEYUP, 1}}, {}}},
      {"two taps in one gap: one press",
       'T',
       {{WM_KEYDOWN, 1}, {WM_KEYUP, 1}, {WM_KEYDOWN, 1}, {WM_KEYUP, 1}},
       {1, 0},
       {{}, {}}},
      {"left click", VK_LBUTTON, {{WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0}}, {1, 0}, {{}, {}}},
      {"right click", VK_RBUTTON, {{WM_RBUTTONDOWN, 0}, {WM_RBUTTONUP, 0}}, {1, 0}, {{}, {}}},
  };
  for (const LatchCase &row : cases) {
    SCOPED_TRACE(row.name);
    std::memset(KeyState, 0, sizeof KeyState);
    ResetKeyLatch();
    auto deliver = [&](const std::vector<std::pair<UINT, LPARAM>> &messages) {
      for (const auto &[message, lParam] : messages)
        WindowProc(window_, message, static_cast<WPARAM>(row.entry), lParam);
    };
    deliver(row.before);
    std::vector<int> seen;
    for (const auto &messages : row.between) {
      seen.push_back(KeyState[row.entry]);
      ApplyHeldBackReleases();
      deliver(messages);
    }
    EXPECT_EQ(seen, row.seen);
    for (int key = 0; key < 256; ++key) {
      if (key != row.entry) {
        EXPECT_EQ(KeyState[key], 0) << key;
      }
    }
  }
}

// A press acted on and cleared by its frame is not brought back by the release held back for it.
TEST_F(WindowProcedure, AConsumedTapStaysConsumed) {
  WindowProc(window_, WM_KEYDOWN, 'R', 1);
  WindowProc(window_, WM_KEYUP, 'R', 1);
  ASSERT_EQ(KeyState['R'], 1);
  KeyState['R'] = 0; // The frame reset the camera.
  ApplyHeldBackReleases();
  EXPECT_EQ(KeyState['R'], 0);
  WindowProc(window_, WM_KEYDOWN, 'R', 1);
  EXPECT_EQ(KeyState['R'], 1);
}

// One message that may take the user's input away, and whether it does.
struct FocusCase {
  const char *name;
  UINT message;
  WPARAM wParam;
  bool releases;
};

// Losing the activation or the keyboard focus releases every held key: the key-ups go to the
// window that takes the focus. A tap no frame has seen yet still reaches one frame.
TEST_F(WindowProcedure, FocusLossReleasesEveryHeldKey) {
  const std::vector<FocusCase> cases = {
      {"another window activated", WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0), true},
      {"minimised", WM_ACTIVATE, MAKELONG(WA_INACTIVE, 1), true},
      {"keyboard focus lost", WM_KILLFOCUS, 0, true},
      {"activated", WM_ACTIVATE, MAKELONG(WA_ACTIVE, 0), false},
      {"activated by a click", WM_ACTIVATE, MAKELONG(WA_CLICKACTIVE, 0), false},
      {"keyboard focus gained", WM_SETFOCUS, 0, false},
  };
  const std::vector<int> held = {VK_UP, VK_SHIFT, VK_LBUTTON, VK_RBUTTON, 'A', 255};
  for (const FocusCase &row : cases) {
    SCOPED_TRACE(row.name);
    std::memset(KeyState, 0, sizeof KeyState);
    ResetKeyLatch();
    for (int key : held)
      WindowProc(window_,
                 key == VK_LBUTTON   ? WM_LBUTTONDOWN
                 : key == VK_RBUTTON ? WM_RBUTTONDOWN
                                     : WM_KEYDOWN,
                 static_cast<WPARAM>(key), 1);
    ApplyHeldBackReleases();                 // A frame has seen them all: they are held, not tapped.
    WindowProc(window_, WM_KEYDOWN, 'P', 1); // A tap's key-down that no frame has seen yet.

    WindowProc(window_, row.message, row.wParam, 0);

    for (int key : held)
      EXPECT_EQ(KeyState[key], row.releases ? 0 : 1) << key;
    EXPECT_EQ(KeyState['P'], 1) << "the tap is lost before a frame saw it";
    ApplyHeldBackReleases();
    EXPECT_EQ(KeyState['P'], row.releases ? 0 : 1);
  }

  // The exit request of a fatal data failure is no key: a box that takes the focus leaves it set.
  std::memset(KeyState, 0, sizeof KeyState);
  ResetKeyLatch();
  RequestFailureExit();
  WindowProc(window_, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0), 0);
  WindowProc(window_, WM_KILLFOCUS, 0, 0);
  EXPECT_TRUE(ExitRequested());
}

// The cursor is held only while the window is active and not minimised; minimising shows either
// as WM_SIZE or as the flag of WM_ACTIVATE, and either may come alone.
TEST_F(WindowProcedure, ActivationAndMinimisingDecideTheCursorHold) {
  struct Step {
    const char *name;
    UINT message;
    WPARAM wParam;
    bool held;
    bool resumed; // The next pass reads no offset.
  };
  const std::vector<Step> steps = {
      {"another window activated", WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0), false, false},
      {"keyboard focus back alone", WM_SETFOCUS, 0, false, false},
      {"activated", WM_ACTIVATE, MAKELONG(WA_ACTIVE, 0), true, true},
      {"keyboard focus lost alone", WM_KILLFOCUS, 0, true, false},
      {"minimised by WM_SIZE alone", WM_SIZE, SIZE_MINIMIZED, false, false},
      {"restored", WM_SIZE, SIZE_RESTORED, true, true},
      {"another window maximised", WM_SIZE, SIZE_MAXHIDE, true, false},
      {"minimised by WM_ACTIVATE alone", WM_ACTIVATE, MAKELONG(WA_INACTIVE, 1), false, false},
      {"activated while minimised", WM_ACTIVATE, MAKELONG(WA_ACTIVE, 1), false, false},
      {"maximised", WM_SIZE, SIZE_MAXIMIZED, true, true},
  };
  ASSERT_TRUE(CursorHeld());
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    WindowProc(window_, step.message, step.wParam, 0);
    EXPECT_EQ(CursorHeld(), step.held);
    EXPECT_EQ(TakeCursorHoldResumed(), step.resumed);
  }
}

// Where the system confines the cursor (the Windows build's clip, installed here from the scripted
// backend), the window procedure ends the hold and lets the clip go on the messages that take the
// user's input away; a clip the system let go by itself waits for a key or a button in the window.
class WindowProcedureCursorClip : public WindowProcedure {
protected:
  void SetUp() override {
    WindowProcedure::SetUp();
    ReleaseCursor();
    cursorConfinement = {scripted::ClipCursor, scripted::GetClipCursor};
  }
  void TearDown() override {
    ReleaseCursor();
    cursorConfinement = {nullptr, nullptr};
    WindowProcedure::TearDown();
  }

  // One pass of the camera, and whether it left the cursor clipped.
  static bool PassClips() {
    TakeCursorOffset();
    return scripted::CursorClipped();
  }
};

TEST_F(WindowProcedureCursorClip, TheClipGoesWithTheUsersInputAndComesBackWithIt) {
  const std::vector<FocusCase> cases = {
      {"another window activated", WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0), true},
      {"deactivated, minimised", WM_ACTIVATE, MAKELONG(WA_INACTIVE, 1), true},
      {"minimised", WM_SIZE, SIZE_MINIMIZED, true},
      {"activated again", WM_ACTIVATE, MAKELONG(WA_ACTIVE, 0), false},
      {"restored", WM_SIZE, SIZE_RESTORED, false},
      {"keyboard focus lost to a window of the program", WM_KILLFOCUS, 0, false},
  };
  for (const FocusCase &row : cases) {
    SCOPED_TRACE(row.name);
    ResetInputFocus();
    ASSERT_TRUE(PassClips());
    WindowProc(window_, row.message, row.wParam, 0);
    EXPECT_EQ(scripted::CursorClipped(), !row.releases);
    // Back as it was for the next row.
    WindowProc(window_, WM_SIZE, SIZE_RESTORED, 0);
    WindowProc(window_, WM_ACTIVATE, MAKELONG(WA_ACTIVE, 0), 0);
  }

  for (UINT back : {UINT{WM_KEYDOWN}, UINT{WM_LBUTTONDOWN}, UINT{WM_RBUTTONDOWN}}) {
    SCOPED_TRACE(testing::Message() << "message " << back);
    ResetInputFocus();
    ASSERT_TRUE(PassClips());
    scripted::DropCursorClip();
    EXPECT_FALSE(PassClips()) << "clipped again while the user is elsewhere";
    WindowProc(window_, WM_MOUSEMOVE, 0, Words(5, 5)); // The pointer passing over tells nothing.
    EXPECT_FALSE(PassClips());
    WindowProc(window_, back, back == WM_KEYDOWN ? VK_SHIFT : 0, 0);
    EXPECT_TRUE(PassClips()) << "not held again";
    std::memset(KeyState, 0, sizeof KeyState);
    ResetKeyLatch();
  }
}

} // namespace
