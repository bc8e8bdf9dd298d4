// Window creation and teardown on the scripted backend: every failure message with its bytes,
// caption and icon, what a failed creation releases, and a teardown that goes on past its failures.
#include "shell_fixture.h"

#include "camera/camera.h"

#include <optional>

namespace {

using AppWindow = ShellTest;
using Calls = std::vector<std::string>;

// Windows-1250: 0xE1 is the letter a with an acute accent.
const std::string kNoPixelFormat = "Nejde n\xE1jst PixelFormat.";
// The literal is split because a hex escape takes every hex digit after it, and the c of the next
// part would count as one.
const std::string kSceneFailed = "Chyba pri inicializ\xE1"
                                 "cii.";

// One way for window creation to fail, with the message it must show and the releases that must
// follow it. A step that fails leaves nothing of its own to release, so each count covers only
// what the steps before it made.
struct CreationFailure {
  const char *name;
  std::optional<scripted::Step> step; // None: the scene setup fails.
  std::string text;
  bool tornDown; // Everything from the window on is torn down before the message.
  // What the failed creation made, and so what its teardown releases.
  int windows;
  int deviceContexts;
  int contexts;
};

// Each failure at the start in full screen, and on an F1 rebuild from a window into full screen.
TEST_F(AppWindow, FailedCreationTearsDownWhatItMadeBeforeItsMessage) {
  using scripted::Step;
  // The rows follow the order of creation, so the counts grow down the table. When SetPixelFormat
  // fails, the window and its device context exist but no rendering context does, hence 1, 1, 0.
  // When MakeCurrent fails the context already exists, hence 1, 1, 1.
  const std::vector<CreationFailure> cases = {
      {"class", Step::RegisterClass, "Chyba pri registracii triedy okna.", false, 0, 0, 0},
      {"window", Step::CreateWindow, "Chyba pri tvorbe okna.", true, 0, 0, 0},
      {"device context", Step::GetDC, "Nejde vytvorit GL Device Context.", true, 1, 0, 0},
      {"pixel format choice", Step::ChoosePixelFormat, kNoPixelFormat, true, 1, 1, 0},
      {"pixel format", Step::SetPixelFormat, "Nejde nastavit PixelFormat.", true, 1, 1, 0},
      {"rendering context", Step::CreateContext, "Nejde vytvorit GL Rendering Context.", true, 1, 1, 0},
      {"current context", Step::MakeCurrent, "Nejde aktivovat GL Rendering Context.", true, 1, 1, 1},
      {"scene", std::nullopt, kSceneFailed, true, 1, 1, 1},
  };
  for (bool afterF1 : {false, true}) {
    for (const CreationFailure &row : cases) {
      SCOPED_TRACE(std::string(row.name) + (afterF1 ? " after F1" : " at start"));
      // All rows share one test body, so the fixture is set up again for each of them.
      SetUp();
      // Arming is kept apart from running, because the F1 variant must delay it until the first
      // window has been created.
      auto arm = [&row] {
        if (row.step)
          scripted::Fail(*row.step, 1);
        else
          fake::Scene().failInit = true;
      };
      // The failure is armed inside frame 1, after the first creation has succeeded, and F1
      // arrives one pass later. The rebuild is therefore the first creation to meet it. Armed any
      // earlier, it would hit the start instead.
      if (afterF1) {
        WriteSettings("fullscreen=n\n");
        scripted::KeyDownAtPass(1, VK_F1);
        fake::Scene().onFrame = [&arm](int frame) {
          if (frame == 1)
            arm();
        };
      } else {
        WriteSettings("fullscreen=y\n");
        arm();
      }

      EXPECT_EQ(RunProgram(), 1); // A failed start is a failure status.

      const std::vector<scripted::MessageBoxRecord> &boxes = scripted::MessageBoxes();
      // ASSERT ends the test here when the count is wrong, since the checks below index the first
      // box.
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, row.text);
      EXPECT_EQ(boxes[0].caption, "ERROR");
      EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONWARNING);
      // These two were recorded as the box opened, so they show that the window was gone and the
      // display mode restored before the user saw the message.
      EXPECT_EQ(boxes[0].liveWindows, 0);
      EXPECT_FALSE(boxes[0].displayChanged);

      // Counting starts at the last class registration. After F1 this leaves out the teardown of
      // the first window, which would otherwise add one to the counts.
      const std::size_t creation = LastCall("RegisterClassExA");
      const int tornDown = row.tornDown ? 1 : 0;
      EXPECT_EQ(CountCalls("DestroyWindow", creation), row.windows);
      EXPECT_EQ(CountCalls("ReleaseDC", creation), row.deviceContexts);
      // A context that was made but never became current still goes through both steps, so one
      // count serves for the two calls.
      EXPECT_EQ(CountCalls("wglMakeCurrent(nullptr)", creation), row.contexts);
      EXPECT_EQ(CountCalls("wglDeleteContext", creation), row.contexts);
      // ReleaseScene is expected even where no scene was built: the fake notes the call before it
      // checks whether there is anything to release.
      EXPECT_EQ(CountCalls("ReleaseScene", creation), tornDown);
      EXPECT_EQ(CountCalls("ShowCursor(TRUE)", creation), tornDown);
      // Both variants fail while creating in full screen, so a restore is due in each row that is
      // torn down.
      EXPECT_EQ(CountCalls("ChangeDisplaySettingsA(restore)", creation), tornDown);
      EXPECT_EQ(CountCalls("UnregisterClassA", creation), tornDown);
      if (row.tornDown) {
        EXPECT_GT(LastCall("MessageBoxA"), LastCall("UnregisterClassA"));
      }
      EXPECT_EQ(CountCalls("ComposeFrame", creation), 0);
      // Only a successful InitScene counts as a build: the one before F1, or none at the start.
      EXPECT_EQ(fake::Scene().builds, afterF1 ? 1 : 0);
      ExpectAllReleased();
    }
  }
}

// A refusal code of the display change and the explanation shown for it before the offer of a
// window.
struct DisplayModeCase {
  LONG result;
  const char *text; // Null: no message of its own.
};

TEST_F(AppWindow, RefusedDisplayModeOffersAWindow) {
  const std::vector<DisplayModeCase> cases = {
      {DISP_CHANGE_RESTART, "The computer must be restarted in order for the graphics mode to work."},
      {DISP_CHANGE_BADFLAGS, "An invalid set of flags was passed in."},
      {DISP_CHANGE_BADMODE, "The graphics mode is not supported."},
      {DISP_CHANGE_FAILED, "The display driver failed the specified graphics mode."},
      {DISP_CHANGE_BADPARAM, nullptr},
  };
  for (const DisplayModeCase &row : cases) {
    for (int answer : {IDYES, IDNO}) {
      SCOPED_TRACE(std::to_string(row.result) + (answer == IDYES ? " Yes" : " No"));
      SetUp();
      WriteSettings("width=640\nheight=480\ncolorbit=32\nfullscreen=y\n");
      scripted::SetDisplayChangeResult(row.result);
      // Answers are listed in the order of the boxes. With an explanation, its OK comes first and
      // the Yes or No second; without one, the question is the first box.
      scripted::AnswerBoxes(row.text ? std::vector<int>{IDOK, answer} : std::vector<int>{answer});
      scripted::KeyDownAtPass(0, VK_ESCAPE);
      DWORD style = 0;
      RECT rect = {};
      int cursor = 0;
      // The window's state is read during scene setup, because by the time RunProgram returns the
      // window no longer exists.
      fake::Scene().onInit = [&] {
        style = scripted::WindowStyle(mainWindow);
        rect = scripted::WindowRect(mainWindow);
        cursor = scripted::CursorDisplayCount();
      };

      EXPECT_EQ(RunProgram(), answer == IDYES ? 0 : 1);

      // This is a copy, so that the explanation can be erased after its checks. The question is
      // then at index 0 in every row.
      std::vector<scripted::MessageBoxRecord> boxes = scripted::MessageBoxes();
      if (row.text) {
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].text, row.text);
        EXPECT_EQ(boxes[0].caption, "Chyba pri inicializacii grafickeho rezimu");
        EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
        boxes.erase(boxes.begin());
      }
      // Yes leaves only the question; No adds the closing message after it.
      ASSERT_EQ(boxes.size(), answer == IDYES ? 1u : 2u);
      EXPECT_EQ(boxes[0].text, "Chyba pri inicializacii grafickeho rezimu. Chcete pokracovat v okne?");
      EXPECT_EQ(boxes[0].caption, "Chyba");
      EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONWARNING);
      // The request is recorded although it was refused, which shows that the size and depth came
      // from the settings file.
      const DEVMODEA &mode = scripted::LastDisplayRequest();
      EXPECT_EQ(std::make_tuple(mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel),
                std::make_tuple(640u, 480u, 32u));
      if (answer == IDYES) {
        EXPECT_FALSE(DisplaySettings.fullscreen);
        EXPECT_EQ(style, WS_OVERLAPPEDWINDOW | kClip);
        EXPECT_EQ(std::make_tuple(rect.left, rect.top, rect.right, rect.bottom),
                  std::make_tuple(0, 0, 640, 480));
        ASSERT_FALSE(fake::Scene().resizes.empty());
        EXPECT_EQ(fake::Scene().resizes.back().width, 640);
        EXPECT_EQ(fake::Scene().resizes.back().height, 480);
        EXPECT_EQ(cursor, -1); // Hidden by the scene only.
        // The mode was never changed, so teardown has nothing to restore.
        EXPECT_EQ(CountCalls("ChangeDisplaySettingsA(restore)"), 0);
        ExpectAllReleased();
      } else {
        // The process ends without teardown: the class is left to the system.
        EXPECT_EQ(boxes[1].text, "Program se uzavrie.");
        EXPECT_EQ(boxes[1].caption, "ERROR");
        EXPECT_EQ(boxes[1].type, MB_OK | MB_ICONERROR);
        EXPECT_EQ(CountCalls("CreateWindowExA"), 0);
        EXPECT_EQ(CountCalls("UnregisterClassA"), 0);
        EXPECT_EQ(CountCalls("ShowCursor(TRUE)") + CountCalls("ShowCursor(FALSE)"), 0);
        EXPECT_TRUE(scripted::ClassRegistered("OpenGL"));
        EXPECT_FALSE(scripted::DisplayChanged());
        EXPECT_EQ(scripted::LiveWindows(), 0);
        EXPECT_EQ(scripted::Errors(), std::vector<std::string>{});
      }
    }
  }
}

// A release that fails during teardown, the messages this must cause in order, and what is still
// alive afterwards.
struct TeardownFailure {
  scripted::Step step;
  const char *failingCall;
  std::vector<std::string> texts;
  // What stays because its release failed.
  int windows;
  int contexts;
  bool classRegistered;
};

TEST_F(AppWindow, TeardownReportsEachFailedStepAndGoesOn) {
  using scripted::Step;
  // Only the failed step may leave something behind. If letting go of the current context fails,
  // the context is still deleted, so its count is 0; if the deletion itself fails, one context
  // stays.
  const std::vector<TeardownFailure> cases = {
      {Step::ReleaseCurrent, "wglMakeCurrent(nullptr)", {"DC a RC chyba."}, 0, 0, false},
      {Step::DeleteContext, "wglDeleteContext", {"Chyba: Delete Rendering Context."}, 0, 1, false},
      {Step::ReleaseDC, "ReleaseDC", {"Chyba: Uvolnenia Device Context."}, 0, 0, false},
      // The system does not unregister a class while one of its windows exists.
      {Step::DestroyWindow, "DestroyWindow", {"Chyba: hWnd.", "Nejde odregistrovat okno."}, 1, 0, true},
      {Step::UnregisterClass, "UnregisterClassA", {"Nejde odregistrovat okno."}, 0, 0, true},
  };
  // The full teardown order, which must be the same in every row: the context is let go before it
  // is deleted, and the device context is released before its window, the window before its class.
  const Calls steps = {"ReleaseScene",
                       "ShowCursor(TRUE)",
                       "ChangeDisplaySettingsA(restore)",
                       "wglMakeCurrent(nullptr)",
                       "wglDeleteContext",
                       "ReleaseDC",
                       "DestroyWindow",
                       "UnregisterClassA"};
  for (const TeardownFailure &row : cases) {
    SCOPED_TRACE(row.failingCall);
    SetUp();
    WriteSettings("fullscreen=y\n");
    scripted::KeyDownAtPass(0, VK_ESCAPE);
    scripted::Fail(row.step, 1);

    // A failed release does not change the exit code; the run still ends as a normal Esc.
    EXPECT_EQ(RunProgram(), 0);

    Calls expected;
    for (const std::string &step : steps) {
      expected.push_back(step);
      // Each box must follow directly on the call that failed. The DestroyWindow row has two
      // texts, so its expected calls end with DestroyWindow, MessageBoxA, UnregisterClassA,
      // MessageBoxA.
      if (step == row.failingCall || (row.texts.size() == 2 && step == "UnregisterClassA"))
        expected.push_back("MessageBoxA");
    }
    EXPECT_EQ(CallsAmong({"ReleaseScene", "ShowCursor(TRUE)", "ChangeDisplaySettingsA(restore)",
                          "wglMakeCurrent(nullptr)", "wglDeleteContext", "ReleaseDC", "DestroyWindow",
                          "UnregisterClassA", "MessageBoxA"}),
              expected);
    const std::vector<scripted::MessageBoxRecord> &boxes = scripted::MessageBoxes();
    ASSERT_EQ(boxes.size(), row.texts.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].text, row.texts[i]);
      EXPECT_EQ(boxes[i].caption, "ERROR");
      EXPECT_EQ(boxes[i].type, MB_OK | MB_ICONINFORMATION);
    }
    EXPECT_EQ(scripted::Errors(), std::vector<std::string>{});
    EXPECT_EQ(scripted::LiveWindows(), row.windows);
    // Zero holds for the ReleaseDC row too, where the window is still destroyed after the failed
    // release.
    EXPECT_EQ(scripted::LiveDeviceContexts(), 0);
    EXPECT_EQ(scripted::LiveContexts(), row.contexts);
    EXPECT_EQ(scripted::ClassRegistered("OpenGL"), row.classRegistered);
    EXPECT_FALSE(scripted::DisplayChanged());
    // The handles are cleared even when their release failed, so none of them still names an
    // object that teardown has finished with.
    EXPECT_EQ(mainWindow, nullptr);
    EXPECT_EQ(deviceContext, nullptr);
    EXPECT_EQ(renderContext, nullptr);
  }
}

// Where the system confines the held cursor (the Windows build's clip, from the scripted backend
// here), teardown lets it go: on F1 and at the end the window it kept the cursor in goes.
TEST_F(AppWindow, TeardownLetsTheCursorsClipGo) {
  cursorConfinement = {scripted::ClipCursor, scripted::GetClipCursor};
  ASSERT_TRUE(CreateAppWindow("Korvale", 800, 600, 16, false));
  // The clip is expected once this call has been made; the test creates and destroys the window
  // directly, without running the main loop.
  TakeCursorOffset();
  EXPECT_TRUE(scripted::CursorClipped());
  DestroyAppWindow();
  EXPECT_FALSE(scripted::CursorClipped());
  cursorConfinement = {nullptr, nullptr};
}

} // namespace
