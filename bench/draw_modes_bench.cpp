// Triangles and frame times of the four drawing modes, in the viewer's own window, scene and
// frame: CreateAppWindow over the data files of the working directory, then ComposeFrame, glFinish
// and SwapBuffers for each frame. Each mode draws its frames in one run after a warm-up, as the
// viewer does when left in one mode: in llvmpipe the display list from above costs about half as
// much right after frames of the whole mesh in immediate mode. Reports the median frame time.
// Run under Xvfb with SDL_VIDEODRIVER=x11 for a real X window. SDL's offscreen driver has no pointer
// to hold still, so the main camera turns there and the figures are not of the start pose.
// Usage: draw_modes_bench [frames per mode]   (run from the repository root)
#include "app/app_window.h"
#include "camera/camera.h"
#include "core/key_state.h"
#include "platform/winapi.h"
#include "scene/frame.h"
#include "scene/scene.h"
#include "terrain/terrain.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kKeyK = 0x4B; // Held: the top view.
constexpr int kWarmUp = 10; // Frames per mode before timing: llvmpipe compiles its shaders first.

struct Scenario {
  const char *name;
  bool topView;      // K held: the view from above, fog off; the spans still follow the main camera.
  bool everyRowFull; // Spans set by hand to the whole mesh instead of the culling's.
};

// One frame as the main loop makes it, finished before the clock is read.
void Frame() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  ComposeFrame();
  glFinish();
  SwapBuffers(deviceContext);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

const char *Environment(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? value : "unset";
}

} // namespace

int main(int argc, char **argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  std::FILE *map = std::fopen("data/height_map.raw", "rb");
  if (map == nullptr) {
    std::fprintf(stderr, "data/height_map.raw not found: run from the repository root\n");
    return 1;
  }
  std::fclose(map);
  if (!CreateAppWindow("draw_modes_bench", kWidth, kHeight, 16, false) || KeyState[VK_ESCAPE] != 0) {
    std::fprintf(stderr, "the window, its context or the scene could not be created\n");
    return 1;
  }

  std::printf("renderer %s, %u hardware threads, LP_NUM_THREADS %s, DISPLAY %s, SDL_VIDEODRIVER %s\n",
              reinterpret_cast<const char *>(glGetString(GL_RENDERER)), std::thread::hardware_concurrency(),
              Environment("LP_NUM_THREADS"), Environment("DISPLAY"), Environment("SDL_VIDEODRIVER"));
  std::printf("window %d x %d, %d frames per mode and scenario\n", kWidth, kHeight, frames);
  std::printf("main camera at (%g, %g, %g) looking along (0, 0, -1)\n\n", mainCamera->position.x,
              mainCamera->position.y, mainCamera->position.z);

  const Scenario scenarios[] = {
      {"start pose", false, false},
      {"top view, spans of the start pose", true, false},
      {"top view, every row full", true, true},
  };
  std::printf("%-36s %6s %10s %12s\n", "scenario", "mode", "triangles", "median ms");
  for (const Scenario &scenario : scenarios) {
    KeyState[kKeyK] = scenario.topView ? 1 : 0;
    drawMode = 2;
    mainCamera->changeState = 2; // As after a reset: the next frame refreshes the spans.
    Frame();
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
        Frame();
      for (int frame = 0; frame < frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        Frame();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        times[mode].push_back(elapsed.count());
      }
      triangles[mode] = terrain->triangleCount;
    }
    for (int mode = 1; mode <= 4; ++mode)
      std::printf("%-36s %6d %10d %12.2f\n", scenario.name, mode, triangles[mode], Median(times[mode]));
  }
  const Vector3 &d = mainCamera->direction;
  if (d.x != 0.0f || d.y != 0.0f || d.z != -1.0f)
    std::printf("\nthe main camera turned during the run: direction (%g, %g, %g)\n", d.x, d.y, d.z);
  DestroyAppWindow();
  return 0;
}
