/*
 * Measures two sides, which may differ in program or environment, by running the benchmark as
 * child processes one at a time, and compares them. RunVersus walks through pairs and scenarios,
 * starts processes through RunChild with the flags from ChildArguments and reads back the JSON
 * they leave in a temporary directory. Append gathers a pair's scenarios into one result per side.
 * Merge then joins this side's pairs for the table and the files, while the comparison works on
 * the separate pairs. A failed process ends the schedule, and the directory is removed before
 * results are printed.
 */
#include "versus.h"

#include "compare.h"
#include "report.h"
#include "runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// RunVersus keeps this side at index 0 and the other at index 1. The files of both have equal
// length, and equal indexes come from the same pair.
struct Side {
  std::string program;
  std::vector<std::string> environment; // NAME=VALUE set for this side only.
  const char *label;
  std::vector<ResultsFile> files; // One per process, in order.
};

// One process of one side; its output goes to log, its result to json. False with a reason.
bool RunChild(const Side &side, const std::vector<std::string> &arguments, const std::string &log,
              std::string &error) {
  // These pointers refer into side.program and arguments, which must stay unchanged until execv;
  // the closing null ends the list.
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(side.program.c_str()));
  for (const std::string &argument : arguments)
    argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (child == 0) {
    // The descriptor itself closes on exec, but the copies dup2 makes do not inherit that flag, so
    // the new program writes to the log. If the log cannot be opened, the child goes on with the
    // parent's output streams.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    // Set after the fork, so neither the parent nor the other side sees these settings. The split
    // is at the first '=', so a value may contain further ones.
    for (const std::string &setting : side.environment) {
      const std::size_t equals = setting.find('=');
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    execv(side.program.c_str(), argv.data());
    // Reached only when execv failed. _exit skips the parent's exit handlers and stdio buffers,
    // which the child holds copies of; the parent sees status 127.
    _exit(127);
  }
  int status = 0;
  // A signal may interrupt the wait while the child still runs, so EINTR waits again.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      error = std::strerror(errno);
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return true;
  std::string text;
  ReadTextFile(log, text);
  const std::size_t last = text.find_last_not_of("\n");
  const std::size_t start = last == std::string::npos ? 0 : text.rfind('\n', last);
  error =
      (WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
                         : "ended by signal " + std::to_string(WTERMSIG(status))) +
      (last == std::string::npos ? ""
                                 : ": " + text.substr(start == std::string::npos ? 0 : start + 1, last + 1));
  return false;
}

// One side's processes as one result: every frame and block in process order, so that block i of
// a scenario's methods still came from the same round.
ResultsFile Merge(const std::vector<ResultsFile> &files) {
  ResultsFile merged = files.front();
  for (std::size_t f = 1; f < files.size(); ++f) {
    for (std::size_t c = 0; c < merged.results.size() && c < files[f].results.size(); ++c) {
      CaseResult &into = merged.results[c];
      const CaseResult &from = files[f].results[c];
      into.frameMs.insert(into.frameMs.end(), from.frameMs.begin(), from.frameMs.end());
      into.blockMs.insert(into.blockMs.end(), from.blockMs.begin(), from.blockMs.end());
      into.runBlocks.insert(into.runBlocks.end(), from.runBlocks.begin(), from.runBlocks.end());
      into.runMedians.insert(into.runMedians.end(), from.runMedians.begin(), from.runMedians.end());
      into.spanRefreshes += from.spanRefreshes;
    }
    for (const std::string &warning : files[f].info.warnings)
      if (warning.find("load average") == std::string::npos) // The first process's say it for all.
        merged.info.warnings.push_back(warning);
  }
  // Figures derived from samples are computed anew from the joined lists, since medians of
  // separate processes cannot be combined. With times in milliseconds, 2000 triangles at a median
  // of 4 ms give 500000 per second.
  for (CaseResult &result : merged.results) {
    result.frame = Summarize(result.frameMs);
    result.medianSpreadPct = MedianSpreadPercent(result.runMedians);
    if (result.frame.median > 0.0)
      result.trianglesPerSecond =
          static_cast<double>(result.trianglesPerFrame) * 1000.0 / result.frame.median;
  }
  // Each process ran with --runs=1, so the number of files is the number of runs. The context
  // keeps the first file's start and takes the load at the end from the last one.
  merged.info.runs = static_cast<int>(files.size());
  merged.info.context.loadEnd = files.back().info.context.loadEnd;
  FillRatios(merged.results);
  return merged;
}

// One scenario's process into its pair's result. The first brings the run's information; the
// others add their cases, their intervals' warnings and the load at their end.
void Append(ResultsFile &pair, ResultsFile file, bool first) {
  if (first) {
    pair = std::move(file);
    return;
  }
  pair.results.insert(pair.results.end(), file.results.begin(), file.results.end());
  for (const std::string &warning : file.info.warnings)
    if (warning.find("load average") == std::string::npos)
      pair.info.warnings.push_back(warning);
  pair.info.context.loadEnd = file.info.context.loadEnd;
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

bool WriteText(const std::string &path, const std::string &text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  // Closing before the test makes errors from the final flush count as well, such as a full disk.
  file.close();
  if (!file)
    std::fprintf(stderr, "korvale-bench: cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

} // namespace

std::vector<std::string> ChildArguments(const BenchOptions &options, const std::string &jsonPath) {
  char seconds[32];
  // 17 significant digits carry a double through text without changing its value.
  std::snprintf(seconds, sizeof seconds, "%.17g", options.seconds);
  std::vector<std::string> arguments = {
      "--size=" + std::to_string(options.width) + "x" + std::to_string(options.height),
      "--frames=" + std::to_string(options.frames),
      "--block=" + std::to_string(options.blockFrames),
      std::string("--seconds=") + seconds,
      "--warmup=" + std::to_string(options.warmup),
      "--runs=1",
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

int RunVersus(const BenchOptions &options) {
  // Under TMPDIR, where the user keeps temporary files.
  std::error_code noTemporary;
  std::filesystem::path base = std::filesystem::temp_directory_path(noTemporary);
  std::string pattern =
      ((noTemporary ? std::filesystem::path("/tmp") : base) / "korvale-bench-versus-XXXXXX").string();
  // mkdtemp replaces the X's in pattern itself, so the string holds the real directory name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "korvale-bench: cannot make a temporary directory: %s\n", std::strerror(errno));
    return kExitFailure;
  }
  const std::filesystem::path directory = pattern;
  Side sides[2] = {{SelfProgram(), {}, "this", {}},
                   {options.versusProgram.empty() ? SelfProgram() : options.versusProgram,
                    options.versusEnv,
                    "other",
                    {}}};
  std::vector<std::string> scenarios = options.scenarios;
  if (scenarios.empty())
    for (const Scenario &scenario : AllScenarios())
      scenarios.push_back(scenario.name);
  // Only for the progress message: 3 runs of 4 scenarios make 2 * 3 * 4 = 24 processes.
  const int processes = 2 * options.runs * static_cast<int>(scenarios.size());
  int status = 0;
  int process = 0;
  // One process per side and scenario, so that the two sides measure a scenario seconds apart, not
  // a whole schedule apart; the side that goes first alternates (A B, B A, ...), so that a steady
  // drift of the machine favours neither. A pair's processes together make one result per side.
  for (int pair = 0; pair < options.runs && status == 0; ++pair) {
    ResultsFile pairFiles[2];
    for (std::size_t s = 0; s < scenarios.size() && status == 0; ++s) {
      BenchOptions one = options;
      one.scenarios = {scenarios[s]};
      for (int turn = 0; turn < 2 && status == 0; ++turn) {
        // In pair 0 the first scenario runs sides 0, 1 and the second 1, 0; pair 1 turns both
        // round. Adding s alternates the order within a pair too, so even a single pair does not
        // always start with the same side.
        const int which = static_cast<int>((pair + s + turn) % 2);
        Side &side = sides[which];
        // The running number keeps the names apart, so that a result left by an earlier process
        // cannot be read as this one's. It is used before the message raises it: process 1 writes
        // this-0.json.
        const std::string stem =
            (directory / (std::string(side.label) + "-" + std::to_string(process))).string();
        std::fprintf(stderr, "korvale-bench: process %d of %d, %s side, %s\n", ++process, processes,
                     side.label, scenarios[s].c_str());
        std::string error, text;
        ResultsFile file;
        // The order matters: the result is read only after the child ended with status 0. A file
        // that cannot be read may leave error empty, which the message shows as "no result".
        if (!RunChild(side, ChildArguments(one, stem + ".json"), stem + ".log", error) ||
            !ReadTextFile(stem + ".json", text) || !ReadResultsJson(text, file, error)) {
          std::fprintf(stderr, "korvale-bench: the %s side's process (%s) failed: %s\n", side.label,
                       side.program.c_str(), error.empty() ? "no result" : error.c_str());
          status = kExitFailure;
          break;
        }
        Append(pairFiles[which], std::move(file), s == 0);
      }
    }
    // Stored only once both sides have finished all scenarios, which keeps the two lists in step.
    for (int which = 0; which < 2 && status == 0; ++which)
      sides[which].files.push_back(std::move(pairFiles[which]));
  }
  // Runs after a failure as well; an error while removing the directory does not change the
  // outcome.
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  if (status != 0)
    return status;

  std::vector<std::vector<CaseResult>> thisSide, otherSide;
  for (const ResultsFile &file : sides[0].files)
    thisSide.push_back(file.results);
  for (const ResultsFile &file : sides[1].files)
    otherSide.push_back(file.results);
  ResultsFile merged = Merge(sides[0].files);
  // Gets the pairs unmerged, entry p of both lists being from the same pair, so that the
  // comparison can use the spread between pairs.
  merged.comparison = CompareVersus(thisSide, otherSide);
  // What the two sides' contexts differ in (with --versus-env, what the environment changed).
  const std::vector<std::string> differences =
      ContextDifferences(sides[0].files.front().info.context, sides[1].files.front().info.context);
  // Merge saw only this side's files, so the other side's warnings are added here, marked with
  // where they came from.
  for (const ResultsFile &file : sides[1].files)
    for (const std::string &warning : file.info.warnings)
      merged.info.warnings.push_back("other side: " + warning);
  for (const std::string &warning : merged.info.warnings)
    std::fprintf(stderr, "korvale-bench: warning: %s\n", warning.c_str());
  WriteTable(stdout, merged.info, merged.results);
  std::printf("\n");
  WriteComparisonTable(stdout, merged.comparison, Against(options), differences);
  // The &= still attempts the later files after one could not be written.
  bool written = true;
  if (!options.jsonPath.empty())
    written &= WriteText(options.jsonPath, JsonText(merged));
  if (!options.csvPath.empty())
    written &= WriteText(options.csvPath, CsvText(merged.results));
  if (!options.svgPath.empty())
    written &= WriteText(options.svgPath, SvgText(merged.info, merged.results));
  // The comparison's status takes precedence; a file that could not be written shows in the exit
  // status only when that is 0.
  const int verdict = ComparisonExitStatus(merged.comparison, options.failOnSlower);
  return verdict != 0 ? verdict : (written ? 0 : kExitFailure);
}
