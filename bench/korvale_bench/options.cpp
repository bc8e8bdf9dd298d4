/*
 * Turns the command line into a BenchOptions and then checks that the run it asks for can start.
 * ParseOptions walks argv with getopt_long and hands each option to Apply, which converts the
 * value through ParseInt, ParseReal or ParseSize and refuses what is out of range. CheckBeforeRun
 * comes second, on the filled options: it looks at combinations of options, the output paths, the
 * --compare file and the --versus program, which it starts once. Neither prints anything; each
 * stops at the first mistake and hands back one line of text. The scan keeps its position in
 * getopt's global variables, so two scans must not overlap.
 */
#include "options.h"

#include "files.h"
#include "report.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <getopt.h>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Values of the long options that have no short form.
enum LongOnly {
  // Starts above every value a char can have, so a long-only option never equals a short option's
  // letter. Spelling relies on the same limit of 256 to tell which values it can print as a single
  // letter.
  kWindow = 256,
  kJson,
  kCsv,
  kSvg,
  kCompare,
  kForce,
  kFailOnSlower,
  kVersus,
  kVersusEnv,
  kStartup,
  kHeap,
  kPrecision,
  kMaxSeconds,
  kReference,
  kMarkdown,
  kMaxWait,
};

// "+": stop at the first argument that is not an option (it is refused, not skipped); ":": report
// a missing value apart from an unknown option.
constexpr char kShortOptions[] = "+:hVlvs:n:b:t:w:r:m:S:";

// The null third column makes getopt_long return the fourth, so "--frames" and "-n" both reach
// Apply as 'n'. An option added here needs a case in Apply too, or its value is accepted and
// dropped by the final return. The row of zeros ends the table.
constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"list", no_argument, nullptr, 'l'},
    {"verbose", no_argument, nullptr, 'v'},
    {"size", required_argument, nullptr, 's'},
    {"frames", required_argument, nullptr, 'n'},
    {"block", required_argument, nullptr, 'b'},
    {"seconds", required_argument, nullptr, 't'},
    {"warmup", required_argument, nullptr, 'w'},
    {"runs", required_argument, nullptr, 'r'},
    {"method", required_argument, nullptr, 'm'},
    {"scenario", required_argument, nullptr, 'S'},
    {"window", no_argument, nullptr, kWindow},
    {"json", required_argument, nullptr, kJson},
    {"csv", required_argument, nullptr, kCsv},
    {"svg", required_argument, nullptr, kSvg},
    {"compare", required_argument, nullptr, kCompare},
    {"force", no_argument, nullptr, kForce},
    {"fail-on-slower", no_argument, nullptr, kFailOnSlower},
    {"versus", required_argument, nullptr, kVersus},
    {"versus-env", required_argument, nullptr, kVersusEnv},
    {"startup", required_argument, nullptr, kStartup},
    {"heap", required_argument, nullptr, kHeap},
    {"precision", required_argument, nullptr, kPrecision},
    {"max-seconds", required_argument, nullptr, kMaxSeconds},
    {"reference", required_argument, nullptr, kReference},
    {"markdown", required_argument, nullptr, kMarkdown},
    {"max-wait", required_argument, nullptr, kMaxWait},
    {nullptr, 0, nullptr, 0},
};

// Takes the text only if all of it is one decimal number: strtol stops at the first character it
// can't use, so "12x" leaves end on the 'x' and is refused. On failure out keeps its former value.
bool ParseInt(const char *text, int low, int high, int &out) {
  if (text == nullptr || *text == '\0')
    return false;
  char *end = nullptr;
  // strtol sets errno on overflow but never clears it, so an older error would otherwise refuse a
  // good number.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high)
    return false;
  // The cast loses nothing: the value was compared with the int bounds while still a long.
  out = static_cast<int>(value);
  return true;
}

// Like ParseInt, but errno is not needed: a number too large comes back as infinity, which
// isfinite refuses together with a typed "inf" or "nan". Both bounds are inclusive.
bool ParseReal(const char *text, double low, double high, double &out) {
  if (text == nullptr || *text == '\0')
    return false;
  char *end = nullptr;
  const double value = std::strtod(text, &end);
  if (*end != '\0' || !std::isfinite(value) || value < low || value > high)
    return false;
  out = value;
  return true;
}

// Splits at the first x: "800x600" gives 800 and 600, while "800x600x2" leaves "600x2" for the
// second ParseInt, which refuses it. A missing side is an empty text and is refused as well.
bool ParseSize(const std::string &text, int &width, int &height) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos)
    return false;
  int w = 0;
  int h = 0;
  if (!ParseInt(text.substr(0, x).c_str(), 1, 16384, w) || !ParseInt(text.substr(x + 1).c_str(), 1, 16384, h))
    return false;
  // Stored only once both sides are good, so a bad height does not leave a new width behind.
  width = w;
  height = h;
  return true;
}

// The option as the user spelled it, for messages: "--frames" or "-n".
std::string Spelling(int value, const char *argument) {
  // A long option is quoted without its value: "--frames=5" becomes "--frames". A shortened prefix
  // stays as it was typed.
  if (argument != nullptr && std::strncmp(argument, "--", 2) == 0) {
    const char *equals = std::strchr(argument, '=');
    return equals != nullptr ? std::string(argument, equals) : std::string(argument);
  }
  // A short option is named by its letter, not by the whole argument, which may be a cluster: for
  // "-vn5" with a bad value the message says "-n".
  if (value > 0 && value < 256)
    return std::string("-") + static_cast<char>(value);
  return argument != nullptr ? argument : "?";
}

// Stores one option; false means its value was refused, and ParseOptions then words the message.
// Given twice, a single-valued option keeps the last value, while methods, scenarios and
// --versus-env settings add up. Some cases store before they check, so the options are not to be
// used after a false.
bool Apply(int value, const char *argument, BenchOptions &options) {
  // getopt leaves the argument null for an option that takes none; text is then empty.
  const std::string text = argument != nullptr ? argument : "";
  constexpr int kMost = 1000000;
  switch (value) {
  case 's':
    return ParseSize(text, options.width, options.height);
  case 'n':
    return ParseInt(argument, 1, kMost, options.frames);
  case 'b':
    return ParseInt(argument, 1, 1000, options.blockFrames);
  case 't':
    return ParseReal(argument, 0.0, 1e6, options.seconds);
  case 'w':
    return ParseInt(argument, 0, kMost, options.warmup);
  case 'r':
    // 0 is refused because BenchOptions uses it for "not set", which RunsOf replaces with the
    // default.
    return ParseInt(argument, 1, kMost, options.runs);
  case 'm':
    // The name is checked against the methods --list shows, which the measuring half knows.
    if (text.empty())
      return false;
    options.methods.push_back(text);
    return true;
  case 'S':
    if (text.empty())
      return false;
    options.scenarios.push_back(text);
    return true;
  case kWindow:
    options.window = true;
    return true;
  case kJson:
    // An empty path means "not asked for" to the code that reads the options, so "--json=" is
    // refused here instead of being silently ignored. The same holds for the other paths and names
    // below.
    options.jsonPath = text;
    return !text.empty();
  case kCsv:
    options.csvPath = text;
    return !text.empty();
  case kSvg:
    options.svgPath = text;
    return !text.empty();
  case kCompare:
    options.comparePath = text;
    return !text.empty();
  case kForce:
    options.force = true;
    return true;
  case kFailOnSlower:
    options.failOnSlower = true;
    return true;
  case kVersus:
    options.versusProgram = text;
    return !text.empty();
  case kVersusEnv:
    options.versusEnv.push_back(text); // Its form is checked before the run, with the rest.
    return true;
  case kStartup:
    return ParseInt(argument, 1, 10000, options.startupRuns);
  case kHeap:
    if (text != "on" && text != "off")
      return false;
    options.heapPolicy = text == "on";
    return true;
  case kPrecision:
    return ParseReal(argument, 0.0, 50.0, options.precisionPct);
  case kMaxSeconds:
    // A budget of 0 is refused; adding no runs is asked for with --precision=0.
    return ParseReal(argument, 1e-3, 1e6, options.maxSeconds) && options.maxSeconds > 0.0;
  case kReference:
    options.reference = text;
    return !text.empty();
  case kMarkdown:
    options.markdownPath = text;
    return !text.empty();
  case kMaxWait:
    return ParseReal(argument, 0.0, 100.0, options.maxWaitPct);
  case 'v':
    options.verbose = true;
    return true;
  }
  return true; // -h, -V, -l: no value.
}

} // namespace

// Calls getopt_long until it returns -1, and applies each option as it comes. An error or -h
// returns at once, leaving the rest of the line unread; -V and -l only change the outcome, so a
// mistake after them is still reported.
ParseOutcome ParseOptions(int argc, const char *const *argv, BenchOptions &options, std::string &error) {
  // getopt_long wants writable pointers; with "+" it never moves them, and the strings stay argv's.
  std::vector<char *> arguments;
  for (int index = 0; index < argc; ++index)
    arguments.push_back(const_cast<char *>(argv[index]));
  // Ends the list with a null pointer, as the argv given to main does.
  arguments.push_back(nullptr);

  ParseOutcome outcome = ParseOutcome::Run;
  // Keeps getopt from printing messages of its own; the caller gets the text in error instead.
  opterr = 0;
  optind = 0; // Starts the scan afresh, including inside a cluster left half read.
  for (;;) {
    // Noted before the call, because getopt_long moves optind past the option and its separate
    // value. For "-n 5" it goes from 1 to 3, and argument 1 is the one to quote. Inside a cluster
    // it stays put until the last letter is read. The 0 set above means the scan begins at 1.
    const int previous = optind == 0 ? 1 : optind;
    const int value = getopt_long(argc, arguments.data(), kShortOptions, kLongOptions, nullptr);
    if (value == -1)
      break;
    // The argument this option came from: the one getopt stepped over, or the cluster it is in.
    const char *from = previous < argc ? argv[previous] : nullptr;
    // For a long option, optopt tells the two mistakes apart: with "--list=x" it holds the
    // option's value, 'l', and with an unknown or ambiguous name it is 0. For a short option it is
    // the offending letter.
    if (value == '?') {
      if (from != nullptr && std::strncmp(from, "--", 2) == 0)
        error = optopt != 0 ? "option '" + Spelling(optopt, from) + "' doesn't allow an argument"
                            : "unrecognized or ambiguous option '" + Spelling(0, from) + "'";
      else
        error = std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
      return ParseOutcome::Error;
    }
    if (value == ':') {
      error = "option '" + Spelling(optopt, from) + "' requires an argument";
      return ParseOutcome::Error;
    }
    if (!Apply(value, optarg, options)) {
      error = "invalid argument '" + std::string(optarg != nullptr ? optarg : "") + "' for '" +
              Spelling(value, from) + "'";
      return ParseOutcome::Error;
    }
    if (value == 'h')
      return ParseOutcome::Help;
    // --version beats --list in either order: it overwrites List here, and the test below keeps a
    // later -l from replacing it.
    if (value == 'V')
      outcome = ParseOutcome::Version;
    else if (value == 'l' && outcome != ParseOutcome::Version)
      outcome = ParseOutcome::List;
  }
  // The scan ended before the end of the line, at a word that is no option or just after "--". The
  // program takes no such arguments, so the first one is reported.
  if (optind < argc) {
    error = std::string("unexpected argument '") + argv[optind] + "'";
    return ParseOutcome::Error;
  }
  return outcome;
}

// The defaults in this text are typed out, not taken from the constants: a change to kDefaultRuns,
// kDefaultPrecisionPct, kDefaultMaxWaitPct or an initial value in BenchOptions must be repeated
// here. The text is a raw string, so its line breaks and spaces are printed as they stand.
std::string HelpText(const char *program) {
  return std::string("Usage: ") + program + " [OPTION]...\n" +
         R"(Frame times of the viewer's four drawing methods, beside reference paths and the floor of
an empty frame, in the viewer's own window, scene and frame composition. The methods of a
scenario take turns in short blocks, in an order balanced over the rounds, so that all of them
see the same machine; each is reported against the reference that draws the same triangles,
with a 95 % interval over the runs. Runs are added until every interval is within the precision
or the time budget is spent. Installed, it draws on the installed data from any directory;
otherwise on data/ in the working directory. Its files are written where it is started.

  -s, --size=WxH         window size in pixels (default 800x600)
  -n, --frames=N         timed frames per method, scenario and run, in whole blocks (default 32)
  -b, --block=N          frames of one method per turn (default 4)
  -t, --seconds=S        stop a run's rounds once they took S seconds per method; 0: no
                         limit (default 0)
  -w, --warmup=N         untimed rounds before each run's timed ones (default 1)
  -r, --runs=N           runs of each scenario at least (default 4); with --versus, pairs of
                         processes, at least 2 (default 6)
      --precision=PCT    add runs (or pairs) until every interval is within +-PCT % (default
                         1.5); 0: add none
      --max-seconds=S    the budget for the runs added (default 600)
      --max-wait=PCT     leave out a block whose threads waited for a CPU more than PCT %
                         of the time they could run (default 25; 100 keeps every block)
  -m, --method=M         a method by name, as --list shows them; repeatable (default all;
                         the floor, method 0, is always measured)
      --reference=M      judge every method measured against M, in the same run
  -S, --scenario=NAME    a scenario by name; repeatable (default all)
  -l, --list             list the scenarios and methods, one line each, and exit
      --window           draw in a real X window (needs DISPLAY) instead of off screen
      --json=FILE        write the results as JSON, every block's figure included
      --csv=FILE         write the results as CSV
      --markdown=FILE    write the tables as Markdown
      --svg=FILE         write a chart: milliseconds per method, and the comparison
                         (FILE "-" for one of them: standard output; the table then goes
                         to standard error)
      --compare=OLD.json compare with an earlier --json result: each method's ratio to its
                         in-run reference, this run against OLD
      --force            compare even with a result of another window size, renderer or
                         LP_NUM_THREADS (the table says so)
      --versus=PROGRAM   run PROGRAM (another korvale-bench) alternately with this one, one
                         process per side, scenario and pair, and compare case by case
      --versus-env=NAME=VALUE
                         set NAME=VALUE for the other side of --versus; repeatable; without
                         --versus the other side is this program
      --fail-on-slower   with --compare or --versus: exit with status 3 when a case is
                         "slower" taken together with every case judged (its interval
                         widened for their number: unchanged code fails 1 run in 20 at most)
      --startup=N        time N start-ups of the viewer to its first frame against the floor
      --heap=on|off      off: the C library's default heap policy, to measure what it costs
  -v, --verbose          every note in full, not just their summary
  -h, --help             show this help and exit
  -V, --version          show the version and exit

A comparison calls a case "slower" or "faster" only when its 95 % interval excludes 1 and the
change exceeds 1 %; "same" when the interval holds 1 and is within +-10 %; otherwise, or with
fewer than 3 runs (or pairs), too few blocks that had their CPUs, or a machine that changed
between the two sides of --compare, "inconclusive", with the reason. Exit status: 0 done, 1
the run failed, 2 a mistake in the options or an input file (found before the first frame),
3 --fail-on-slower found a case "slower" taken together, 128 + N stopped by signal N
(SIGINT, SIGTERM, SIGHUP).
)";
}

std::string CommandLine(int argc, const char *const *argv) {
  std::string line;
  for (int index = 0; index < argc; ++index) {
    const std::string argument = argv[index];
    // Lists the characters that may stand unquoted rather than those that may not, so an
    // unforeseen one is quoted. An empty argument is quoted too, as '', or it would vanish from
    // the line.
    const bool plain =
        !argument.empty() && argument.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                        "0123456789-_=+./:,@%") == std::string::npos;
    if (index > 0)
      line += ' ';
    if (plain) {
      line += argument;
      continue;
    }
    line += '\'';
    // Nothing can be escaped inside single quotes, so a quote in the argument closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    for (char c : argument)
      line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

namespace {

// PROGRAM --version: true when it exits with status 0 within a few seconds; the first line it
// printed goes to `said`.
bool AnswersVersion(const std::string &program, std::string &reason, std::string &said) {
  // The child writes into this pipe and the parent reads it. O_CLOEXEC closes both original ends
  // at execv; the copy that dup2 makes as standard output does not inherit the flag and stays
  // open.
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    reason = std::strerror(errno);
    close(output[0]);
    close(output[1]);
    return false;
  }
  // Between fork and execv the child makes only plain system calls, with no allocation or locking:
  // a lock held by another thread at the fork would never be released here.
  if (child == 0) {
    // The program started can neither wait for input from the terminal nor print its errors
    // between ours.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDERR_FILENO);
    }
    dup2(output[1], STDOUT_FILENO);
    char *const arguments[] = {const_cast<char *>(program.c_str()), const_cast<char *>("--version"), nullptr};
    execv(program.c_str(), arguments);
    // Reached only when execv failed. _exit leaves the output buffers copied from the parent
    // unflushed, so nothing is printed twice; the parent reports 127 like any other nonzero
    // status.
    _exit(127);
  }
  close(output[1]);
  // Without this, read would block on a child that stays silent, and the deadline below would
  // never be looked at.
  fcntl(output[0], F_SETFL, O_NONBLOCK);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  int status = 0;
  std::string text;
  // Each pass empties the pipe, asks whether the child has ended, checks the deadline and sleeps 5
  // ms. The pipe has to be emptied while waiting: a child that prints more than it holds would
  // block in its write and never exit.
  for (;;) {
    char buffer[256];
    ssize_t got;
    // Once 4096 bytes are kept, further output is read and thrown away, so a talkative program
    // costs no memory but can still finish.
    while ((got = read(output[0], buffer, sizeof buffer)) > 0)
      if (text.size() < 4096)
        text.append(buffer, static_cast<std::size_t>(got));
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child)
      break;
    // waitpid returns 0 while the child runs, which falls through to the deadline; an interrupted
    // call is simply tried again on the next pass.
    if (done < 0 && errno != EINTR) {
      reason = std::strerror(errno);
      close(output[0]);
      return false;
    }
    if (Clock::now() > deadline) {
      // The killed child is still waited for, so that it does not remain as a zombie for the
      // length of the run.
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      close(output[0]);
      reason = "'--version' did not answer within 10 s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The child may have written after the last read and before it ended, and that output is still
  // in the pipe. The read doesn't block here either, even if a process the child started keeps the
  // other end open.
  char buffer[256];
  ssize_t got;
  while ((got = read(output[0], buffer, sizeof buffer)) > 0 && text.size() < 4096)
    text.append(buffer, static_cast<std::size_t>(got));
  close(output[0]);
  // Without a line break find returns npos, and substr then takes the whole text.
  said = text.substr(0, text.find('\n'));
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return true;
  reason = WIFEXITED(status) ? "'--version' exited with status " + std::to_string(WEXITSTATUS(status))
                             : "'--version' ended by signal " + std::to_string(WTERMSIG(status));
  return false;
}

// Reads and parses the older result, then compares its conditions with this run's. --force skips
// only the window size and thread checks; a file that can't be read or is not a valid result is
// refused regardless.
bool CheckCompareFile(const BenchOptions &options, std::string &error) {
  std::string text, reason;
  if (!ReadRegularFile(options.comparePath, kResultFileLimit, text, reason)) {
    error = "cannot read --compare file '" + options.comparePath + "': " + reason;
    return false;
  }
  ResultsFile older;
  if (!ReadResultsJson(text, older, reason)) {
    error = "--compare file '" + options.comparePath + "': " + reason;
    return false;
  }
  const RunContext &context = older.info.context;
  const char *threads = std::getenv("LP_NUM_THREADS");
  // An unset LP_NUM_THREADS and an empty one count as the same here. The comparison below is of
  // text, so "4" and "04" differ.
  const std::string ours = threads != nullptr ? threads : "";
  if (!options.force && (context.width != options.width || context.height != options.height)) {
    error = "--compare file '" + options.comparePath + "' was measured at " + std::to_string(context.width) +
            "x" + std::to_string(context.height) + ", this run at " + std::to_string(options.width) + "x" +
            std::to_string(options.height) + " (--force compares them anyway)";
    return false;
  }
  if (!options.force && context.threads != ours) {
    error = "--compare file '" + options.comparePath + "' was measured with LP_NUM_THREADS " +
            (context.threads.empty() ? "unset" : context.threads) + ", this run with " +
            (ours.empty() ? "unset" : ours) + " (--force compares them anyway)";
    return false;
  }
  return true;
}

} // namespace

// Goes from check to check and returns at the first that fails, so the user sees one mistake at a
// time. The other program is started only after the options are known to fit together. versionText
// is written only when --versus names a program; otherwise it keeps what it held.
bool CheckBeforeRun(const BenchOptions &options, std::string &error, std::string *versionText) {
  error = CheckOutputs({{"--json", options.jsonPath},
                        {"--csv", options.csvPath},
                        {"--markdown", options.markdownPath},
                        {"--svg", options.svgPath}});
  if (!error.empty())
    return false;

  if (!options.comparePath.empty()) {
    // Asked before the file is read, so a conflict of options is reported as such even when the
    // file is bad as well.
    if (Versus(options)) {
      error = "--compare and --versus cannot be combined: each makes a comparison of its own";
      return false;
    }
    if (!CheckCompareFile(options, error))
      return false;
  }
  if (options.failOnSlower && options.comparePath.empty() && !Versus(options)) {
    error = "--fail-on-slower needs --compare or --versus: a run alone has nothing to be slower than";
    return false;
  }
  if (!options.reference.empty() && Versus(options)) {
    error = "--reference judges methods within one run; --versus compares two programs case by case";
    return false;
  }
  if (options.startupRuns > 0 && (Versus(options) || !options.comparePath.empty())) {
    error = "--startup measures start-up alone: it takes neither --compare nor --versus";
    return false;
  }

  // One pair of processes gives a ratio but no interval, so nothing could be judged.
  if (Versus(options) && RunsOf(options) < 2) {
    // Only an explicit --runs=1 ends here, since the default with --versus is kDefaultVersusPairs.
    error = "--versus needs --runs of at least 2: one pair of processes gives no interval to judge by";
    return false;
  }
  // With --versus-env alone the other side is this same program, so there is nothing to look up or
  // start.
  if (!options.versusProgram.empty()) {
    const std::string &program = options.versusProgram;
    struct stat status;
    std::string reason, said;
    // stat follows a symbolic link, so a link to a program will do. The test for a regular file is
    // needed because access grants X_OK on a directory that may be searched. PATH is not
    // consulted, here or by execv.
    if (stat(program.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        access(program.c_str(), X_OK) != 0) {
      error = "--versus program '" + program + "' is not an executable file";
      return false;
    }
    if (!AnswersVersion(program, reason, said)) {
      error = "--versus program '" + program + "' does not run: " + reason;
      return false;
    }
    if (versionText != nullptr)
      *versionText = said;
  }
  for (const std::string &setting : options.versusEnv) {
    const std::size_t equals = setting.find('=');
    // Only the first '=' matters: "A=" and "A=b=c" pass, while "A" and "=b" are refused.
    if (equals == std::string::npos || equals == 0) {
      error = "--versus-env '" + setting + "' is not of the form NAME=VALUE";
      return false;
    }
  }
  return true;
}
