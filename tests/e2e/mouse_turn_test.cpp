// The mouse turns the view by the cursor's travel on X11, end to end: the viewer with its turns
// recorded (each pass's cursor offset in pixels, 0.005 radian a pixel) under Xvfb, moved with
// xdotool's relative moves (a mouse) and absolute ones (XTest positions, as VNC gives them), in a
// normal window, through an F1 rebuild and in a window larger than the screen; and in Xephyr nested
// on Xvfb, whose pointer follows the host pointer as a virtual machine's tablet does.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

using e2e::Image;
using e2e::Pause;
using e2e::Program;
using e2e::Rect;
using e2e::WindowInfo;
using e2e::XServer;

constexpr double kAppearSeconds = 30;
constexpr double kTurnSeconds = 15; // A move shows in the record within some frames, sanitizers included.

class MouseTurnTest : public ::testing::Test {
protected:
  // Starts the recorded viewer on a server and waits for its window and its first passes.
  void Start(const XServer &on, const std::string &init) {
    ASSERT_TRUE(on.Ok()) << on.Error();
    e2e::ProgramOptions options{init};
    options.recordTurns = true;
    program = std::make_unique<Program>(on, options);
    ASSERT_TRUE(program->Started()) << program->Error();
    std::optional<WindowInfo> found = on.WaitForWindow("Korvale", kAppearSeconds);
    ASSERT_TRUE(found) << "stderr: " << program->Stderr();
    window = *found;
    ASSERT_TRUE(e2e::WaitUntil([&] { return program->Turned().passes > 10; }, kAppearSeconds))
        << "no passes recorded; stderr: " << program->Stderr();
  }

  void ExpectTurned(long dx, long dy) {
    const std::string seen = program->SettlesAtTurn(dx, dy, kTurnSeconds);
    ASSERT_TRUE(seen.empty()) << seen;
  }

  void ExpectExitOnEsc(const XServer &on) {
    ASSERT_TRUE(on.KeyDown("Escape"));
    std::optional<int> code = program->WaitForExit(kAppearSeconds);
    on.KeyUp("Escape");
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 0) << "stderr: " << program->Stderr();
  }

  bool MoveTo(const XServer &on, int x, int y) {
    return on.Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}).exitCode == 0;
  }

  std::unique_ptr<Program> program;
  WindowInfo window;
};

// Relative moves count from the hold point; absolute ones as the change between the positions they
// set; a still mouse keeps the view still; a burst during an F1 rebuild turns the new view by all of
// it. In a window larger than the screen every frame is slow and the hold point lies in its visible
// part.
TEST_F(MouseTurnTest, RelativeAndAbsoluteMovesTurnByTheCursorsTravelInEveryWindow) {
  struct Case {
    const char *what;
    const char *init;
  } cases[] = {
      {"800 x 600", "width=800\nheight=600\nfullscreen=n\n"},
      {"2400 x 1800, larger than the screen", "width=2400\nheight=1800\nfullscreen=n\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    XServer server("1024x768x24");
    ASSERT_NO_FATAL_FAILURE(Start(server, c.init));
    const Rect scene = {window.geometry.x, window.geometry.y + 48, 1024 - window.geometry.x - 24,
                        768 - 48 - window.geometry.y - 24};

    // Left alone, nothing turns.
    Pause(1.0);
    ASSERT_NO_FATAL_FAILURE(ExpectTurned(0, 0));
    const Image start = server.Screenshot();

    ASSERT_TRUE(server.MoveMouseBy(40, 30));
    ASSERT_NO_FATAL_FAILURE(ExpectTurned(40, 30));
    EXPECT_GT(e2e::DifferingFraction(server.Screenshot(), start, scene), 0.05) << "the view did not turn";
    ASSERT_TRUE(server.MoveMouseBy(-40, -30));
    ASSERT_NO_FATAL_FAILURE(ExpectTurned(0, 0));

    // XTest's absolute moves: the first sets where the device is, the next turns by the change.
    ASSERT_TRUE(MoveTo(server, 500, 400));
    ASSERT_TRUE(e2e::WaitUntil([&] { return program->Turned().dx != 0; }, kTurnSeconds));
    Pause(0.3);
    const e2e::Turn placed = program->Turned();
    ASSERT_TRUE(MoveTo(server, 300, 200));
    ASSERT_NO_FATAL_FAILURE(ExpectTurned(placed.dx - 200, placed.dy - 200));
    ASSERT_TRUE(MoveTo(server, 330, 250));
    ASSERT_NO_FATAL_FAILURE(ExpectTurned(placed.dx - 170, placed.dy - 150));
    ASSERT_TRUE(server.MoveMouseBy(7, -3));
    ASSERT_NO_FATAL_FAILURE(ExpectTurned(placed.dx - 163, placed.dy - 153));
    ASSERT_NO_FATAL_FAILURE(ExpectExitOnEsc(server));
  }
}

TEST_F(MouseTurnTest, ABurstDuringAnF1RebuildTurnsTheNewViewByAllOfIt) {
  XServer server("1024x768x24");
  ASSERT_NO_FATAL_FAILURE(Start(server, "width=1024\nheight=768\nfullscreen=n\n"));
  ASSERT_TRUE(server.Key("F1"));
  ASSERT_TRUE(server.WaitForWindowGone(window, kAppearSeconds));
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(server.MoveMouseBy(1, -1));
  ASSERT_TRUE(server.WaitForWindow("Korvale", kAppearSeconds));
  ASSERT_NO_FATAL_FAILURE(ExpectTurned(20, -20));
  ASSERT_TRUE(server.MoveMouseBy(-20, 20));
  ASSERT_NO_FATAL_FAILURE(ExpectTurned(0, 0));
  ASSERT_NO_FATAL_FAILURE(ExpectExitOnEsc(server));
}

// The nested pointer follows the host pointer while it is over Xephyr's window. The viewer's
// 800 x 600 window sits at the nested screen's origin; the host pointer starts off Xephyr's window.
TEST_F(MouseTurnTest, APointerThatFollowsTheHostsTurnsByItsTravelAndNotByEnteringOrLeaving) {
  XServer host("1280x1024x24");
  ASSERT_TRUE(host.Ok()) << host.Error();
  ASSERT_TRUE(MoveTo(host, 1200, 900));
  XServer nested(host, "1024x768");
  ASSERT_NO_FATAL_FAILURE(Start(nested, "width=800\nheight=600\nfullscreen=n\n"));
  ASSERT_EQ(window.geometry.x, 0);
  ASSERT_EQ(window.geometry.y, 0);
  const Rect scene = {0, 48, 800, 600 - 48};
  Pause(0.5);
  const Image start = nested.Screenshot();

  struct Step {
    const char *what;
    int x, y; // The host pointer's new place.
    long dx, dy;
  } steps[] = {
      {"entering straight over the viewer", 300, 200, 0, 0},
      {"moving inside", 340, 200, 40, 0},
      {"moving inside again", 340, 230, 40, 30},
      {"leaving the viewer's window inside the nested screen", 900, 700, 40, 30},
      {"leaving the nested screen", 1200, 900, 40, 30},
      {"coming back over the viewer", 100, 100, 40, 30},
      {"moving inside after coming back", 110, 95, 50, 25},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(MoveTo(host, step.x, step.y));
    ASSERT_NO_FATAL_FAILURE(ExpectTurned(step.dx, step.dy));
    if (step.dx == 0 && step.dy == 0) {
      EXPECT_LT(e2e::DifferingFraction(nested.Screenshot(), start, scene), 0.002) << "the view moved";
    }
  }
  // A relative move of the host pointer moves the nested one by as much.
  ASSERT_TRUE(host.MoveMouseBy(-6, 8));
  ASSERT_NO_FATAL_FAILURE(ExpectTurned(44, 33));
  ASSERT_NO_FATAL_FAILURE(ExpectExitOnEsc(nested));
}

} // namespace
