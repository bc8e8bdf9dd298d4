// What the real program shows with the repository's data: the textured, fogged terrain under the
// grey sky at the start pose, from the top view (K held) the culled wedge of drawing mode 2 against
// the whole mesh of mode 1, and that whole mesh already in the first frames of a start. Positions
// are those of a 1024 x 768 client area; the scene is the one data/ holds, so the regions below
// were chosen from its screenshots and keep a margin. With KORVALE_E2E_SHOTS set to a directory,
// the screenshots are saved there as PPM files.
#include "harness.h"
#include "keyboard_repeat.h"
#include "screen_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace {

using e2e::FontSheet;
using e2e::Image;
using e2e::kSkyGrey;
using e2e::Program;
using e2e::Rect;
using e2e::Rgb;
using e2e::WindowInfo;
using e2e::XServer;

constexpr double kAppearSeconds = 60; // Sanitizer builds included.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kOverlayHeight = 3 * 16; // Three text lines at the top.

// Start pose, client coordinates.
constexpr Rect kSkyRightOfText = {560, 0, 240, 60};
constexpr Rect kNearGround = {0, kHeight - 48, kWidth, 48};
constexpr Rect kBelowText = {0, kOverlayHeight, kWidth, kHeight - kOverlayHeight};

// Top view, client coordinates: the eye is near the centre, its view wedge opens toward the top.
constexpr Rect kBehindEye = {300, 450, 420, 250};
constexpr Rect kInWedge = {490, 220, 40, 100};
constexpr Rect kLeftOfWedge = {200, 120, 100, 120};
constexpr Rect kRightOfWedge = {720, 120, 100, 120};

int GreyDistance(Rgb colour) {
  return std::max({std::abs(colour.r - 153), std::abs(colour.g - 153), std::abs(colour.b - 153)});
}

bool IsSky(Rgb colour) { return GreyDistance(colour) <= 1; }

// The client area of the window, cut out of a screenshot.
Image Client(const Image &screen, const WindowInfo &window) {
  return screen.Crop({window.geometry.x, window.geometry.y, kWidth, kHeight});
}

long CountSky(const Image &image, const Rect &area) { return image.CountNear(area, kSkyGrey, 1); }

// Left and right end of the terrain (not sky) in one row, or nullopt when the row is all sky.
std::optional<std::pair<int, int>> TerrainExtent(const Image &image, int y) {
  std::optional<std::pair<int, int>> extent;
  for (int x = 0; x < image.Width(); ++x)
    if (!IsSky(image.At(x, y)))
      extent = std::make_pair(extent ? extent->first : x, x);
  return extent;
}

// A frame has been presented (the window starts black) and the terrain lies under the sky.
bool ShowsStartPose(const Image &image) {
  return !image.Empty() && CountSky(image, kSkyRightOfText) > 0 && CountSky(image, kNearGround) == 0;
}

class SceneViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ok()) << server.Error();
    ASSERT_TRUE(e2e::TurnOffKeyRepeat(server.Display()));
    program.emplace(server, e2e::ProgramOptions{"width=1024\nheight=768\nfullscreen=n\n"});
    ASSERT_TRUE(program->Started()) << program->Error();
    window = server.WaitForWindow("Korvale", kAppearSeconds);
    ASSERT_TRUE(window) << "no window; stderr: " << program->Stderr();
    ASSERT_EQ(window->geometry.width, kWidth);
    ASSERT_EQ(window->geometry.height, kHeight);
  }

  void TearDown() override {
    if (!program)
      return;
    server.KeyDown("Escape");
    std::optional<int> code = program->WaitForExit(kAppearSeconds);
    server.KeyUp("Escape");
    ASSERT_TRUE(code.has_value()) << "still running; stderr: " << program->Stderr();
    EXPECT_EQ(*code, 0) << "stderr: " << program->Stderr();
  }

  // The first screenshot that satisfies the condition; the last one taken after the timeout.
  Image WaitForScreen(const std::function<bool(const Image &)> &condition) {
    Image screen;
    e2e::WaitUntil(
        [&] {
          screen = server.Screenshot();
          return !screen.Empty() && condition(screen);
        },
        kAppearSeconds);
    return screen;
  }

  // The same for the client area, cut out of the screenshot.
  Image WaitForView(const std::function<bool(const Image &)> &condition) {
    Image screen = WaitForScreen([&](const Image &shot) { return condition(Client(shot, *window)); });
    return screen.Empty() ? screen : Client(screen, *window);
  }

  static void Save(const Image &image, const std::string &name) {
    if (const char *directory = std::getenv("KORVALE_E2E_SHOTS"))
      image.SavePpm(std::string(directory) + "/" + name + ".ppm");
  }

  XServer server{"1024x768x24"};
  std::optional<Program> program;
  std::optional<WindowInfo> window;
};

TEST_F(SceneViewTest, StartPoseShowsTexturedFoggedTerrainUnderTheGreySky) {
  Image start = WaitForView(ShowsStartPose);
  Save(start, "start_view");
  ASSERT_EQ(CountSky(start, kNearGround), 0) << "no terrain at the bottom; stderr: " << program->Stderr();

  EXPECT_EQ(CountSky(start, kSkyRightOfText), kSkyRightOfText.width * kSkyRightOfText.height)
      << "the sky is not the clear grey";
  // The ground under the eye is textured: many colours, none near the sky's grey. Untextured, it
  // would be one flat colour.
  EXPECT_EQ(start.CountNear(kNearGround, kSkyGrey, 12), 0);
  EXPECT_GE(start.DistinctColours(kNearGround), 50);

  // Fog off (F): the near ground stays as it was, the far terrain comes out of the grey.
  ASSERT_TRUE(server.KeyDown("f"));
  auto fogged = [&start](const Image &clear) {
    long moved = 0;
    for (int y = kBelowText.y; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        moved += GreyDistance(clear.At(x, y)) - GreyDistance(start.At(x, y)) >= 16 ? 1 : 0;
    return moved;
  };
  const long minimumFogged = kWidth * kHeight / 50;
  Image clear = WaitForView([&](const Image &image) { return fogged(image) >= minimumFogged; });
  server.KeyUp("f");
  Save(clear, "start_view_fog_off");
  EXPECT_GE(fogged(clear), minimumFogged) << "turning the fog off changed too little of the far terrain";

  long nearChanged = 0;
  long towardGrey = 0;
  for (int y = kBelowText.y; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb a = start.At(x, y);
      const Rgb b = clear.At(x, y);
      if (y >= kNearGround.y)
        nearChanged += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 2 ? 1 : 0;
      // Fog only ever blends toward its grey.
      towardGrey += GreyDistance(b) - GreyDistance(a) <= -4 ? 1 : 0;
    }
  EXPECT_EQ(nearChanged, 0) << "fog starts at 24 units; the ground under the eye must not change";
  EXPECT_LE(towardGrey, kWidth) << "pixels got farther from grey with the fog on";
}

TEST_F(SceneViewTest, TopViewShowsTheCulledWedgeInModeTwoAndTheWholeMeshInModeOne) {
  ASSERT_TRUE(ShowsStartPose(WaitForView(ShowsStartPose))) << "stderr: " << program->Stderr();

  // Mode 2, the default: only the rows in the main camera's view wedge, up to 40 units, are drawn.
  ASSERT_TRUE(server.KeyDown("k"));
  Image culled = WaitForView(
      [](const Image &image) { return CountSky(image, kBehindEye) == kBehindEye.width * kBehindEye.height; });
  Save(culled, "top_view_mode2");
  EXPECT_EQ(CountSky(culled, kBehindEye), kBehindEye.width * kBehindEye.height) << "terrain behind the eye";
  EXPECT_EQ(CountSky(culled, kLeftOfWedge), kLeftOfWedge.width * kLeftOfWedge.height);
  EXPECT_EQ(CountSky(culled, kRightOfWedge), kRightOfWedge.width * kRightOfWedge.height);
  EXPECT_EQ(CountSky(culled, kInWedge), 0) << "no terrain in the view wedge";
  // The wedge widens away from the eye, toward the top of the screen.
  auto nearRow = TerrainExtent(culled, 350);
  auto farRow = TerrainExtent(culled, 200);
  ASSERT_TRUE(nearRow && farRow);
  EXPECT_LT(farRow->first, nearRow->first);
  EXPECT_GT(farRow->second, nearRow->second);

  // Mode 1 (key 1, K still held): the display list draws the whole mesh.
  ASSERT_TRUE(server.PressKey("1"));
  Image whole = WaitForView([](const Image &image) { return CountSky(image, kBehindEye) == 0; });
  server.KeyUp("k");
  Save(whole, "top_view_mode1");
  for (const Rect &area : {kBehindEye, kInWedge, kLeftOfWedge, kRightOfWedge})
    EXPECT_EQ(CountSky(whole, area), 0) << "sky at " << area.x << "," << area.y << " in mode 1";

  // What mode 2 drew is part of the whole mesh, and a small part of it.
  long culledTerrain = 0;
  long wholeTerrain = 0;
  long culledOnly = 0;
  for (int y = kBelowText.y; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool inCulled = !IsSky(culled.At(x, y));
      const bool inWhole = !IsSky(whole.At(x, y));
      culledTerrain += inCulled;
      wholeTerrain += inWhole;
      culledOnly += inCulled && !inWhole;
    }
  EXPECT_EQ(culledOnly, 0);
  EXPECT_LT(culledTerrain * 4, wholeTerrain);
}

TEST_F(SceneViewTest, ModeOneFromTheFirstFramesDrawsTheWholeList) {
  // K and then 1 go down as soon as the window is on screen, before or right after its first frame;
  // a frame that sees the 1 has seen the K, which came first.
  ASSERT_TRUE(server.KeyDown("k"));
  ASSERT_TRUE(server.KeyDown("1"));
  FontSheet font(program->Directory() + "/data/font.bmp");
  ASSERT_TRUE(font.Ok());
  // The first frame that shows mode 1: caption, triangle count and terrain off the same screenshot.
  auto caption = [&](const Image &screen) {
    return e2e::ReadText(screen, font, window->geometry, 6, 0, 46).Trimmed();
  };
  Image screen = WaitForScreen([&](const Image &shot) { return caption(shot) == e2e::kModeCaptions[1]; });
  ASSERT_EQ(caption(screen), e2e::kModeCaptions[1]) << "stderr: " << program->Stderr();
  EXPECT_EQ(e2e::ReadText(screen, font, window->geometry, 20, 1, 12).Trimmed(), "131072.");
  Image first = Client(screen, *window);
  Save(first, "first_frames_mode1");
  for (const Rect &area : {kBehindEye, kInWedge, kLeftOfWedge, kRightOfWedge})
    EXPECT_EQ(CountSky(first, area), 0) << "sky at " << area.x << "," << area.y << " in mode 1";

  // Later frames of the same pose draw the same list: nothing was missing from the first one.
  e2e::Pause(1.0);
  Image later = WaitForView([](const Image &image) { return !image.Empty(); });
  server.KeyUp("k");
  server.KeyUp("1");
  EXPECT_EQ(e2e::DifferingFraction(first, later, kBelowText), 0.0);
}

} // namespace
