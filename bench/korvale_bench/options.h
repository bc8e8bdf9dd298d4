// The command line of korvale-bench, parsed by the C library's getopt_long: portable, no display
// needed.
#pragma once

#include <string>
#include <vector>

// Exit statuses besides 0 (done) and 1 (the run itself failed: no window, a file not written).
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2; // A mistake on the command line or in an input file, before any frame.
constexpr int kExitSlower = 3;   // --fail-on-slower and at least one "slower" verdict.

struct BenchOptions {
  int width = 800; // The viewer's default window.
  int height = 600;
  // Timed frames per method, scenario and run, rounded up to whole blocks: the number of timed
  // rounds is ceil(frames / blockFrames).
  int frames = 60;
  int blockFrames = 4; // Consecutive frames of one method per turn (--block).
  // At most this many timed seconds per method, scenario and run on average: a scenario's rounds
  // stop once its timed frames took seconds x the number of methods. 0 for no limit.
  double seconds = 0.0;
  int warmup = 1; // Untimed rounds before each scenario's timed ones.
  int runs = 3;   // Repetitions of the whole schedule in this process; with --versus, pairs of processes.
  std::vector<std::string> methods;   // Empty: all. The floor ("0") is always measured.
  std::vector<std::string> scenarios; // Empty: all.
  bool window = false;                // A real X window instead of SDL's offscreen driver.
  bool heapPolicy = true;             // --heap=off: the C library's default heap policy, for comparison.
  std::string jsonPath;
  std::string csvPath;
  std::string svgPath;
  std::string comparePath; // --compare: an earlier --json result.
  bool force = false;      // Compare even results of another window size, renderer or thread count.
  bool failOnSlower = false;
  std::string versusProgram;          // --versus: the other side's korvale-bench.
  std::vector<std::string> versusEnv; // --versus-env: NAME=VALUE for the other side, in order.
  int startupRuns = 0;                // --startup N: start-up runs instead of frame times.
};

// Both sides of --versus run alternately, so either option asks for it.
inline bool Versus(const BenchOptions &options) {
  return !options.versusProgram.empty() || !options.versusEnv.empty();
}

enum class ParseOutcome { Run, Help, Version, List, Error };

// Fills options from argv (argv[0] is the program) in the GNU manner: long options as
// "--name=value" or "--name value", shortened to any unambiguous prefix; short ones "-n 5", "-n5"
// and clustered ("-hV"). On Error, error says what was wrong in one line. --help wins over
// everything, then --version, then --list.
ParseOutcome ParseOptions(int argc, const char *const *argv, BenchOptions &options, std::string &error);

std::string HelpText(const char *program);

// Everything that can be checked before the first frame: each output path writable (an existing
// file is opened for appending and left as it was; a new one is created and removed), the compare
// file readable and a valid result, its window size and LP_NUM_THREADS the same as this run's
// unless --force, --versus with at least 2 runs, the versus program executable and answering --version with
// status 0, each
// --versus-env of the form NAME=VALUE with a non-empty NAME. False with a one-line reason (exit
// with kExitBadInput).
bool CheckBeforeRun(const BenchOptions &options, std::string &error);
