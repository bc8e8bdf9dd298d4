// The command line of korvale-bench, parsed by the C library's getopt_long: portable, no display
// needed.
#pragma once

#include <string>
#include <vector>

// Exit statuses besides 0 (done) and 1 (the run itself failed: no window, a file not written); a
// stop signal gives 128 + its number (130 SIGINT, 143 SIGTERM, 129 SIGHUP).
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2; // A mistake on the command line or in an input file, before any frame.
constexpr int kExitSlower = 3;   // --fail-on-slower and at least one "slower" verdict.

// Runs of each scenario at least, and pairs of processes for --versus: the fewest that give an
// interval worth judging by (Student's t with 3 and 5 degrees of freedom).
constexpr int kDefaultRuns = 4;
constexpr int kDefaultVersusPairs = 6;
// The half width runs are added for, in percent: a change of twice that is then found nearly
// always, so a quiet machine tells 3 %.
constexpr double kDefaultPrecisionPct = 1.5;
constexpr double kDefaultMaxSeconds = 600.0;
// An idle machine's blocks wait under a tenth of the time; beside as many busy loops as the process
// has CPUs, half the time and more.
constexpr double kDefaultMaxWaitPct = 25.0;

struct BenchOptions {
  int width = 800; // The viewer's default window.
  int height = 600;
  // Timed frames per method, scenario and run, rounded up to whole blocks: the number of timed
  // rounds of a run is ceil(frames / blockFrames).
  int frames = 32;
  int blockFrames = 4; // Consecutive frames of one method per turn (--block).
  // At most this many timed seconds per method, scenario and run on average: a run's rounds stop
  // once its timed frames took seconds x the number of methods. 0 for no limit.
  double seconds = 0.0;
  int warmup = 1; // Untimed rounds before each run's timed ones.
  // Runs of each scenario at least (more are added for the precision); with --versus, pairs of
  // processes. Until set, kDefaultRuns or kDefaultVersusPairs.
  int runs = 0;
  double precisionPct = kDefaultPrecisionPct; // 0: no runs added.
  double maxSeconds = kDefaultMaxSeconds;     // The budget for the runs added.
  // A block whose threads waited for a CPU more than this share of their runnable time is taken as
  // preempted and left out (100: every block kept).
  double maxWaitPct = kDefaultMaxWaitPct;
  std::vector<std::string> methods;   // Empty: all. The floor ("0") is always measured.
  std::vector<std::string> scenarios; // Empty: all.
  std::string reference;              // --reference: judge every method against this one.
  bool window = false;                // A real X window instead of SDL's offscreen driver.
  bool heapPolicy = true;             // --heap=off: the C library's default heap policy.
  bool verbose = false;               // Every note in full, and the children's.
  std::string jsonPath;               // "-": standard output.
  std::string csvPath;
  std::string svgPath;
  std::string markdownPath;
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

// The runs (or pairs) asked for, or the default.
inline int RunsOf(const BenchOptions &options) {
  return options.runs > 0 ? options.runs : Versus(options) ? kDefaultVersusPairs : kDefaultRuns;
}

enum class ParseOutcome { Run, Help, Version, List, Error };

// Fills options from argv (argv[0] is the program) in the GNU manner: long options as
// "--name=value" or "--name value", shortened to any unambiguous prefix; short ones "-n 5", "-n5"
// and clustered ("-hV"). On Error, error says what was wrong in one line. --help wins over
// everything, then --version, then --list.
ParseOutcome ParseOptions(int argc, const char *const *argv, BenchOptions &options, std::string &error);

std::string HelpText(const char *program);

// The command line as typed, each argument quoted for a POSIX shell where it needs it.
std::string CommandLine(int argc, const char *const *argv);

// Everything that can be checked before the first frame: the outputs (each writable without
// touching what is there, no two the same file, at most one standard output), the compare file (a
// regular file of a sane size holding a valid result of this window size and LP_NUM_THREADS unless
// --force), --fail-on-slower only with something to compare, --reference not with --versus,
// --versus with at least 2 pairs, the versus program executable and answering --version with
// status 0 (what it said goes to versionText), each --versus-env of the form NAME=VALUE with a
// non-empty NAME. False with a one-line reason (exit with kExitBadInput).
bool CheckBeforeRun(const BenchOptions &options, std::string &error, std::string *versionText = nullptr);
