/*
 * Builds a terrain scene of known content and puts its camera into fixed poses. TestClass picks a
 * ground class for each grid point and TestSample turns it into a height sample; SetUp offers
 * those samples as the height map and then constructs the global scene objects. ApplyPose and
 * SetAllSpans write through those globals, so they may run only between SetUp and TearDown.
 */
#include "draw_modes_support.h"

#include "camera/camera.h"
#include "core/key_state.h"
#include "core/keys.h"
#include "platform/scripted/scripted.h"
#include "platform/winapi.h"
#include "process_gl_context.h"
#include "scene/frame.h"
#include "scene/scene.h"
#include "terrain/height_field.h"
#include "terrain/terrain.h"

#include <cmath>
#include <cstring>

namespace {

// Lowest sample of each GroundClass 1..4; each range is at least 40 samples wide.
constexpr int kClassBase[5] = {0, 105, 20, 155, 205};

} // namespace

// Integer division makes the patches: at (5, 7), 2 + 2 + 35 % 5 is 4, and 4 % 4 gives class 1.
int TestClass(int i, int j) { return 1 + (i / 2 + j / 3 + (i * j) % 5) % 4; }

// The offset stays within 0..39, so no sample leaves its class's range: (5, 7) gives 105 + 56 % 40
// = 121.
int TestSample(int i, int j) { return kClassBase[TestClass(i, j)] + (i * 7 + j * 3) % 40; }

// Tests pick poses by index and by name, and one expects exactly two straight-down views, so
// append new poses rather than reorder or rename.
const std::vector<CameraPose> &TestPoses() {
  static const std::vector<CameraPose> poses = {
      {"start pose", {0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, false, false},
      {"level along +x", {0.0f, 3.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, false, false},
      {"level along -x", {3.5f, 3.0f, -7.25f}, {-1.0f, 0.0f, 0.0f}, false, false},
      {"level along +z", {-6.0f, 3.0f, 4.0f}, {0.0f, 0.0f, 1.0f}, false, false},
      {"looking down at 45 degrees", {0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, -1.0f}, false, false},
      {"straight down", {0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, false, false},
      {"top view height, straight down", {0.0f, 150.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, false, false},
      {"near the west border", {-49.0f, 3.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, false, false},
      {"fill toward -z", {47.0f, 10.0f, 0.0f}, {-0.25f, -0.8926785588264465f, -0.375f}, false, false},
      {"no fill toward +z", {47.0f, 10.0f, 0.0f}, {-0.25f, -0.8926785588264465f, 0.375f}, false, false},
      {"S held", {0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, true, false},
      {"S and Shift held", {0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, true, true},
      {"apex outside the grid", {-48.9f, 3.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, false, false},
      {"eye outside the square", {60.0f, 5.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, false, false},
      {"oblique, slightly down", {12.3f, 6.0f, -20.7f}, {0.48f, -0.3f, 0.82f}, false, false},
      {"oblique up toward -x -z", {30.0f, 4.0f, 35.0f}, {-0.6f, 0.4f, -0.7f}, false, false},
  };
  return poses;
}

void DrawModesTest::SetUp() {
  scripted::Reset();
  ResetProgramState();
  gl_ = &ProcessGlContext();
  ASSERT_TRUE(gl_->Ok()) << gl_->Error();
  ASSERT_TRUE(gl_->MakeCurrent()); // The backend's reset releases the current context.
  // Must precede the HeightField, which loads the map file on construction.
  directory_ = std::make_unique<HeightMapDirectory>(MakeHeightMap(TestSample));
  ASSERT_TRUE(directory_->Ok());
  heightField = new HeightField;
  terrain = new Terrain;
  mainCamera = new Camera;
  ASSERT_NE(terrain->vertices, nullptr);
  ASSERT_NE(terrain->spanVisible, nullptr);
}

void DrawModesTest::TearDown() {
  delete mainCamera;
  mainCamera = nullptr;
  delete terrain;
  terrain = nullptr;
  delete heightField;
  heightField = nullptr;
  ResetProgramState();
}

void DrawModesTest::ApplyPose(const CameraPose &pose) {
  Vector3 d = pose.direction;
  // The direction must not be zero, as the length divides it. (0, -1, -1) becomes about (0,
  // -0.707, -0.707), while straight down stays exactly -1, which a test compares for.
  const double length = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  mainCamera->position = pose.position;
  mainCamera->direction = {float(d.x / length), float(d.y / length), float(d.z / length)};
  // Reports a camera change, so the next culled draw recomputes the spans; tests that set spans by
  // hand clear it first.
  mainCamera->changeState = 1;
  KeyState[kKeyS] = pose.sHeld ? 1 : 0;
  KeyState[VK_SHIFT] = pose.shiftHeld ? 1 : 0;
}

// A span of n vertices holds n - 2 triangles: [10, 20) gives 8 a row.
void DrawModesTest::SetAllSpans(int first, int end) {
  for (int row = 0; row < kTerrainRows; ++row) {
    terrain->spanFirst[row] = first;
    terrain->spanEnd[row] = end;
    terrain->spanVisible[row] = 1;
  }
}
