/*
 * Checks ResizeView, InitScene and ReleaseScene on a headless GL context, with the window-system
 * calls going to a scripted backend that logs them. A test that builds the scene writes its data
 * files, calls ResizeView and then InitScene, and reads the outcome back through GL queries, the
 * backend's records and the scene's global object pointers. Those pointers outlive a test, so the
 * fixture's teardown releases the scene. A replacement for nothrow new shares its counters with
 * the last test, which uses them to make setup fail at each object in turn.
 */
#include "camera/camera.h"
#include "core/key_state.h"
#include "platform/headless_gl.h"
#include "platform/scripted/scripted.h"
#include "scene/bitmap_font.h"
#include "scene/scene.h"
#include "scene/textures.h"
#include "scene_fixtures.h"
#include "terrain/height_field.h"
#include "terrain/terrain.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

// Scene setup allocates its objects with nothrow new; this replacement can refuse one call, counted
// from when it is armed, and records what it handed out.
// Plain arrays and ints, so that calls made during static initialisation find them ready.
namespace {
// The perspective ResizeView sets, seen through the scene's perspective setter seam and then passed on
// to GLU.
struct PerspectiveCall {
  double fovy, aspect, zNear, zFar;
};
// Grows with each recorded call and outlives the test, so a test empties it before installing the
// recorder.
std::vector<PerspectiveCall> perspectiveCalls;
void RecordPerspective(double fovy, double aspect, double zNear, double zFar) {
  perspectiveCalls.push_back({fovy, aspect, zNear, zFar});
  gluPerspective(fovy, aspect, zNear, zFar);
}
} // namespace

namespace {
// Counts the calls still to be let through. With 2, two calls succeed, the third finds 0 and is
// refused, and the step down to -1 lets the fourth succeed again.
int nothrowCallsBeforeFailure = -1; // -1: never refuse.
constexpr int kNothrowRecords = 256;
// Slot k holds the result of call k, counted from zero. Calls past the last slot are counted but
// not stored, so a reader must check nothrowCalls against kNothrowRecords first.
void *nothrowResults[kNothrowRecords];
int nothrowCalls = 0;
} // namespace

void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  void *result = nullptr;
  if (nothrowCallsBeforeFailure != 0)
    result = ::operator new(size);
  // Also runs for the refused call, taking 0 to -1; without that step each later call would be
  // refused too.
  if (nothrowCallsBeforeFailure >= 0)
    --nothrowCallsBeforeFailure;
  if (nothrowCalls < kNothrowRecords)
    nothrowResults[nothrowCalls] = result;
  ++nothrowCalls;
  return result;
}

namespace {

const double kPi = 3.14159265358979323846;

class SceneTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    ASSERT_TRUE(work.Ok());
    ResetBackend();
    // The key table is global, so a key left down by an earlier test would still be down here.
    for (unsigned char &key : KeyState)
      key = 0;
  }
  // Also runs after tests that have released the scene themselves, so ReleaseScene has to accept
  // being called with nothing left to release.
  void TearDown() override { ReleaseScene(); }

  // Returns void because the ASSERT macros need a void function. The height is i + j modulo 256,
  // from the cast to a byte.
  static void WriteData() {
    ASSERT_TRUE(fixtures::WriteTextures());
    ASSERT_TRUE(fixtures::WriteHeightMap([](int i, int j) { return static_cast<unsigned char>(i + j); }));
  }

  // True only when all five pointers are null. False means that at least one object exists, not
  // that all do.
  static bool NoObjects() { return !font && !heightField && !terrain && !mainCamera && !topViewCamera; }

  // A backend reset releases the current context; take this one back.
  void ResetBackend() {
    scripted::Reset();
    ASSERT_TRUE(gl.MakeCurrent());
  }

  HeadlessGlContext &gl = fixtures::ProcessContext();
  fixtures::WorkDirectory work;
};

// The buffer has room for a 4 x 4 matrix, the largest value read here, and is cut to count
// afterwards. A count above what GL writes for the name would leave -1 in the tail. The getter is
// a plain function pointer, so a lambda passed here can't capture anything.
std::vector<float> Floats(void (*get)(GLenum, GLfloat *), GLenum name, int count) {
  std::vector<float> values(16, -1.0f);
  get(name, values.data());
  values.resize(static_cast<size_t>(count));
  return values;
}

// The vertical angle follows from the fixed horizontal one: tan(fovy / 2) = tan(0.504596) * height
// / width. For 1920 x 1080 that is 0.552285 * 0.5625 = 0.310660, so fovy is about 34.516 degrees;
// for a square view it equals the horizontal angle, 57.822.
TEST_F(SceneTest, ResizeViewKeepsTheHorizontalAngleForEveryShape) {
  struct Case {
    int width, height;
    double fovy;
  };
  // A fovy of 0 means that the angle isn't compared for that shape; the remaining checks still
  // run.
  const Case cases[] = {{800, 600, 45.000001},   {1024, 768, 45.000001}, {1280, 1024, 47.674350},
                        {1920, 1080, 34.515878}, {500, 500, 57.822403},  {300, 0, 0.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // Leaves a translation in both matrices, so that a resize which multiplied onto the old
    // contents instead of replacing them would fail the checks below.
    glMatrixMode(GL_PROJECTION);
    glTranslatef(1, 2, 3);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(4, 5, 6);
    ResizeView(c.width, c.height);

    // A height of 0 counts as 1, which keeps the aspect finite: 300 x 0 gives 300.
    int height = c.height == 0 ? 1 : c.height;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], c.width);
    EXPECT_EQ(viewport[3], height);

    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    // The matrix is stored by columns: m[5] is 1 / tan(fovy / 2) and m[0] is m[5] / aspect, so
    // both figures can be recovered from the two.
    double fovy = 2.0 * std::atan(1.0 / m[5]) * 180.0 / kPi;
    double aspect = m[5] / m[0];
    if (c.fovy > 0) {
      EXPECT_NEAR(fovy, c.fovy, 2e-5);
    }
    EXPECT_NEAR(aspect, static_cast<double>(c.width) / height, 1e-5 * aspect);
    // The horizontal half angle is the same for every shape.
    EXPECT_NEAR(std::atan(1.0 / m[0]), 0.5045956525732009, 1e-6);
    // Near 0.1 and far 150, from the depth row of the matrix.
    EXPECT_NEAR(m[14] / (m[10] - 1.0), 0.1, 1e-6);
    // With m[10] = -(f + n) / (f - n) and m[14] = -2fn / (f - n), dividing by m[10] - 1 leaves n
    // and by m[10] + 1 leaves f. The far plane gets a wider tolerance because m[10] is close to -1
    // and the sum loses digits.
    EXPECT_NEAR(m[14] / (m[10] + 1.0), 150.0, 1e-2);
    EXPECT_EQ(m[11], -1.0);

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    std::vector<float> modelView = Floats(glGetFloatv, GL_MODELVIEW_MATRIX, 16);
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(modelView, identity);
  }
}

// The near plane is a hair above 0.1 and passed exactly; the matrix read back, in single precision,
// cannot tell it from 0.1.
TEST_F(SceneTest, ResizeViewPassesTheExactNearAndFarPlanes) {
  perspectiveCalls.clear();
  InstallPerspectiveSetter(RecordPerspective);
  ResizeView(800, 600);
  ResizeView(1920, 1080);
  // The setter is global; left installed, the recorder would also see the resizes of later tests.
  InstallPerspectiveSetter(nullptr);
  ASSERT_EQ(perspectiveCalls.size(), 2u);
  for (const PerspectiveCall &call : perspectiveCalls) {
    EXPECT_EQ(call.zNear, 0.10000000474974513);
    EXPECT_NE(call.zNear, 0.1);
    EXPECT_EQ(call.zFar, 150.0);
  }
  // Exact equality holds only if the quotient is formed in double precision.
  EXPECT_EQ(perspectiveCalls[0].aspect, 800.0 / 600.0);
}

TEST_F(SceneTest, ResizeViewWithoutAContextHasNoEffect) {
  // Gives the context known values; the second call's size differs in width and height, so any
  // effect of it would show.
  ResizeView(800, 600);
  std::vector<float> projection = Floats(glGetFloatv, GL_PROJECTION_MATRIX, 16);
  HeadlessGlContext::ReleaseCurrent();
  ResizeView(1920, 0);
  // GL state can only be read with a context current, so it is taken back before the queries.
  ASSERT_TRUE(gl.MakeCurrent());
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 800);
  EXPECT_EQ(viewport[3], 600);
  EXPECT_EQ(Floats(glGetFloatv, GL_PROJECTION_MATRIX, 16), projection);
}

TEST_F(SceneTest, MissingTexturesStopSetupBeforeAnyStateOrObject) {
  struct Case {
    const char *name;
    std::vector<const char *> missing;
  };
  const Case cases[] = {{"font sheet", {"data/font.bmp"}},
                        {"two ground textures", {"data/trava.bmp", "data/hneda2.bmp"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The backend keeps its message boxes until a reset, so without this the second case would
    // also count the first one's.
    ResetBackend();
    // Runs for each case to restore the files that the case before removed.
    WriteData();
    for (const char *path : c.missing)
      std::remove(path);
    ResizeView(800, 600);

    EXPECT_FALSE(InitScene());
    EXPECT_TRUE(NoObjects());
    // One box per missing file, in the order listed in the case. The count is asserted first
    // because the loop indexes the boxes.
    ASSERT_EQ(scripted::MessageBoxes().size(), c.missing.size());
    for (size_t k = 0; k < c.missing.size(); ++k)
      EXPECT_EQ(scripted::MessageBoxes()[k].caption, c.missing[k]);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Floats(glGetFloatv, GL_COLOR_CLEAR_VALUE, 4), std::vector<float>(4, 0.0f));
    EXPECT_EQ(scripted::CursorDisplayCount(), 0);
    ReleaseScene();
    EXPECT_TRUE(NoObjects());
  }
}

TEST_F(SceneTest, InitSceneSetsTheFixedStateAndCreatesTheObjects) {
  WriteData();
  ResizeView(800, 600);
  ASSERT_TRUE(InitScene());
  EXPECT_TRUE(scripted::MessageBoxes().empty());
  EXPECT_EQ(KeyState[VK_ESCAPE], 0);

  for (GLenum capability : {GL_TEXTURE_2D, GL_DEPTH_TEST, GL_LIGHT0, GL_FOG})
    EXPECT_TRUE(glIsEnabled(capability)) << capability;
  // The light is set up and enabled, but has no effect on drawing while GL_LIGHTING is off.
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  struct IntState {
    GLenum name;
    GLint value;
  };
  const IntState ints[] = {{GL_SHADE_MODEL, GL_SMOOTH},
                           {GL_DEPTH_FUNC, GL_LEQUAL},
                           {GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST},
                           {GL_FOG_HINT, GL_DONT_CARE},
                           {GL_FOG_MODE, GL_LINEAR}};
  for (const IntState &s : ints) {
    GLint value = -1;
    glGetIntegerv(s.name, &value);
    EXPECT_EQ(value, s.value) << s.name;
  }

  // These fix the light and the face, giving both queries the two-argument form that Floats takes.
  auto light = [](GLenum name, GLfloat *values) { glGetLightfv(GL_LIGHT0, name, values); };
  auto material = [](GLenum name, GLfloat *values) { glGetMaterialfv(GL_FRONT, name, values); };
  struct FloatState {
    void (*get)(GLenum, GLfloat *);
    GLenum name;
    std::vector<float> values;
  };
  const FloatState floats[] = {
      {glGetFloatv, GL_COLOR_CLEAR_VALUE, {0.6f, 0.6f, 0.6f, 0.6f}},
      {glGetFloatv, GL_DEPTH_CLEAR_VALUE, {1.0f}},
      {glGetFloatv, GL_LIGHT_MODEL_AMBIENT, {0, 0, 0, 1}},
      {light, GL_DIFFUSE, {1, 1, 1, 1}},
      // Given under an identity model-view: along the eye's z axis, directional.
      {light, GL_POSITION, {0, 0, 1, 0}},
      {material, GL_AMBIENT, {0.8f, 0.8f, 0.8f, 1}},
      {material, GL_DIFFUSE, {0.8f, 0.8f, 0.8f, 1}},
      {material, GL_SPECULAR, {0.9f, 0.9f, 0.9f, 1}},
      {material, GL_SHININESS, {128}},
      {glGetFloatv, GL_FOG_COLOR, {0.6f, 0.6f, 0.6f, 1}},
      {glGetFloatv, GL_FOG_DENSITY, {0.1f}},
      {glGetFloatv, GL_FOG_START, {24}},
      {glGetFloatv, GL_FOG_END, {40}},
  };
  for (const FloatState &s : floats) {
    std::vector<float> actual = Floats(s.get, s.name, static_cast<int>(s.values.size()));
    for (size_t k = 0; k < s.values.size(); ++k)
      EXPECT_FLOAT_EQ(actual[k], s.values[k]) << s.name << "[" << k << "]";
  }

  ASSERT_FALSE(NoObjects());
  // NoObjects being false proves only one object, so each pointer is checked before the lines
  // below dereference it.
  ASSERT_TRUE(font && heightField && terrain && mainCamera && topViewCamera);
  EXPECT_EQ(font->textureName, textureNames[0]);
  // The font's lists were made before the terrain's.
  EXPECT_LT(font->listBase, terrain->listId);
  // The main camera stands on the height field; both cameras held the cursor at the screen centre.
  EXPECT_FLOAT_EQ(mainCamera->position.y, heightField->HeightAt(0, 0) + 0.8f);
  EXPECT_EQ(scripted::CursorPos().x, 400);
  EXPECT_EQ(scripted::CursorPos().y, 300);
  // Straight down from 150 units above the origin, world -z at the top of the screen.
  const Camera &top = *topViewCamera;
  EXPECT_EQ(top.position.x, 0.0f);
  EXPECT_EQ(top.position.y, 150.0f);
  EXPECT_EQ(top.position.z, 0.0f);
  EXPECT_EQ(top.direction.y, -1.0f);
  EXPECT_EQ(top.direction.x, 0.0f);
  EXPECT_EQ(top.direction.z, 0.0f);
  EXPECT_EQ(top.up.z, -1.0f);
  EXPECT_EQ(top.up.x, 0.0f);
  EXPECT_EQ(top.up.y, 0.0f);
  EXPECT_EQ(top.right.x, mainCamera->right.x);
  EXPECT_EQ(top.changeState, 2);

  // One hide takes the display count from 0 to -1. It is the last logged call, so a setup that
  // fails earlier leaves the cursor shown.
  EXPECT_EQ(scripted::CursorDisplayCount(), -1);
  EXPECT_EQ(scripted::Calls().back(), "ShowCursor(FALSE)");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneTest, ReleaseSceneClearsTheReferencesAndDeletesTheLists) {
  WriteData();
  ResizeView(800, 600);
  ASSERT_TRUE(InitScene());
  // The list numbers are copied now because the objects holding them are gone after the release.
  // The font's lists are probed at the first and at offset 255.
  GLuint fontLists = font->listBase;
  GLuint terrainList = terrain->listId;
  ASSERT_TRUE(glIsList(fontLists));
  ASSERT_TRUE(glIsList(fontLists + 255));
  ASSERT_TRUE(glIsList(terrainList));

  ReleaseScene();
  EXPECT_TRUE(NoObjects());
  EXPECT_FALSE(glIsList(fontLists));
  EXPECT_FALSE(glIsList(fontLists + 255));
  EXPECT_FALSE(glIsList(terrainList));
  // Textures go with the context, not with the scene.
  for (unsigned int name : textureNames)
    EXPECT_TRUE(glIsTexture(name));
  // A second release, with all pointers already null, must do nothing.
  ReleaseScene();
  EXPECT_TRUE(NoObjects());
}

TEST_F(SceneTest, AnObjectThatCannotBeAllocatedFailsSetup) {
  WriteData();
  ResizeView(800, 600);
  // Find which nothrow allocations are the five objects (their own parts may allocate too).
  nothrowCalls = 0;
  // A complete setup first, to learn at which nothrow call each object is made; the second half
  // replays it with one of those calls refused.
  ASSERT_TRUE(InitScene());
  ASSERT_LE(nothrowCalls, kNothrowRecords);
  const void *objects[] = {font, heightField, terrain, mainCamera, topViewCamera};
  std::vector<int> calls;
  // Going through the objects in creation order makes calls[i] the call number of the i-th one. An
  // address recorded twice would give more than five entries and stop the test below.
  for (const void *object : objects) {
    for (int k = 0; k < nothrowCalls; ++k)
      if (nothrowResults[k] == object)
        calls.push_back(k);
  }
  ReleaseScene();
  ASSERT_EQ(calls.size(), 5u);

  for (int refused = 0; refused < 5; ++refused) {
    SCOPED_TRACE(refused);
    ResetBackend();
    // A zero-based call number is also the number of calls to let through before it, so it arms
    // the countdown unchanged. This relies on each setup making its nothrow calls in the same
    // order.
    nothrowCallsBeforeFailure = calls[refused];
    EXPECT_FALSE(InitScene());
    // Disarms the countdown in case setup ended before reaching the chosen call; otherwise it
    // would hit a later allocation.
    nothrowCallsBeforeFailure = -1;
    // The objects made before the refused one are kept for teardown; none after it is made.
    const void *made[] = {font, heightField, terrain, mainCamera, topViewCamera};
    // With refused = 2, for example, the font and the height field exist while the terrain and
    // both cameras are null.
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(made[k] != nullptr, k < refused) << k;
    EXPECT_EQ(scripted::CursorDisplayCount(), 0);
    ReleaseScene();
    EXPECT_TRUE(NoObjects());
  }
}

} // namespace
