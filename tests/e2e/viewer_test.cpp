// The viewer end to end: the overlay and the mode captions, the help screen, the top view with the
// culled wedge, wireframe, the toggles, walking and turning with the keys and the mouse, the reset,
// F1 and Esc, driven through the X server and checked on screenshots. Text on screen is read cell by
// cell against the glyphs of the program's own font sheet.
#include "harness.h"
#include "screen_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using e2e::FontSheet;
using e2e::Image;
using e2e::Program;
using e2e::ReadText;
using e2e::Rect;
using e2e::Rgb;
using e2e::Text;
using e2e::WindowInfo;
using e2e::XServer;

constexpr int kWidth = 1024, kHeight = 768;
constexpr double kAppearSeconds = 30;  // A window, or a frame showing a change; sanitizer builds included.
constexpr Rgb kGrey = {153, 153, 153}; // The clear and fog colour 0.6.
const char *const kCreditLine = "by the Korvale developers - see README.md";

struct Overlay {
  std::string rate, triangles, perSecond, caption, captionSets, label1, label2;
};

class ViewerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ok()) << server.Error();
    program =
        std::make_unique<Program>(server, e2e::ProgramOptions{"width=1024\nheight=768\nfullscreen=n\n"});
    ASSERT_TRUE(program->Started()) << program->Error();
    font = std::make_unique<FontSheet>(program->Directory() + "/data/font.bmp");
    ASSERT_TRUE(font->Ok());
    ASSERT_NO_FATAL_FAILURE(FindWindow(true));
    // The first frames are on screen once the labels read back.
    ASSERT_TRUE(ShowsSoon([this] {
      Overlay overlay = Read();
      return overlay.label1 == "Triangles on scene:" && overlay.label2 == "Triangles per second:";
    })) << "no overlay; stderr: "
        << program->Stderr();
  }
  void TearDown() override {
    // The program's scratch directory goes with it; the picture goes next to it.
    if (HasFailure() && !last.Empty() && program) {
      std::string path = program->Directory() + "-failure.ppm";
      if (last.SavePpm(path))
        std::fprintf(stderr, "last screenshot: %s\n", path.c_str());
    }
  }

  void FindWindow(bool framed) {
    std::optional<WindowInfo> found = server.WaitForWindow(
        "Korvale", kAppearSeconds, [&](const WindowInfo &w) { return server.Decorated(w.id) == framed; });
    ASSERT_TRUE(found) << (framed ? "no framed window" : "no full-screen window")
                       << "; stderr: " << program->Stderr();
    window = found->geometry;
    ASSERT_EQ(window.width, kWidth);
    ASSERT_EQ(window.height, kHeight);
  }

  Image Shot() { return last = server.Screenshot(); }

  Overlay Read() {
    Image screen = Shot();
    Overlay overlay;
    if (screen.Empty())
      return overlay;
    overlay.rate = ReadText(screen, *font, window, 0, 0, 5).Trimmed();
    Text caption = ReadText(screen, *font, window, 6, 0, 46);
    overlay.caption = caption.Trimmed();
    overlay.captionSets = caption.sets.substr(0, overlay.caption.size());
    overlay.label1 = ReadText(screen, *font, window, 0, 1, 20).Trimmed();
    overlay.triangles = ReadText(screen, *font, window, 20, 1, 12).Trimmed();
    overlay.label2 = ReadText(screen, *font, window, 0, 2, 22).Trimmed();
    overlay.perSecond = ReadText(screen, *font, window, 22, 2, 16).Trimmed();
    return overlay;
  }

  // Screenshots until the condition holds.
  bool ShowsSoon(const std::function<bool()> &condition) { return e2e::WaitUntil(condition, kAppearSeconds); }

  // The caption of a mode, or none, in character set 1.
  bool ShowsCaption(int mode) {
    return ShowsSoon([&] {
      Overlay overlay = Read();
      const char *caption = mode >= 1 && mode <= 4 ? e2e::kModeCaptions[mode] : "";
      return overlay.caption == caption && overlay.captionSets.find_first_not_of("1* ") == std::string::npos;
    });
  }

  // The three figures agree: a positive rate, a whole count, and their product.
  void ExpectFigures(const Overlay &overlay) {
    SCOPED_TRACE("rate \"" + overlay.rate + "\", triangles \"" + overlay.triangles + "\", per second \"" +
                 overlay.perSecond + "\"");
    char *end = nullptr;
    const double rate = std::strtod(overlay.rate.c_str(), &end);
    EXPECT_TRUE(*end == '\0' && rate > 0 && std::isfinite(rate));
    const double triangles = std::strtod(overlay.triangles.c_str(), &end);
    EXPECT_TRUE(*end == '\0' && triangles == std::floor(triangles));
    // Below 10^7, eight digits leave places to show: a point and no digits after it.
    EXPECT_TRUE(!overlay.triangles.empty() && overlay.triangles.back() == '.');
    const double perSecond = std::strtod(overlay.perSecond.c_str(), &end);
    EXPECT_EQ(*end, '\0');
    // The rate is shown to four digits; the product is of the unrounded rate.
    EXPECT_NEAR(perSecond, triangles * rate, triangles * rate * 6e-4);
  }

  bool HoldButton(int button, double seconds) {
    bool down = server.Run({"xdotool", "mousedown", std::to_string(button)}).exitCode == 0;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return server.Run({"xdotool", "mouseup", std::to_string(button)}).exitCode == 0 && down;
  }

  // The scene below the overlay's three rows.
  Rect Scene() const { return {window.x, window.y + 48, window.width, window.height - 48}; }

  XServer server{"1024x768x24"};
  std::unique_ptr<Program> program;
  std::unique_ptr<FontSheet> font;
  Rect window = {0, 0, 0, 0};
  Image last;
};

TEST_F(ViewerTest, OverlayCaptionsOfEachModeAndTheHelpScreenThenEscEndsWithZero) {
  ASSERT_TRUE(ShowsCaption(2)) << "the start mode is 2";
  std::string culled;
  for (int mode : {1, 2, 3, 4}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    ASSERT_TRUE(server.PressKey(std::to_string(mode)));
    ASSERT_TRUE(ShowsCaption(mode));
    Overlay overlay = Read();
    ExpectFigures(overlay);
    if (mode == 1) {
      EXPECT_EQ(overlay.triangles, "131072.");
    } else if (culled.empty()) {
      culled = overlay.triangles;
      EXPECT_LT(std::atof(culled.c_str()), 131072);
    } else {
      EXPECT_EQ(overlay.triangles, culled) << "modes 2 to 4 submit the same spans";
    }
  }

  // No terrain and no caption; the count stays the last one drawn. Keypad - steps back.
  for (const char *key : {"0", "5"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(server.PressKey(key));
    ASSERT_TRUE(ShowsCaption(0));
    Overlay overlay = Read();
    EXPECT_EQ(overlay.triangles, culled);
    ExpectFigures(overlay);
    EXPECT_EQ(last.CountNear(Scene(), kGrey, 1), Scene().width * Scene().height) << "terrain drawn";
  }
  ASSERT_TRUE(server.PressKey("KP_Subtract"));
  ASSERT_TRUE(ShowsCaption(4));
  ASSERT_TRUE(server.PressKey("2"));
  ASSERT_TRUE(ShowsCaption(2));

  // The help screen, over the terrain, while H is down.
  struct Line {
    int column, row;
    const char *text;
    char set;
  } lines[] = {
      {15, 3, "Program: Korvale", '0'},
      {10, 6, "Control keys:", '0'},
      {15, 8, "T - on/off texturing", '1'},
      {15, 13, "K - switch on perpendicularly view to terrain", '1'},
      {15, 16, "Shift+S - move clip plane fordward", '1'}, // The rest lies over the hills.
      {15, 20, "R - reset camera", '1'},
      {15, 25, "shift - slow moving", '1'},
  };
  auto helpShown = [&](bool shown) {
    Image screen = Shot();
    for (const Line &line : lines) {
      Text text =
          ReadText(screen, *font, window, line.column, line.row, static_cast<int>(std::strlen(line.text)));
      bool there = text.chars == line.text;
      if (there != shown)
        return false;
      if (shown && text.sets.find_first_not_of(std::string(" *") + line.set) != std::string::npos)
        return false;
    }
    // The credit line, in its own colour, from column 8 of row 4.
    const double kCreditColour[3] = {0.9, 0.9, 1.0};
    const int length = static_cast<int>(std::strlen(kCreditLine));
    Text inWhite = ReadText(screen, *font, window, 8, 4, length);
    Text inColour = ReadText(screen, *font, window, 8, 4, length, kCreditColour);
    if (!shown)
      return inWhite.Trimmed().empty();
    return inColour.chars == kCreditLine && inColour.error < inWhite.error;
  };
  ASSERT_TRUE(server.KeyDown("h"));
  EXPECT_TRUE(ShowsSoon([&] { return helpShown(true); }));
  ASSERT_TRUE(server.KeyUp("h"));
  EXPECT_TRUE(ShowsSoon([&] { return helpShown(false); }));
  ExpectFigures(Read());

  ASSERT_TRUE(server.KeyDown("Escape"));
  std::optional<int> code = program->WaitForExit(kAppearSeconds);
  server.KeyUp("Escape");
  ASSERT_TRUE(code.has_value()) << "still running";
  EXPECT_EQ(*code, 0) << "stderr: " << program->Stderr();
}

TEST_F(ViewerTest, KeysAndMouseMoveAndTurnTheViewAndRPutsItBack) {
  const Image start = Shot();
  const Rect scene = Scene();
  auto changed = [&](double atLeast) {
    return ShowsSoon([&] { return e2e::DifferingFraction(Shot(), start, scene) >= atLeast; });
  };
  auto backAtStart = [&] {
    EXPECT_TRUE(server.PressKey("r"));
    return ShowsSoon([&] { return e2e::DifferingFraction(Shot(), start, scene) < 0.002; });
  };

  struct Motion {
    const char *what;
    std::function<bool()> act;
  } motions[] = {
      {"Up arrow", [&] { return server.PressKey("Up", 1.0); }},
      {"Down arrow", [&] { return server.PressKey("Down", 1.0); }},
      {"Left arrow", [&] { return server.PressKey("Left", 0.5); }},
      {"Page Down", [&] { return server.PressKey("Next", 0.5); }},
      {"Home, flying",
       [&] { return server.PressKey("g") && server.PressKey("Home", 1.0) && server.PressKey("g"); }},
      {"mouse to the right", [&] { return server.MoveMouse(kWidth / 2 + 120, kHeight / 2); }},
      {"mouse down", [&] { return server.MoveMouse(kWidth / 2, kHeight / 2 + 60); }},
      {"left button", [&] { return HoldButton(1, 1.0); }},
      {"right button", [&] { return HoldButton(3, 1.0); }},
  };
  for (const Motion &motion : motions) {
    SCOPED_TRACE(motion.what);
    ASSERT_TRUE(motion.act());
    EXPECT_TRUE(changed(0.05));
    EXPECT_TRUE(backAtStart());
  }

  // Texturing off: the ground just in front is white.
  const Rect near = {window.x + 200, window.y + kHeight - 40, kWidth - 400, 30};
  ASSERT_TRUE(server.PressKey("t"));
  EXPECT_TRUE(ShowsSoon([&] {
    return Shot().CountNear(near, {255, 255, 255}, 2) == near.width * near.height;
  }));
  ASSERT_TRUE(server.PressKey("t"));
  EXPECT_TRUE(ShowsSoon([&] { return e2e::DifferingFraction(Shot(), start, scene) < 0.002; }));

  // Fog off: the far hills show their colours instead of fading into the grey.
  ASSERT_TRUE(server.PressKey("f"));
  EXPECT_TRUE(changed(0.05));
  ASSERT_TRUE(server.PressKey("f"));
  EXPECT_TRUE(ShowsSoon([&] { return e2e::DifferingFraction(Shot(), start, scene) < 0.002; }));

  // Wireframe: the grey shows between the lines of the near ground, and the text stays filled.
  ASSERT_TRUE(server.PressKey("p"));
  EXPECT_TRUE(ShowsSoon([&] { return Shot().CountNear(near, kGrey, 2) > near.width * near.height / 2; }));
  Overlay overlay = Read();
  EXPECT_EQ(overlay.label1, "Triangles on scene:");
  EXPECT_EQ(overlay.caption, e2e::kModeCaptions[2]);
  ASSERT_TRUE(server.PressKey("p"));
  EXPECT_TRUE(ShowsSoon([&] { return e2e::DifferingFraction(Shot(), start, scene) < 0.002; }));

  // Lighting: the mesh has no normals, so the light along the eye's axis leaves a view along -z as it
  // is; turned 45 degrees, the lit ground is darker.
  ASSERT_TRUE(server.MoveMouse(kWidth / 2 + 200, kHeight / 2));
  ASSERT_TRUE(changed(0.05));
  const Image turned = Shot();
  ASSERT_TRUE(server.PressKey("l"));
  EXPECT_TRUE(ShowsSoon([&] { return e2e::DifferingFraction(Shot(), turned, scene) > 0.3; }));
  ASSERT_TRUE(server.PressKey("l"));
  EXPECT_TRUE(ShowsSoon([&] { return e2e::DifferingFraction(Shot(), turned, scene) < 0.002; }));
  EXPECT_TRUE(backAtStart());
}

TEST_F(ViewerTest, TopViewShowsTheCulledWedgeAndF1KeepsTheToggles) {
  const int cx = window.x + kWidth / 2, cy = window.y + kHeight / 2;
  // About 6 pixels a world unit from 150 up; the main camera stands at the middle, looking up the
  // screen. Ahead, inside the wedge; behind and beside it, outside.
  const Rect ahead = {cx - 20, cy - 150, 40, 40}, behind = {cx - 20, cy + 100, 40, 40},
             beside = {cx - 260, cy - 60, 40, 40}, far = {cx - 265, cy + 135, 30, 30};
  auto greyShare = [](const Image &screen, const Rect &area) {
    return static_cast<double>(screen.CountNear(area, kGrey, 2)) / screen.Area(area);
  };

  ASSERT_TRUE(server.PressKey("3"));
  ASSERT_TRUE(ShowsCaption(3));
  ASSERT_TRUE(server.KeyDown("k"));
  EXPECT_TRUE(ShowsSoon([&] {
    Image screen = Shot();
    return greyShare(screen, ahead) < 0.05 && greyShare(screen, behind) > 0.95 &&
           greyShare(screen, beside) > 0.95;
  }));
  // The whole terrain in mode 1, unfogged 60 units away from the eye.
  ASSERT_TRUE(server.PressKey("1"));
  EXPECT_TRUE(ShowsSoon([&] {
    Image screen = Shot();
    return greyShare(screen, ahead) < 0.05 && greyShare(screen, behind) < 0.05 &&
           greyShare(screen, beside) < 0.05 && greyShare(screen, far) < 0.05;
  }));
  // Released, the ground in front of the eye is back at the bottom of the screen.
  const Rect near = {window.x + 200, window.y + kHeight - 40, kWidth - 400, 30};
  ASSERT_TRUE(server.KeyUp("k"));
  ASSERT_TRUE(ShowsSoon([&] { return greyShare(Shot(), near) == 0; })) << "no ground view after K";

  // Wireframe and mode 4 survive the rebuild into full screen and back.
  ASSERT_TRUE(server.PressKey("4"));
  ASSERT_TRUE(server.PressKey("p"));
  auto wireframeInMode4 = [&] {
    return ShowsCaption(4) &&
           ShowsSoon([&] { return Shot().CountNear(near, kGrey, 2) > near.width * near.height / 2; });
  };
  ASSERT_TRUE(wireframeInMode4());
  for (bool framed : {false, true}) {
    SCOPED_TRACE(framed ? "back in a window" : "full screen");
    ASSERT_TRUE(server.PressKey("F1"));
    ASSERT_NO_FATAL_FAILURE(FindWindow(framed));
    EXPECT_TRUE(wireframeInMode4());
  }

  ASSERT_TRUE(server.KeyDown("Escape"));
  std::optional<int> code = program->WaitForExit(kAppearSeconds);
  server.KeyUp("Escape");
  ASSERT_TRUE(code.has_value()) << "still running";
  EXPECT_EQ(*code, 0);
}

// xdotool's `key` presses and releases at once, so both reach the program before its next frame,
// as a person's quick tap does on a slow frame. Each such tap acts, and acts once.
TEST_F(ViewerTest, InstantTapsOfTogglesResetModesF1AndEscEachActOnce) {
  const Image start = Shot();
  const Rect scene = Scene();
  const Rect near = {window.x + 200, window.y + kHeight - 40, kWidth - 400, 30};
  auto atStart = [&] { return e2e::DifferingFraction(Shot(), start, scene) < 0.002; };
  auto wireframe = [&] { return Shot().CountNear(near, kGrey, 2) > near.width * near.height / 2; };
  auto stays = [&](const std::function<bool()> &condition) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return condition();
  };

  ASSERT_TRUE(server.Key("p"));
  EXPECT_TRUE(ShowsSoon(wireframe)) << "P tapped: no wireframe";
  EXPECT_TRUE(stays(wireframe)) << "P tapped once flipped twice";
  ASSERT_TRUE(server.Key("p"));
  EXPECT_TRUE(ShowsSoon(atStart));
  EXPECT_TRUE(stays(atStart));

  ASSERT_TRUE(server.Key("3"));
  EXPECT_TRUE(ShowsCaption(3));
  ASSERT_TRUE(server.Key("2"));
  EXPECT_TRUE(ShowsCaption(2));

  ASSERT_TRUE(server.MoveMouse(kWidth / 2 + 120, kHeight / 2));
  ASSERT_TRUE(ShowsSoon([&] { return e2e::DifferingFraction(Shot(), start, scene) > 0.05; }));
  ASSERT_TRUE(server.Key("r"));
  EXPECT_TRUE(ShowsSoon(atStart)) << "R tapped: no reset";

  // One rebuild, into full screen, and no second one back into a window.
  ASSERT_TRUE(server.Key("F1"));
  ASSERT_NO_FATAL_FAILURE(FindWindow(false));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_NO_FATAL_FAILURE(FindWindow(false));
  EXPECT_TRUE(ShowsSoon([&] { return Read().label1 == "Triangles on scene:"; }));

  ASSERT_TRUE(server.Key("Escape"));
  std::optional<int> code = program->WaitForExit(kAppearSeconds);
  ASSERT_TRUE(code.has_value()) << "Esc tapped: still running";
  EXPECT_EQ(*code, 0) << "stderr: " << program->Stderr();
}

// Destroying the old window on F1 makes SDL release every key it believes down, in the old window's
// name; the new window must not take that release. K held through F1 keeps the top view, and its
// real release later brings the ground view back.
TEST_F(ViewerTest, KHeldThroughF1KeepsTheTopView) {
  const int cx = window.x + kWidth / 2, cy = window.y + kHeight / 2;
  const Rect ahead = {cx - 20, cy - 150, 40, 40}, behind = {cx - 20, cy + 100, 40, 40};
  const Rect near = {window.x + 200, window.y + kHeight - 40, kWidth - 400, 30};
  auto greyShare = [](const Image &screen, const Rect &area) {
    return static_cast<double>(screen.CountNear(area, kGrey, 2)) / screen.Area(area);
  };
  auto topView = [&] {
    Image screen = Shot();
    return greyShare(screen, ahead) < 0.05 && greyShare(screen, behind) > 0.95;
  };

  ASSERT_TRUE(server.KeyDown("k"));
  ASSERT_TRUE(ShowsSoon(topView)) << "no top view while K is down";
  ASSERT_TRUE(server.Key("F1"));
  ASSERT_NO_FATAL_FAILURE(FindWindow(false));
  EXPECT_TRUE(ShowsSoon([&] { return Read().label1 == "Triangles on scene:"; }));
  EXPECT_TRUE(topView()) << "K held through F1 was released";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(topView()) << "K held through F1 was released";
  ASSERT_TRUE(server.KeyUp("k"));
  EXPECT_TRUE(ShowsSoon([&] { return greyShare(Shot(), near) == 0; })) << "no ground view after K";

  ASSERT_TRUE(server.KeyDown("Escape"));
  std::optional<int> code = program->WaitForExit(kAppearSeconds);
  server.KeyUp("Escape");
  ASSERT_TRUE(code.has_value()) << "still running";
  EXPECT_EQ(*code, 0);
}

// A framed window larger than the screen: the point (width / 2, height / 2) lies off the screen, so
// the cursor cannot be held there. Held in the window's visible part instead, a small mouse move
// turns the view a little, and with the mouse left alone the view stays still.
TEST(OversizedWindowTest, SmallMouseMoveTurnsTheViewALittle) {
  XServer server("1024x768x24");
  ASSERT_TRUE(server.Ok()) << server.Error();
  Program program(server, e2e::ProgramOptions{"width=2400\nheight=1800\nfullscreen=n\n"});
  ASSERT_TRUE(program.Started()) << program.Error();
  std::optional<WindowInfo> window = server.WaitForWindow("Korvale", kAppearSeconds);
  ASSERT_TRUE(window) << "stderr: " << program.Stderr();
  ASSERT_EQ(window->geometry.width, 2400);
  ASSERT_EQ(window->geometry.height, 1800);

  // The visible part, below the overlay, is the upper left of a view whose middle is off the
  // screen; looking level it shows mostly sky. Turned down with Page Up, ground fills it.
  const Rect visible = {window->geometry.x, window->geometry.y + 48, kWidth - window->geometry.x,
                        kHeight - 48 - window->geometry.y};
  Image last;
  auto skyShare = [&] {
    last = server.Screenshot();
    return static_cast<double>(last.CountNear(visible, kGrey, 2)) / last.Area(visible);
  };
  ASSERT_TRUE(e2e::WaitUntil([&] { return skyShare() > 0.5; }, kAppearSeconds)) << "no frames";
  ASSERT_TRUE(server.PressKey("Prior", 2.0));
  EXPECT_TRUE(e2e::WaitUntil([&] { return skyShare() < 0.2; }, kAppearSeconds))
      << "the view went to the sky: " << skyShare();

  // Left alone, the view stays where it is: no false offset is read every frame.
  const Image down = server.Screenshot();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LT(e2e::DifferingFraction(server.Screenshot(), down, visible), 0.002);

  // Ten pixels to the right turn the view by 3 degrees: the picture changes, the ground stays.
  ASSERT_TRUE(server.MoveMouse(kWidth / 2 + 10, kHeight / 2));
  EXPECT_TRUE(e2e::WaitUntil(
      [&] { return e2e::DifferingFraction(server.Screenshot(), down, visible) > 0.02; }, kAppearSeconds));
  EXPECT_LT(skyShare(), 0.2);
  const Image turned = server.Screenshot();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LT(e2e::DifferingFraction(server.Screenshot(), turned, visible), 0.002);

  if (::testing::Test::HasFailure()) {
    std::string path = program.Directory() + "-failure.ppm";
    if (last.SavePpm(path))
      std::fprintf(stderr, "last screenshot: %s\n", path.c_str());
  }
  ASSERT_TRUE(server.KeyDown("Escape"));
  std::optional<int> code = program.WaitForExit(kAppearSeconds);
  server.KeyUp("Escape");
  ASSERT_TRUE(code.has_value()) << "still running";
  EXPECT_EQ(*code, 0);
}

} // namespace
