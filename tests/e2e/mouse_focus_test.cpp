// The mouse as a relative device and the focus, end to end on X11: bursts of small moves sent while
// the program is busy (an F1 rebuild, frames of a window larger than the screen) all turn the view,
// and a second X client taking the focus stops a held key and the mouse; coming back turns nothing.
#include "harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using e2e::Image;
using e2e::Pause;
using e2e::Program;
using e2e::Rect;
using e2e::Rgb;
using e2e::WindowInfo;
using e2e::XServer;

constexpr double kAppearSeconds = 30;
constexpr Rgb kGrey = {153, 153, 153};

bool Focus(const XServer &server, unsigned long id) {
  return server.Run({"xdotool", "windowfocus", "--sync", std::to_string(id)}).exitCode == 0;
}

class MouseFocusTest : public ::testing::Test {
protected:
  void Start(const std::string &init, int width, int height) {
    ASSERT_TRUE(server.Ok()) << server.Error();
    program = std::make_unique<Program>(server, e2e::ProgramOptions{init});
    ASSERT_TRUE(program->Started()) << program->Error();
    std::optional<WindowInfo> found = server.WaitForWindow("Korvale", kAppearSeconds);
    ASSERT_TRUE(found) << "stderr: " << program->Stderr();
    window = *found;
    ASSERT_EQ(window.geometry.width, width);
    ASSERT_EQ(window.geometry.height, height);
  }
  void TearDown() override {
    if (HasFailure() && !last.Empty() && program) {
      std::string path = program->Directory() + "-failure.ppm";
      if (last.SavePpm(path))
        std::fprintf(stderr, "last screenshot: %s\n", path.c_str());
    }
  }

  Image Shot() { return last = server.Screenshot(); }

  // The picture has stopped changing: two screenshots half a second apart agree.
  bool Settles(const Rect &area) {
    return e2e::WaitUntil(
        [&] {
          Image before = Shot();
          Pause(0.5);
          return e2e::DifferingFraction(Shot(), before, area) < 0.001;
        },
        kAppearSeconds);
  }

  // Moves right by step pixels, count times, each its own motion event, sent back to back.
  bool Burst(int step, int count) {
    for (int i = 0; i < count; ++i)
      if (!server.MoveMouseBy(step, 0))
        return false;
    return true;
  }

  // Moves back by the same steps, each in a frame of its own.
  bool SlowlyBack(int step, int count, double gapSeconds) {
    for (int i = 0; i < count; ++i) {
      if (!server.MoveMouseBy(-step, 0))
        return false;
      Pause(gapSeconds);
    }
    return true;
  }

  void ExpectExitOnEsc() {
    ASSERT_TRUE(server.KeyDown("Escape"));
    std::optional<int> code = program->WaitForExit(kAppearSeconds);
    server.KeyUp("Escape");
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 0) << "stderr: " << program->Stderr();
  }

  // Every move of a burst turned the view: moving back by the same steps, one a frame, gives the
  // picture from before the burst. A single pixel turns the view by 0.3 degrees, some 30 times the
  // rounding of summing the same moves over other frames, so the check is against what one step
  // changes, measured here.
  void ExpectBackWhereItWas(const Image &before, const Rect &area, int step) {
    ASSERT_TRUE(Settles(area));
    const double afterReturn = e2e::DifferingFraction(Shot(), before, area);
    ASSERT_TRUE(server.MoveMouseBy(step, 0));
    ASSERT_TRUE(Settles(area));
    const double oneStep = e2e::DifferingFraction(Shot(), before, area);
    ASSERT_TRUE(server.MoveMouseBy(-step, 0));
    EXPECT_GT(oneStep, 0.01) << "one step does not show";
    std::fprintf(stderr, "back: %.4f of the picture differs, one step: %.4f\n", afterReturn, oneStep);
    EXPECT_LT(afterReturn, oneStep / 4)
        << "a move of the burst was lost or doubled (one step: " << oneStep << ")";
  }

  XServer server{"1024x768x24"};
  std::unique_ptr<Program> program;
  WindowInfo window;
  Image last;
};

TEST_F(MouseFocusTest, MovesSentDuringAnF1RebuildAllTurnTheNewView) {
  ASSERT_NO_FATAL_FAILURE(Start("width=1024\nheight=768\nfullscreen=n\n", 1024, 768));
  const Rect scene = {window.geometry.x, window.geometry.y + 48, 1024, 768 - 48};
  ASSERT_TRUE(Settles(scene)) << "stderr: " << program->Stderr();
  const Image start = last;

  // The old camera goes with the old window; what comes after its last frame belongs to the new one.
  ASSERT_TRUE(server.Key("F1"));
  ASSERT_TRUE(server.WaitForWindowGone(window, kAppearSeconds));
  ASSERT_TRUE(Burst(1, 20));
  std::optional<WindowInfo> full = server.WaitForWindow("Korvale", kAppearSeconds);
  ASSERT_TRUE(full) << "stderr: " << program->Stderr();
  ASSERT_TRUE(Settles(scene));
  EXPECT_GT(e2e::DifferingFraction(last, start, scene), 0.05) << "the burst did not turn the new view";
  ASSERT_TRUE(SlowlyBack(1, 20, 0.15));
  ASSERT_NO_FATAL_FAILURE(ExpectBackWhereItWas(start, scene, 1));
  ASSERT_NO_FATAL_FAILURE(ExpectExitOnEsc());
}

TEST_F(MouseFocusTest, MovesSentDuringSlowFramesOfAWindowLargerThanTheScreenAllTurnTheView) {
  ASSERT_NO_FATAL_FAILURE(Start("width=2400\nheight=1800\nfullscreen=n\n", 2400, 1800));
  const Rect visible = {window.geometry.x, window.geometry.y + 48, 1024 - window.geometry.x,
                        768 - 48 - window.geometry.y};
  // Ground fills the visible part once the view is turned down.
  ASSERT_TRUE(server.PressKey("Prior", 2.0));
  ASSERT_TRUE(Settles(visible)) << "stderr: " << program->Stderr();
  ASSERT_LT(last.CountNear(visible, kGrey, 2), last.Area(visible) / 5) << "no ground in view";
  const Image before = last;

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "burst " << round);
    ASSERT_TRUE(Burst(1, 20));
    ASSERT_TRUE(Settles(visible));
    EXPECT_GT(e2e::DifferingFraction(last, before, visible), 0.05) << "the burst did not turn the view";
    ASSERT_TRUE(SlowlyBack(1, 20, 0.3));
    ASSERT_NO_FATAL_FAILURE(ExpectBackWhereItWas(before, visible, 1));
  }
  ASSERT_NO_FATAL_FAILURE(ExpectExitOnEsc());
}

// Another client's window takes the focus while Up is held: the walk stops at once, the key's
// release goes to the other window, and the mouse moved over there turns nothing, then or when the
// focus comes back.
TEST_F(MouseFocusTest, AKeyHeldStopsWhenAnotherWindowTakesTheFocusAndComingBackTurnsNothing) {
  ASSERT_NO_FATAL_FAILURE(Start("width=800\nheight=600\nfullscreen=n\n", 800, 600));
  const Rect scene = {window.geometry.x, window.geometry.y + 48, 800, 600 - 48};
  e2e::ClientWindow other(server, "Other program", {810, 100, 200, 200});
  ASSERT_TRUE(other.Ok());
  ASSERT_TRUE(Focus(server, window.id));
  ASSERT_TRUE(Settles(scene)) << "stderr: " << program->Stderr();
  const Image start = last;

  ASSERT_TRUE(server.KeyDown("Up"));
  ASSERT_TRUE(
      e2e::WaitUntil([&] { return e2e::DifferingFraction(Shot(), start, scene) > 0.05; }, kAppearSeconds))
      << "Up held does not walk";
  ASSERT_TRUE(Focus(server, other.Id()));
  // Whatever the frame in flight did, nothing moves after it.
  Pause(0.3);
  const Image left = Shot();
  Pause(1.0);
  EXPECT_LT(e2e::DifferingFraction(Shot(), left, scene), 0.002)
      << "still walking with another window in front";
  ASSERT_TRUE(server.KeyUp("Up"));

  // The pointer is free over the other window.
  ASSERT_TRUE(server.MoveMouse(900, 200));
  ASSERT_TRUE(server.MoveMouseBy(40, 30));
  Pause(0.5);
  EXPECT_LT(e2e::DifferingFraction(Shot(), left, scene), 0.002)
      << "the mouse over another window turned the view";

  ASSERT_TRUE(Focus(server, window.id));
  Pause(1.0);
  EXPECT_LT(e2e::DifferingFraction(Shot(), left, scene), 0.002) << "coming back turned or moved the view";
  // Held again, the mouse turns it as before.
  ASSERT_TRUE(server.MoveMouseBy(60, 0));
  EXPECT_TRUE(
      e2e::WaitUntil([&] { return e2e::DifferingFraction(Shot(), left, scene) > 0.05; }, kAppearSeconds))
      << "the mouse does not turn the view after coming back";
  ASSERT_NO_FATAL_FAILURE(ExpectExitOnEsc());
}

} // namespace
