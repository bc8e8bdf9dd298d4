// Start-up cost: scene setup and its parts (textures, font, height field, mesh, display list), and
// WinMain to the first presented frame, in-process on the scripted backend with real llvmpipe GL.
#include "core/key_state.h"
#include "platform/headless_gl.h"
#include "platform/process_heap.h"
#include "platform/scripted/scripted.h"
#include "scene/bitmap_font.h"
#include "scene/scene.h"
#include "scene/textures.h"
#include "scene_fixtures.h"
#include "terrain/height_field.h"
#include "terrain/terrain.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// One working directory with full-size data and one context for the part benchmarks.
struct Environment {
  fixtures::WorkDirectory work;
  HeadlessGlContext gl{800, 600};
  bool ok = false;

  Environment() {
    auto pattern = [](int x, int y) {
      return fixtures::Rgb{static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                           static_cast<unsigned char>(x ^ y)};
    };
    ok = work.Ok() && gl.Ok();
    for (int index = 0; ok && index < kTextureCount; ++index)
      ok = fixtures::WriteBmp(texturePaths[index], 256, 256, pattern);
    ok = ok &&
         fixtures::WriteHeightMap([](int i, int j) { return static_cast<unsigned char>((i * j) / 255); });
  }
};

Environment &Env(benchmark::State &state) {
  static Environment environment;
  if (!environment.ok || !environment.gl.MakeCurrent())
    state.SkipWithError("no data directory or GL context");
  return environment;
}

void DeleteTextures() { glDeleteTextures(kTextureCount, textureNames); }

void BM_FiveMipmappedTextures(benchmark::State &state) {
  Env(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LoadTextures());
    glFinish();
    state.PauseTiming();
    DeleteTextures();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FiveMipmappedTextures)->Unit(benchmark::kMillisecond);

void BM_FontLists(benchmark::State &state) {
  Env(state);
  for (auto _ : state) {
    auto *built = new BitmapFont(1);
    glFinish();
    state.PauseTiming();
    delete built;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FontLists)->Unit(benchmark::kMillisecond);

void BM_HeightFieldRead(benchmark::State &state) {
  Env(state);
  for (auto _ : state) {
    auto *field = new HeightField;
    benchmark::DoNotOptimize(field->samples);
    state.PauseTiming();
    delete field;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HeightFieldRead)->Unit(benchmark::kMillisecond);

// The mesh and the list need a terrain; build one once and redo each part on it.
struct TerrainHolder {
  std::unique_ptr<HeightField> field{new HeightField};
  std::unique_ptr<Terrain> mesh;
  TerrainHolder() {
    heightField = field.get();
    mesh.reset(new Terrain);
  }
  ~TerrainHolder() {
    mesh.reset();
    heightField = nullptr;
  }
};

void BM_MeshBuild(benchmark::State &state) {
  Env(state);
  TerrainHolder holder;
  Terrain &mesh = *holder.mesh;
  for (auto _ : state) {
    // BuildArrays allocates the arrays afresh: the previous ones are freed first, untimed, and their
    // pages given back, so that every build touches new memory as the one at start-up does.
    state.PauseTiming();
    delete[] mesh.vertices;
    delete[] mesh.texCoords;
    delete[] mesh.groundClasses;
    mesh.vertices = mesh.texCoords = nullptr;
    mesh.groundClasses = nullptr;
    malloc_trim(0);
    state.ResumeTiming();
    mesh.BuildArrays();
    benchmark::DoNotOptimize(mesh.vertices);
  }
}
BENCHMARK(BM_MeshBuild)->Unit(benchmark::kMillisecond);

void BM_DisplayListCompile(benchmark::State &state) {
  Env(state);
  TerrainHolder holder;
  for (auto _ : state) {
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    holder.mesh->CompileList();
    glEndList();
    glFinish();
    state.PauseTiming();
    glDeleteLists(list, 1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DisplayListCompile)->Unit(benchmark::kMillisecond);

void BM_InitScene(benchmark::State &state) {
  // A reset releases the current context, so it comes first.
  scripted::Reset();
  Env(state);
  for (auto _ : state) {
    ResizeView(800, 600);
    benchmark::DoNotOptimize(InitScene());
    glFinish();
    state.PauseTiming();
    ReleaseScene();
    DeleteTextures();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitScene)->Unit(benchmark::kMillisecond);

// From the entry point to the first SwapBuffers: settings, window, a fresh context, scene setup and
// the first frame (whose cost includes llvmpipe's first shader compiles).
void BM_WinMainToFirstFrame(benchmark::State &state) {
  Env(state);
  for (auto _ : state) {
    scripted::Reset();
    scripted::UseRealGl(true);
    scripted::AnswerBoxes({IDNO});
    scripted::KeyDownAtPass(1, VK_ESCAPE);
    KeyState[VK_ESCAPE] = 0;
    Clock::time_point firstSwap{};
    scripted::OnSwap([&firstSwap] {
      glFinish();
      if (firstSwap == Clock::time_point{})
        firstSwap = Clock::now();
    });
    Clock::time_point start = Clock::now();
    WinMain(nullptr, nullptr, nullptr, 0);
    if (firstSwap == Clock::time_point{}) {
      state.SkipWithError("no frame was presented");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(firstSwap - start).count());
  }
  scripted::OnSwap(nullptr);
}
BENCHMARK(BM_WinMainToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv) {
  // The heap policy the viewer runs with, so that the figures are the viewer's.
  KeepHeapResident();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
