// The viewer native on Wayland: SDL's Wayland driver on a Weston nested on Xvfb, driven with xdotool
// through Weston's seat and seen in screenshots of Weston's output. The start view is the X11 one,
// the mouse left alone keeps it, keys move it, F1 goes to full screen and back, a size the output
// lacks takes the refused-mode path, the boxes (no dialog program to show them) write their texts
// to stderr, a missing texture ends with status 1, Esc and SIGTERM with 0.
//
// Weston's x11 backend gives its clients no relative pointer motion, so the mouse is tested under
// sway's headless backend instead, with a virtual pointer on its seat and the viewer's turns
// recorded: moves turn the view by their travel, a still mouse keeps it still, and the window's
// app_id is the desktop entry's id.
#include "harness.h"
#include "screen_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using e2e::Compositor;
using e2e::Image;
using e2e::Pause;
using e2e::Program;
using e2e::ProgramOptions;
using e2e::Rect;
using e2e::Rgb;
using e2e::XServer;

constexpr double kAppearSeconds = 30;
constexpr Rgb kGrey = {153, 153, 153};
// Below the overlay's three rows, whose frame rate differs from run to run.
constexpr Rect kScene = {0, 48, 1024, 768 - 48};

// The picture has stopped changing and shows ground and sky: two screenshots half a second apart.
std::optional<Image> Settled(const XServer &server) {
  std::optional<Image> settled;
  e2e::WaitUntil(
      [&] {
        Image before = server.Screenshot();
        Pause(0.5);
        Image after = server.Screenshot();
        long sky = after.CountNear(kScene, kGrey, 2);
        if (e2e::DifferingFraction(after, before, kScene) >= 0.001 || sky == 0 || sky == after.Area(kScene))
          return false;
        settled = after;
        return true;
      },
      kAppearSeconds);
  return settled;
}

// The X11 start view of the same settings, once for the whole suite.
const Image &X11StartView() {
  static const Image view = [] {
    XServer server("1024x768x24");
    Program program(server, ProgramOptions{"width=1024\nheight=768\nfullscreen=n\n"});
    std::optional<Image> shot =
        server.WaitForWindow("Korvale", kAppearSeconds) ? Settled(server) : std::nullopt;
    return shot ? *shot : Image();
  }();
  return view;
}

class WaylandTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ok()) << server.Error();
    ASSERT_TRUE(weston.Ok()) << weston.Error();
  }
  void TearDown() override {
    if (HasFailure() && program) {
      std::fprintf(stderr, "program's stderr:\n%s\n", program->Stderr().c_str());
      std::string path = program->Directory() + "-failure.ppm";
      if (server.Screenshot().SavePpm(path))
        std::fprintf(stderr, "last screenshot: %s\n", path.c_str());
    }
  }

  void Start(ProgramOptions options) {
    for (const auto &variable : weston.ClientEnvironment())
      options.environment.push_back(variable);
    options.unsetEnvironment.push_back("DISPLAY");
    // In sanitizer builds: SDL 2.26's Wayland driver and libdecor leave a few allocations of every
    // window behind at exit, in stacks that end inside SDL, where no suppression can tell them from
    // the program's own. The program's leaks are checked by the X11 tests; these runs skip the check.
    if (const char *asan = std::getenv("ASAN_OPTIONS"))
      options.environment.push_back({"ASAN_OPTIONS", std::string(asan) + ":detect_leaks=0"});
    program = std::make_unique<Program>(server, options);
    ASSERT_TRUE(program->Started()) << program->Error();
  }

  void ExpectStartView() {
    ASSERT_FALSE(X11StartView().Empty()) << "no X11 start view to compare with";
    std::optional<Image> view = Settled(server);
    ASSERT_TRUE(view) << "no still picture of ground and sky";
    EXPECT_LT(e2e::DifferingFraction(*view, X11StartView(), kScene), 0.01) << "not the X11 start view";
  }

  void ExpectExit(int status) {
    std::optional<int> code = program->WaitForExit(kAppearSeconds);
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, status);
  }

  XServer server{"1024x768x24"};
  Compositor weston{server};
  std::unique_ptr<Program> program;
};

TEST_F(WaylandTest, StartsOnTheX11StartViewKeepsItStillMovesWithKeysAndF1GoesToFullScreenAndBack) {
  ASSERT_NO_FATAL_FAILURE(Start({"width=1024\nheight=768\nfullscreen=n\n"}));
  ASSERT_NO_FATAL_FAILURE(ExpectStartView());
  // The overlay: its labels and the caption of mode 2.
  e2e::FontSheet font(program->Directory() + "/data/font.bmp");
  ASSERT_TRUE(font.Ok());
  const Rect output = {0, 0, 1024, 768};
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        Image shot = server.Screenshot();
        return e2e::ReadText(shot, font, output, 0, 1, 20).Trimmed() == "Triangles on scene:" &&
               e2e::ReadText(shot, font, output, 0, 2, 22).Trimmed() == "Triangles per second:" &&
               e2e::ReadText(shot, font, output, 6, 0, 46).Trimmed() == e2e::kModeCaptions[2];
      },
      kAppearSeconds))
      << "no overlay";
  // The mouse left alone: no offset is read from a pointer that cannot be warped.
  const Image still = server.Screenshot();
  Pause(1.0);
  EXPECT_LT(e2e::DifferingFraction(server.Screenshot(), still, kScene), 0.002) << "the view drifts";

  ASSERT_TRUE(server.PressKey("Up", 1.0));
  EXPECT_TRUE(e2e::WaitUntil(
      [&] { return e2e::DifferingFraction(server.Screenshot(), still, kScene) > 0.05; }, kAppearSeconds))
      << "Up does not walk";
  ASSERT_TRUE(server.PressKey("r"));
  ASSERT_NO_FATAL_FAILURE(ExpectStartView());

  // Full screen at the output's size, then a window again; each rebuild starts at the start pose.
  for (const char *what : {"full screen", "window"}) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(server.PressKey("Left", 0.5));
    ASSERT_TRUE(e2e::WaitUntil(
        [&] { return e2e::DifferingFraction(server.Screenshot(), still, kScene) > 0.05; }, kAppearSeconds));
    ASSERT_TRUE(server.Key("F1"));
    ASSERT_NO_FATAL_FAILURE(ExpectStartView());
    EXPECT_TRUE(program->Running());
  }
  EXPECT_EQ(program->Stderr().find("platform:"), std::string::npos) << "a platform call failed";

  ASSERT_TRUE(server.KeyDown("Escape"));
  ASSERT_NO_FATAL_FAILURE(ExpectExit(0));
  server.KeyUp("Escape");
}

// With no dialog program SDL cannot show a box on Wayland: the question and the refused mode's
// messages go to stderr with the answer taken (Yes), and the viewer runs in a window.
TEST_F(WaylandTest, TheQuestionAndARefusedFullScreenSizeGoToStderrAndTheViewerRunsInAWindow) {
  ASSERT_NO_FATAL_FAILURE(Start({"width=800\nheight=600\nfullscreen=m\n"}));
  ASSERT_TRUE(
      e2e::WaitUntil([&] { return program->Stderr().find("Chcete pokracovat v okne?") != std::string::npos; },
                     kAppearSeconds));
  const std::string stderrText = program->Stderr();
  EXPECT_NE(stderrText.find("Start FullScreen?: Would You Like To Run In Fullscreen Mode?"),
            std::string::npos);
  EXPECT_NE(stderrText.find("The graphics mode is not supported."), std::string::npos);
  // The kiosk shell gives the window the whole output; the terrain is drawn in it.
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        Image shot = server.Screenshot();
        long sky = shot.CountNear(kScene, kGrey, 2);
        return sky > 0 && sky < shot.Area(kScene) / 2;
      },
      kAppearSeconds))
      << "no terrain in the window";
  ASSERT_TRUE(program->Terminate());
  ASSERT_NO_FATAL_FAILURE(ExpectExit(0));
}

TEST(SwayTest, MovesTurnTheViewByTheirTravelAStillMouseKeepsItAndTheAppIdIsTheDesktopEntrysId) {
  e2e::Sway sway;
  if (!sway.Unavailable().empty())
    GTEST_SKIP() << sway.Unavailable();
  ASSERT_TRUE(sway.Ok()) << sway.Error();
  // The seat's pointer is there before the viewer, as a mouse is.
  e2e::VirtualPointer pointer(sway, KORVALE_VIRTUAL_POINTER);
  ASSERT_TRUE(pointer.Ok()) << sway.Log();

  XServer unused{"640x480x24"}; // The harness starts programs on an X server; DISPLAY is unset.
  ProgramOptions options{"width=1024\nheight=768\nfullscreen=n\n"};
  options.recordTurns = true;
  options.environment = sway.ClientEnvironment();
  options.unsetEnvironment = {"DISPLAY"};
  if (const char *asan = std::getenv("ASAN_OPTIONS"))
    options.environment.push_back({"ASAN_OPTIONS", std::string(asan) + ":detect_leaks=0"});
  Program program(unused, options);
  ASSERT_TRUE(program.Started()) << program.Error();
  ASSERT_TRUE(e2e::WaitUntil([&] { return program.Turned().passes > 10; }, kAppearSeconds))
      << "no passes recorded; stderr: " << program.Stderr() << "\nsway: " << sway.Log();

  Pause(1.0);
  std::string seen = program.SettlesAtTurn(0, 0);
  EXPECT_TRUE(seen.empty()) << "left alone: " << seen;
  ASSERT_TRUE(pointer.Move(10, 5, 4));
  seen = program.SettlesAtTurn(40, 20);
  EXPECT_TRUE(seen.empty()) << seen;
  ASSERT_TRUE(pointer.Move(-3, 2, 5));
  seen = program.SettlesAtTurn(25, 30);
  EXPECT_TRUE(seen.empty()) << seen;

  EXPECT_NE(sway.Message({"-t", "get_tree"}).find("\"app_id\": \"org.korvale.korvale\""), std::string::npos)
      << sway.Message({"-t", "get_tree"});

  // An absolute device (a tablet, a virtual machine's pointer): sway moves its cursor to each
  // position and reports the change as relative motion, so the view turns by the change between the
  // device's positions, as on X11, and a position given again turns nothing.
  const e2e::Turn moved = program.Turned();
  ASSERT_TRUE(pointer.Place(100, 100, 1024, 768));
  e2e::WaitUntil([&] { return program.Turned().dx != moved.dx || program.Turned().dy != moved.dy; }, 5);
  Pause(0.5);
  const e2e::Turn placed = program.Turned();
  ASSERT_TRUE(pointer.Place(300, 200, 1024, 768));
  seen = program.SettlesAtTurn(placed.dx + 200, placed.dy + 100);
  EXPECT_TRUE(seen.empty()) << seen;
  ASSERT_TRUE(pointer.Place(300, 200, 1024, 768));
  seen = program.SettlesAtTurn(placed.dx + 200, placed.dy + 100);
  EXPECT_TRUE(seen.empty()) << seen;

  ASSERT_TRUE(program.Terminate());
  std::optional<int> code = program.WaitForExit(kAppearSeconds);
  ASSERT_TRUE(code.has_value()) << "still running";
  EXPECT_EQ(*code, 0) << program.Stderr();
  EXPECT_EQ(program.Stderr().find("platform:"), std::string::npos) << program.Stderr();
}

TEST_F(WaylandTest, AMissingTextureWritesItsMessageAndEndsWithOne) {
  ProgramOptions options{"width=1024\nheight=768\nfullscreen=n\n"};
  options.removedData = {"trava.bmp"};
  ASSERT_NO_FATAL_FAILURE(Start(options));
  ASSERT_NO_FATAL_FAILURE(ExpectExit(1));
  const std::string stderrText = program->Stderr();
  EXPECT_NE(stderrText.find("data/trava.bmp"), std::string::npos);
  EXPECT_NE(stderrText.find("Chyba pri inicializ\xC3\xA1"
                            "cii."),
            std::string::npos);
}

} // namespace
