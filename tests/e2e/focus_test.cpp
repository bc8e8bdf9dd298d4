// Focus on Linux, end to end: a key held in the viewer while another X window takes the keyboard
// focus stops acting when the focus goes, though its release goes to the other window.
#include "harness.h"

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool, Status) would break its headers.
#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

using e2e::Image;
using e2e::Pause;
using e2e::Program;
using e2e::Rect;
using e2e::WindowInfo;
using e2e::XServer;

constexpr double kAppearSeconds = 30; // Sanitizer builds included.
constexpr int kOverlayHeight = 3 * 16;

// Pixels that differ between two pictures of the same area.
long Differing(const Image &a, const Image &b) {
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return -1;
  long differing = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      e2e::Rgb p = a.At(x, y), q = b.At(x, y);
      differing += p.r != q.r || p.g != q.g || p.b != q.b;
    }
  return differing;
}

// Another program's window on the same display, which takes the keyboard focus.
class OtherWindow {
public:
  explicit OtherWindow(const std::string &display) : display_(XOpenDisplay(display.c_str())) {
    if (display_ == nullptr)
      return;
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 900, 700, 240, 160, 0,
                                  BlackPixel(display_, screen), WhitePixel(display_, screen));
    XStoreName(display_, window_, "Other");
    XSelectInput(display_, window_, StructureNotifyMask);
    XMapRaised(display_, window_);
    XSync(display_, False);
  }
  ~OtherWindow() {
    if (display_ != nullptr)
      XCloseDisplay(display_);
  }
  OtherWindow(const OtherWindow &) = delete;
  OtherWindow &operator=(const OtherWindow &) = delete;

  bool Ok() const { return display_ != nullptr && window_ != 0; }

  // Waits for the window to be mapped, then gives it the keyboard focus, as a click on it would.
  bool TakeFocus() {
    const bool mapped = e2e::WaitUntil(
        [&] {
          XWindowAttributes attributes;
          return XGetWindowAttributes(display_, window_, &attributes) && attributes.map_state == IsViewable;
        },
        kAppearSeconds);
    if (!mapped)
      return false;
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus == window_;
  }

private:
  Display *display_;
  Window window_ = 0;
};

TEST(FocusTest, KeyHeldWhileAnotherWindowTakesTheFocusStopsActing) {
  XServer server("1280x1024x24");
  ASSERT_TRUE(server.Ok()) << server.Error();
  Program program(server, e2e::ProgramOptions{"width=800\nheight=600\nfullscreen=n\n"});
  ASSERT_TRUE(program.Started()) << program.Error();
  std::optional<WindowInfo> korvale = server.WaitForWindow("Korvale", kAppearSeconds);
  ASSERT_TRUE(korvale) << "no window; stderr: " << program.Stderr();
  const Rect scene = {korvale->geometry.x, korvale->geometry.y + kOverlayHeight, korvale->geometry.width,
                      korvale->geometry.height - kOverlayHeight};
  Image last;
  auto sceneNow = [&] {
    last = server.Screenshot();
    return last.Crop(scene);
  };
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        return last = server.Screenshot(), last.CountNear(scene, {153, 153, 153}, 1) > 0;
      },
      kAppearSeconds))
      << "no frame";

  ASSERT_TRUE(server.KeyDown("Up"));
  const Image start = sceneNow();
  ASSERT_TRUE(e2e::WaitUntil([&] { return Differing(sceneNow(), start) > 1000; }, kAppearSeconds))
      << "Up does not walk";

  OtherWindow other(server.Display());
  ASSERT_TRUE(other.Ok());
  ASSERT_TRUE(other.TakeFocus());
  ASSERT_TRUE(server.KeyUp("Up")); // Goes to the other window.

  Pause(0.5);
  const Image stopped = sceneNow();
  Pause(1.5);
  EXPECT_EQ(Differing(sceneNow(), stopped), 0) << "still walking after the focus went";
  if (HasFailure())
    last.SavePpm(program.Directory() + "-failure.ppm");
}

} // namespace
