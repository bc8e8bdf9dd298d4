// ResetProgramState against the state as the process started with it: the reset writes the start
// values a second time, so the two must not drift apart.
#include "core/key_state.h"
#include "core/keys.h"
#include "core/program_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

struct Snapshot {
  unsigned char keys[sizeof KeyState];
  bool failureExit;
  DisplaySettingsRecord display;
  int mode;
  bool lighting, wireframe, texturing, fog, flying;
  float rate;

  static Snapshot Take() {
    Snapshot s = {};
    std::copy(std::begin(KeyState), std::end(KeyState), s.keys);
    s.failureExit = failureExitRequested;
    s.display = DisplaySettings;
    s.mode = drawMode;
    s.lighting = lightingOn;
    s.wireframe = wireframeOn;
    s.texturing = texturingOn;
    s.fog = fogOn;
    s.flying = flyingOn;
    s.rate = framesPerSecond;
    return s;
  }
};

// Taken during static initialisation, after the constant initialisation that gives the globals
// their start values and before any test runs.
const Snapshot atStart = Snapshot::Take();

void ExpectSame(const Snapshot &actual, const Snapshot &expected) {
  EXPECT_TRUE(std::equal(std::begin(actual.keys), std::end(actual.keys), expected.keys));
  EXPECT_EQ(actual.failureExit, expected.failureExit);
  EXPECT_EQ(actual.display.width, expected.display.width);
  EXPECT_EQ(actual.display.height, expected.display.height);
  EXPECT_EQ(actual.display.colorBits, expected.display.colorBits);
  EXPECT_EQ(actual.display.fullscreen, expected.display.fullscreen);
  EXPECT_EQ(actual.mode, expected.mode);
  EXPECT_EQ(actual.lighting, expected.lighting);
  EXPECT_EQ(actual.wireframe, expected.wireframe);
  EXPECT_EQ(actual.texturing, expected.texturing);
  EXPECT_EQ(actual.fog, expected.fog);
  EXPECT_EQ(actual.flying, expected.flying);
  EXPECT_EQ(actual.rate, expected.rate);
}

TEST(ProgramState, ResetGivesTheStartValuesBackAndForgetsTappedKeys) {
  // The start values the rest of the program relies on.
  EXPECT_EQ(atStart.mode, 2);
  EXPECT_TRUE(atStart.texturing && atStart.fog && atStart.display.fullscreen);
  EXPECT_FALSE(atStart.lighting || atStart.wireframe || atStart.flying);

  // Everything away from its start, and a tap whose release is held back for the next frame.
  RecordKeyDown(kKeyT, true);
  RecordKeyUp(kKeyT);
  RequestFailureExit();
  KeyState[VK_SHIFT] = 1;
  DisplaySettings = {1024, 768, 32, false};
  drawMode = 7;
  lightingOn = wireframeOn = flyingOn = true;
  texturingOn = fogOn = false;
  framesPerSecond = 60.0f;

  ResetProgramState();
  ExpectSame(Snapshot::Take(), atStart);

  // The unseen press is forgotten too: a key that is not newly pressed is released at once.
  RecordKeyDown(kKeyT, false);
  RecordKeyUp(kKeyT);
  EXPECT_FALSE(Held(kKeyT));
  EXPECT_FALSE(ExitRequested());
}

TEST(ProgramState, TakePressActsOncePerKeyDown) {
  ResetProgramState();
  RecordKeyDown(kKeyL, true);
  EXPECT_TRUE(TakePress(kKeyL));
  EXPECT_FALSE(TakePress(kKeyL));
  // An auto-repeated key-down sets the entry again, so the key acts again.
  RecordKeyDown(kKeyL, false);
  EXPECT_TRUE(TakePress(kKeyL));
  EXPECT_FALSE(Held(kKeyL));
}

} // namespace
