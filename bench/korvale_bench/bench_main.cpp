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
#include "files.h"
#include "interruption.h"
#include "options.h"
#include "publish.h"
#include "report.h"
#include "runner.h"
#include "startup.h"
#include "versus.h"

#include <GL/gl.h>
#include <SDL.h>
#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
// data directory; "-" stays standard output.
void ResolvePaths(BenchOptions &options) {
  for (std::string *path :
       {&options.jsonPath, &options.csvPath, &options.markdownPath, &options.svgPath, &options.comparePath})
    if (!path->empty() && !IsStandardOutput(*path))
      *path = std::filesystem::absolute(*path).string();
  if (options.versusProgram.find('/') != std::string::npos)
    options.versusProgram = std::filesystem::absolute(options.versusProgram).string();
}

// The run's facts that need the window; the context's end is filled in after the run.
RunInfo StartInfo(const BenchOptions &options, const Bench &bench, const std::string &commandLine,
                  LoadSnapshot &load) {
  RunInfo info;
  load = FillContextAtStart(info.context, options.width, options.height, commandLine);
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
  info.rounds = bench.TimedRounds();
  info.warmupRounds = options.warmup;
  info.blockFrames = options.blockFrames;
  info.precision = options.precisionPct / 100.0;
  info.maxSeconds = options.maxSeconds;
  info.reference = options.reference;
  info.preemptedShare = options.maxWaitPct / 100.0;
  return info;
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
  // The stop signals are this program's: SDL would turn them into a quit event nobody reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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

// Whether a scenario still asks for another run: its intervals of interest wider than the
// precision. With --compare, the comparison's; with --reference, each method's against it;
// otherwise each method's against its baseline. A case with too few blocks that had their CPUs asks
// for none: while the other work goes on, more runs bring more of the same.
NeedsMore IntervalsOfInterest(const BenchOptions &options, const ResultsFile &older) {
  const double precision = options.precisionPct / 100.0;
  auto wide = [precision](const Interval &interval) { return !(RelativeHalfWidth(interval) <= precision); };
  if (!options.comparePath.empty())
    return [&older, precision](const std::vector<CaseResult> &scenario) {
      return CompareNeedsMore(scenario, older.results, precision);
    };
  if (!options.reference.empty())
    return [reference = options.reference, methods = options.methods,
            wide](const std::vector<CaseResult> &scenario) {
      for (const ComparisonRow &row : AgainstReference(scenario, reference, methods, SchedulerTickMs()))
        if (row.judgement.reason != "contention" && wide(row.ratio))
          return true;
      return false;
    };
  return [wide](const std::vector<CaseResult> &scenario) {
    for (const CaseResult &result : scenario)
      if (!result.baseline.empty() && FindCase(scenario, result.scenario, result.baseline) != nullptr &&
          !result.baselineContention && wide(result.toBaseline))
        return true;
    return false;
  };
}

// A progress line on a terminal, rewritten in place; nothing where standard error is a file.
void ShowProgress(const Progress &p) {
  if (p.adding)
    std::fprintf(stderr, "\rkorvale-bench: %-10s run %d, adding runs for the precision, %.0f s\033[K",
                 p.scenario, p.run, p.seconds);
  else if (std::isfinite(p.secondsLeft))
    std::fprintf(stderr, "\rkorvale-bench: %-10s run %d of %d, %.0f s, about %.0f s left\033[K", p.scenario,
                 p.run, p.leastRuns, p.seconds, p.secondsLeft);
  else
    std::fprintf(stderr, "\rkorvale-bench: %-10s run %d of %d, %.0f s\033[K", p.scenario, p.run, p.leastRuns,
                 p.seconds);
  std::fflush(stderr);
}

int StopStatus() { return 128 + StopSignal(); }

// The frames of this process: the window, the schedule, the table, the files and the comparison
// with --compare's file.
int RunFrames(const BenchOptions &options, const std::string &commandLine) {
  ResultsFile older;
  if (!options.comparePath.empty()) {
    std::string text, error;
    if (!ReadRegularFile(options.comparePath, kResultFileLimit, text, error) ||
        !ReadResultsJson(text, older, error)) {
      std::fprintf(stderr, "korvale-bench: --compare file '%s': %s\n", options.comparePath.c_str(),
                   error.c_str());
      return kExitBadInput;
    }
  }
  if (!OpenWindow(options))
    return StopRequested() ? StopStatus() : kExitFailure;
  int status = 0;
  {
    Bench bench(options, Frame);
    ResultsFile file;
    LoadSnapshot load;
    file.info = StartInfo(options, bench, commandLine, load);
    // The renderer is known only now, still before the first timed frame.
    std::string error;
    if (!options.comparePath.empty() &&
        !CheckComparable(file.info.context, older.info.context, options.force, error)) {
      std::fprintf(stderr, "korvale-bench: %s\n", error.c_str());
      status = kExitBadInput;
    } else if (!StopRequested()) {
      const bool terminal = isatty(STDERR_FILENO) != 0;
      file.results = bench.Run(nullptr, IntervalsOfInterest(options, older),
                               terminal ? ShowProgress : std::function<void(const Progress &)>());
      if (terminal)
        std::fprintf(stderr, "\r\033[K");
    }
    if (status == 0 && file.results.empty()) {
      if (StopRequested())
        std::fprintf(stderr, "korvale-bench: stopped by %s before a round was done: nothing written\n",
                     StopSignalName(StopSignal()));
      else
        std::fprintf(stderr, "korvale-bench: the run ended before a round was done: nothing written\n");
      status = StopRequested() ? StopStatus() : kExitFailure;
    } else if (status == 0) {
      RunInfo &info = file.info;
      FillContextAtEnd(info.context, load);
      info.seconds = bench.Seconds();
      info.budgetSpent = bench.BudgetSpent();
      for (const CaseResult &result : file.results)
        info.runs = std::max(info.runs, static_cast<int>(result.runBlocks.size()));
      if (StopRequested())
        info.stoppedBy = StopSignalName(StopSignal());
      if (bench.CameraTurned())
        info.warnings.push_back("the main camera turned in a scenario that should hold still");
      if (!bench.HasVbo())
        info.warnings.push_back(
            "the context offers no vertex buffer objects: no \"vbo\" or \"vbo-full\" reference");
      if (!options.reference.empty())
        file.reference =
            AgainstReference(file.results, options.reference, options.methods, info.context.tickMs);
      if (!options.comparePath.empty()) {
        info.compareFile = options.comparePath;
        info.compareMeasured = older.info.context.utc + " on " + older.info.context.host + ", commit " +
                               older.info.context.commit;
        const std::vector<MachineChange> changes =
            MachineChanges(info, file.results, older.info, older.results);
        file.comparison = CompareWithFile(file.results, older.results, changes);
        if (!changes.empty()) {
          std::string list;
          bool everyCase = false;
          for (const MachineChange &change : changes) {
            list += (list.empty() ? "" : ", ") + change.what;
            everyCase = everyCase || change.scenario.empty();
          }
          info.warnings.push_back(
              "the machine changed between the two runs (" + list + "): the drawing methods' " +
              (everyCase ? "verdicts are" : "verdicts in those scenarios are") +
              " inconclusive; compare builds side by side, at the same moment, with --versus");
        }
      }
      CollectNotes(info, file.results, file.reference, file.comparison);
      if (!Publish(options, file, options.comparePath))
        status = kExitFailure;
      if (!info.stoppedBy.empty())
        status = StopStatus();
      else if (status == 0)
        status = ComparisonExitStatus(file.comparison, options.failOnSlower);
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
  WatchStopSignals();
  const std::string unknown = UnknownNames(options);
  if (!unknown.empty()) {
    std::fprintf(stderr, "korvale-bench: %s\nTry 'korvale-bench --list' for the names.\n", unknown.c_str());
    return kExitBadInput;
  }
  const std::string commandLine = CommandLine(argc, argv);
  ResolvePaths(options);
  VersusRequest versus{options, commandLine, ""};
  if (!CheckBeforeRun(options, error, &versus.otherVersion)) {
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
  if (Versus(options)) {
    versus.options = options;
    return RunVersus(versus);
  }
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
  return RunFrames(options, commandLine);
}
