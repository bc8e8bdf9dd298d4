#include "camera/camera.h"

#include "app/settings.h"
#include "core/key_state.h"
#include "height_map_fixture.h"
#include "platform/scripted/scripted.h"
#include "process_gl_context.h"
#include "scene/frame.h"
#include "scene/scene.h"
#include "terrain/height_field.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace {

double Dot(const Vector3 &a, const Vector3 &b) {
  return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}
double Length(const Vector3 &v) { return std::sqrt(Dot(v, v)); }

void ExpectNear(const Vector3 &actual, const Vector3 &expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectSame(const Vector3 &actual, const Vector3 &expected) {
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.z, expected.z);
}

// Unit vectors, pairwise perpendicular, right horizontal and up = right x direction.
void ExpectSoundFrame(const Camera &camera) {
  EXPECT_EQ(camera.right.y, 0.0f);
  EXPECT_NEAR(Length(camera.direction), 1.0, 1e-5);
  EXPECT_NEAR(Length(camera.up), 1.0, 1e-5);
  EXPECT_NEAR(Length(camera.right), 1.0, 1e-4);
  EXPECT_NEAR(Dot(camera.direction, camera.up), 0.0, 1e-5);
  EXPECT_NEAR(Dot(camera.direction, camera.right), 0.0, 1e-4);
  EXPECT_NEAR(Dot(camera.up, camera.right), 0.0, 1e-4);
  const Vector3 &r = camera.right, &d = camera.direction;
  Vector3 cross = {r.y * d.z - r.z * d.y, r.z * d.x - r.x * d.z, r.x * d.y - r.y * d.x};
  EXPECT_GT(Dot(cross, camera.up), 0.999);
  // Never on its back: up points to the sky or, looking straight up or down, lies level.
  EXPECT_GE(camera.up.y, -1e-6f);
}

// A slope along x and a ridge along z, so that the ground clamp shows where the eye ended.
int Sample(int i, int j) { return (i + (j < 128 ? j : 255 - j)) % 256; }

class CameraTest : public ::testing::Test {
protected:
  void SetUp() override {
    scripted::Reset();
    ResetProgramState();
    UseMap(MakeHeightMap(Sample));
  }
  void TearDown() override {
    delete heightField;
    heightField = nullptr;
    ResetProgramState();
  }
  void UseMap(const std::vector<unsigned char> &map) {
    delete heightField;
    heightField = nullptr;
    directory_.reset(); // Back in the first directory before the next one is made.
    directory_ = std::make_unique<HeightMapDirectory>(map);
    ASSERT_TRUE(directory_->Ok());
    heightField = new HeightField;
    ASSERT_TRUE(scripted::MessageBoxes().empty());
  }

  std::unique_ptr<HeightMapDirectory> directory_;
};

TEST(NormalizeTest, ScalesToUnitLengthAndLeavesZeroAtZero) {
  struct Case {
    Vector3 in, out;
  } cases[] = {
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      {{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}},
      {{0.0f, -2.5f, 0.0f}, {0.0f, -1.0f, 0.0f}},
      {{1e-30f, 0.0f, -1e-30f}, {0.70710678f, 0.0f, -0.70710678f}}, // Squares below float's range.
      {{3e38f, 3e38f, 0.0f}, {0.70710678f, 0.70710678f, 0.0f}},     // Squares above it.
  };
  for (const Case &c : cases) {
    Vector3 v = c.in;
    Normalize(v);
    SCOPED_TRACE(testing::Message() << c.in.x << ", " << c.in.y << ", " << c.in.z);
    EXPECT_FLOAT_EQ(v.x, c.out.x);
    EXPECT_FLOAT_EQ(v.y, c.out.y);
    EXPECT_FLOAT_EQ(v.z, c.out.z);
  }
}

TEST_F(CameraTest, ConstructionResetsAndHoldsTheCursorAtTheScreenPoint) {
  struct Case {
    int width, height, x, y;
  } cases[] = {{800, 600, 400, 300}, {1025, 767, 512, 383}, {641, 481, 320, 240}, {1, 1, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    scripted::Reset();
    scripted::SetCursor(5, 7);
    DisplaySettings.width = c.width;
    DisplaySettings.height = c.height;
    Camera camera;
    EXPECT_EQ(scripted::CursorPos().x, c.x);
    EXPECT_EQ(scripted::CursorPos().y, c.y);
    EXPECT_EQ(camera.changeState, 2);
  }
}

TEST_F(CameraTest, ResetStandsTheEyeOverTheOriginLookingAlongMinusZ) {
  // The four samples around the origin hold 50, so the ground there is 5.
  ASSERT_NO_FATAL_FAILURE(UseMap(MakeHeightMap(
      [](int i, int j) { return (i == 127 || i == 128) && (j == 127 || j == 128) ? 50 : 200; })));
  Camera camera;
  camera.Turn(0.7f, 0.3f);
  camera.Move(1.0f, 2.0f, 3.0f);
  camera.changeState = 0;
  camera.Reset();
  ExpectSame(camera.position, {0.0f, 5.0f + 0.8f, 0.0f});
  ExpectSame(camera.direction, {0.0f, 0.0f, -1.0f});
  ExpectSame(camera.up, {0.0f, 1.0f, 0.0f});
  ExpectSame(camera.right, {1.0f, 0.0f, 0.0f});
  EXPECT_EQ(camera.changeState, 2);
}

TEST_F(CameraTest, YawOfOneTurnsALevelViewByFortyFiveDegrees) {
  const double kHalf = std::sqrt(0.5);
  struct Case {
    float yaw;
    Vector3 direction, right;
  } cases[] = {
      {1.0f,
       {static_cast<float>(kHalf), 0.0f, static_cast<float>(-kHalf)},
       {static_cast<float>(kHalf), 0.0f, static_cast<float>(kHalf)}},
      {-1.0f,
       {static_cast<float>(-kHalf), 0.0f, static_cast<float>(-kHalf)},
       {static_cast<float>(kHalf), 0.0f, static_cast<float>(-kHalf)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.yaw);
    Camera camera;
    camera.Turn(c.yaw, 0.0f);
    ExpectNear(camera.direction, c.direction, 1e-7);
    ExpectNear(camera.right, c.right, 1e-7);
    ExpectNear(camera.up, {0.0f, 1.0f, 0.0f}, 1e-7);
  }

  // Yaw and pitch of zero leave the frame where it was.
  Camera camera;
  camera.Turn(0.0f, 0.0f);
  ExpectSame(camera.direction, {0.0f, 0.0f, -1.0f});
  ExpectSame(camera.up, {0.0f, 1.0f, 0.0f});
  ExpectSame(camera.right, {1.0f, 0.0f, 0.0f});
}

TEST_F(CameraTest, PitchStopsAtTheVerticalAndNeverTurnsOver) {
  const float kTan60 = static_cast<float>(std::sqrt(3.0));
  for (float sign : {1.0f, -1.0f}) {
    SCOPED_TRACE(sign > 0 ? "upward" : "downward");
    const Vector3 vertical = {0.0f, sign, 0.0f};
    for (float heading : {0.0f, 0.4f, -2.5f}) {
      SCOPED_TRACE(heading);
      Camera camera;
      camera.Turn(heading, 0.0f);
      Vector3 faced = camera.direction;

      // 60 degrees off level, then a step that would carry the view past the vertical.
      camera.Turn(0.0f, sign * kTan60);
      EXPECT_NEAR(camera.direction.y, sign * std::sqrt(0.75), 1e-6);
      camera.Turn(0.0f, sign * 2.0f);
      ExpectSame(camera.direction, vertical);
      ExpectSoundFrame(camera);

      // Further on stays there.
      camera.Turn(0.0f, sign * 0.5f);
      ExpectSame(camera.direction, vertical);
      camera.Turn(0.0f, sign * 1e6f);
      ExpectSame(camera.direction, vertical);
      ExpectSoundFrame(camera);

      // Back from the vertical: the view comes down (or up) on the side it faced.
      camera.Turn(0.0f, -sign * 0.5f);
      EXPECT_NEAR(camera.direction.y * sign, 1.0 / std::sqrt(1.25), 1e-6);
      double horizontal = std::hypot(camera.direction.x, camera.direction.z);
      EXPECT_NEAR(camera.direction.x / horizontal, faced.x, 1e-5);
      EXPECT_NEAR(camera.direction.z / horizontal, faced.z, 1e-5);
      ExpectSoundFrame(camera);
    }
  }
}

// The pitch step's horizontal length h and the view's g as a turn compares them: the direction and
// up of a turn with no yaw, before the step.
struct PitchStep {
  Vector3 direction, up;
  double upHorizontal, g;
};

PitchStep StepOf(const Camera &camera) {
  PitchStep step;
  step.direction = camera.direction;
  Normalize(step.direction);
  const Vector3 &r = camera.right, &d = step.direction;
  const double rx = r.x, ry = r.y, rz = r.z, dx = d.x, dy = d.y, dz = d.z;
  step.up = {static_cast<float>(ry * dz - rz * dy), static_cast<float>(rz * dx - rx * dz),
             static_cast<float>(rx * dy - ry * dx)};
  Normalize(step.up);
  step.upHorizontal = std::sqrt(double(step.up.x) * step.up.x + double(step.up.z) * step.up.z);
  step.g = std::sqrt(double(d.x) * d.x + double(d.z) * d.z);
  return step;
}

// A step whose horizontal length equals the view's (h = g) reaches the vertical and stops there
// exactly; the next smaller step stays short of it, and a stop that came early would show there.
// Poses are searched for a pitch that gives h = g exactly.
TEST_F(CameraTest, PitchStepOfTheViewsOwnHorizontalLengthStopsAtTheVertical) {
  for (float sign : {1.0f, -1.0f}) {
    SCOPED_TRACE(sign > 0 ? "upward" : "downward");
    int found = 0;
    for (int i = 0; i < 200 && found < 5; ++i) {
      Camera camera;
      camera.Turn(0.37f * static_cast<float>(i) - 20.0f, 0.0f);
      camera.Turn(0.0f, sign * (0.2f + 0.01f * static_cast<float>(i % 50)));
      const PitchStep step = StepOf(camera);
      const float guess = static_cast<float>(step.g / step.upHorizontal);
      for (float pitch : {guess, std::nextafter(guess, 0.0f), std::nextafter(guess, 10.0f)}) {
        if (double(pitch) * step.upHorizontal != step.g)
          continue;
        ++found;
        SCOPED_TRACE(testing::Message() << "heading " << i << ", pitch " << pitch);
        Camera reaching = camera;
        reaching.Turn(0.0f, sign * pitch);
        ExpectSame(reaching.direction, {0.0f, sign, 0.0f});
        ExpectSoundFrame(reaching);
        Camera short_ = camera;
        short_.Turn(0.0f, sign * std::nextafter(pitch, 0.0f));
        EXPECT_TRUE(short_.direction.x != 0.0f || short_.direction.z != 0.0f) << "stopped short of h = g";
        break;
      }
    }
    EXPECT_GE(found, 1) << "no pose with h = g exactly";
  }
}

// A step toward the other vertical is not stopped, however large: looking up, a step down past the
// horizontal and beyond h = g ends looking down on the same side (and the same the other way).
TEST_F(CameraTest, StepTowardTheOtherVerticalIsNotStopped) {
  const float kTan60 = static_cast<float>(std::sqrt(3.0));
  for (float sign : {1.0f, -1.0f}) {
    SCOPED_TRACE(sign > 0 ? "looking up, stepping down" : "looking down, stepping up");
    for (float heading : {0.0f, 0.4f, -2.5f}) {
      SCOPED_TRACE(heading);
      Camera camera;
      camera.Turn(heading, 0.0f);
      const Vector3 faced = camera.direction;
      camera.Turn(0.0f, sign * kTan60);
      const PitchStep step = StepOf(camera);
      ASSERT_GE(3.0 * step.upHorizontal, step.g) << "the step must pass h = g";

      camera.Turn(0.0f, -sign * 3.0f);
      // Along (faced, world up): (cos 60, sin 60) + 3 (sin 60, -cos 60), ahead on the side the view
      // faced and below (above) the horizon.
      const double forward = 0.5 + 3.0 * std::sqrt(0.75);
      const double vertical = std::sqrt(0.75) - 3.0 * 0.5;
      const double length = std::hypot(forward, vertical);
      EXPECT_NEAR(camera.direction.y, sign * vertical / length, 1e-5);
      const double horizontal = std::hypot(camera.direction.x, camera.direction.z);
      EXPECT_NEAR(horizontal, forward / length, 1e-5);
      EXPECT_NEAR(camera.direction.x / horizontal, faced.x, 1e-5);
      EXPECT_NEAR(camera.direction.z / horizontal, faced.z, 1e-5);
      ExpectSoundFrame(camera);
    }
  }
}

TEST_F(CameraTest, RandomTurnsKeepTheFrameOrthonormalWithoutRoll) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<float> small(-0.3f, 0.3f);
  std::uniform_real_distribution<float> large(-20.0f, 20.0f);
  Camera camera;
  for (int turn = 0; turn < 20000; ++turn) {
    float yaw = small(random);
    float pitch = turn % 50 == 0 ? large(random) : small(random);
    camera.Turn(yaw, pitch);
    ASSERT_EQ(camera.right.y, 0.0f) << turn;
    if (turn % 997 == 0) {
      SCOPED_TRACE(turn);
      ExpectSoundFrame(camera);
    }
  }
  ExpectSoundFrame(camera);
}

TEST_F(CameraTest, WalkingStaysInsideFortySevenAndPushesBackPerAxis) {
  // Right is +x and direction is -z after a reset, so a move along right steps x and a move along
  // direction steps z the other way.
  struct Case {
    const char *what;
    float x, z; // Start.
    float alongRight, alongDirection;
    float endX, endZ;
  } cases[] = {
      {"past +47", 46.5f, 0.0f, 1.0f, 0.0f, 46.4f, 0.0f},
      {"onto +47", 46.0f, 0.0f, 1.0f, 0.0f, 47.0f, 0.0f},
      {"past -47", -46.5f, 0.0f, -1.0f, 0.0f, -46.4f, 0.0f},
      {"onto -47", -46.0f, 0.0f, -1.0f, 0.0f, -47.0f, 0.0f},
      {"z past -47", 0.0f, -46.5f, 0.0f, 1.0f, 0.0f, -46.4f},
      {"z past +47", 0.0f, 46.5f, 0.0f, -1.0f, 0.0f, 46.4f},
      {"each axis alone", 46.5f, 3.0f, 1.0f, 2.0f, 46.4f, 1.0f},
      {"outside, moving out", 50.0f, 0.0f, 1.0f, 0.0f, 49.9f, 0.0f},
      {"outside, moving in", 50.0f, -60.0f, -1.0f, 0.0f, 50.1f, -60.0f},
      {"outside in z, moving in", 0.0f, -60.0f, 0.0f, -1.0f, 0.0f, -60.1f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Camera camera;
    camera.position = {c.x, 40.0f, c.z};
    camera.Move(c.alongRight, 0.0f, c.alongDirection);
    EXPECT_FLOAT_EQ(camera.position.x, c.endX);
    EXPECT_FLOAT_EQ(camera.position.z, c.endZ);
    EXPECT_EQ(camera.position.y, heightField->HeightAt(camera.position.x, camera.position.z) + 0.8f);
  }
  Camera camera;
  camera.position = {46.0f, 0.0f, 0.0f};
  camera.Move(1.0f, 0.0f, 0.0f);
  EXPECT_EQ(camera.position.x, 47.0f);
}

TEST_F(CameraTest, WalkingDropsTheVerticalPartOfEveryStep) {
  const float kInvSqrt2 = static_cast<float>(std::sqrt(0.5));
  {
    SCOPED_TRACE("along up while level");
    Camera camera;
    camera.position = {10.0f, 30.0f, -20.0f};
    camera.Move(0.0f, 3.0f, 0.0f);
    EXPECT_EQ(camera.position.x, 10.0f);
    EXPECT_EQ(camera.position.z, -20.0f);
    EXPECT_EQ(camera.position.y, heightField->HeightAt(10.0f, -20.0f) + 0.8f);
  }
  {
    SCOPED_TRACE("looking 45 degrees down");
    Camera camera;
    camera.Turn(0.0f, -1.0f); // direction (0, -1, -1) / sqrt 2, up (0, 1, -1) / sqrt 2
    camera.position = {10.0f, 30.0f, -20.0f};
    camera.Move(0.0f, 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(camera.position.x, 10.0f);
    EXPECT_FLOAT_EQ(camera.position.z, -20.0f - 2.0f * kInvSqrt2);
    EXPECT_EQ(camera.position.y, heightField->HeightAt(camera.position.x, camera.position.z) + 0.8f);
    camera.Move(0.0f, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(camera.position.z, -20.0f - 4.0f * kInvSqrt2);
  }
}

TEST_F(CameraTest, FlyingMovesInThreeDimensionsWithoutBounds) {
  flyingOn = true;
  Camera camera;
  camera.Turn(0.3f, 0.5f);
  Camera before = camera;
  camera.position = {46.5f, 3.0f, -40.0f};
  camera.Move(20.0f, -9.0f, 15.0f);
  for (int axis = 0; axis < 3; ++axis) {
    auto component = [axis](const Vector3 &v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    double step =
        20.0 * component(before.right) - 9.0 * component(before.up) + 15.0 * component(before.direction);
    double start = component(Vector3{46.5f, 3.0f, -40.0f});
    EXPECT_NEAR(component(camera.position), start + step, 1e-5) << axis;
  }
  EXPECT_GT(camera.position.x, 47.0f);

  // Below the ground while flying; back on it with the first walking move.
  camera.position = {5.0f, -30.0f, 5.0f};
  camera.Move(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(camera.position.y, -30.0f);
  flyingOn = false;
  EXPECT_EQ(camera.position.y, -30.0f);
  camera.Move(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(camera.position.y, heightField->HeightAt(5.0f, 5.0f) + 0.8f);
}

TEST_F(CameraTest, LookLoadsTheViewOfTheEye) {
  HeadlessGlContext &gl = ProcessGlContext();
  ASSERT_TRUE(gl.Ok()) << gl.Error();
  Camera camera;
  camera.Turn(0.6f, -0.4f);
  camera.position = {3.0f, 2.5f, -7.0f};

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(100.0, 200.0, 300.0);
  camera.Look();
  double m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);

  // The eye goes to the origin, and its frame onto the axes: direction to -z, up to +y, right to +x.
  auto transform = [&m](const Vector3 &offset) {
    const Vector3 &p = offset;
    return Vector3{static_cast<float>(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
                   static_cast<float>(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
                   static_cast<float>(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14])};
  };
  auto plus = [](const Vector3 &a, const Vector3 &b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; };
  const Vector3 &eye = camera.position;
  ExpectNear(transform(eye), {0.0f, 0.0f, 0.0f}, 1e-5);
  ExpectNear(transform(plus(eye, camera.direction)), {0.0f, 0.0f, -1.0f}, 1e-5);
  ExpectNear(transform(plus(eye, camera.up)), {0.0f, 1.0f, 0.0f}, 1e-5);
  ExpectNear(transform(plus(eye, camera.right)), {1.0f, 0.0f, 0.0f}, 1e-5);
  EXPECT_NEAR(m[3], 0.0, 1e-12);
  EXPECT_NEAR(m[7], 0.0, 1e-12);
  EXPECT_NEAR(m[11], 0.0, 1e-12);
  EXPECT_NEAR(m[15], 1.0, 1e-12);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
