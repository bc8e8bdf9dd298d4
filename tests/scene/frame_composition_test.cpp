// ComposeFrame against real Mesa: the toggle and mode keys, the state the terrain is drawn with, the
// top view, the frame rate and the text over it, read back from the screen.
#include "scene/frame.h"

#include "camera/camera.h"
#include "core/key_state.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "glyph_grid.h"
#include "platform/scripted/scripted.h"
#include "scene/frame_timer.h"
#include "scene_start.h"
#include "terrain/terrain.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr unsigned char kSand[3] = {200, 180, 120}; // The fixture's ground texture 1.

struct Pixel {
  int r, g, b;
};

class FrameCompositionTest : public fixtures::SceneStartTest {
protected:
  // Level ground of class 1 (sand) everywhere.
  FrameCompositionTest()
      : SceneStartTest({kWidth, kHeight, [](int, int) { return 120; }, glyphs::WriteSheet}) {}

  void SetUp() override {
    SceneStartTest::SetUp();
    if (HasFatalFailure())
      return;
    // A black sky, so that the text over it reads back.
    glClearColor(0, 0, 0, 0);
    // 64 ticks a second, one tick a frame: a rate of exactly 64.
    scripted::SetPerformanceFrequency(64);
    frameTimer = FrameTimer();
  }

  // One frame of the main loop, ticks of the clock after the previous one.
  void Frame(int ticks = 1) {
    count_ += ticks;
    scripted::SetPerformanceCount(count_);
    ComposeFrame();
    glFinish();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  static Pixel At(int x, int y) {
    unsigned char rgb[3];
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
  }
  // Just in front of the eye, before the fog starts.
  static Pixel NearGround() { return At(kWidth / 2, 4); }

  // Pixels of the clear colour in the bottom quarter, where filled ground covers everything.
  static int GapsInTheGround() {
    std::vector<unsigned char> rgb(kWidth * kHeight / 4 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight / 4, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    int gaps = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
      gaps += rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 0;
    return gaps;
  }

  // A label of the overlay reads back whole, in white: filled, textured, unlit glyphs.
  static bool TextIntact() {
    glyphs::Screen screen = glyphs::ReadScreen(kWidth, kHeight);
    return screen.text[1].compare(0, 19, "Triangles on scene:") == 0 &&
           screen.colours[1].compare(0, 19, std::string(19, 'w')) == 0;
  }

  // The three text rows at the top, over the sky.
  static std::vector<std::string> Statistics() {
    glyphs::Screen screen = glyphs::ReadScreen(kWidth, kHeight);
    return {screen.text.begin(), screen.text.begin() + 3};
  }
  static std::vector<std::string> ExpectedStatistics(const char *rate, const char *triangles,
                                                     const char *perSecond, const char *caption) {
    glyphs::Screen screen((kWidth - 9) / 11 + 1, kHeight / 16);
    screen.Print(0, 0, rate, 0)
        .Print(20, 1, triangles, 0)
        .Print(0, 1, "Triangles on scene:", 0)
        .Print(22, 2, perSecond, 0)
        .Print(0, 2, "Triangles per second:", 0);
    if (caption)
      screen.Print(6, 0, caption, 1);
    return {screen.text.begin(), screen.text.begin() + 3};
  }

  std::int64_t count_ = 0;
};

TEST_F(FrameCompositionTest, ModeKeys) {
  struct Case {
    const char *what;
    int start;
    std::vector<int> keys;
    std::vector<int> modes;    // drawMode after each frame; the entries are not set again.
    std::vector<int> consumed; // Entries cleared by the first frame; the other keys stay set.
  } cases[] = {
      {"keypad + steps up", 3, {VK_ADD}, {4, 4}, {VK_ADD}},
      {"keypad - steps down", 3, {VK_SUBTRACT}, {2, 2}, {VK_SUBTRACT}},
      {"keypad + at 10 stays", 10, {VK_ADD}, {10, 10}, {VK_ADD}},
      {"keypad - at 0 stays", 0, {VK_SUBTRACT}, {0, 0}, {VK_SUBTRACT}},
      {"both: + now, - in the next frame", 4, {VK_ADD, VK_SUBTRACT}, {5, 4, 4}, {VK_ADD}},
      {"digits 3 and 7: the lower wins", 2, {'3', '7'}, {3, 3}, {}},
      {"digits 0 and 5: 0 only alone", 2, {'0', '5'}, {5, 5}, {}},
      {"digit 0 alone", 4, {'0'}, {0, 0}, {}},
      {"digit 9", 0, {'9'}, {9, 9}, {}},
      {"a digit after and over a step key", 5, {VK_ADD, '2'}, {2, 2}, {VK_ADD}},
      {"no mode key", 6, {}, {6, 6}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(KeyState, 0, sizeof KeyState);
    drawMode = c.start;
    for (int key : c.keys)
      KeyState[key] = 1;
    for (size_t frame = 0; frame < c.modes.size(); ++frame) {
      Frame();
      EXPECT_EQ(drawMode, c.modes[frame]) << "frame " << frame;
      if (frame == 0) {
        for (int key : c.keys) {
          bool consumed = std::find(c.consumed.begin(), c.consumed.end(), key) != c.consumed.end();
          EXPECT_EQ(KeyState[key], consumed ? 0 : 1) << "key " << key;
        }
      }
    }
  }
}

// Key messages between two frames, through the window procedure's latch. While a digit is down the
// lowest digit the frame sees wins, a tap among them included; taps alone act in the order they
// were pressed. Keypad - tapped with + acts in the frame after +.
TEST_F(FrameCompositionTest, ModeKeysThroughTheTapLatch) {
  struct Event {
    char kind; // 'd' key down, 'r' auto-repeated key down, 'u' key up; 'f' a frame between them.
    int key;
  };
  struct Case {
    const char *what;
    std::vector<Event> events;
    int first, second; // drawMode after the frame that sees the events, and after the next one.
  } cases[] = {
      {"tap 4", {{'d', '4'}, {'u', '4'}}, 4, 4},
      {"taps 2 then 3", {{'d', '2'}, {'u', '2'}, {'d', '3'}, {'u', '3'}}, 3, 3},
      {"taps 3 then 2", {{'d', '3'}, {'u', '3'}, {'d', '2'}, {'u', '2'}}, 2, 2},
      {"taps 5 then 0", {{'d', '5'}, {'u', '5'}, {'d', '0'}, {'u', '0'}}, 0, 0},
      {"held 3 and 7", {{'d', '7'}, {'d', '3'}}, 3, 3},
      {"held 7 and 3 pressed in turn", {{'d', '3'}, {'d', '7'}}, 3, 3},
      {"held 0 and 5", {{'d', '5'}, {'d', '0'}}, 5, 5},
      {"tap 4, then 2 held", {{'d', '4'}, {'u', '4'}, {'d', '2'}}, 2, 2},
      {"tap 3, then 7 held", {{'d', '3'}, {'u', '3'}, {'d', '7'}}, 3, 7},
      {"2 held from before, 5 tapped", {{'d', '2'}, {'f', 0}, {'d', '5'}, {'u', '5'}}, 2, 2},
      {"7 held from before, 3 tapped", {{'d', '7'}, {'f', 0}, {'d', '3'}, {'u', '3'}}, 3, 7},
      {"0 held from before, 5 tapped", {{'d', '0'}, {'f', 0}, {'d', '5'}, {'u', '5'}}, 5, 0},
      {"3 held from before, taps 7 then 5",
       {{'d', '3'}, {'f', 0}, {'d', '7'}, {'u', '7'}, {'d', '5'}, {'u', '5'}},
       3,
       3},
      {"a tap and auto-repeat of a held key",
       {{'d', '6'}, {'f', 0}, {'d', '8'}, {'u', '8'}, {'r', '6'}},
       6,
       6},
      {"keypad + and - tapped",
       {{'d', VK_ADD}, {'u', VK_ADD}, {'d', VK_SUBTRACT}, {'u', VK_SUBTRACT}},
       10,
       9},
      {"keypad - and + tapped",
       {{'d', VK_SUBTRACT}, {'u', VK_SUBTRACT}, {'d', VK_ADD}, {'u', VK_ADD}},
       10,
       9},
      {"keypad - tapped while + repeats",
       {{'d', VK_ADD}, {'f', 0}, {'d', VK_SUBTRACT}, {'u', VK_SUBTRACT}, {'r', VK_ADD}},
       10,
       9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(KeyState, 0, sizeof KeyState);
    ResetKeyLatch();
    drawMode = 9;
    for (const Event &event : c.events) {
      if (event.kind == 'f') {
        Frame();
        ApplyHeldBackReleases();
      } else if (event.kind == 'u') {
        RecordKeyUp(event.key);
      } else {
        RecordKeyDown(event.key, event.kind == 'd');
      }
    }
    Frame();
    EXPECT_EQ(drawMode, c.first);
    ApplyHeldBackReleases();
    Frame();
    EXPECT_EQ(drawMode, c.second);
    ApplyHeldBackReleases();
  }
  std::memset(KeyState, 0, sizeof KeyState);
}

TEST_F(FrameCompositionTest, ToggleKeysActOncePerKeyDown) {
  struct Case {
    int key;
    bool *flag;
  } cases[] = {{kKeyL, &lightingOn},
               {kKeyP, &wireframeOn},
               {kKeyT, &texturingOn},
               {kKeyG, &flyingOn},
               {kKeyF, &fogOn}};
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<char>(c.key));
    const bool initial = *c.flag;
    KeyState[c.key] = 1;
    Frame();
    EXPECT_EQ(*c.flag, !initial);
    EXPECT_EQ(KeyState[c.key], 0);
    Frame();
    EXPECT_EQ(*c.flag, !initial);
    KeyState[c.key] = 1; // Auto-repeat: the next key-down message.
    Frame();
    EXPECT_EQ(*c.flag, initial);
    // The other toggles stay where they were.
    for (const Case &other : cases) {
      if (other.flag != c.flag) {
        EXPECT_EQ(*other.flag, other.flag == &texturingOn || other.flag == &fogOn) << other.key;
      }
    }
  }
}

TEST_F(FrameCompositionTest, FlyingSwitchedOnActsFromTheNextFrame) {
  Frame(); // The first frame measures the rate.
  const float ground = mainCamera->position.y;
  KeyState[VK_HOME] = 1;
  KeyState[kKeyG] = 1;
  Frame();
  EXPECT_TRUE(flyingOn);
  EXPECT_EQ(mainCamera->position.y, ground); // Walked: still on the ground.
  Frame();
  EXPECT_FLOAT_EQ(mainCamera->position.y, ground + 5.0f / 64);
}

TEST_F(FrameCompositionTest, FogIsOffWhileKIsHeldAndReturnsAsFogOnSays) {
  struct Step {
    const char *what;
    bool kHeld, pressF, fogAfter;
  } steps[] = {
      {"fog on", false, false, true},
      {"K held", true, false, false},
      {"K released", false, false, true},
      {"F toggles fogOn off", false, true, false},
      {"K held, fogOn off", true, false, false},
      {"F while K held toggles fogOn on", true, true, false},
      {"K released, fogOn on", false, false, true},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    KeyState[kKeyK] = s.kHeld;
    KeyState[kKeyF] = s.pressF;
    Frame();
    EXPECT_EQ(glIsEnabled(GL_FOG), s.fogAfter ? GL_TRUE : GL_FALSE);
  }
  EXPECT_TRUE(fogOn);
}

TEST_F(FrameCompositionTest, LightingOnlyDuringTheTerrainDraw) {
  for (int mode = 1; mode <= 4; ++mode) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    drawMode = mode;
    KeyState[kKeyR] = 1; // A reset refreshes the spans of modes 2 to 4.
    // Turned 45 degrees: the light along the eye's axis then falls on the ground at an angle (the
    // mesh has no normals of its own), which darkens it.
    scripted::SetCursor(kWidth / 2 + 200, kHeight / 2);
    lightingOn = false;
    Frame();
    const Pixel unlit = NearGround();
    lightingOn = true;
    Frame();
    const Pixel lit = NearGround();
    EXPECT_GT(std::abs(lit.r - unlit.r) + std::abs(lit.g - unlit.g) + std::abs(lit.b - unlit.b), 30);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(TextIntact());
  }
}

TEST_F(FrameCompositionTest, TexturingOffDrawsTheTerrainUntexturedAndTheTextStillTextured) {
  for (int mode = 1; mode <= 4; ++mode) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    drawMode = mode;
    KeyState[kKeyR] = 1; // A reset refreshes the spans of modes 2 to 4.
    texturingOn = true;
    Frame();
    Pixel ground = NearGround();
    EXPECT_NEAR(ground.r, kSand[0], 2);
    EXPECT_NEAR(ground.g, kSand[1], 2);
    EXPECT_NEAR(ground.b, kSand[2], 2);
    texturingOn = false;
    Frame();
    ground = NearGround();
    EXPECT_EQ(ground.r, 255);
    EXPECT_EQ(ground.g, 255);
    EXPECT_EQ(ground.b, 255);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(TextIntact());
  }
}

TEST_F(FrameCompositionTest, WireframeDrawsTheTerrainAsLinesAndTheTextFilled) {
  for (int mode = 1; mode <= 4; ++mode) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    drawMode = mode;
    KeyState[kKeyR] = 1; // A reset refreshes the spans of modes 2 to 4.
    wireframeOn = false;
    Frame();
    EXPECT_EQ(GapsInTheGround(), 0);
    wireframeOn = true;
    Frame();
    EXPECT_GT(GapsInTheGround(), kWidth * kHeight / 4 / 2);
    GLint polygonMode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_EQ(polygonMode[0], GL_FILL);
    // Outlined glyph quads would leave the middle of every cell black.
    EXPECT_TRUE(TextIntact());
  }
}

TEST_F(FrameCompositionTest, TheSpansFollowTheMainCameraWhileKShowsTheTopView) {
  drawMode = 3;
  Frame();
  KeyState[kKeyK] = 1;
  KeyState[VK_LEFT] = 1;
  KeyState[VK_UP] = 1;
  Frame();
  ASSERT_EQ(mainCamera->changeState, 1);
  const std::vector<int> first(terrain->spanFirst, terrain->spanFirst + 256);
  const std::vector<int> end(terrain->spanEnd, terrain->spanEnd + 256);
  const std::vector<int> visible(terrain->spanVisible, terrain->spanVisible + 256);
  const int triangles = terrain->triangleCount;

  // The view in force after the frame is the top view's: the point below it, on the axis.
  double m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  EXPECT_NEAR(m[12], 0.0, 1e-4);
  EXPECT_NEAR(m[13], 0.0, 1e-4);
  EXPECT_NEAR(m[14], -150.0, 1e-3);

  auto same = [&] {
    return std::equal(first.begin(), first.end(), terrain->spanFirst) &&
           std::equal(end.begin(), end.end(), terrain->spanEnd) &&
           std::equal(visible.begin(), visible.end(), terrain->spanVisible);
  };
  terrain->ComputeRowSpans(topViewCamera->position, topViewCamera->direction);
  terrain->TrimRowSpans(40.0f, topViewCamera->position, topViewCamera->direction);
  EXPECT_FALSE(same());
  terrain->ComputeRowSpans(mainCamera->position, mainCamera->direction);
  terrain->TrimRowSpans(40.0f, mainCamera->position, mainCamera->direction);
  EXPECT_TRUE(same());
  EXPECT_GT(triangles, 0);
  EXPECT_LT(triangles, 131072);
}

TEST_F(FrameCompositionTest, TheRateIsMeasuredEachFrameAndShown) {
  drawMode = 1;
  // The first frame's interval includes start-up: 64 ticks, one second.
  Frame(64);
  EXPECT_EQ(framesPerSecond, 1.0f);
  EXPECT_EQ(Statistics(),
            ExpectedStatistics("1.", "131072.", "131072.", "Kresli_display - use display list"));
  Frame();
  EXPECT_EQ(framesPerSecond, 64.0f);
  EXPECT_EQ(Statistics(),
            ExpectedStatistics("64.", "131072.", "8388608.", "Kresli_display - use display list"));

  // No caption in other modes; the count is the last one drawn.
  drawMode = 5;
  Frame();
  EXPECT_EQ(Statistics(), ExpectedStatistics("64.", "131072.", "8388608.", nullptr));

  // A frame the clock cannot see: an infinite rate, shown as a word, and no motion next frame.
  Frame(0);
  EXPECT_TRUE(std::isinf(framesPerSecond));
  EXPECT_EQ(Statistics(), ExpectedStatistics("inf", "131072.", "inf", nullptr));
  const Vector3 before = mainCamera->position;
  KeyState[VK_UP] = 1;
  KeyState[VK_RIGHT] = 1;
  Frame();
  EXPECT_EQ(mainCamera->position.z, before.z);
  EXPECT_EQ(mainCamera->direction.x, 0.0f);
}

TEST_F(FrameCompositionTest, TheFirstFrameAtRateZeroKeepsTheCameraWhereItStarted) {
  for (int key : {VK_UP, VK_DOWN, VK_HOME, VK_RIGHT, VK_NEXT, VK_LBUTTON})
    KeyState[key] = 1;
  flyingOn = true;
  const Vector3 start = mainCamera->position;
  Frame();
  EXPECT_EQ(mainCamera->position.x, start.x);
  EXPECT_EQ(mainCamera->position.y, start.y);
  EXPECT_EQ(mainCamera->position.z, start.z);
  EXPECT_EQ(mainCamera->direction.z, -1.0f);
  EXPECT_EQ(framesPerSecond, 64.0f);
}

TEST_F(FrameCompositionTest, HelpWhileHIsHeld) {
  drawMode = 0; // No terrain under the help screen.
  auto helpShown = [] { return glyphs::ReadScreen(kWidth, kHeight).text[3].find("Program: Korvale") == 15; };
  Frame();
  EXPECT_FALSE(helpShown());
  KeyState[kKeyH] = 1;
  Frame();
  EXPECT_TRUE(helpShown());
  Frame();
  EXPECT_TRUE(helpShown());
  KeyState[kKeyH] = 0;
  Frame();
  EXPECT_FALSE(helpShown());
}

} // namespace
