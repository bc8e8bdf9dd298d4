#include "runner.h"

#include "cpu_ledger.h"
#include "interruption.h"

#include "camera/camera.h"
#include "core/key_state.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "schedule.h"
#include "terrain/height_field.h"
#include "terrain/terrain.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;

// The reference draws' modes: above the keys' range, so that the viewer never selects them.
constexpr int kArraysMode = kLastKeyMode + 1;
constexpr int kVboMode = kLastKeyMode + 2;
constexpr int kVboFullMode = kLastKeyMode + 3;

constexpr double kFlightRadius = 30.0;  // World units around the middle of the square.
constexpr float kFlightAltitude = 4.0f; // Above the ground.
constexpr double kFlightPitch = -0.3;   // Radians: looking a little down.

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

Pose AtStart(Vector3 direction) {
  return {{0.0f, heightField->HeightAt(0.0f, 0.0f) + 0.8f, 0.0f}, direction};
}

// One lap of a circle around the middle, frame `frame` of `lapFrames`, along the circle's tangent.
Pose FlightPose(int frame, int lapFrames) {
  const double angle = 2.0 * M_PI * (frame % lapFrames) / lapFrames;
  const float x = static_cast<float>(kFlightRadius * std::cos(angle));
  const float z = static_cast<float>(kFlightRadius * std::sin(angle));
  const double level = std::cos(kFlightPitch);
  return {{x, heightField->HeightAt(x, z) + kFlightAltitude, z},
          {static_cast<float>(-level * std::sin(angle)), static_cast<float>(std::sin(kFlightPitch)),
           static_cast<float>(level * std::cos(angle))}};
}

std::function<Pose(int, int)> Looking(Vector3 direction) {
  return [direction](int, int) { return AtStart(direction); };
}

// The cursor as the camera sees it in the bench: always at the hold point, so that no frame turns
// the camera, in a real window (whatever the pointer does) and off screen (where there is none).
BOOL CursorAtHoldPoint(POINT *point) {
  if (point == nullptr)
    return FALSE;
  *point = CursorHoldPoint();
  return TRUE;
}
BOOL CursorStays(int, int) { return TRUE; }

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

bool SameVector(const Vector3 &a, const Vector3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

void FillEveryRow() {
  for (int row = 0; row < kTerrainRows; ++row) {
    terrain->spanFirst[row] = 0;
    terrain->spanEnd[row] = kRowVertices;
    terrain->spanVisible[row] = 1;
  }
}

} // namespace

const std::vector<Scenario> &AllScenarios() {
  static const std::vector<Scenario> scenarios = [] {
    const float down = static_cast<float>(std::sin(-1.2)), level = static_cast<float>(std::cos(-1.2));
    return std::vector<Scenario>{
        {"start", "the start pose: on the ground in the middle, looking along -z", false, false, nullptr,
         false},
        {"look+x", "the start position looking along +x", false, false, Looking({1.0f, 0.0f, 0.0f}), false},
        {"look-x", "the start position looking along -x", false, false, Looking({-1.0f, 0.0f, 0.0f}), false},
        {"look+z", "the start position looking along +z", false, false, Looking({0.0f, 0.0f, 1.0f}), false},
        {"down", "the start position looking 69 degrees down along -z", false, false,
         Looking({0.0f, down, -level}), false},
        {"top", "the top view (K held) over the start pose's spans, fog off", true, false, nullptr, false},
        {"start-full", "the start pose with every row's span full: all 131,072 triangles", false, true,
         nullptr, false},
        {"flight",
         "one lap 4 units above the ground that every method flies whole, the spans refreshed every frame",
         false, false, FlightPose, true},
    };
  }();
  return scenarios;
}

const std::vector<BenchMethod> &AllMethods() {
  static const std::vector<BenchMethod> methods = [] {
    // The viewer's from its methods table, so that a method added there is measured too.
    std::vector<BenchMethod> all;
    for (const DrawMethod &method : ViewerDrawMethods())
      all.push_back({method.name, "mode " + std::to_string(method.mode) + ": " + method.caption, method.mode,
                     method.culledSpans, false});
    all.push_back({"arrays", "reference: the culled rows by glDrawArrays from the client arrays", kArraysMode,
                   true, false});
    all.push_back(
        {"vbo", "reference: the culled rows by glDrawArrays from a vertex buffer", kVboMode, true, true});
    all.push_back({"vbo-full",
                   "reference: every row by glDrawArrays from a vertex buffer (mode 1's triangles)",
                   kVboFullMode, false, true});
    all.push_back({"0", "the floor: a frame that draws no terrain", 0, false, false});
    return all;
  }();
  return methods;
}

std::string UnknownNames(const BenchOptions &options) {
  std::string unknown;
  auto note = [&unknown](const char *kind, const std::string &name) {
    unknown += (unknown.empty() ? "" : "; ") + std::string("unknown ") + kind + " '" + name + "'";
  };
  for (const std::string &name : options.scenarios)
    if (std::none_of(AllScenarios().begin(), AllScenarios().end(),
                     [&](const Scenario &scenario) { return name == scenario.name; }))
      note("scenario", name);
  std::vector<std::string> methods = options.methods;
  if (!options.reference.empty())
    methods.push_back(options.reference);
  for (const std::string &name : methods)
    if (std::none_of(AllMethods().begin(), AllMethods().end(),
                     [&](const BenchMethod &method) { return name == method.name; }))
      note("method", name);
  return unknown;
}

// Every figure of one scenario and method, over all runs.
struct Bench::Samples {
  std::vector<double> frameMs, blockMs, blockWait, compose, finish, swap, runMedians;
  std::vector<bool> blockClean;
  std::vector<int> runBlocks;
  double triangles = 0.0; // Summed over the timed frames.
  int spanRefreshes = 0;  // Summed over all runs.
};

// One scenario's runs so far and the row of the design its next round takes.
struct Bench::Tally {
  int runs = 0;
  int nextRow = 0;
  double lastRunSeconds = 0.0;
};

namespace {

// One timed block as it was drawn, held back until its whole round is done.
struct PendingBlock {
  std::vector<FrameTimes> frames;
  std::vector<FrameRecord> records;
  double waitShare;
  long triangles = 0;
  int spanRefreshes = 0;
};

// The share of its runnable time that the process's threads spent waiting for a CPU.
double WaitShare(const BlockCpu &cpu) {
  const double runnable = cpu.waitMs + cpu.cpuMs;
  return std::isfinite(cpu.waitMs) && runnable > 0.0 ? std::max(0.0, cpu.waitMs) / runnable
                                                     : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

Bench::Bench(const BenchOptions &options, std::function<FrameTimes()> frame)
    : options_(options), frame_(std::move(frame)), tickMs_(SchedulerTickMs()) {
  cameraCursor = {CursorAtHoldPoint, CursorStays};
  const bool haveVbo = CreateVertexBuffer();
  references_ = {
      {kArraysMode, "arrays", "glDrawArrays - client arrays", true,
       [this](Terrain &mesh) { DrawSpansFromArrays(mesh, false); }},
      {kVboMode, "vbo", "glDrawArrays - vertex buffer", true,
       [this](Terrain &mesh) { DrawSpansFromArrays(mesh, true); }},
      {kVboFullMode, "vbo-full", "glDrawArrays - vertex buffer, every row", false,
       [this](Terrain &mesh) { DrawEveryRowFromBuffer(mesh); }},
  };
  InstallAddedDrawMethods(&references_);

  auto chosen = [&](const std::string &name) {
    return options_.methods.empty() ||
           std::find(options_.methods.begin(), options_.methods.end(), name) != options_.methods.end();
  };
  // A chosen method brings its baseline, the reference is measured when one is named, and the floor
  // always.
  std::vector<std::string> wanted;
  for (const BenchMethod &method : AllMethods()) {
    if (chosen(method.name)) {
      wanted.push_back(method.name);
      wanted.push_back(BaselineOf(method.name));
    }
  }
  wanted.push_back(options_.reference);
  wanted.push_back("0");
  for (const BenchMethod &method : AllMethods())
    if ((haveVbo || !method.needsVbo) && std::find(wanted.begin(), wanted.end(), method.name) != wanted.end())
      methods_.push_back(method);
  for (const Scenario &scenario : AllScenarios())
    if (options_.scenarios.empty() || std::find(options_.scenarios.begin(), options_.scenarios.end(),
                                                scenario.name) != options_.scenarios.end())
      scenarios_.push_back(&scenario);
  const int block = std::max(1, options_.blockFrames);
  rounds_ = std::max(1, (options_.frames + block - 1) / block);
}

Bench::~Bench() {
  InstallAddedDrawMethods(nullptr);
  cameraCursor = {GetCursorPos, SetCursorPos};
  if (vbo_.name != 0)
    vbo_.deleteBuffers(1, &vbo_.name);
}

// A vertex buffer with the terrain's positions, then its texture coordinates, where GL 1.5 offers it.
bool Bench::CreateVertexBuffer() {
  int major = 0, minor = 0;
  const GLubyte *version = glGetString(GL_VERSION);
  if (version == nullptr ||
      std::sscanf(reinterpret_cast<const char *>(version), "%d.%d", &major, &minor) != 2 ||
      (major == 1 && minor < 5) || terrain == nullptr || terrain->vertices == nullptr ||
      terrain->texCoords == nullptr)
    return false;
  auto genBuffers = reinterpret_cast<PFNGLGENBUFFERSPROC>(SDL_GL_GetProcAddress("glGenBuffers"));
  auto bufferData = reinterpret_cast<PFNGLBUFFERDATAPROC>(SDL_GL_GetProcAddress("glBufferData"));
  auto bufferSubData = reinterpret_cast<PFNGLBUFFERSUBDATAPROC>(SDL_GL_GetProcAddress("glBufferSubData"));
  vbo_.bindBuffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(SDL_GL_GetProcAddress("glBindBuffer"));
  vbo_.deleteBuffers = reinterpret_cast<PFNGLDELETEBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteBuffers"));
  if (!genBuffers || !bufferData || !bufferSubData || !vbo_.bindBuffer || !vbo_.deleteBuffers)
    return false;
  const GLsizeiptr positions = sizeof(float) * 3 * kTerrainRows * kRowVertices;
  const GLsizeiptr texCoords = sizeof(float) * 2 * kTerrainRows * kRowVertices;
  genBuffers(1, &vbo_.name);
  vbo_.bindBuffer(GL_ARRAY_BUFFER, vbo_.name);
  bufferData(GL_ARRAY_BUFFER, positions + texCoords, nullptr, GL_STATIC_DRAW);
  bufferSubData(GL_ARRAY_BUFFER, 0, positions, terrain->vertices);
  bufferSubData(GL_ARRAY_BUFFER, positions, texCoords, terrain->texCoords);
  vbo_.bindBuffer(GL_ARRAY_BUFFER, 0);
  vbo_.texCoordOffset = positions;
  if (glGetError() != GL_NO_ERROR) {
    vbo_.deleteBuffers(1, &vbo_.name);
    vbo_.name = 0;
  }
  return vbo_.name != 0;
}

// The rows the culled modes draw, one glDrawArrays each, from the client arrays or the buffer.
void Bench::DrawSpansFromArrays(Terrain &mesh, bool fromBuffer) {
  mesh.triangleCount = 0;
  if (!mesh.HasSpans() || (fromBuffer && vbo_.name == 0))
    return;
  if (fromBuffer)
    vbo_.bindBuffer(GL_ARRAY_BUFFER, vbo_.name);
  // From the buffer the pointers are offsets into it.
  const ClientArrays arrays(fromBuffer ? nullptr : static_cast<const void *>(mesh.vertices),
                            fromBuffer ? reinterpret_cast<const void *>(vbo_.texCoordOffset)
                                       : static_cast<const void *>(mesh.texCoords));
  for (int row = 0; row < kTerrainRows; ++row) {
    const int first = mesh.spanFirst[row];
    const int end = mesh.spanEnd[row];
    if (mesh.spanVisible[row] == 0 || first >= end)
      continue;
    glDrawArrays(GL_TRIANGLE_STRIP, row * kRowVertices + first, end - first);
    mesh.triangleCount += end - first - 2;
  }
  if (fromBuffer)
    vbo_.bindBuffer(GL_ARRAY_BUFFER, 0);
}

// Mode 1's triangles without a display list: every row whole from the buffer.
void Bench::DrawEveryRowFromBuffer(Terrain &mesh) {
  mesh.triangleCount = 0;
  if (vbo_.name == 0)
    return;
  vbo_.bindBuffer(GL_ARRAY_BUFFER, vbo_.name);
  {
    const ClientArrays arrays(nullptr, reinterpret_cast<const void *>(vbo_.texCoordOffset));
    for (int row = 0; row < kTerrainRows; ++row)
      glDrawArrays(GL_TRIANGLE_STRIP, row * kRowVertices, kRowVertices);
  }
  mesh.triangleCount = kTerrainTriangles;
  vbo_.bindBuffer(GL_ARRAY_BUFFER, 0);
}

Pose Bench::PoseAt(const Scenario &scenario, int lapFrame) const {
  const int lapFrames = rounds_ * std::max(1, options_.blockFrames);
  return scenario.pose ? scenario.pose(lapFrame, lapFrames) : AtStart({0.0f, 0.0f, -1.0f});
}

// The pose and spans of a scenario before its first block: one frame in mode 2 refreshes the spans,
// which a still camera then keeps for every method.
void Bench::PrepareScenario(const Scenario &scenario) {
  KeyState[kKeyK] = 0;
  PlaceCamera(PoseAt(scenario, 0));
  drawMode = 2;
  frame_();
  if (scenario.everyRowFull)
    FillEveryRow();
  KeyState[kKeyK] = scenario.topView ? 1 : 0;
}

// The scenario's schedule once: the methods take turns in blocks, in the design's order. Round t of
// every method flies the same stretch of the lap, frames t x block .. t x block + block - 1. A round
// counts only when every method has drawn its block in it.
bool Bench::RunScenario(const Scenario &scenario, std::vector<Samples> &samples, Tally &tally,
                        std::vector<FrameRecord> *record) {
  const int block = std::max(1, options_.blockFrames);
  const int warmupRounds = std::max(0, options_.warmup);
  PrepareScenario(scenario);
  const double limitMs = options_.seconds * 1000.0 * static_cast<double>(methods_.size());
  double timedMs = 0.0;
  int roundsKept = 0;
  std::vector<PendingBlock> round(methods_.size());
  const std::vector<Block> schedule =
      MakeSchedule(static_cast<int>(methods_.size()), rounds_, warmupRounds, tally.nextRow);
  bool stopped = false;
  for (std::size_t index = 0; index < schedule.size() && !stopped; ++index) {
    const Block &turn = schedule[index];
    // Stop only between rounds, so that every method keeps as many blocks as the others.
    if (turn.slot == 0 && !turn.warmup && options_.seconds > 0.0 && timedMs >= limitMs)
      break;
    const BenchMethod &method = methods_[static_cast<std::size_t>(turn.method)];
    PendingBlock &pending = round[static_cast<std::size_t>(turn.method)];
    pending = PendingBlock{};
    const int segment = turn.warmup ? turn.round % rounds_ : turn.round - warmupRounds;
    drawMode = method.drawMode;
    const Vector3 placed = mainCamera->direction;
    const CpuLedger before = ReadCpuLedger();
    for (int f = 0; f < block; ++f) {
      if (StopRequested() || KeyState[VK_ESCAPE] != 0) {
        stopped = true;
        break;
      }
      if (scenario.moving)
        PlaceCamera(PoseAt(scenario, segment * block + f));
      const FrameTimes parts = frame_();
      if (turn.warmup)
        continue;
      const long triangles = method.drawMode == 0 ? 0 : terrain->triangleCount;
      pending.frames.push_back(parts);
      pending.triangles += triangles;
      if (method.culled && mainCamera->changeState != 0)
        ++pending.spanRefreshes;
      if (record != nullptr)
        pending.records.push_back({scenario.name,
                                   method.name,
                                   turn.round - warmupRounds,
                                   {mainCamera->position, mainCamera->direction},
                                   triangles});
    }
    pending.waitShare = WaitShare(Between(before, ReadCpuLedger()));
    if (!scenario.moving && !SameVector(placed, mainCamera->direction))
      cameraTurned_ = true;
    if (stopped || turn.warmup || turn.slot + 1 < static_cast<int>(methods_.size()))
      continue;
    // The round is whole: every method's block counts.
    for (std::size_t m = 0; m < methods_.size(); ++m) {
      Samples &s = samples[m];
      const PendingBlock &done = round[m];
      double blockMs = 0.0;
      for (const FrameTimes &parts : done.frames) {
        const double total = parts.compose + parts.finish + parts.swap;
        blockMs += total;
        s.frameMs.push_back(total);
        s.compose.push_back(parts.compose);
        s.finish.push_back(parts.finish);
        s.swap.push_back(parts.swap);
      }
      s.blockMs.push_back(blockMs / block);
      s.blockWait.push_back(done.waitShare);
      s.blockClean.push_back(!(done.waitShare > options_.maxWaitPct / 100.0));
      s.triangles += static_cast<double>(done.triangles);
      s.spanRefreshes += done.spanRefreshes;
      if (record != nullptr)
        record->insert(record->end(), done.records.begin(), done.records.end());
      timedMs += blockMs;
    }
    ++roundsKept;
  }
  tally.nextRow += warmupRounds + roundsKept;
  if (roundsKept > 0) {
    ++tally.runs;
    for (Samples &s : samples) {
      s.runBlocks.push_back(roundsKept);
      const std::size_t frames = static_cast<std::size_t>(roundsKept * block);
      s.runMedians.push_back(Median(
          std::vector<double>(s.frameMs.end() - static_cast<std::ptrdiff_t>(frames), s.frameMs.end())));
    }
  }
  KeyState[kKeyK] = 0;
  return !stopped;
}

std::vector<CaseResult> Bench::Results(std::size_t scenario, const std::vector<Samples> &samples,
                                       bool timeSpans) const {
  std::vector<CaseResult> results;
  if (samples.empty() || samples.front().blockMs.empty())
    return results;
  const double spanRefreshUs =
      timeSpans ? SpanRefreshMicroseconds(*scenarios_[scenario]) : std::numeric_limits<double>::quiet_NaN();
  for (std::size_t m = 0; m < methods_.size(); ++m)
    results.push_back(Result(*scenarios_[scenario], methods_[m], samples[m], spanRefreshUs));
  FillRatios(results, tickMs_);
  return results;
}

std::vector<CaseResult> Bench::Run(std::vector<FrameRecord> *record, const NeedsMore &needsMore,
                                   const std::function<void(const Progress &)> &progress) {
  std::vector<std::vector<Samples>> samples(scenarios_.size(), std::vector<Samples>(methods_.size()));
  std::vector<Tally> tallies(scenarios_.size());
  const Clock::time_point began = Clock::now();
  auto elapsed = [&began] { return Milliseconds(Clock::now() - began) / 1000.0; };
  const int leastRuns = RunsOf(options_);
  const bool adding = needsMore != nullptr && options_.precisionPct > 0.0;
  bool stopped = false;
  int runsDone = 0;
  budgetSpent_ = false;
  for (int pass = 0; !stopped; ++pass) {
    // Which scenarios take another run: all of them for the least runs, then those whose
    // intervals still ask for one.
    std::vector<std::size_t> next;
    for (std::size_t s = 0; s < scenarios_.size(); ++s)
      if (pass < leastRuns || (adding && needsMore(Results(s, samples[s], false))))
        next.push_back(s);
    if (next.empty() || (pass >= leastRuns && !adding))
      break;
    for (std::size_t s : next) {
      if (pass >= leastRuns && elapsed() + tallies[s].lastRunSeconds > options_.maxSeconds) {
        budgetSpent_ = true;
        continue;
      }
      if (progress) {
        double left = std::numeric_limits<double>::quiet_NaN();
        if (pass < leastRuns && runsDone > 0)
          left = elapsed() / runsDone *
                 static_cast<double>(static_cast<int>(scenarios_.size()) * leastRuns - runsDone);
        progress({scenarios_[s]->name, tallies[s].runs + 1, runsDone, leastRuns, elapsed(), left,
                  pass >= leastRuns});
      }
      const double start = elapsed();
      stopped = !RunScenario(*scenarios_[s], samples[s], tallies[s], record);
      tallies[s].lastRunSeconds = elapsed() - start;
      ++runsDone;
      if (stopped)
        break;
    }
    if (budgetSpent_)
      break;
  }
  seconds_ = elapsed();
  std::vector<CaseResult> results;
  for (std::size_t s = 0; s < scenarios_.size(); ++s)
    for (CaseResult &result : Results(s, samples[s], true))
      results.push_back(std::move(result));
  return results;
}

CaseResult Bench::Result(const Scenario &scenario, const BenchMethod &method, const Samples &s,
                         double spanRefreshUs) const {
  CaseResult result;
  result.scenario = scenario.name;
  result.method = method.name;
  result.frame = Summarize(s.frameMs);
  result.frameMs = s.frameMs;
  result.blockMs = s.blockMs;
  result.blockWait = s.blockWait;
  result.blockClean = s.blockClean;
  result.runBlocks = s.runBlocks;
  result.runMedians = s.runMedians;
  result.medianSpreadPct = MedianSpreadPercent(s.runMedians);
  result.composeMs = Median(s.compose);
  result.finishMs = Median(s.finish);
  result.swapMs = Median(s.swap);
  const double frames = static_cast<double>(s.frameMs.size());
  result.trianglesPerFrame = frames > 0 ? std::lround(s.triangles / frames) : 0;
  result.trianglesPerSecond =
      result.frame.median > 0.0 ? static_cast<double>(result.trianglesPerFrame) * 1000.0 / result.frame.median
                                : 0.0;
  if (method.culled)
    result.spanRefreshUs = spanRefreshUs;
  result.spanRefreshes = s.spanRefreshes;
  return result;
}

// Median microseconds of one span refresh, the wedge then the trim as the viewer calls them, over the
// scenario's poses; timed apart from the frames, in batches long enough for the clock.
double Bench::SpanRefreshMicroseconds(const Scenario &scenario) const {
  std::vector<Pose> poses;
  const int count = scenario.moving ? rounds_ * std::max(1, options_.blockFrames) : 1;
  for (int frame = 0; frame < count; ++frame)
    poses.push_back(PoseAt(scenario, frame));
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
  return Median(perCall);
}
