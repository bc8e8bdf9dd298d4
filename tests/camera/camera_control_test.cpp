// Camera::HandleInput: held keys, mouse buttons and cursor offsets onto the main camera.
#include "camera/camera.h"

#include "app/settings.h"
#include "core/input_focus.h"
#include "core/key_state.h"
#include "core/keys.h"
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
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr float kRate = 50.0f; // Frames per second: 5 units per second are 0.1 per frame.
constexpr float kStep = 0.1f;  // 5 / kRate.
constexpr float kSlow = 0.02f; // 1 / kRate, with Shift.
constexpr float kMouse = 0.005f;
constexpr float kKeyTurn = 0.1f;
const float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();

// Ground rising along x, level along z.
int Sample(int i, int) { return i / 2; }

bool Finite(const Vector3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void ExpectSame(const Vector3 &actual, const Vector3 &expected) {
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.z, expected.z);
}

// Where the pass starts: after a reset, turned, then put at a position (or left at the start one).
struct Pose {
  float yaw = 0.0f, pitch = 0.0f;
  bool placed = false;
  Vector3 position = {0.0f, 0.0f, 0.0f};
  bool fresh = false; // changeState still 2, as after construction or a reset.
};

// What one pass must amount to: an optional reset, the moves in order, then one turn.
struct Expected {
  bool reset = false;
  std::vector<Vector3> moves; // Camera::Move arguments.
  float yaw = 0.0f, pitch = 0.0f;
  int changeState = 1;
};

struct Case {
  const char *what;
  std::vector<int> keys;
  Expected expected;
  int dx = 0, dy = 0; // Cursor offset from the hold point, in screen pixels (y down).
  float framesPerSecond = kRate;
  bool flying = false;
  Pose pose;
  int width = 800, height = 600;
  std::function<void(const Camera &before, const Camera &after)> also;

  Case(const char *what_, std::vector<int> keys_, Expected expected_)
      : what(what_), keys(std::move(keys_)), expected(std::move(expected_)) {}
  Case &Cursor(int x, int y) { return dx = x, dy = y, *this; }
  Case &Rate(float rate) { return framesPerSecond = rate, *this; }
  Case &Flying() { return flying = true, *this; }
  Case &From(const Pose &start) { return pose = start, *this; }
  Case &Screen(int w, int h) { return width = w, height = h, *this; }
  Case &Also(std::function<void(const Camera &, const Camera &)> check) {
    return also = std::move(check), *this;
  }
};

// Reset, moves and turn of one pass.
Expected Did(std::vector<Vector3> moves, float yaw, float pitch, int changeState = 1) {
  return {false, std::move(moves), yaw, pitch, changeState};
}
Expected ResetThen(std::vector<Vector3> moves) { return {true, std::move(moves), 0.0f, 0.0f, 1}; }

class CameraControlTest : public ::testing::Test {
protected:
  void SetUp() override {
    HeadlessGlContext &gl = ProcessGlContext();
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    scripted::Reset();
    gl.MakeCurrent();
    ResetProgramState();
    directory_ = std::make_unique<HeightMapDirectory>(MakeHeightMap(Sample));
    ASSERT_TRUE(directory_->Ok());
    heightField = new HeightField;
  }
  void TearDown() override {
    delete heightField;
    heightField = nullptr;
    ResetProgramState();
  }

  static void Place(Camera &camera, const Pose &pose) {
    camera.Reset();
    camera.Turn(pose.yaw, pose.pitch);
    if (pose.placed)
      camera.position = pose.position;
    camera.changeState = pose.fresh ? 2 : 0;
  }

  // The loaded model-view matrix takes the eye to the origin and the view direction onto -z.
  static void ExpectViewLoaded(const Camera &camera) {
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    auto apply = [&m](double x, double y, double z, int row) {
      return m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    };
    const Vector3 &p = camera.position, &d = camera.direction;
    for (int row = 0; row < 3; ++row) {
      EXPECT_NEAR(apply(p.x, p.y, p.z, row), 0.0, 1e-4) << row;
      EXPECT_NEAR(apply(p.x + d.x, p.y + d.y, p.z + d.z, row), row == 2 ? -1.0 : 0.0, 1e-4) << row;
    }
  }

  std::unique_ptr<HeightMapDirectory> directory_;
};

TEST_F(CameraControlTest, EachPassMapsHeldInputOntoResetMovesAndOneTurn) {
  const float slowTurn = kKeyTurn * kSlow;
  const float turn = kKeyTurn * kStep;
  Pose fresh;
  fresh.fresh = true;
  Pose turned; // Looking right and a little down, somewhere off the origin.
  turned.yaw = 0.4f;
  turned.pitch = -0.3f;
  turned.placed = true;
  turned.position = {12.0f, 0.0f, -8.0f};
  Pose atEdge; // Facing -z, a twentieth of a step inside the bound.
  atEdge.placed = true;
  atEdge.position = {0.0f, 0.0f, -46.95f};
  auto onlyZ = [](const Camera &before, const Camera &after) {
    EXPECT_EQ(after.position.x, before.position.x);
    EXPECT_EQ(after.position.y, before.position.y);
    EXPECT_EQ(after.position.z, before.position.z - kStep);
  };
  auto lookedUp = [](const Camera &before, const Camera &after) {
    EXPECT_GT(after.direction.y, before.direction.y);
  };
  auto lookedDown = [](const Camera &before, const Camera &after) {
    EXPECT_LT(after.direction.y, before.direction.y);
  };
  auto back = [](const Camera &before, const Camera &after) {
    for (float delta : {after.position.x - before.position.x, after.position.y - before.position.y,
                        after.position.z - before.position.z})
      EXPECT_NEAR(delta, 0.0f, 1e-6f);
  };

  const std::vector<Case> cases = {
      Case("nothing held after a reset", {}, Did({}, 0, 0, 1)).From(fresh),
      Case("nothing held", {}, Did({}, 0, 0, 0)),
      Case("Up after a reset changes only z", {VK_UP}, Did({{0, 0, kStep}}, 0, 0)).From(fresh).Also(onlyZ),
      Case("left button", {VK_LBUTTON}, Did({{0, 0, kStep}}, 0, 0)).Also(onlyZ),
      Case("Down", {VK_DOWN}, Did({{0, 0, -kStep}}, 0, 0)).From(turned),
      Case("right button", {VK_RBUTTON}, Did({{0, 0, -kStep}}, 0, 0)).From(turned),
      Case("Shift makes a move a fifth", {VK_SHIFT, VK_UP}, Did({{0, 0, kSlow}}, 0, 0)).From(turned),
      Case("Home while walking level changes nothing", {VK_HOME}, Did({{0, kStep, 0}}, 0, 0, 0)),
      Case("Home flying", {VK_HOME}, Did({{0, kStep, 0}}, 0, 0)).Flying().From(turned),
      Case("End flying", {VK_END}, Did({{0, -kStep, 0}}, 0, 0)).Flying().From(turned),
      Case("Up and Down flying cancel", {VK_UP, VK_DOWN}, Did({{0, 0, kStep}, {0, 0, -kStep}}, 0, 0))
          .Flying()
          .From(turned)
          .Also(back),
      Case("Home and End flying cancel", {VK_HOME, VK_END}, Did({{0, kStep, 0}, {0, -kStep, 0}}, 0, 0))
          .Flying()
          .From(turned)
          .Also(back),
      Case("Up and Down walking at the edge, each clamped", {VK_UP, VK_DOWN},
           Did({{0, 0, kStep}, {0, 0, -kStep}}, 0, 0))
          .From(atEdge)
          .Also([](const Camera &before, const Camera &after) {
            // Pushed back from -47.05 to -46.94, then 0.1 back.
            EXPECT_NEAR(after.position.z, before.position.z + 0.11f, 1e-5f);
          }),
      Case("Right", {VK_RIGHT}, Did({}, turn, 0)).From(turned),
      Case("Left", {VK_LEFT}, Did({}, -turn, 0)).From(turned),
      Case("Right wins over Left", {VK_LEFT, VK_RIGHT}, Did({}, turn, 0)).From(turned),
      Case("Page Down turns up", {VK_NEXT}, Did({}, 0, turn)).From(turned).Also(lookedUp),
      Case("Page Up turns down", {VK_PRIOR}, Did({}, 0, -turn)).From(turned).Also(lookedDown),
      Case("Page Down wins over Page Up", {VK_PRIOR, VK_NEXT}, Did({}, 0, turn)).From(turned),
      Case("Shift makes a key turn a fifth", {VK_SHIFT, VK_RIGHT, VK_NEXT}, Did({}, slowTurn, slowTurn))
          .From(turned),
      Case("mouse right and up", {}, Did({}, 10 * kMouse, 4 * kMouse)).Cursor(10, -4).From(turned),
      Case("mouse left and down with Shift, unaffected", {VK_SHIFT}, Did({}, -7 * kMouse, -3 * kMouse))
          .Cursor(-7, 3)
          .From(turned),
      Case("mouse and keys add", {VK_RIGHT, VK_PRIOR}, Did({}, 10 * kMouse + turn, -(2 * kMouse + turn)))
          .Cursor(10, 2)
          .From(turned),
      Case("unmoved cursor, odd screen", {}, Did({}, 0, 0, 0)).From(turned).Screen(801, 601),
      Case("unmoved cursor, 1 x 1 screen", {}, Did({}, 0, 0, 0)).From(turned).Screen(1, 1),
      Case("mouse on an odd screen", {}, Did({}, 3 * kMouse, -5 * kMouse)).Cursor(3, 5).Screen(1025, 767),
      Case("Up and Right: the move goes along the view before the turn", {VK_UP, VK_RIGHT},
           Did({{0, 0, kStep}}, turn, 0))
          .Also(onlyZ),
      Case("R from elsewhere", {kKeyR}, ResetThen({})).From(turned),
      Case("R then Up", {kKeyR, VK_UP}, ResetThen({{0, 0, kStep}})).From(turned),
      Case("rate 0 moves and key-turns nothing", {VK_UP, VK_HOME, VK_RIGHT, VK_NEXT}, Did({}, 0, 0, 0))
          .Rate(0.0f)
          .Flying()
          .From(turned),
      Case("rate 0, the mouse still turns", {VK_UP}, Did({{0, 0, 0}}, 6 * kMouse, 0))
          .Cursor(6, 0)
          .Rate(0.0f)
          .From(turned),
      Case("infinite rate", {VK_DOWN, VK_END, VK_LEFT, VK_PRIOR}, Did({}, 0, 0, 0))
          .Rate(kInf)
          .Flying()
          .From(turned),
      Case("NaN rate", {VK_UP, VK_SHIFT, VK_RIGHT}, Did({}, 0, 0, 0)).Rate(kNan).Flying().From(turned),
      Case("negative rate", {VK_UP, VK_RIGHT}, Did({}, 0, 0, 0)).Rate(-kRate).Flying().From(turned),
      Case("rate 0 with R", {kKeyR, VK_UP}, ResetThen({})).Rate(0.0f).From(turned),
  };

  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(KeyState, 0, sizeof KeyState);
    DisplaySettings.width = c.width;
    DisplaySettings.height = c.height;
    flyingOn = c.flying;
    Camera camera;
    Place(camera, c.pose);
    Camera expected = camera;
    if (c.expected.reset)
      expected.Reset();
    for (const Vector3 &move : c.expected.moves)
      expected.Move(move.x, move.y, move.z);
    expected.Turn(c.expected.yaw, c.expected.pitch);

    const POINT hold = {c.width / 2, c.height / 2};
    scripted::SetCursor(hold.x + c.dx, hold.y + c.dy);
    for (int key : c.keys)
      KeyState[key] = 1;
    const Camera before = camera;
    camera.HandleInput(c.framesPerSecond);

    ExpectSame(camera.position, expected.position);
    ExpectSame(camera.direction, expected.direction);
    ExpectSame(camera.up, expected.up);
    ExpectSame(camera.right, expected.right);
    EXPECT_EQ(camera.changeState, c.expected.changeState);
    EXPECT_TRUE(Finite(camera.position) && Finite(camera.direction) && Finite(camera.up));
    EXPECT_EQ(scripted::CursorPos().x, hold.x);
    EXPECT_EQ(scripted::CursorPos().y, hold.y);
    EXPECT_EQ(KeyState[kKeyR], 0);
    for (int key : c.keys) {
      if (key != kKeyR) {
        EXPECT_EQ(KeyState[key], 1) << key;
      }
    }
    ExpectViewLoaded(camera);
    if (c.also)
      c.also(before, camera);
  }
}

LRESULT IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

struct HoldCase {
  const char *what;
  int width, height;             // DisplaySettings.
  int screenWidth, screenHeight; // GetSystemMetrics.
  bool window;                   // An active window of the configured client size at (x, y).
  int x, y;
  POINT hold;
};

// The configured point stays wherever it is on the screen; a framed window larger than the screen
// holds the cursor in its visible part instead of at a point the cursor cannot reach.
TEST_F(CameraControlTest, CursorIsHeldOnTheScreenWhateverTheWindowSize) {
  const std::vector<HoldCase> cases = {
      {"window on the screen", 800, 600, 1024, 768, true, 0, 0, {400, 300}},
      {"window wider than the screen, point still on it", 1600, 600, 1024, 768, true, 0, 0, {800, 300}},
      {"point on the screen's last pixel", 2047, 1535, 1024, 768, true, 0, 0, {1023, 767}},
      {"point just past the right edge", 2048, 600, 1024, 768, true, 0, 0, {512, 300}},
      {"point just past the bottom edge", 800, 1536, 1024, 768, true, 0, 0, {400, 384}},
      {"larger than the screen", 2400, 1800, 1024, 768, true, 0, 0, {512, 384}},
      {"larger, placed below a frame", 2400, 1800, 1024, 768, true, 100, 40, {562, 404}},
      {"larger, no active window", 2400, 1800, 1024, 768, false, 0, 0, {512, 384}},
      {"larger, wholly off the screen", 2400, 1800, 1024, 768, true, 1100, 0, {512, 384}},
      {"screen of unknown size", 2400, 1800, 0, 0, true, 0, 0, {1200, 900}},
  };
  for (const HoldCase &c : cases) {
    SCOPED_TRACE(c.what);
    scripted::Reset(); // No window of the row before; the reset also lets go of the GL context.
    ProcessGlContext().MakeCurrent();
    std::memset(KeyState, 0, sizeof KeyState);
    scripted::SetScreenSize(c.screenWidth, c.screenHeight);
    DisplaySettings.width = c.width;
    DisplaySettings.height = c.height;
    if (c.window) {
      WNDCLASSEXA windowClass = {};
      windowClass.cbSize = sizeof windowClass;
      windowClass.lpfnWndProc = IgnoreMessages;
      windowClass.lpszClassName = "OpenGL";
      ASSERT_NE(RegisterClassExA(&windowClass), 0);
      ASSERT_NE(CreateWindowExA(0, "OpenGL", "Korvale", WS_OVERLAPPEDWINDOW, c.x, c.y, c.width, c.height,
                                nullptr, nullptr, nullptr, nullptr),
                nullptr);
    }
    scripted::SetCursor(3, 3);
    Camera camera;
    EXPECT_EQ(scripted::CursorPos().x, c.hold.x);
    EXPECT_EQ(scripted::CursorPos().y, c.hold.y);

    // A small mouse move turns the view a little and the cursor goes back to the hold point.
    Camera expected = camera;
    expected.Turn(6 * kMouse, 4 * kMouse);
    camera.HandleInput(kRate);
    scripted::SetCursor(c.hold.x + 6, c.hold.y - 4);
    camera.HandleInput(kRate);
    ExpectSame(camera.direction, expected.direction);
    EXPECT_EQ(scripted::CursorPos().x, c.hold.x);
    EXPECT_EQ(scripted::CursorPos().y, c.hold.y);
  }
}

// The hold follows the window's input: a step of the window's state, then where the user puts the
// cursor, then one pass.
struct FocusStep {
  const char *what;
  std::function<void()> window; // What the window procedure recorded before the pass.
  POINT cursor;                 // Where the user left the cursor.
  bool turns;                   // The pass turns the view by the cursor's offset.
  POINT after;                  // The cursor after the pass.
};

TEST_F(CameraControlTest, CursorIsHeldOnlyWhileTheWindowIsActiveAndNotMinimised) {
  DisplaySettings.width = 800;
  DisplaySettings.height = 600;
  const POINT hold = {400, 300};
  const std::vector<FocusStep> steps = {
      {"active", [] {}, {410, 300}, true, hold},
      {"another window active", [] { RecordWindowActivation(false, false); }, {700, 20}, false, {700, 20}},
      {"still inactive, the user moves on", [] {}, {30, 590}, false, {30, 590}},
      {"active again: the first pass reads nothing",
       [] { RecordWindowActivation(true, false); },
       {30, 590},
       false,
       hold},
      {"then the mouse turns again", [] {}, {400, 310}, true, hold},
      {"minimised without deactivation", [] { RecordWindowMinimised(true); }, {5, 5}, false, {5, 5}},
      {"activated while minimised", [] { RecordWindowActivation(true, true); }, {6, 6}, false, {6, 6}},
      {"restored", [] { RecordWindowMinimised(false); }, {900, 900}, false, hold},
      {"minimised and deactivated", [] { RecordWindowActivation(false, true); }, {8, 8}, false, {8, 8}},
      {"restored, still inactive", [] { RecordWindowMinimised(false); }, {9, 9}, false, {9, 9}},
      {"activated", [] { RecordWindowActivation(true, false); }, {1, 1}, false, hold},
      {"activated again while active: nothing to skip",
       [] { RecordWindowActivation(true, false); },
       {390, 300},
       true,
       hold},
  };
  Camera camera;
  camera.HandleInput(kRate);
  for (const FocusStep &step : steps) {
    SCOPED_TRACE(step.what);
    step.window();
    scripted::SetCursor(step.cursor.x, step.cursor.y);
    Camera expected = camera;
    if (step.turns)
      expected.Turn(static_cast<float>(step.cursor.x - hold.x) * kMouse,
                    -static_cast<float>(step.cursor.y - hold.y) * kMouse);
    else
      expected.Turn(0.0f, 0.0f);
    camera.HandleInput(kRate);
    ExpectSame(camera.direction, expected.direction);
    EXPECT_EQ(scripted::CursorPos().x, step.after.x);
    EXPECT_EQ(scripted::CursorPos().y, step.after.y);
  }

  // A camera made while the window is not active leaves the cursor where it is.
  RecordWindowActivation(false, false);
  scripted::SetCursor(77, 88);
  Camera inactive;
  EXPECT_EQ(scripted::CursorPos().x, 77);
  EXPECT_EQ(scripted::CursorPos().y, 88);
}

// Where the system keeps the cursor inside the window only while told to (the Windows build), the
// hold clips it to the client area: a step of the window's state or of the system, where the user
// puts the cursor, then one pass.
struct ClipStep {
  const char *what;
  std::function<void()> before; // What the window procedure or the system did before the pass.
  POINT cursor;                 // Where the user moves the cursor; the clip may stop it.
  POINT turn;                   // The pixels the pass turns the view by.
  POINT after;                  // The cursor after the pass.
  bool clipped;                 // A clip is set after the pass.
};

class CursorClipTest : public CameraControlTest {
protected:
  void SetUp() override {
    CameraControlTest::SetUp();
    ReleaseCursor();
    cursorConfinement = {scripted::ClipCursor, scripted::GetClipCursor};
    scripted::SetScreenSize(1280, 1024);
    DisplaySettings.width = 800;
    DisplaySettings.height = 600;
  }
  void TearDown() override {
    ReleaseCursor();
    cursorConfinement = {nullptr, nullptr};
    CameraControlTest::TearDown();
  }

  static void OpenWindow(int x, int y) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = IgnoreMessages;
    windowClass.lpszClassName = "OpenGL";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    ASSERT_NE(CreateWindowExA(0, "OpenGL", "Korvale", WS_OVERLAPPEDWINDOW, x, y, 800, 600, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
  }

  static void Run(Camera &camera, const std::vector<ClipStep> &steps) {
    for (const ClipStep &step : steps) {
      SCOPED_TRACE(step.what);
      step.before();
      scripted::SetCursor(step.cursor.x, step.cursor.y);
      Camera expected = camera;
      expected.Turn(static_cast<float>(step.turn.x) * kMouse, -static_cast<float>(step.turn.y) * kMouse);
      camera.HandleInput(kRate);
      ExpectSame(camera.direction, expected.direction);
      EXPECT_EQ(scripted::CursorPos().x, step.after.x);
      EXPECT_EQ(scripted::CursorPos().y, step.after.y);
      EXPECT_EQ(scripted::CursorClipped(), step.clipped);
    }
  }
};

// What the window procedure does on WM_ACTIVATE: the hold ends and lets the cursor go.
void Deactivate() {
  RecordWindowActivation(false, false);
  ReleaseCursor();
}

TEST_F(CursorClipTest, HeldCursorStaysInTheClientAreaAndTurnsOnlyFromMovesMadeWhileHeld) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow(100, 50)); // Client area 100..900 x 50..650.
  const POINT hold = {400, 300};
  Camera camera;
  Run(camera,
      {
          {"the first pass clips and puts the cursor at its point", [] {}, {1000, 900}, {0, 0}, hold, true},
          {"a small move", [] {}, {410, 295}, {10, -5}, hold, true},
          {"a move out of the window in one frame stops at the edge and turns",
           [] {},
           {1200, 300},
           {499, 0},
           hold,
           true},
          {"deactivated: the clip goes, the cursor is the user's",
           Deactivate,
           {1100, 900},
           {0, 0},
           {1100, 900},
           false},
          {"activated: clipped again, put at the point, no turn",
           [] { RecordWindowActivation(true, false); },
           {1100, 900},
           {0, 0},
           hold,
           true},
          {"minimised", [] { RecordWindowMinimised(true), ReleaseCursor(); }, {5, 5}, {0, 0}, {5, 5}, false},
          {"restored", [] { RecordWindowMinimised(false); }, {5, 5}, {0, 0}, hold, true},
          {"then moves turn again", [] {}, {390, 300}, {-10, 0}, hold, true},
      });

  // The system lets go of the clip and says nothing, as Wine does when another window takes the
  // focus with no window manager: held keys are released, and the hold waits for the user.
  KeyState[VK_UP] = 1;
  Run(camera,
      {
          {"the clip let go", [] { scripted::DropCursorClip(); }, {1200, 1000}, {0, 0}, {1200, 1000}, false},
          {"the user elsewhere", [] {}, {20, 20}, {0, 0}, {20, 20}, false},
      });
  EXPECT_EQ(KeyState[VK_UP], 0) << "a key held when the focus went still walks";
  Run(camera, {
                  {"a key or a click in the window: held again",
                   [] { RecordUserInput(); },
                   {20, 20},
                   {0, 0},
                   hold,
                   true},
                  {"and moves turn", [] {}, {400, 320}, {0, 20}, hold, true},
              });

  // A confinement that is not the program's own is not taken away.
  scripted::DropCursorClip();
  const RECT other = {0, 0, 50, 50};
  scripted::ClipCursor(&other);
  RecordWindowActivation(false, false);
  ReleaseCursor();
  EXPECT_TRUE(scripted::CursorClipped());
}

TEST_F(CursorClipTest, HoldPointOutsideTheClientAreaMovesToItsMiddleAndAnAreaOffTheScreenWaits) {
  // Client area 500..1300 x 400..1000 on a 1280 x 1024 screen: the configured point (400, 300) is
  // outside it, and the clip is the part on the screen.
  ASSERT_NO_FATAL_FAILURE(OpenWindow(500, 400));
  const POINT middle = {890, 700};
  Camera camera;
  Run(camera, {
                  {"put at the middle of the clip", [] {}, {0, 0}, {0, 0}, middle, true},
                  {"a still mouse turns nothing", [] {}, middle, {0, 0}, middle, true},
                  {"a move turns from there", [] {}, {900, 690}, {10, -10}, middle, true},
              });

  // A window not yet where it will be (off the screen, just after a restore): the system refuses
  // the clip, and nothing is read or put until it takes it.
  scripted::Reset();
  ProcessGlContext().MakeCurrent();
  ReleaseCursor();
  scripted::SetScreenSize(1280, 1024);
  ASSERT_NO_FATAL_FAILURE(OpenWindow(1300, 1100));
  Camera offScreen;
  Run(offScreen, {
                     {"refused", [] {}, {640, 500}, {0, 0}, {640, 500}, false},
                     {"still refused", [] {}, {700, 500}, {0, 0}, {700, 500}, false},
                 });
}

TEST_F(CameraControlTest, ChangeStateGoesFromForcedToChangedToStill) {
  Camera camera;
  EXPECT_EQ(camera.changeState, 2);
  const int expected[] = {1, 0, 0};
  for (int state : expected) {
    camera.HandleInput(kRate);
    EXPECT_EQ(camera.changeState, state);
  }

  // A reset in the pass counts as a change even when it puts the camera where it already was.
  KeyState[kKeyR] = 1;
  camera.HandleInput(kRate);
  EXPECT_EQ(camera.changeState, 1);
  camera.HandleInput(kRate);
  EXPECT_EQ(camera.changeState, 0);

  // A turn alone counts; so does a move alone.
  KeyState[VK_LEFT] = 1;
  camera.HandleInput(kRate);
  EXPECT_EQ(camera.changeState, 1);
  KeyState[VK_LEFT] = 0;
  KeyState[VK_DOWN] = 1;
  camera.HandleInput(kRate);
  EXPECT_EQ(camera.changeState, 1);
}

TEST_F(CameraControlTest, OneKeyDownOfRResetsOnce) {
  Camera camera;
  KeyState[VK_UP] = 1;
  camera.HandleInput(kRate);
  camera.HandleInput(kRate);
  EXPECT_EQ(camera.position.z, -2 * kStep);

  // The key-down message sets the entry; the pass that resets consumes it while Up stays held.
  KeyState[kKeyR] = 1;
  camera.HandleInput(kRate);
  EXPECT_EQ(camera.position.z, -kStep);
  EXPECT_EQ(KeyState[kKeyR], 0);
  camera.HandleInput(kRate);
  EXPECT_EQ(camera.position.z, -2 * kStep);

  // Auto-repeat sends the key-down again: another reset.
  KeyState[kKeyR] = 1;
  camera.HandleInput(kRate);
  EXPECT_EQ(camera.position.z, -kStep);
}

TEST_F(CameraControlTest, ShiftSlowsMovesAndKeyTurnsToAFifthButNotTheMouse) {
  // Measured as outcomes, flying so that the whole step shows.
  flyingOn = true;
  struct Outcome {
    double travelled, keyAngle, mouseAngle;
  };
  auto measure = [](bool shift) {
    Outcome outcome = {};
    std::memset(KeyState, 0, sizeof KeyState);
    KeyState[VK_SHIFT] = shift ? 1 : 0;
    Camera camera;
    camera.Turn(0.0f, -0.5f);
    const Vector3 start = camera.position;
    KeyState[VK_UP] = 1;
    camera.HandleInput(kRate);
    outcome.travelled =
        std::hypot(camera.position.x - start.x, camera.position.y - start.y, camera.position.z - start.z);
    KeyState[VK_UP] = 0;
    KeyState[VK_RIGHT] = 1;
    float heading = std::atan2(camera.direction.x, -camera.direction.z);
    camera.HandleInput(kRate);
    outcome.keyAngle = std::atan2(camera.direction.x, -camera.direction.z) - heading;
    KeyState[VK_RIGHT] = 0;
    heading = std::atan2(camera.direction.x, -camera.direction.z);
    scripted::SetCursor(400 + 20, 300);
    camera.HandleInput(kRate);
    outcome.mouseAngle = std::atan2(camera.direction.x, -camera.direction.z) - heading;
    return outcome;
  };
  const Outcome normal = measure(false);
  const Outcome slow = measure(true);
  EXPECT_NEAR(normal.travelled, 0.1, 1e-6);
  EXPECT_NEAR(slow.travelled, normal.travelled / 5, 1e-6);
  EXPECT_NEAR(normal.keyAngle, std::atan(0.01), 1e-6);
  EXPECT_NEAR(slow.keyAngle, std::atan(0.002), 1e-6);
  EXPECT_NEAR(normal.mouseAngle, std::atan(0.1), 1e-6);
  EXPECT_NEAR(slow.mouseAngle, normal.mouseAngle, 1e-7);
}

TEST_F(CameraControlTest, FirstPassAtRateZeroKeepsTheCameraFiniteAndWhereItWas) {
  // Every motion key and a cursor offset, as a user might hold them while the program starts.
  for (int key : {VK_UP, VK_DOWN, VK_HOME, VK_END, VK_RIGHT, VK_NEXT, VK_LBUTTON})
    KeyState[key] = 1;
  for (bool flying : {false, true}) {
    SCOPED_TRACE(flying ? "flying" : "walking");
    flyingOn = flying;
    Camera camera;
    const Camera start = camera;
    scripted::SetCursor(400, 300);
    camera.HandleInput(0.0f);
    ExpectSame(camera.position, start.position);
    ExpectSame(camera.direction, start.direction);
    EXPECT_EQ(camera.changeState, 1);
    // The next, measured frame moves as usual.
    camera.HandleInput(kRate);
    EXPECT_TRUE(Finite(camera.position) && Finite(camera.direction));
    EXPECT_EQ(camera.changeState, 1);
  }
}

} // namespace
