// korvale-bench: frame times of the viewer's four drawing methods in its own window, scene and frame
// composition, beside two reference paths and the floor of an empty frame. The frames are the
// viewer's: CreateAppWindow over the data files of the working directory, then for each frame the
// message pump, ComposeFrame, glFinish and SwapBuffers, each part timed. The bench only chooses the
// pose, the held keys and the mode; the linker's --wrap lets it hold the cursor still and put a
// reference draw in DrawTerrain's place (see bench/CMakeLists.txt).
#define SDL_MAIN_HANDLED
#include "app/app_window.h"
#include "app/settings.h"
#include "camera/camera.h"
#include "core/key_state.h"
#include "core/keys.h"
#include "platform/process_heap.h"
#include "platform/winapi.h"
#include "scene/frame.h"
#include "scene/scene.h"
#include "terrain/height_field.h"
#include "terrain/terrain.h"

#include "bench_commit.h"
#include "options.h"
#include "report.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#ifndef KORVALE_BENCH_VERSION
#define KORVALE_BENCH_VERSION "unknown"
#endif
#ifndef KORVALE_BUILD_TYPE
#define KORVALE_BUILD_TYPE "unknown"
#endif

using Clock = std::chrono::steady_clock;

// --- What the linker's --wrap routes here ---------------------------------------------------------

namespace {

// The cursor as the camera control sees it: always where it was last put, so that no frame turns
// the camera, in a real window (whatever the pointer does) and off screen (where there is none).
POINT heldCursor = {0, 0};

enum class Reference { None, Arrays, Vbo };
Reference reference = Reference::None;
long referenceTriangles = 0;
bool cameraTurned = false; // A scenario that holds still saw its camera turn.

struct VertexBuffer {
  PFNGLGENBUFFERSPROC genBuffers = nullptr;
  PFNGLBINDBUFFERPROC bindBuffer = nullptr;
  PFNGLBUFFERDATAPROC bufferData = nullptr;
  PFNGLBUFFERSUBDATAPROC bufferSubData = nullptr;
  PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
  GLuint name = 0;
  GLintptr texCoordOffset = 0;
};
VertexBuffer vbo;

constexpr float kSpanRadius = 40.0f; // As the viewer trims its spans.

// The rows the culled modes draw, as strips of the mesh from the client arrays or the buffer.
void DrawReference() {
  if (mainCamera->changeState != 0) {
    terrain->ComputeRowSpans(mainCamera->position, mainCamera->direction);
    terrain->TrimRowSpans(kSpanRadius, mainCamera->position, mainCamera->direction);
  }
  const bool fromBuffer = reference == Reference::Vbo;
  if (fromBuffer) {
    vbo.bindBuffer(GL_ARRAY_BUFFER, vbo.name);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glTexCoordPointer(2, GL_FLOAT, 0, reinterpret_cast<const void *>(vbo.texCoordOffset));
  }
  referenceTriangles = 0;
  for (int row = 0; row < kTerrainRows; ++row) {
    const int first = terrain->spanFirst[row];
    const int end = terrain->spanEnd[row];
    if (terrain->spanVisible[row] == 0 || first >= end)
      continue;
    glDrawArrays(GL_TRIANGLE_STRIP, row * kRowVertices + first, end - first);
    referenceTriangles += end - first - 2;
  }
  if (fromBuffer) {
    // Mode 3 relies on the pointers the terrain set at build time.
    vbo.bindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexPointer(3, GL_FLOAT, 0, terrain->vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, terrain->texCoords);
  }
}

} // namespace

extern "C" {
BOOL __real__Z12GetCursorPosP5POINT(POINT *point);
void __real__Z11DrawTerrainv();

BOOL __wrap__Z12GetCursorPosP5POINT(POINT *point) {
  if (point == nullptr)
    return FALSE;
  *point = heldCursor;
  return TRUE;
}

BOOL __wrap__Z12SetCursorPosii(int x, int y) {
  heldCursor = {x, y};
  return TRUE;
}

void __wrap__Z11DrawTerrainv() {
  if (reference == Reference::None)
    __real__Z11DrawTerrainv();
  else
    DrawReference();
}
}

namespace {

// --- Scenarios --------------------------------------------------------------------------------------

constexpr int kFlightPeriod = 120;      // Frames per lap of the scripted flight.
constexpr double kFlightRadius = 30.0;  // World units around the middle of the square.
constexpr float kFlightAltitude = 4.0f; // Above the ground.
constexpr double kFlightPitch = -0.3;   // Radians: looking a little down.

struct Pose {
  Vector3 position;
  Vector3 direction;
};

struct Scenario {
  const char *name;
  const char *description;
  bool topView;      // K held: the view from above; the spans still follow the main camera.
  bool everyRowFull; // Spans set to the whole mesh instead of the culling's.
  // The main camera's pose in a frame of a case (0 = the first warm-up frame). Null: the start pose.
  std::function<Pose(int frame)> pose;
  bool moving; // The pose changes every frame, so the spans are refreshed every frame.
};

Pose AtStart(Vector3 direction) {
  return {{0.0f, heightField->HeightAt(0.0f, 0.0f) + 0.8f, 0.0f}, direction};
}

Pose FlightPose(int frame) {
  const double angle = 2.0 * M_PI * (frame % kFlightPeriod) / kFlightPeriod;
  const float x = static_cast<float>(kFlightRadius * std::cos(angle));
  const float z = static_cast<float>(kFlightRadius * std::sin(angle));
  // Along the circle's tangent, (-sin, cos) in x and z.
  const double level = std::cos(kFlightPitch);
  return {{x, heightField->HeightAt(x, z) + kFlightAltitude, z},
          {static_cast<float>(-level * std::sin(angle)), static_cast<float>(std::sin(kFlightPitch)),
           static_cast<float>(level * std::cos(angle))}};
}

std::vector<Scenario> AllScenarios() {
  const float down = static_cast<float>(std::sin(-1.2)), level = static_cast<float>(std::cos(-1.2));
  return {
      {"start", "the start pose: on the ground in the middle, looking along -z", false, false, nullptr,
       false},
      {"look+x", "the start position looking along +x", false, false,
       [](int) {
         return AtStart({1.0f, 0.0f, 0.0f});
       },
       false},
      {"look-x", "the start position looking along -x", false, false,
       [](int) {
         return AtStart({-1.0f, 0.0f, 0.0f});
       },
       false},
      {"look+z", "the start position looking along +z", false, false,
       [](int) {
         return AtStart({0.0f, 0.0f, 1.0f});
       },
       false},
      {"down", "the start position looking 69 degrees down along -z", false, false,
       [down, level](int) {
         return AtStart({0.0f, down, -level});
       },
       false},
      {"top", "the top view (K held) over the start pose's spans, fog off", true, false, nullptr, false},
      {"start-full", "the start pose with every row's span full: all 131,072 triangles", false, true, nullptr,
       false},
      {"flight", "a scripted lap 4 units above the ground, the spans refreshed every frame", false, false,
       FlightPose, true},
  };
}

// Puts the main camera at a pose with the frame the camera keeps (right horizontal, up from it), then
// lets the camera's own turn settle it, so that a frame with no input leaves it unchanged.
void PlaceCamera(const Pose &pose) {
  Camera &camera = *mainCamera;
  camera.position = pose.position;
  camera.direction = pose.direction;
  Normalize(camera.direction);
  camera.right = {-camera.direction.z, 0.0f, camera.direction.x};
  Normalize(camera.right);
  camera.up = {0.0f, 1.0f, 0.0f};
  for (int pass = 0; pass < 8; ++pass) {
    const Vector3 before = camera.direction;
    camera.Turn(0.0f, -0.0f);
    if (before.x == camera.direction.x && before.y == camera.direction.y && before.z == camera.direction.z)
      break;
  }
  camera.changeState = 2; // As after a reset: the next frame refreshes the spans.
}

void FillEveryRow() {
  for (int row = 0; row < kTerrainRows; ++row) {
    terrain->spanFirst[row] = 0;
    terrain->spanEnd[row] = kRowVertices;
    terrain->spanVisible[row] = 1;
  }
}

// --- Frames -----------------------------------------------------------------------------------------

struct FrameTimes {
  double compose; // Message pump and ComposeFrame: submitting the frame.
  double finish;  // glFinish: the driver draws it.
  double swap;    // SwapBuffers: presenting it.
};

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// One frame as the main loop makes it, finished before each clock reading.
FrameTimes Frame() {
  const Clock::time_point start = Clock::now();
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  ComposeFrame();
  const Clock::time_point composed = Clock::now();
  glFinish();
  const Clock::time_point finished = Clock::now();
  SwapBuffers(deviceContext);
  const Clock::time_point swapped = Clock::now();
  return {Milliseconds(composed - start), Milliseconds(finished - composed),
          Milliseconds(swapped - finished)};
}

struct Method {
  std::string name;
  int drawMode;
  Reference reference;
};

bool SpanMethod(const Method &method) {
  return method.reference != Reference::None || (method.drawMode >= 2 && method.drawMode <= 4);
}

// Sets up a scenario's spans and pose for the first frame of a case.
void PrepareScenario(const Scenario &scenario) {
  KeyState[kKeyK] = 0;
  PlaceCamera(scenario.pose ? scenario.pose(0) : AtStart({0.0f, 0.0f, -1.0f}));
  reference = Reference::None;
  drawMode = 2;
  Frame(); // Refreshes the spans for the pose.
  if (scenario.everyRowFull)
    FillEveryRow();
  KeyState[kKeyK] = scenario.topView ? 1 : 0;
}

struct CaseSamples {
  std::vector<std::vector<double>> runs; // Frame times per run.
  std::vector<double> compose, finish, swap;
  double triangles = 0.0; // Sum over the timed frames.
  int spanRefreshes = 0;
};

void RunCase(const Scenario &scenario, const Method &method, const BenchOptions &options,
             CaseSamples &samples) {
  PrepareScenario(scenario);
  drawMode = method.drawMode;
  reference = method.reference;
  const Vector3 placed = mainCamera->direction;
  std::vector<double> times;
  int refreshes = 0;
  double timed = 0.0;
  for (int frame = 0;; ++frame) {
    if (scenario.moving) {
      PlaceCamera(scenario.pose(frame));
    }
    const FrameTimes parts = Frame();
    if (frame < options.warmup)
      continue;
    const double total = parts.compose + parts.finish + parts.swap;
    times.push_back(total);
    samples.compose.push_back(parts.compose);
    samples.finish.push_back(parts.finish);
    samples.swap.push_back(parts.swap);
    samples.triangles += method.reference != Reference::None ? referenceTriangles
                         : method.drawMode == 0              ? 0
                                                             : terrain->triangleCount;
    if (SpanMethod(method) && mainCamera->changeState != 0)
      ++refreshes;
    timed += total / 1000.0;
    if (static_cast<int>(times.size()) >= options.frames ||
        (options.seconds > 0.0 && timed >= options.seconds))
      break;
    if (KeyState[VK_ESCAPE] != 0)
      break;
  }
  const Vector3 &now = mainCamera->direction;
  if (!scenario.moving && (now.x != placed.x || now.y != placed.y || now.z != placed.z))
    cameraTurned = true;
  samples.runs.push_back(times);
  samples.spanRefreshes = refreshes;
  reference = Reference::None;
}

// Median microseconds of one span refresh, the wedge then the trim as the viewer calls them, over the
// scenario's poses; timed apart from the frames, in batches long enough for the clock.
double SpanRefreshMicroseconds(const Scenario &scenario) {
  std::vector<Pose> poses;
  const int count = scenario.moving ? kFlightPeriod : 1;
  for (int frame = 0; frame < count; ++frame)
    poses.push_back(scenario.pose ? scenario.pose(frame) : AtStart({0.0f, 0.0f, -1.0f}));
  constexpr int kBatch = 200;
  constexpr int kBatches = 25;
  std::vector<double> perCall;
  std::size_t next = 0;
  for (int batch = 0; batch < kBatches; ++batch) {
    const Clock::time_point start = Clock::now();
    for (int call = 0; call < kBatch; ++call) {
      const Pose &pose = poses[next];
      next = (next + 1) % poses.size();
      terrain->ComputeRowSpans(pose.position, pose.direction);
      terrain->TrimRowSpans(kSpanRadius, pose.position, pose.direction);
    }
    perCall.push_back(Milliseconds(Clock::now() - start) * 1000.0 / kBatch);
  }
  return Summarize(perCall).median;
}

// --- The machine ------------------------------------------------------------------------------------

std::string CpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos)
        return line.substr(line.find_first_not_of(" \t", colon + 1));
    }
  }
  return "unknown";
}

int AffinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0)
    return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  return CPU_COUNT(&set);
}

const char *GlText(GLenum name) {
  const GLubyte *text = glGetString(name);
  return text != nullptr ? reinterpret_cast<const char *>(text) : "";
}

// A vertex buffer with the terrain's positions, then its texture coordinates, where GL 1.5 or the
// ARB extension offers it.
bool CreateVertexBuffer() {
  int major = 0, minor = 0;
  std::sscanf(GlText(GL_VERSION), "%d.%d", &major, &minor);
  const bool offered = major > 1 || (major == 1 && minor >= 5);
  if (!offered)
    return false;
  vbo.genBuffers = reinterpret_cast<PFNGLGENBUFFERSPROC>(SDL_GL_GetProcAddress("glGenBuffers"));
  vbo.bindBuffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(SDL_GL_GetProcAddress("glBindBuffer"));
  vbo.bufferData = reinterpret_cast<PFNGLBUFFERDATAPROC>(SDL_GL_GetProcAddress("glBufferData"));
  vbo.bufferSubData = reinterpret_cast<PFNGLBUFFERSUBDATAPROC>(SDL_GL_GetProcAddress("glBufferSubData"));
  vbo.deleteBuffers = reinterpret_cast<PFNGLDELETEBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteBuffers"));
  if (!vbo.genBuffers || !vbo.bindBuffer || !vbo.bufferData || !vbo.bufferSubData || !vbo.deleteBuffers)
    return false;
  const GLsizeiptr positions = sizeof(float) * 3 * kTerrainRows * kRowVertices;
  const GLsizeiptr texCoords = sizeof(float) * 2 * kTerrainRows * kRowVertices;
  vbo.genBuffers(1, &vbo.name);
  vbo.bindBuffer(GL_ARRAY_BUFFER, vbo.name);
  vbo.bufferData(GL_ARRAY_BUFFER, positions + texCoords, nullptr, GL_STATIC_DRAW);
  vbo.bufferSubData(GL_ARRAY_BUFFER, 0, positions, terrain->vertices);
  vbo.bufferSubData(GL_ARRAY_BUFFER, positions, texCoords, terrain->texCoords);
  vbo.bindBuffer(GL_ARRAY_BUFFER, 0);
  vbo.texCoordOffset = positions;
  return glGetError() == GL_NO_ERROR;
}

bool WriteFile(const std::string &path, const std::string &text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  file.close();
  if (!file) {
    std::fprintf(stderr, "korvale-bench: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool ReadFile(const std::string &path, std::string &text) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return false;
  std::ostringstream contents;
  contents << file.rdbuf();
  text = contents.str();
  return true;
}

template <typename T> bool Selected(const std::vector<std::string> &chosen, const T &name) {
  return chosen.empty() || std::find(chosen.begin(), chosen.end(), name) != chosen.end();
}

} // namespace

int main(int argc, char **argv) {
  BenchOptions options;
  std::string error;
  const ParseOutcome outcome = ParseOptions(argc, argv, options, error);
  // The viewer's heap policy before anything else allocates; --heap=off measures what it saves.
  if (options.heapPolicy)
    KeepHeapResident();
  switch (outcome) {
  case ParseOutcome::Help:
    std::fputs(HelpText("korvale-bench").c_str(), stdout);
    return 0;
  case ParseOutcome::Version:
    std::printf("korvale-bench %s (commit %s, %s)\n", KORVALE_BENCH_VERSION, KORVALE_COMMIT,
                KORVALE_BUILD_TYPE);
    return 0;
  case ParseOutcome::Error:
    std::fprintf(stderr, "korvale-bench: %s\nTry 'korvale-bench --help' for more information.\n",
                 error.c_str());
    return 2;
  case ParseOutcome::Run:
    break;
  }

  std::vector<Scenario> scenarios;
  for (const Scenario &scenario : AllScenarios())
    if (Selected(options.scenarios, std::string(scenario.name)))
      scenarios.push_back(scenario);
  for (const std::string &name : options.scenarios) {
    const std::vector<Scenario> all = AllScenarios();
    if (std::none_of(all.begin(), all.end(), [&](const Scenario &s) { return name == s.name; })) {
      std::fprintf(stderr, "korvale-bench: unknown scenario '%s'\nTry 'korvale-bench --help' for the list.\n",
                   name.c_str());
      return 2;
    }
  }
  std::string compareText;
  if (!options.comparePath.empty() && !ReadFile(options.comparePath, compareText)) {
    std::fprintf(stderr, "korvale-bench: cannot read %s\n", options.comparePath.c_str());
    return 1;
  }

  // Off screen unless a window is asked for: the offscreen driver needs no X server and has no
  // pointer, and SDL would fall back to it silently anyway when there is no display.
  if (options.window) {
    if (std::getenv("DISPLAY") == nullptr) {
      std::fprintf(stderr, "korvale-bench: --window needs an X display (DISPLAY is not set)\n");
      return 1;
    }
    setenv("SDL_VIDEODRIVER", "x11", 0);
  } else {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  if (std::FILE *map = std::fopen("data/height_map.raw", "rb")) {
    std::fclose(map);
  } else {
    std::fprintf(stderr, "korvale-bench: data/height_map.raw not found: run from the repository root\n");
    return 1;
  }

  DisplaySettings.width = options.width;
  DisplaySettings.height = options.height;
  DisplaySettings.fullscreen = false;
  if (!CreateAppWindow("korvale-bench", options.width, options.height, 16, false) ||
      KeyState[VK_ESCAPE] != 0) {
    std::fprintf(stderr, "korvale-bench: the window, its context or the scene could not be created\n");
    return 1;
  }

  RunInfo info;
  info.renderer = GlText(GL_RENDERER);
  info.version = GlText(GL_VERSION);
  info.benchVersion = KORVALE_BENCH_VERSION;
  info.driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  glGetIntegerv(GL_RED_BITS, &info.redBits);
  glGetIntegerv(GL_GREEN_BITS, &info.greenBits);
  glGetIntegerv(GL_BLUE_BITS, &info.blueBits);
  glGetIntegerv(GL_ALPHA_BITS, &info.alphaBits);
  glGetIntegerv(GL_DEPTH_BITS, &info.depthBits);
  GLboolean doubleBuffered = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
  info.doubleBuffered = doubleBuffered == GL_TRUE;
  info.width = options.width;
  info.height = options.height;
  if (const char *threads = std::getenv("LP_NUM_THREADS"))
    info.threads = threads;
  info.cpus = AffinityCpus();
  info.cpuModel = CpuModel();
  info.commit = KORVALE_COMMIT;
  info.buildType = KORVALE_BUILD_TYPE;
  // No vertical sync: the frame time is the drawing's. Xvfb's GLX cannot grant it and never waits.
  info.swapIntervalGranted = SDL_GL_SetSwapInterval(0) == 0 && SDL_GL_GetSwapInterval() == 0;
  info.heapPolicy = options.heapPolicy;
  info.runs = options.runs;
  info.warmup = options.warmup;
  info.frames = options.frames;
  info.seconds = options.seconds;

  std::vector<Method> methods;
  const bool haveVbo = CreateVertexBuffer();
  const Method allMethods[] = {{"1", 1, Reference::None},        {"2", 2, Reference::None},
                               {"3", 3, Reference::None},        {"4", 4, Reference::None},
                               {"arrays", 0, Reference::Arrays}, {"vbo", 0, Reference::Vbo},
                               {"0", 0, Reference::None}};
  for (const Method &method : allMethods) {
    if (method.reference == Reference::Vbo && !haveVbo)
      continue;
    if (method.name == "0" || Selected(options.methods, method.name))
      methods.push_back(method);
  }
  if (!haveVbo)
    std::fprintf(stderr,
                 "korvale-bench: the context offers no vertex buffer objects; no \"vbo\" reference\n");

  // samples[scenario][method]
  std::vector<std::vector<CaseSamples>> samples(scenarios.size(), std::vector<CaseSamples>(methods.size()));
  const int totalCases = options.runs * static_cast<int>(scenarios.size() * methods.size());
  int doneCases = 0;
  const Clock::time_point began = Clock::now();
  for (int run = 0; run < options.runs && KeyState[VK_ESCAPE] == 0; ++run) {
    for (std::size_t s = 0; s < scenarios.size(); ++s) {
      // A different method comes first after each change of scenario and in each run.
      for (std::size_t step = 0; step < methods.size(); ++step) {
        const std::size_t m = (step + run + s) % methods.size();
        std::fprintf(stderr, "\rkorvale-bench: run %d/%d, %-10s method %-6s  %3d%%  %5.1f s", run + 1,
                     options.runs, scenarios[s].name, methods[m].name.c_str(), 100 * doneCases / totalCases,
                     Milliseconds(Clock::now() - began) / 1000.0);
        std::fflush(stderr);
        RunCase(scenarios[s], methods[m], options, samples[s][m]);
        ++doneCases;
      }
    }
  }
  std::fprintf(stderr, "\rkorvale-bench: %d cases in %.1f s%40s\n", doneCases,
               Milliseconds(Clock::now() - began) / 1000.0, "");

  std::vector<CaseResult> results;
  for (std::size_t s = 0; s < scenarios.size(); ++s) {
    const double spanMicroseconds = SpanRefreshMicroseconds(scenarios[s]);
    for (std::size_t m = 0; m < methods.size(); ++m) {
      const CaseSamples &c = samples[s][m];
      std::vector<double> all;
      CaseResult result;
      for (const std::vector<double> &times : c.runs) {
        all.insert(all.end(), times.begin(), times.end());
        result.runMedians.push_back(Summarize(times).median);
      }
      result.scenario = scenarios[s].name;
      result.method = methods[m].name;
      result.frame = Summarize(all);
      result.medianSpreadPct = MedianSpreadPercent(result.runMedians);
      result.uncertainty = MedianUncertainty(result.runMedians, all);
      result.composeMs = Summarize(c.compose).median;
      result.finishMs = Summarize(c.finish).median;
      result.swapMs = Summarize(c.swap).median;
      double totalMs = 0.0;
      for (double time : all)
        totalMs += time;
      result.trianglesPerFrame = all.empty() ? 0 : std::lround(c.triangles / all.size());
      result.trianglesPerSecond = totalMs > 0.0 ? c.triangles / (totalMs / 1000.0) : 0.0;
      if (SpanMethod(methods[m]))
        result.spanRefreshUs = spanMicroseconds;
      result.spanRefreshes = c.spanRefreshes;
      results.push_back(result);
    }
  }
  // The table's order: the viewer's modes, the references, then the floor, scenario by scenario.
  std::stable_sort(results.begin(), results.end(), [&](const CaseResult &a, const CaseResult &b) {
    auto rank = [&](const CaseResult &r) {
      std::size_t s = 0;
      while (scenarios[s].name != r.scenario)
        ++s;
      std::size_t m = 0;
      while (allMethods[m].name != r.method)
        ++m;
      return s * 16 + m;
    };
    return rank(a) < rank(b);
  });
  FillRatios(results);

  WriteTable(stdout, info, results);
  if (cameraTurned)
    std::printf("\nwarning: the main camera turned in a scenario that should hold still\n");

  bool written = true;
  if (!options.jsonPath.empty())
    written &= WriteFile(options.jsonPath, JsonText(info, results));
  if (!options.csvPath.empty())
    written &= WriteFile(options.csvPath, CsvText(results));
  if (!options.svgPath.empty())
    written &= WriteFile(options.svgPath, SvgText(info, results));
  if (!compareText.empty()) {
    std::vector<CaseResult> older;
    if (ReadResultsJson(compareText, older, error)) {
      WriteCompareTable(stdout, CompareResults(older, results));
    } else {
      std::fprintf(stderr, "korvale-bench: %s: %s\n", options.comparePath.c_str(), error.c_str());
      written = false;
    }
  }

  if (haveVbo)
    vbo.deleteBuffers(1, &vbo.name);
  DestroyAppWindow();
  return written ? 0 : 1;
}
