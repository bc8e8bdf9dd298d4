#include "versus.h"

#include "compare.h"
#include "files.h"
#include "interruption.h"
#include "publish.h"
#include "report.h"
#include "runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A child asked to stop has this long to write and go before it is killed.
constexpr std::chrono::milliseconds kChildGrace{500};

struct Side {
  std::string program;
  std::vector<std::string> environment; // NAME=VALUE set for this side only.
  const char *label;
};

enum class ChildEnd { Done, Failed, Stopped };

// One process of one side; its output goes to log, its result to json. Done when it exited with
// status 0; Stopped when a stop signal came first (the child is then ended); Failed with a reason.
ChildEnd RunChild(const Side &side, const std::vector<std::string> &arguments, const std::string &log,
                  std::string &error) {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(side.program.c_str()));
  for (const std::string &argument : arguments)
    argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    error = std::strerror(errno);
    return ChildEnd::Failed;
  }
  if (child == 0) {
    // Ended with this program, however it ends: a killed bench leaves no child measuring on.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
      _exit(127);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    for (const std::string &setting : side.environment) {
      const std::size_t equals = setting.find('=');
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    execv(side.program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  Clock::time_point stopAt{};
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child)
      break;
    if (done < 0 && errno != EINTR) {
      error = std::strerror(errno);
      return ChildEnd::Failed;
    }
    if (StopRequested()) {
      if (stopAt == Clock::time_point{}) {
        kill(child, SIGTERM);
        stopAt = Clock::now();
      } else if (Clock::now() - stopAt > kChildGrace) {
        kill(child, SIGKILL);
      }
    }
    // Seldom enough not to disturb the child's frames on the CPUs they share, often enough to end it
    // well within a second of a stop signal.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (StopRequested())
    return ChildEnd::Stopped;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return ChildEnd::Done;
  std::string text, ignored;
  ReadRegularFile(log, kResultFileLimit, text, ignored);
  const std::size_t last = text.find_last_not_of("\n");
  const std::size_t start = last == std::string::npos ? 0 : text.rfind('\n', last);
  error = (WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
                             : "ended by signal " + std::to_string(WTERMSIG(status))) +
          (last == std::string::npos
               ? ""
               : ": " + text.substr(start == std::string::npos ? 0 : start + 1, last - start));
  return ChildEnd::Failed;
}

// One child and its result file, read back.
ChildEnd RunAndRead(const Side &side, const std::vector<std::string> &arguments, const std::string &stem,
                    ResultsFile &file, std::string &error) {
  const ChildEnd end = RunChild(side, arguments, stem + ".log", error);
  if (end != ChildEnd::Done)
    return end;
  std::string text;
  if (!ReadRegularFile(stem + ".json", kResultFileLimit, text, error) || !ReadResultsJson(text, file, error))
    return ChildEnd::Failed;
  return ChildEnd::Done;
}

// A case of one side over all its processes: every frame and block in process order (block i of a
// scenario's methods still came from the same round of the same process), each process one run.
void MergeCase(CaseResult &into, const CaseResult &from) {
  into.frameMs.insert(into.frameMs.end(), from.frameMs.begin(), from.frameMs.end());
  into.blockMs.insert(into.blockMs.end(), from.blockMs.begin(), from.blockMs.end());
  into.blockWait.insert(into.blockWait.end(), from.blockWait.begin(), from.blockWait.end());
  into.blockClean.insert(into.blockClean.end(), from.blockClean.begin(), from.blockClean.end());
  into.runBlocks.insert(into.runBlocks.end(), from.runBlocks.begin(), from.runBlocks.end());
  into.runMedians.insert(into.runMedians.end(), from.runMedians.begin(), from.runMedians.end());
  into.spanRefreshes += from.spanRefreshes;
}

// One side's processes as one result, for its table and files.
ResultsFile Merge(const std::vector<ResultsFile> &processes) {
  ResultsFile merged;
  if (processes.empty())
    return merged;
  merged.info = processes.front().info;
  merged.info.warnings.clear();
  for (const ResultsFile &process : processes)
    for (const CaseResult &result : process.results) {
      CaseResult *into = nullptr;
      for (CaseResult &existing : merged.results)
        if (existing.scenario == result.scenario && existing.method == result.method)
          into = &existing;
      if (into == nullptr)
        merged.results.push_back(result);
      else
        MergeCase(*into, result);
    }
  for (CaseResult &result : merged.results) {
    result.frame = Summarize(result.frameMs);
    result.medianSpreadPct = MedianSpreadPercent(result.runMedians);
    if (result.frame.median > 0.0)
      result.trianglesPerSecond =
          static_cast<double>(result.trianglesPerFrame) * 1000.0 / result.frame.median;
  }
  merged.info.context.loadEnd = processes.back().info.context.loadEnd;
  double other = 0.0;
  int known = 0;
  for (const ResultsFile &process : processes)
    if (std::isfinite(process.info.context.otherLoad)) {
      other += process.info.context.otherLoad;
      ++known;
    }
  merged.info.context.otherLoad = known > 0 ? other / known : std::nan("");
  FillRatios(merged.results, merged.info.context.tickMs);
  return merged;
}

// Gives an empty path when the link cannot be read; execv then fails and RunChild reports status
// 127.
std::string SelfProgram() {
  std::error_code failed;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
  return failed ? std::string() : self.string();
}

std::string Against(const BenchOptions &options) {
  std::string text = options.versusProgram.empty() ? "this program" : options.versusProgram;
  for (const std::string &setting : options.versusEnv)
    text += " " + setting;
  return text;
}

double Elapsed(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

} // namespace

std::vector<std::string> ChildArguments(const BenchOptions &options, const std::string &jsonPath) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.17g", options.seconds);
  std::vector<std::string> arguments = {
      "--size=" + std::to_string(options.width) + "x" + std::to_string(options.height),
      "--frames=" + std::to_string(options.frames),
      "--block=" + std::to_string(options.blockFrames),
      std::string("--seconds=") + seconds,
      "--warmup=" + std::to_string(options.warmup),
      "--runs=1",
      "--precision=0",
      "--max-wait=" + std::to_string(options.maxWaitPct),
      "--json=" + jsonPath,
  };
  for (const std::string &method : options.methods)
    arguments.push_back("--method=" + method);
  for (const std::string &scenario : options.scenarios)
    arguments.push_back("--scenario=" + scenario);
  if (options.window)
    arguments.push_back("--window");
  if (!options.heapPolicy)
    arguments.push_back("--heap=off");
  return arguments;
}

int RunVersus(const VersusRequest &request) {
  const BenchOptions &options = request.options;
  const TemporaryDirectory directory("korvale-bench-versus");
  if (directory.Path().empty()) {
    std::fprintf(stderr, "korvale-bench: cannot make a temporary directory: %s\n", std::strerror(errno));
    return kExitFailure;
  }
  const Side sides[2] = {
      {SelfProgram(), {}, "this"},
      {options.versusProgram.empty() ? SelfProgram() : options.versusProgram, options.versusEnv, "other"}};
  auto stopStatus = [] { return 128 + StopSignal(); };

  // Before any measured process: the other side draws one frame and writes a result this bench
  // reads, or the run stops here with its reason.
  {
    BenchOptions probe = options;
    probe.frames = probe.blockFrames = 1;
    probe.warmup = 0;
    probe.methods = {"0"};
    probe.scenarios = {"start"};
    const std::string stem = directory.Path() + "/probe";
    ResultsFile file;
    std::string error;
    const ChildEnd end = RunAndRead(sides[1], ChildArguments(probe, stem + ".json"), stem, file, error);
    if (end == ChildEnd::Stopped)
      return stopStatus();
    if (end == ChildEnd::Failed) {
      std::fprintf(stderr, "korvale-bench: the other side (%s) cannot draw a one-frame scenario: %s\n",
                   Against(options).c_str(), error.c_str());
      return kExitBadInput;
    }
  }

  std::vector<std::string> scenarios = options.scenarios;
  if (scenarios.empty())
    for (const Scenario &scenario : AllScenarios())
      scenarios.push_back(scenario.name);
  const int leastPairs = RunsOf(options);
  const Clock::time_point began = Clock::now();
  const bool progress = isatty(STDERR_FILENO) != 0;
  // Per side, one result per process; process i of each side ran next to the other's process i.
  std::vector<ResultsFile> processes[2];
  std::vector<std::vector<CaseResult>> perPair[2];
  int process = 0;
  std::vector<std::string> order;
  // What each side's processes noted, and how many of them there were: folded into the notes.
  std::map<std::string, int> processNotes[2];
  int processCount[2] = {0, 0};
  bool budgetSpent = false, stopped = false;
  std::vector<ComparisonRow> rows;
  for (int pair = 0; !stopped; ++pair) {
    // After the least pairs, only the scenarios whose intervals are still too wide.
    std::vector<std::string> next;
    for (const std::string &scenario : scenarios) {
      bool wanted = pair < leastPairs;
      if (!wanted && options.precisionPct > 0.0)
        for (const ComparisonRow &row : rows)
          if (row.scenario == scenario && row.judgement.reason != "contention" &&
              (row.judgement.verdict == Verdict::Inconclusive ||
               !(RelativeHalfWidth(row.ratio) <= options.precisionPct / 100.0)))
            wanted = true;
      if (wanted)
        next.push_back(scenario);
    }
    if (next.empty())
      break;
    ResultsFile pairFiles[2];
    bool whole = true;
    for (std::size_t s = 0; s < next.size() && !stopped; ++s) {
      if (pair >= leastPairs && Elapsed(began) > options.maxSeconds) {
        budgetSpent = true;
        whole = false;
        break;
      }
      BenchOptions one = options;
      one.scenarios = {next[s]};
      // One process per side and scenario, so that the two sides measure a scenario seconds apart,
      // not a whole schedule apart; the side that goes first alternates (A B, B A, ...), so that a
      // steady drift of the machine favours neither.
      for (int turn = 0; turn < 2; ++turn) {
        const int which = static_cast<int>((pair + s + static_cast<std::size_t>(turn)) % 2);
        const Side &side = sides[which];
        const std::string stem = directory.Path() + "/" + side.label + "-" + std::to_string(++process);
        if (progress)
          std::fprintf(stderr, "\rkorvale-bench: pair %d (at least %d), %s side, %-10s %6.1f s\033[K",
                       pair + 1, leastPairs, side.label, next[s].c_str(), Elapsed(began));
        ResultsFile file;
        std::string error;
        order.push_back(std::string(side.label) + " " + next[s]);
        const ChildEnd end = RunAndRead(side, ChildArguments(one, stem + ".json"), stem, file, error);
        if (end == ChildEnd::Stopped) {
          stopped = true;
          whole = false;
          break;
        }
        if (end == ChildEnd::Failed) {
          if (progress)
            std::fprintf(stderr, "\n");
          std::fprintf(stderr, "korvale-bench: the %s side's process (%s, %s) failed: %s\n", side.label,
                       side.program.c_str(), next[s].c_str(), error.c_str());
          return kExitFailure;
        }
        for (const std::string &note : file.info.warnings)
          ++processNotes[which][note];
        ++processCount[which];
        if (s == 0)
          pairFiles[which].info = file.info;
        pairFiles[which].results.insert(pairFiles[which].results.end(), file.results.begin(),
                                        file.results.end());
      }
    }
    // A pair counts with the scenarios both sides finished.
    for (int which = 0; which < 2; ++which)
      if (!pairFiles[which].results.empty()) {
        processes[which].push_back(pairFiles[which]);
        perPair[which].push_back(pairFiles[which].results);
      }
    if (perPair[0].size() != perPair[1].size()) {
      // The stop came between the two sides of a scenario: that pair is not whole.
      for (int which = 0; which < 2; ++which)
        while (perPair[which].size() > std::min(perPair[0].size(), perPair[1].size())) {
          perPair[which].pop_back();
          processes[which].pop_back();
        }
    }
    rows = CompareVersus(perPair[0], perPair[1]);
    if (!whole && !stopped)
      break;
  }
  if (progress)
    std::fprintf(stderr, "\r\033[K");
  if (perPair[0].empty()) {
    if (stopped)
      std::fprintf(stderr,
                   "korvale-bench: stopped by %s before a pair of processes was done: nothing written\n",
                   StopSignalName(StopSignal()));
    return stopped ? stopStatus() : kExitFailure;
  }

  ResultsFile merged = Merge(processes[0]);
  merged.comparison = rows;
  RunInfo &info = merged.info;
  info.context.commandLine = request.commandLine;
  info.runs = static_cast<int>(perPair[0].size());
  info.precision = options.precisionPct / 100.0;
  info.maxSeconds = options.maxSeconds;
  info.budgetSpent = budgetSpent;
  info.seconds = Elapsed(began);
  info.versusProgram = options.versusProgram.empty() ? "" : options.versusProgram;
  info.versusVersion = request.otherVersion;
  info.versusEnv = options.versusEnv;
  info.versusOrder = order;
  if (stopped)
    info.stoppedBy = StopSignalName(StopSignal());
  // What the two sides' contexts differ in (with --versus-env, what the environment changed).
  for (const std::string &difference :
       ContextDifferences(processes[0].front().info.context, processes[1].front().info.context))
    info.warnings.push_back("the two sides differ in " + difference);
  for (int which = 0; which < 2; ++which)
    for (const auto &[note, count] : processNotes[which]) {
      info.warnings.push_back(std::string(sides[which].label) + " side, " + std::to_string(count) + " of " +
                              std::to_string(processCount[which]) + " processes: " + note);
      ++info.processNotes;
    }
  CollectNotes(info, merged.results, {}, merged.comparison);
  const bool written = Publish(options, merged, Against(options));
  if (stopped)
    return stopStatus();
  const int verdict = ComparisonExitStatus(merged.comparison, options.failOnSlower);
  return verdict != 0 ? verdict : (written ? 0 : kExitFailure);
}
