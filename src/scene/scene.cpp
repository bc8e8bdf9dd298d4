#include "scene/scene.h"

#include "camera/camera.h"
#include "core/field_of_view.h"
#include "core/program_state.h"
#include "core/startup_phases.h"
#include "platform/winapi.h"
#include "scene/bitmap_font.h"
#include "scene/textures.h"
#include "terrain/height_field.h"
#include "terrain/terrain.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <new>

namespace {

// World units. The near plane lies a hair above 0.1 (it is not 0.1f either), at the exact value the
// view has always been set with.
constexpr double kNearPlane = 0.10000000474974513;
constexpr double kFarPlane = 150.0;

// Grey of the sky, shared by the clear colour and the fog so that the terrain fades into it.
constexpr float kGrey = 0.6f;

void SetFixedState() {
  const GLfloat ambient[] = {0.0f, 0.0f, 0.0f, 1.0f};
  const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
  // Given while the model-view matrix is the identity: a directional light along the eye's z axis.
  const GLfloat lightPosition[] = {0.0f, 0.0f, 1.0f, 0.0f};
  const GLfloat material[] = {0.8f, 0.8f, 0.8f, 1.0f};
  const GLfloat specular[] = {0.9f, 0.9f, 0.9f, 1.0f};
  const GLfloat shininess[] = {128.0f};
  const GLfloat fogColor[] = {kGrey, kGrey, kGrey, 1.0f};

  glEnable(GL_TEXTURE_2D);
  glShadeModel(GL_SMOOTH);
  glClearColor(kGrey, kGrey, kGrey, kGrey);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
  glEnable(GL_LIGHT0);
  glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, material);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialfv(GL_FRONT, GL_SHININESS, shininess);
  // Full fog at 40 units, the distance the row spans are trimmed to.
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogfv(GL_FOG_COLOR, fogColor);
  glFogf(GL_FOG_DENSITY, 0.1f);
  glHint(GL_FOG_HINT, GL_DONT_CARE);
  glFogf(GL_FOG_START, 24.0f);
  glFogf(GL_FOG_END, 40.0f);
  glEnable(GL_FOG);
}

// Each object is stored as soon as it exists, so that a failure part-way leaves ReleaseScene the
// ones already made. False when one could not be allocated: the frames need all five.
bool CreateObjects() {
  font = new (std::nothrow) BitmapFont(textureNames[0]);
  if (!font)
    return false;
  MarkStartupPhase(StartupPhase::kFontCreated);
  heightField = new (std::nothrow) HeightField;
  if (!heightField)
    return false;
  MarkStartupPhase(StartupPhase::kHeightFieldRead);
  terrain = new (std::nothrow) Terrain;
  if (!terrain)
    return false;
  mainCamera = new (std::nothrow) Camera;
  if (!mainCamera)
    return false;
  topViewCamera = new (std::nothrow) Camera;
  if (!topViewCamera)
    return false;
  // Straight down from high above the origin, world -z at the top of the screen.
  topViewCamera->position = {0.0f, 150.0f, 0.0f};
  topViewCamera->direction = {0.0f, -1.0f, 0.0f};
  topViewCamera->up = {0.0f, 0.0f, -1.0f};
  return true;
}

void PlatformPerspective(double fovy, double aspect, double zNear, double zFar) {
  gluPerspective(fovy, aspect, zNear, zFar);
}

PerspectiveSetter perspectiveSetter = PlatformPerspective;
SceneHooks sceneHooks;

} // namespace

void ResizeView(int width, int height) {
  if (height == 0)
    height = 1;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The vertical angle that keeps the horizontal half angle at kHalfFieldOfView for this shape.
  double aspect = static_cast<double>(width) / height;
  double fovy = kDegreesFactor * std::atan(std::tan(kHalfFieldOfView) / aspect);
  perspectiveSetter(fovy, aspect, kNearPlane, kFarPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

static bool SetUpScene() {
  if (!LoadTextures())
    return false;
  MarkStartupPhase(StartupPhase::kTexturesLoaded);
  SetFixedState();
  if (!CreateObjects())
    return false;
  ShowCursor(FALSE);
  MarkStartupPhase(StartupPhase::kSceneReady);
  return true;
}

static void TearDownScene() {
  delete font;
  font = nullptr;
  delete terrain;
  terrain = nullptr;
  delete mainCamera;
  mainCamera = nullptr;
  delete topViewCamera;
  topViewCamera = nullptr;
  delete heightField;
  heightField = nullptr;
}

bool InitScene() { return sceneHooks.initScene ? sceneHooks.initScene(SetUpScene) : SetUpScene(); }

void ReleaseScene() {
  if (sceneHooks.releaseScene)
    sceneHooks.releaseScene(TearDownScene);
  else
    TearDownScene();
}

void InstallPerspectiveSetter(PerspectiveSetter setter) {
  perspectiveSetter = setter ? setter : PlatformPerspective;
}

void InstallSceneHooks(const SceneHooks &hooks) { sceneHooks = hooks; }
