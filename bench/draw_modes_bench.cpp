// Triangles and frame times of the four drawing modes, over the data files of the working
// directory, in a headless llvmpipe context of 800 x 600 with the viewer's fixed state. Each frame
// is cleared, drawn and finished with glFinish; the modes take turns in blocks of frames so that
// drift in the machine's load falls on all of them alike. Reports the median frame time per mode.
// Usage: draw_modes_bench [frames per mode]   (run from the repository root)
#include "camera/camera.h"
#include "platform/bitmap_reader.h"
#include "platform/headless_gl.h"
#include "scene/frame.h"
#include "scene/scene.h"
#include "scene/textures.h"
#include "terrain/height_field.h"
#include "terrain/terrain.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

// Owned by the texture loader, which this program does not link; the loader's definition wins
// when it is linked.
__attribute__((weak)) unsigned int textureNames[kTextureCount] = {};

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kBlock = 10;  // Frames of one mode before the next mode's turn.
constexpr int kWarmUp = 10; // Frames per mode before timing: llvmpipe compiles its shaders first.

const char *const kGroundTextures[] = {"data/piesok.bmp", "data/trava.bmp", "data/hneda.bmp",
                                       "data/hneda2.bmp"};

// The four ground textures into textureNames[1..4], mipmapped as the viewer loads them.
bool LoadGroundTextures() {
  for (int i = 0; i < 4; ++i) {
    RgbImage *image = ReadBitmapImage(kGroundTextures[i]);
    if (image == nullptr) {
      std::fprintf(stderr, "cannot read %s\n", kGroundTextures[i]);
      return false;
    }
    glGenTextures(1, &textureNames[i + 1]);
    glBindTexture(GL_TEXTURE_2D, textureNames[i + 1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image->width, image->height, GL_RGB, GL_UNSIGNED_BYTE, image->pixels);
    std::free(image->pixels);
    std::free(image);
  }
  return true;
}

// The fixed state of scene setup; lighting stays off, as the toggle starts.
void SetFixedState() {
  glEnable(GL_TEXTURE_2D);
  glShadeModel(GL_SMOOTH);
  glClearColor(0.6f, 0.6f, 0.6f, 0.6f);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  const GLfloat fogColour[] = {0.6f, 0.6f, 0.6f, 1.0f};
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogfv(GL_FOG_COLOR, fogColour);
  glFogf(GL_FOG_DENSITY, 0.1f);
  glHint(GL_FOG_HINT, GL_DONT_CARE);
  glFogf(GL_FOG_START, 24.0f);
  glFogf(GL_FOG_END, 40.0f);
}

struct Scenario {
  const char *name;
  const Camera *view; // The camera whose view is loaded; the spans always follow mainCamera.
  bool fog;           // Off in the top view, as while K is held.
  bool everyRowFull;  // Spans set by hand to the whole mesh instead of the culling's.
};

void DrawFrame(const Scenario &scenario) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  scenario.view->Look();
  if (scenario.fog)
    glEnable(GL_FOG);
  else
    glDisable(GL_FOG);
  glBindTexture(GL_TEXTURE_2D, textureNames[1]);
  glColor3f(1.0f, 1.0f, 1.0f);
  DrawTerrain();
  glFinish();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

} // namespace

int main(int argc, char **argv) {
  const int frames = argc > 1 ? std::max(kBlock, std::atoi(argv[1]) / kBlock * kBlock) : 100;
  HeadlessGlContext gl(kWidth, kHeight);
  if (!gl.Ok()) {
    std::fprintf(stderr, "no GL context: %s\n", gl.Error());
    return 1;
  }
  std::FILE *map = std::fopen("data/height_map.raw", "rb");
  if (map == nullptr) {
    std::fprintf(stderr, "data/height_map.raw not found: run from the repository root\n");
    return 1;
  }
  std::fclose(map);
  if (!LoadGroundTextures())
    return 1;
  ResizeView(kWidth, kHeight);
  SetFixedState();
  heightField = new HeightField;
  terrain = new Terrain;
  mainCamera = new Camera;
  topViewCamera = new Camera;
  topViewCamera->position = {0.0f, 150.0f, 0.0f};
  topViewCamera->direction = {0.0f, -1.0f, 0.0f};
  topViewCamera->up = {0.0f, 0.0f, -1.0f};

  const char *threads = std::getenv("LP_NUM_THREADS");
  std::printf("renderer %s, %u hardware threads, LP_NUM_THREADS %s, headless %d x %d, %d frames per mode\n",
              reinterpret_cast<const char *>(glGetString(GL_RENDERER)), std::thread::hardware_concurrency(),
              threads != nullptr ? threads : "unset", kWidth, kHeight, frames);
  std::printf("main camera at (%g, %g, %g) looking along (0, 0, -1)\n\n", mainCamera->position.x,
              mainCamera->position.y, mainCamera->position.z);

  const Scenario scenarios[] = {
      {"start pose", mainCamera, true, false},
      {"top view, spans of the start pose", topViewCamera, false, false},
      {"top view, every row full", topViewCamera, false, true},
  };
  std::printf("%-36s %6s %10s %12s\n", "scenario", "mode", "triangles", "median ms");
  for (const Scenario &scenario : scenarios) {
    drawMode = 2;
    mainCamera->changeState = 2; // One refresh, then a still camera, as in a steady view.
    DrawFrame(scenario);
    mainCamera->changeState = 0;
    if (scenario.everyRowFull) {
      for (int row = 0; row < kTerrainRows; ++row) {
        terrain->spanFirst[row] = 0;
        terrain->spanEnd[row] = kRowVertices;
        terrain->spanVisible[row] = 1;
      }
    }
    std::vector<double> times[5];
    int triangles[5] = {};
    for (int mode = 1; mode <= 4; ++mode) {
      drawMode = mode;
      for (int frame = 0; frame < kWarmUp; ++frame)
        DrawFrame(scenario);
      triangles[mode] = terrain->triangleCount;
    }
    for (int block = 0; block < frames / kBlock; ++block) {
      for (int mode = 1; mode <= 4; ++mode) {
        drawMode = mode;
        for (int frame = 0; frame < kBlock; ++frame) {
          const auto start = std::chrono::steady_clock::now();
          DrawFrame(scenario);
          const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
          times[mode].push_back(elapsed.count());
        }
      }
    }
    for (int mode = 1; mode <= 4; ++mode)
      std::printf("%-36s %6d %10d %12.2f\n", scenario.name, mode, triangles[mode], Median(times[mode]));
  }

  delete topViewCamera;
  delete mainCamera;
  delete terrain;
  delete heightField;
  glDeleteTextures(4, textureNames + 1);
  return 0;
}
