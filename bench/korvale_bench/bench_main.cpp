// korvale-bench: frame times of the viewer's drawing methods in its own window, scene and frame
// composition, beside reference paths and the floor of an empty frame. The frames are the viewer's:
// CreateAppWindow over the data files, then for each frame the message pump, ComposeFrame, glFinish
// and SwapBuffers, each part timed. The bench chooses the pose, the held keys and the mode; its
// reference draws join the viewer's through the methods table (runner.h).
#define SDL_MAIN_HANDLED
#include "app/app_window.h"
#include "core/key_state.h"
#include "core/program_state.h"
#include "platform/process_heap.h"
#include "platform/winapi.h"
#include "scene/frame.h"

#include "bench_commit.h"
#include "compare.h"
#include "context.h"
#include "options.h"
#include "report.h"
#include "runner.h"
#include "startup.h"
#include "versus.h"

#include <GL/gl.h>
#include <SDL.h>
#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef KORVALE_BENCH_VERSION
#define KORVALE_BENCH_VERSION "unknown"
#endif
#ifndef KORVALE_BUILD_TYPE
#define KORVALE_BUILD_TYPE "unknown"
#endif
#ifndef KORVALE_BENCH_SHARE_FROM_BIN
#define KORVALE_BENCH_SHARE_FROM_BIN "../share/korvale"
#endif

namespace {

using Clock = std::chrono::steady_clock;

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

void PrintList() {
  std::printf("Scenarios:\n");
  for (const Scenario &scenario : AllScenarios())
    std::printf("  %-11s %s\n", scenario.name, scenario.description);
  std::printf("Methods:\n");
  for (const BenchMethod &method : AllMethods())
    std::printf("  %-11s %s\n", method.name.c_str(), method.description.c_str());
}

// The installed data, as the viewer's launcher finds it from its own directory
// (PREFIX/bin/korvale-bench and PREFIX/share/korvale/data); otherwise the working directory's.
std::filesystem::path DataDirectory() {
  std::error_code failed;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (!failed) {
    const std::filesystem::path installed = self.parent_path() / KORVALE_BENCH_SHARE_FROM_BIN;
    if (std::filesystem::is_regular_file(installed / "data" / "height_map.raw", failed))
      return std::filesystem::weakly_canonical(installed, failed);
  }
  return std::filesystem::current_path(failed);
}

// Paths the user gave relative to where they started, made absolute before the bench changes to the
// data directory.
void ResolvePaths(BenchOptions &options) {
  for (std::string *path : {&options.jsonPath, &options.csvPath, &options.svgPath, &options.comparePath})
    if (!path->empty())
      *path = std::filesystem::absolute(*path).string();
  if (options.versusProgram.find('/') != std::string::npos)
    options.versusProgram = std::filesystem::absolute(options.versusProgram).string();
}

// The run's facts that need the window; the context's load at the end is filled in after the run.
RunInfo StartInfo(const BenchOptions &options, const Bench &bench) {
  RunInfo info;
  FillContextAtStart(info.context, options.width, options.height);
  info.benchVersion = KORVALE_BENCH_VERSION;
  glGetIntegerv(GL_RED_BITS, &info.redBits);
  glGetIntegerv(GL_GREEN_BITS, &info.greenBits);
  glGetIntegerv(GL_BLUE_BITS, &info.blueBits);
  glGetIntegerv(GL_ALPHA_BITS, &info.alphaBits);
  glGetIntegerv(GL_DEPTH_BITS, &info.depthBits);
  GLboolean doubleBuffered = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
  info.doubleBuffered = doubleBuffered == GL_TRUE;
  // No vertical sync: the frame time is the drawing's. Xvfb's GLX cannot grant it and never waits.
  info.swapIntervalGranted = SDL_GL_SetSwapInterval(0) == 0 && SDL_GL_GetSwapInterval() == 0;
  info.heapPolicy = options.heapPolicy;
  info.runs = options.runs;
  info.rounds = bench.TimedRounds();
  info.warmupRounds = options.warmup;
  info.blockFrames = options.blockFrames;
  return info;
}

void AddWarnings(RunInfo &info, const std::vector<CaseResult> &results, const Bench &bench) {
  for (const std::string &warning : CollectWarnings(info, results))
    info.warnings.push_back(warning);
  if (bench.CameraTurned())
    info.warnings.push_back("the main camera turned in a scenario that should hold still");
  if (!bench.HasVbo())
    info.warnings.push_back(
        "the context offers no vertex buffer objects: no \"vbo\" or \"vbo-full\" reference");
  for (const std::string &warning : info.warnings)
    std::fprintf(stderr, "korvale-bench: warning: %s\n", warning.c_str());
}

bool WriteOutputs(const BenchOptions &options, const ResultsFile &file) {
  bool written = true;
  if (!options.jsonPath.empty())
    written &= WriteFile(options.jsonPath, JsonText(file));
  if (!options.csvPath.empty())
    written &= WriteFile(options.csvPath, CsvText(file.results));
  if (!options.svgPath.empty())
    written &= WriteFile(options.svgPath, SvgText(file.info, file.results));
  return written;
}

bool OpenWindow(const BenchOptions &options) {
  // Off screen unless a window is asked for: the offscreen driver needs no X server and has no
  // pointer, and SDL would fall back to it silently anyway when there is no display.
  if (options.window) {
    if (std::getenv("DISPLAY") == nullptr) {
      std::fprintf(stderr, "korvale-bench: --window needs an X display (DISPLAY is not set)\n");
      return false;
    }
    setenv("SDL_VIDEODRIVER", "x11", 0);
  } else {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  DisplaySettings.width = options.width;
  DisplaySettings.height = options.height;
  DisplaySettings.fullscreen = false;
  if (!CreateAppWindow("korvale-bench", options.width, options.height, 16, false) ||
      KeyState[VK_ESCAPE] != 0) {
    std::fprintf(stderr, "korvale-bench: the window, its context or the scene could not be created\n");
    return false;
  }
  return true;
}

// The frames of this process: the window, the schedule, the table, the files and the comparison
// with --compare's file.
int RunFrames(const BenchOptions &options) {
  ResultsFile older;
  if (!options.comparePath.empty()) {
    std::string text, error;
    if (!ReadTextFile(options.comparePath, text) || !ReadResultsJson(text, older, error)) {
      std::fprintf(stderr, "korvale-bench: --compare file '%s': %s\n", options.comparePath.c_str(),
                   error.empty() ? "cannot be read" : error.c_str());
      return kExitBadInput;
    }
  }
  if (!OpenWindow(options))
    return kExitFailure;
  int status = 0;
  {
    Bench bench(options, Frame);
    ResultsFile file;
    file.info = StartInfo(options, bench);
    // The renderer is known only now, still before the first timed frame.
    std::vector<std::string> differences;
    std::string error;
    if (!options.comparePath.empty() &&
        !CheckComparable(file.info.context, older.info.context, options.force, differences, error)) {
      std::fprintf(stderr, "korvale-bench: %s\n", error.c_str());
      status = kExitBadInput;
    } else {
      file.results = bench.Run();
      FillContextAtEnd(file.info.context);
      AddWarnings(file.info, file.results, bench);
      WriteTable(stdout, file.info, file.results);
      if (!options.comparePath.empty()) {
        file.comparison = CompareWithFile(file.results, older.results);
        std::printf("\n");
        WriteComparisonTable(stdout, file.comparison, options.comparePath, differences);
        status = ComparisonExitStatus(file.comparison, options.failOnSlower);
      }
      if (!WriteOutputs(options, file) && status == 0)
        status = kExitFailure;
    }
  }
  DestroyAppWindow();
  return status;
}

void PrintVersion() {
  std::printf("korvale-bench %s (commit %s, %s)\n", KORVALE_BENCH_VERSION, KORVALE_COMMIT,
              KORVALE_BUILD_TYPE);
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
    PrintVersion();
    return 0;
  case ParseOutcome::List:
    PrintList();
    return 0;
  case ParseOutcome::Error:
    std::fprintf(stderr, "korvale-bench: %s\nTry 'korvale-bench --help' for more information.\n",
                 error.c_str());
    return kExitBadInput;
  case ParseOutcome::Run:
    break;
  }
  const std::string unknown = UnknownNames(options);
  if (!unknown.empty()) {
    std::fprintf(stderr, "korvale-bench: %s\nTry 'korvale-bench --list' for the names.\n", unknown.c_str());
    return kExitBadInput;
  }
  ResolvePaths(options);
  if (!CheckBeforeRun(options, error)) {
    std::fprintf(stderr, "korvale-bench: %s\n", error.c_str());
    return kExitBadInput;
  }
  // Before any process of --versus too: its children start from here and find the same data.
  const std::filesystem::path data = DataDirectory();
  std::error_code failed;
  if (!std::filesystem::is_regular_file(data / "data" / "height_map.raw", failed)) {
    std::fprintf(stderr,
                 "korvale-bench: data/height_map.raw not found: run from the repository root or install "
                 "korvale\n");
    return kExitFailure;
  }
  if (Versus(options))
    return RunVersus(options);
  std::filesystem::current_path(data, failed);
  if (failed) {
    std::fprintf(stderr, "korvale-bench: cannot change to %s: %s\n", data.c_str(), failed.message().c_str());
    return kExitFailure;
  }
  if (options.startupRuns > 0) {
    StartupBenchRequest request = DefaultStartupBenchRequest();
    request.runs = options.startupRuns;
    request.jsonPath = options.jsonPath; // Already absolute: resolved before the change of directory.
    return RunStartupBench(request);
  }
  return RunFrames(options);
}
