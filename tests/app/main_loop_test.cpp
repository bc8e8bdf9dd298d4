// WinMain on the scripted backend: the order of queue, frame and swap in each pass, the F1 rebuild,
// the ways the loop ends and their exit codes, the start-up question and the cursor counter.
#include "shell_fixture.h"

#include "platform/termination.h"

#include <tuple>
#include <utility>

namespace {

using MainLoop = ShellTest;
using Calls = std::vector<std::string>;

const char kWindowed[] = "fullscreen=n\n";
const char kFullScreen[] = "fullscreen=y\n";

TEST_F(MainLoop, DrainsTheQueueBeforeEachFrameAndEndsOnEscWithoutPresenting) {
  WriteSettings(kWindowed);
  scripted::KeyDownAtPass(0, 'A');
  scripted::KeyDownAtPass(1, 'B');
  scripted::KeyUpAtPass(1, 'A');
  scripted::KeyDownAtPass(2, VK_ESCAPE);
  std::vector<std::pair<int, int>> keysSeen;
  fake::Scene().onFrame = [&](int) { keysSeen.emplace_back(KeyState['A'], KeyState['B']); };

  EXPECT_EQ(RunProgram(), 0);

  EXPECT_EQ(CallsAmong({"InitScene", "dispatch WM_KEYDOWN", "dispatch WM_KEYUP", "ComposeFrame",
                        "SwapBuffers", "ReleaseScene", "DestroyWindow"}),
            (Calls{"InitScene", "dispatch WM_KEYDOWN", "ComposeFrame", "SwapBuffers", "dispatch WM_KEYDOWN",
                   "dispatch WM_KEYUP", "ComposeFrame", "SwapBuffers", "dispatch WM_KEYDOWN", "ComposeFrame",
                   "ReleaseScene", "DestroyWindow"}));
  EXPECT_EQ(keysSeen, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {0, 1}}));
  EXPECT_EQ(moduleInstance, kInstance);
  ExpectAllReleased();
}

TEST_F(MainLoop, EscAndF1InOnePassRebuildFirstThenTearDown) {
  WriteSettings(kWindowed);
  scripted::KeyDownAtPass(1, VK_F1);
  scripted::KeyDownAtPass(1, VK_ESCAPE);

  EXPECT_EQ(RunProgram(), 0);

  EXPECT_EQ(
      CallsAmong(
          {"CreateWindowExA", "InitScene", "ComposeFrame", "SwapBuffers", "ReleaseScene", "DestroyWindow"}),
      (Calls{"CreateWindowExA", "InitScene", "ComposeFrame", "SwapBuffers", "ComposeFrame", "ReleaseScene",
             "DestroyWindow", "CreateWindowExA", "InitScene", "ReleaseScene", "DestroyWindow"}));
  EXPECT_TRUE(DisplaySettings.fullscreen);
  ExpectAllReleased();
}

// Keys pressed and released in the same gap between two frames, as a quick tap on a slow frame
// gives them: the next pass sees each once, and the pass after it no longer does.
TEST_F(MainLoop, KeysTappedBetweenTwoFramesAreSeenByTheNextPass) {
  WriteSettings(kWindowed);
  for (int key : {'P', 'R', '3'}) {
    scripted::KeyDownAtPass(1, key);
    scripted::KeyUpAtPass(1, key);
  }
  scripted::KeyDownAtPass(2, VK_F1);
  scripted::KeyUpAtPass(2, VK_F1);
  scripted::KeyDownAtPass(4, VK_ESCAPE);
  scripted::KeyUpAtPass(4, VK_ESCAPE);
  std::vector<std::vector<int>> seen;
  fake::Scene().onFrame = [&](int) { seen.push_back({KeyState['P'], KeyState['R'], KeyState['3']}); };

  EXPECT_EQ(RunProgram(), 0);

  EXPECT_EQ(seen, (std::vector<std::vector<int>>{{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
  // F1 rebuilt once; the tapped Esc ended the loop in the pass that saw it, without a swap.
  EXPECT_EQ(CountCalls("CreateWindowExA"), 2);
  EXPECT_TRUE(DisplaySettings.fullscreen);
  EXPECT_EQ(
      CallsAmong({"ComposeFrame", "SwapBuffers", "CreateWindowExA"}),
      (Calls{"CreateWindowExA", "ComposeFrame", "SwapBuffers", "ComposeFrame", "SwapBuffers", "ComposeFrame",
             "SwapBuffers", "CreateWindowExA", "ComposeFrame", "SwapBuffers", "ComposeFrame"}));
  ExpectAllReleased();
}

// A key held through the F1 rebuild is still down in the new window's first frames; the release
// that comes later acts at once.
TEST_F(MainLoop, KeyHeldThroughARebuildStaysRecorded) {
  WriteSettings(kWindowed);
  scripted::KeyDownAtPass(0, 'K');
  scripted::KeyDownAtPass(1, VK_F1);
  scripted::KeyUpAtPass(1, VK_F1);
  scripted::KeyUpAtPass(3, 'K');
  scripted::KeyDownAtPass(4, VK_ESCAPE);
  std::vector<int> seen;
  fake::Scene().onFrame = [&](int) { seen.push_back(KeyState['K']); };

  EXPECT_EQ(RunProgram(), 0);

  EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 0, 0}));
  EXPECT_EQ(CountCalls("CreateWindowExA"), 2);
  ExpectAllReleased();
}

// A key held while another window takes the focus stops acting with the focus; its key-up, which
// goes to that window, is not needed. The rebuild's own loss of focus releases nothing (above).
TEST_F(MainLoop, KeyHeldWhenTheFocusGoesIsReleased) {
  for (UINT loss : {WM_ACTIVATE, WM_KILLFOCUS}) {
    SCOPED_TRACE(loss == WM_ACTIVATE ? "deactivated" : "keyboard focus lost");
    SetUp();
    WriteSettings(kWindowed);
    scripted::KeyDownAtPass(0, VK_UP);
    scripted::PostAtPass(2, loss, MAKELONG(WA_INACTIVE, 0));
    scripted::KeyDownAtPass(4, VK_ESCAPE);
    std::vector<int> seen;
    fake::Scene().onFrame = [&](int) { seen.push_back(KeyState[VK_UP]); };

    EXPECT_EQ(RunProgram(), 0);

    EXPECT_EQ(seen, (std::vector<int>{1, 1, 0, 0, 0}));
    ExpectAllReleased();
  }
}

struct Creation {
  DisplaySettingsRecord settings;
  DWORD style;
  RECT rect;
  bool displayChanged;
  int keyW;
  int keyF1;
};

TEST_F(MainLoop, F1RebuildsWithFullScreenInvertedAndCarriesStateOver) {
  scripted::AnswerBoxes({IDYES}); // No settings file: the question is asked, and Yes keeps full screen.
  scripted::KeyDownAtPass(0, 'W');
  scripted::KeyDownAtPass(1, VK_F1);
  scripted::KeyDownAtPass(2, VK_F1);
  scripted::KeyDownAtPass(3, VK_ESCAPE);
  std::vector<Creation> creations;
  fake::Scene().onInit = [&] {
    creations.push_back({DisplaySettings, scripted::WindowStyle(mainWindow), scripted::WindowRect(mainWindow),
                         scripted::DisplayChanged(), KeyState['W'], KeyState[VK_F1]});
  };
  // A settings file that appears while running is not read by the rebuild.
  fake::Scene().onFrame = [](int frame) {
    if (frame == 1)
      WriteSettings("width=1024\nheight=768\nfullscreen=m\n");
  };

  EXPECT_EQ(RunProgram(), 0);

  ASSERT_EQ(creations.size(), 3u);
  const bool fullscreen[] = {true, false, true};
  for (std::size_t i = 0; i < creations.size(); ++i) {
    SCOPED_TRACE(i);
    const Creation &creation = creations[i];
    EXPECT_EQ(creation.settings.fullscreen, fullscreen[i]);
    EXPECT_EQ(std::tie(creation.settings.width, creation.settings.height, creation.settings.colorBits),
              std::make_tuple(800, 600, 16));
    EXPECT_EQ(creation.style, (fullscreen[i] ? WS_POPUP : WS_OVERLAPPEDWINDOW) | kClip);
    EXPECT_EQ(std::tie(creation.rect.left, creation.rect.top, creation.rect.right, creation.rect.bottom),
              std::make_tuple(0, 0, 800, 600));
    EXPECT_EQ(creation.displayChanged, fullscreen[i]);
    EXPECT_EQ(creation.keyW, i == 0 ? 0 : 1);
    EXPECT_EQ(creation.keyF1, 0);
  }
  EXPECT_EQ(scripted::MessageBoxes().size(), 1u);
  EXPECT_EQ(KeyState['W'], 1);
  EXPECT_EQ(fake::Scene().frames, 4);
  EXPECT_EQ(scripted::Swaps(), 3);
  const DEVMODEA &mode = scripted::LastDisplayRequest();
  EXPECT_EQ(mode.dmSize, sizeof(DEVMODEA));
  EXPECT_EQ(mode.dmFields, DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT);
  EXPECT_EQ(std::tie(mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel, mode.dmDisplayFrequency),
            std::make_tuple(800u, 600u, 16u, 0u));
  ExpectAllReleased();
}

auto Fields(const PIXELFORMATDESCRIPTOR &p) {
  return std::make_tuple(p.nSize, p.nVersion, p.dwFlags, p.iPixelType, p.cColorBits, p.cRedBits, p.cRedShift,
                         p.cGreenBits, p.cGreenShift, p.cBlueBits, p.cBlueShift, p.cAlphaBits, p.cAlphaShift,
                         p.cAccumBits, p.cAccumRedBits, p.cAccumGreenBits, p.cAccumBlueBits,
                         p.cAccumAlphaBits, p.cDepthBits, p.cStencilBits, p.cAuxBuffers, p.iLayerType,
                         p.bReserved, p.dwLayerMask, p.dwVisibleMask, p.dwDamageMask);
}

// The colour depth never changes while the program runs; changing it here shows that the second
// creation does not fill the record again.
TEST_F(MainLoop, SecondCreationAsksForTheFirstPixelFormat) {
  WriteSettings("fullscreen=n\ncolorbit=32\n");
  scripted::KeyDownAtPass(1, VK_F1);
  scripted::KeyDownAtPass(2, VK_ESCAPE);
  std::vector<PIXELFORMATDESCRIPTOR> formats;
  fake::Scene().onInit = [&] { formats.push_back(scripted::LastPixelFormatRequest()); };
  fake::Scene().onFrame = [](int frame) {
    if (frame == 1)
      DisplaySettings.colorBits = 24;
  };

  EXPECT_EQ(RunProgram(), 0);

  PIXELFORMATDESCRIPTOR expected = {};
  expected.nSize = 40;
  expected.nVersion = 1;
  expected.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  expected.iPixelType = PFD_TYPE_RGBA;
  expected.cColorBits = 32;
  expected.cDepthBits = 16;
  expected.iLayerType = PFD_MAIN_PLANE;
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(Fields(formats[0]), Fields(expected));
  EXPECT_EQ(Fields(formats[1]), Fields(expected));
  EXPECT_EQ(scripted::LastDisplayRequest().dmBitsPerPel, 24u);
  ExpectAllReleased();
}

struct Posted {
  int pass;
  UINT message;
  WPARAM wParam;
};

struct EndCase {
  const char *name;
  std::vector<Posted> script;
  bool dataFailure;
  int exitCode;
  int frames;
  int swaps;
};

TEST_F(MainLoop, EndsAsItsLastMessageSays) {
  const std::vector<EndCase> cases = {
      // The last message taken is the Esc key-down, whose key code is not a failure status.
      {"Esc", {{2, WM_KEYDOWN, VK_ESCAPE}}, false, 0, 3, 2},
      {"quit with a code", {{2, WM_QUIT, 7}}, false, 7, 2, 2},
      {"close", {{1, WM_CLOSE, 0}}, false, 0, 1, 1},
      {"Alt+F4", {{1, WM_SYSKEYDOWN, VK_F4}}, false, 0, 1, 1},
      {"quit before the first frame", {{0, WM_QUIT, 3}}, false, 3, 0, 0},
      {"data failure, no message taken", {}, true, 1, 1, 0},
  };
  for (const EndCase &row : cases) {
    SCOPED_TRACE(row.name);
    SetUp();
    WriteSettings(kWindowed);
    for (const Posted &posted : row.script)
      scripted::PostAtPass(posted.pass, posted.message, posted.wParam);
    fake::Scene().escapeOnInit = row.dataFailure;

    EXPECT_EQ(RunProgram(), row.exitCode);

    EXPECT_EQ(fake::Scene().frames, row.frames);
    EXPECT_EQ(scripted::Swaps(), row.swaps);
    EXPECT_EQ(CountCalls("DestroyWindow"), 1);
    EXPECT_TRUE(scripted::MessageBoxes().empty());
    ExpectAllReleased();
  }
}

// SIGTERM, SIGINT and SIGHUP set the flag that the loop reads at the top of every pass: the program
// then ends as a window close does, tearing down once; with 0 once a frame has been shown, and as a
// failed start (1) before that. A signal during the start, before the window, creates none.
TEST_F(MainLoop, SignalEndsTheLoopAsAWindowCloseDoes) {
  const struct {
    const char *name;
    bool beforeStart;
    int onInit;  // Sets the flag inside this InitScene (1: the start's, 2: the F1 rebuild's); 0: not.
    int onFrame; // Sets the flag inside this frame; 0: not.
    int exitCode;
    int frames;
    int swaps;
    int creations;
  } cases[] = {
      {"during the start, before the window", true, 0, 0, 1, 0, 0, 0},
      {"during the scene setup of the start", false, 1, 0, 1, 0, 0, 1},
      {"during a frame", false, 0, 1, 0, 1, 1, 1},
      // F1 is seen in the pass of the second frame.
      {"during the scene setup of an F1 rebuild", false, 2, 0, 0, 2, 2, 2},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    SetUp();
    SetTerminationRequested(row.beforeStart);
    WriteSettings(kWindowed);
    scripted::KeyDownAtPass(1, VK_F1);
    scripted::KeyUpAtPass(1, VK_F1);
    int inits = 0;
    fake::Scene().onInit = [&] {
      if (++inits == row.onInit)
        SetTerminationRequested(true);
    };
    fake::Scene().onFrame = [&](int frame) {
      if (frame == row.onFrame)
        SetTerminationRequested(true);
    };

    const int exitCode = RunProgram();
    SetTerminationRequested(false);

    EXPECT_EQ(exitCode, row.exitCode);
    EXPECT_EQ(fake::Scene().frames, row.frames);
    EXPECT_EQ(scripted::Swaps(), row.swaps);
    EXPECT_EQ(CountCalls("CreateWindowExA"), row.creations);
    EXPECT_EQ(CountCalls("DestroyWindow"), row.creations);
    ExpectAllReleased();
  }
}

// The window is not destroyed by the close request; the quit that it posts comes after the messages
// already queued, and no frame follows.
TEST_F(MainLoop, CloseEndsAtTheNextQueueCheck) {
  WriteSettings(kWindowed);
  scripted::PostAtPass(2, WM_CLOSE);
  scripted::KeyDownAtPass(2, 'A');

  EXPECT_EQ(RunProgram(), 0);

  EXPECT_EQ(CallsAmong({"ComposeFrame", "SwapBuffers", "dispatch WM_CLOSE", "PostQuitMessage",
                        "dispatch WM_KEYDOWN", "ReleaseScene", "DestroyWindow"}),
            (Calls{"ComposeFrame", "SwapBuffers", "ComposeFrame", "SwapBuffers", "dispatch WM_CLOSE",
                   "PostQuitMessage", "dispatch WM_KEYDOWN", "ReleaseScene", "DestroyWindow"}));
  ExpectAllReleased();
}

TEST_F(MainLoop, MinimisedWindowSwapsWithoutComposing) {
  WriteSettings(kWindowed);
  scripted::PostAtPass(1, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 1));
  scripted::PostAtPass(3, WM_ACTIVATE, MAKELONG(WA_ACTIVE, 0));
  // Another application takes the focus without minimising this window.
  scripted::PostAtPass(4, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0));
  scripted::KeyDownAtPass(5, VK_ESCAPE);

  EXPECT_EQ(RunProgram(), 0);

  EXPECT_EQ(CallsAmong({"ComposeFrame", "SwapBuffers"}),
            (Calls{"ComposeFrame", "SwapBuffers", "SwapBuffers", "SwapBuffers", "ComposeFrame", "SwapBuffers",
                   "ComposeFrame", "SwapBuffers", "ComposeFrame"}));
  ExpectAllReleased();
}

// Setup reports a missing height file through the Esc entry: the loop ends after one pass whose
// frame is composed but not presented, and the process with a failure status.
TEST_F(MainLoop, FatalDataFailureEndsAfterTheFirstPass) {
  for (bool onRebuild : {false, true}) {
    SCOPED_TRACE(onRebuild ? "on the F1 rebuild" : "at start");
    SetUp();
    WriteSettings(kWindowed);
    if (onRebuild) {
      scripted::KeyDownAtPass(1, VK_F1);
      fake::Scene().onFrame = [](int frame) { fake::Scene().escapeOnInit = frame == 2; };
    } else {
      fake::Scene().escapeOnInit = true;
    }

    EXPECT_EQ(RunProgram(), 1);

    Calls expected = {"InitScene", "ComposeFrame", "ReleaseScene"};
    if (onRebuild)
      expected = {"InitScene",    "ComposeFrame", "SwapBuffers",  "ComposeFrame", "SwapBuffers",
                  "ReleaseScene", "InitScene",    "ComposeFrame", "ReleaseScene"};
    EXPECT_EQ(CallsAmong({"InitScene", "ComposeFrame", "SwapBuffers", "ReleaseScene"}), expected);
    EXPECT_EQ(CountCalls("DestroyWindow"), onRebuild ? 2 : 1);
    ExpectAllReleased();
  }
}

struct QuestionCase {
  const char *name;
  const char *file; // Null: no settings file.
  int answer;
  bool asked;
  bool fullscreen;
};

TEST_F(MainLoop, AsksAboutFullScreenOnlyWhenTheSettingsSaySo) {
  const std::vector<QuestionCase> cases = {
      {"no file, Yes", nullptr, IDYES, true, true},
      {"no file, No", nullptr, IDNO, true, false},
      {"M after N, Yes keeps the window", "fullscreen=n\nfullscreen=m\n", IDYES, true, false},
      {"M after N, No", "fullscreen=n\nfullscreen=m\n", IDNO, true, false},
      {"M, Yes", "fullscreen=m\n", IDYES, true, true},
      {"M, No", "fullscreen=M\n", IDNO, true, false},
      {"no fullscreen line", "width=800\n", IDNO, false, true},
      {"window", kWindowed, IDYES, false, false},
  };
  for (const QuestionCase &row : cases) {
    SCOPED_TRACE(row.name);
    SetUp();
    if (row.file)
      WriteSettings(row.file);
    scripted::AnswerBoxes({row.answer});
    scripted::KeyDownAtPass(0, VK_ESCAPE);
    bool fullscreenAtCreation = !row.fullscreen;
    fake::Scene().onInit = [&] { fullscreenAtCreation = DisplaySettings.fullscreen; };

    EXPECT_EQ(RunProgram(), 0);

    const std::vector<scripted::MessageBoxRecord> &boxes = scripted::MessageBoxes();
    ASSERT_EQ(boxes.size(), row.asked ? 1u : 0u);
    if (row.asked) {
      EXPECT_EQ(boxes[0].text, "Would You Like To Run In Fullscreen Mode?");
      EXPECT_EQ(boxes[0].caption, "Start FullScreen?");
      EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
      EXPECT_LT(LastCall("MessageBoxA"), LastCall("RegisterClassExA"));
    }
    EXPECT_EQ(fullscreenAtCreation, row.fullscreen);
    EXPECT_EQ(CountCalls("ChangeDisplaySettingsA"), row.fullscreen ? 1 : 0);
    ExpectAllReleased();
  }
}

// On an X server without the fonts SDL's boxes need no box shows. The start question and the
// display-mode fallback then take the button Return would press (Yes), and say so on stderr, so the
// program still starts, in a window, instead of reading every failed box as No and ending.
TEST_F(MainLoop, BoxesThatCannotBeShownTakeTheirDefaultAndSaySo) {
  scripted::Fail(scripted::Step::MessageBox);
  scripted::SetDisplayChangeResult(DISP_CHANGE_BADMODE);
  scripted::AnswerBoxes({IDNO, IDNO, IDNO}); // Never used: no box is shown.
  scripted::KeyDownAtPass(1, VK_ESCAPE);
  ::testing::internal::CaptureStderr();

  EXPECT_EQ(RunProgram(), 0);

  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(fake::Scene().builds, 1);
  EXPECT_FALSE(DisplaySettings.fullscreen);
  const std::vector<scripted::MessageBoxRecord> &boxes = scripted::MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  const int answers[] = {IDYES, IDOK, IDYES};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_FALSE(boxes[i].shown) << i;
    EXPECT_EQ(boxes[i].answer, answers[i]) << i;
  }
  const char *lines[] = {
      "Start FullScreen?: Would You Like To Run In Fullscreen Mode?\n"
      "(the message box could not be shown; answering Yes)\n",
      "Chyba pri inicializacii grafickeho rezimu: The graphics mode is not supported.\n"
      "(the message box could not be shown; answering OK)\n",
      "Chyba: Chyba pri inicializacii grafickeho rezimu. Chcete pokracovat v okne?\n"
      "(the message box could not be shown; answering Yes)\n",
  };
  std::size_t at = 0;
  for (const char *line : lines) {
    at = printed.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << "\nin:\n" << printed;
  }
  ExpectAllReleased();
}

// A successful mode change and each scene setup hide the cursor once; each teardown shows it once.
TEST_F(MainLoop, CursorCounterOverStartRebuildAndEnd) {
  struct CursorCase {
    const char *file;
    std::vector<int> atFrames; // Frames 1 to 3 in the first window, frame 4 after F1.
    int atEnd;
  };
  const std::vector<CursorCase> cases = {
      {kFullScreen, {-2, -2, -2, -2}, -1},
      {kWindowed, {-1, -1, -1, -2}, -1},
  };
  for (const CursorCase &row : cases) {
    SCOPED_TRACE(row.file);
    SetUp();
    WriteSettings(row.file);
    scripted::KeyDownAtPass(2, VK_F1);
    scripted::KeyDownAtPass(3, VK_ESCAPE);
    std::vector<int> atFrames;
    fake::Scene().onFrame = [&](int) { atFrames.push_back(scripted::CursorDisplayCount()); };

    EXPECT_EQ(RunProgram(), 0);

    EXPECT_EQ(atFrames, row.atFrames);
    EXPECT_EQ(scripted::CursorDisplayCount(), row.atEnd);
    ExpectAllReleased();
  }
}

// The window sends its first WM_SIZE while it is being created, before any context exists; the
// projection for the finished window follows from the client rectangle in a window and from the
// requested size in full screen.
TEST_F(MainLoop, FirstResizeOfACreationComesBeforeAnyContext) {
  WriteSettings("width=640\nheight=480\nfullscreen=n\n");
  scripted::KeyDownAtPass(1, VK_F1);
  scripted::KeyDownAtPass(2, VK_ESCAPE);

  EXPECT_EQ(RunProgram(), 0);

  const std::vector<fake::Resize> &resizes = fake::Scene().resizes;
  ASSERT_EQ(resizes.size(), 4u);
  for (std::size_t i = 0; i < resizes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::make_pair(resizes[i].width, resizes[i].height), std::make_pair(640, 480));
    EXPECT_EQ(resizes[i].contextCurrent, i % 2 == 1);
  }
  EXPECT_EQ(
      CallsAmong({"CreateWindowExA", "wglMakeCurrent", "GetClientRect", "ResizeView", "InitScene"}),
      (Calls{"CreateWindowExA", "ResizeView", "wglMakeCurrent", "GetClientRect", "ResizeView", "InitScene",
             "CreateWindowExA", "ResizeView", "wglMakeCurrent", "ResizeView", "InitScene"}));
  ExpectAllReleased();
}

} // namespace
