// The start-up bench: runs, their schedule, the statistics and the two reports. Each run is a fresh
// process; its marks come back through the report file of startup_report.h, timed on
// CLOCK_MONOTONIC from the moment just before the bench starts it.
#include "startup.h"

#include "core/startup_phases.h"
#include "files.h"
#include "interruption.h"
#include "startup_report.h"
#include "stats.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

// POSIX leaves it to the program to declare this variable; Environment reads the bench's own
// variables from it.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// The data the viewer reads, copied from the working directory's data/; init.txt is the bench's own.
const char *const kDataFiles[] = {"height_map.raw", "font.bmp",  "piesok.bmp",
                                  "trava.bmp",      "hneda.bmp", "hneda2.bmp"};
// The floor's window size, framed, so that both programs put the same pixels on the same screen.
const char kSettings[] = "width = 1024\nheight = 768\ncolorbit = 32\nfullscreen = N\n";
// Width and height agree with kSettings. Xvfb takes this string as its screen argument, and both
// reports print it.
const char kScreen[] = "1024x768x24";

// A run that has not presented its first frame by then is taken as hung.
constexpr double kRunSeconds = 120.0;

// The marks each program reports, in order; the interval ending at a mark is that step's time.
const std::vector<std::string> kFloorMarks = {
    "loaded",         "entered",         "video started", "GL library loaded",
    "window created", "context current", "window shown",  "first frame presented"};

// "loaded" stands ahead of the StartupPhase names, which follow in enum order. RunOnce compares
// this list with the reported marks for equality, so order and spelling matter as much as the
// count.
std::vector<std::string> ViewerMarks() {
  std::vector<std::string> marks = {"loaded"};
  for (int phase = 0; phase < kStartupPhaseCount; ++phase)
    marks.push_back(StartupPhaseName(static_cast<StartupPhase>(phase)));
  return marks;
}

// What each interval holds, for the table; the JSON keeps the mark names too.
std::string Describe(const std::string &mark, bool floor) {
  static const std::pair<const char *, const char *> kViewer[] = {
      {"loaded", "exec, dynamic linking, library initialisers"},
      {"entered", "static initialisers to the entry point"},
      {"settings read", "settings file"},
      {"window created", "class, SDL video, GL library, window"},
      {"context created", "device context, pixel format, context"},
      {"context current", "context made current"},
      {"window shown", "show, foreground, focus"},
      {"projection set", "projection (ResizeView)"},
      {"textures loaded", "five mipmapped textures"},
      {"font created", "fixed state and font lists"},
      {"height field read", "height field"},
      {"mesh built", "mesh arrays (BuildArrays)"},
      {"display list compiled", "span arrays and display list"},
      {"scene ready", "cameras and cursor"},
      {"first frame composed", "first frame (ComposeFrame)"},
      {"first frame presented", "first buffer swap"},
  };
  static const std::pair<const char *, const char *> kFloor[] = {
      {"loaded", "exec, dynamic linking, library initialisers"},
      {"entered", "static initialisers to main"},
      {"video started", "SDL video (SDL_Init)"},
      {"GL library loaded", "GL library (SDL_GL_LoadLibrary)"},
      {"window created", "window (SDL_CreateWindow)"},
      {"context current", "context, made current"},
      {"window shown", "show"},
      {"first frame presented", "clear and first buffer swap"},
  };
  // The two programs share mark names whose steps hold different work: "window shown" is "show,
  // foreground, focus" for the viewer and plain "show" for the floor. Hence a table for each.
  if (floor) {
    for (const auto &[name, text] : kFloor)
      if (mark == name)
        return text;
  } else {
    for (const auto &[name, text] : kViewer)
      if (mark == name)
        return text;
  }
  // A mark with no entry, such as a newly added phase, is shown under its own name instead of
  // failing.
  return mark;
}

// The shader cache a run finds: kWarm leaves the user's cache settings alone, kCold points Mesa at
// a new empty directory made for that one run.
enum class Cache { kWarm, kCold };
// The name is also the key of that cache's section in the JSON report, so a change here changes
// the report's format.
const char *CacheName(Cache cache) { return cache == Cache::kWarm ? "warm" : "cold"; }

// One successful start of one program. The steps run from mark to mark beginning at the launch, so
// they add up to totalMs, apart from rounding.
struct Run {
  double totalMs = 0;
  std::vector<double> stepMs; // One per mark.
};

// The counted rounds under one cache. viewer[i] and floor[i] come from the same round, because
// RunStartupBench appends to both only once both programs have succeeded; Difference and
// ReportJson rely on that pairing.
struct Series {
  std::vector<Run> viewer, floor;
};

// ---- Checks before anything starts ----

bool IsRegularFile(const std::string &path) {
  struct stat status;
  // stat follows symbolic links, so a link to a regular file passes, while a directory or a
  // missing file does not.
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The first mistake in the request as one line, or empty.
std::string CheckRequest(const StartupBenchRequest &request) {
  if (request.runs < 1 || request.runs > kMaxStartupRounds)
    return "--startup needs 1 to " + std::to_string(kMaxStartupRounds) + " rounds, not " +
           std::to_string(request.runs);
  // Tried before the measurement, so that an unwritable path is reported at once and not after the
  // last round.
  if (!request.jsonPath.empty()) {
    std::string why = WhyNotWritable(request.jsonPath);
    if (!why.empty())
      return "cannot write " + request.jsonPath + ": " + why;
  }
  // Both tests are needed: access with X_OK also succeeds on a searchable directory. An empty
  // path, which DefaultStartupBenchRequest gives outside a build tree, fails the first test and
  // gets its own wording.
  for (const std::string *program : {&request.viewerPath, &request.floorPath})
    if (!IsRegularFile(*program) || access(program->c_str(), X_OK) != 0)
      // The start-up programs live in the build tree only; an installed bench has none to run.
      return "--startup needs korvale's build tree: " +
             (program->empty() ? std::string("this program is in none") : "no program at " + *program) +
             " (run the korvale-bench that make bench builds there)";
  // Looked up relative to the working directory, as PrepareData does when it copies the same list.
  for (const char *name : kDataFiles)
    if (!IsRegularFile(std::string("data/") + name))
      return std::string("no data/") + name + " in the working directory (run from the project root)";
  return "";
}

// ---- Processes ----

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// What WaitFor returns for a child still running when a stop signal came.
constexpr int kStopped = -2;

// Waits for the child; its exit code or 128 + signal, -1 when it still ran after `seconds`, or
// kStopped when a stop signal came first and `stoppable`.
int WaitFor(pid_t pid, double seconds, bool stoppable = true) {
  // The steady clock keeps the limit right when the system time is set during the wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    // An ended child gives a result of 0 or more: exit code 3 gives 3, death by SIGKILL gives 128
    // + 9 = 137. The negative results are thus left for a child that still runs. This test comes
    // before the stop and time tests, so a child that has already ended is reaped and reported as
    // such.
    if (done == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    // There is no child to wait for any more. 128 is not negative, so callers take it as an ended
    // child with a failure and do not try to stop it.
    if (done < 0 && errno != EINTR)
      return 128;
    if (stoppable && StopRequested())
      return kStopped;
    if (std::chrono::steady_clock::now() >= end)
      return -1;
    // The polling step does not blur the measurement: the times come from the marks in the report,
    // not from the moment the exit is noticed.
    Sleep(0.002);
  }
}

// Ends a child this bench started, with its process group, within a second.
void Stop(pid_t pid) {
  // The negative number addresses the process group, which works only because both kinds of child
  // lead a group of their own: the X server through setpgid, the programs through
  // POSIX_SPAWN_SETPGROUP.
  kill(-pid, SIGTERM);
  // Not stoppable, because a stop signal is often the reason for this call: a stoppable wait would
  // return kStopped at once and the child would get SIGKILL without its half second to end in
  // order.
  if (WaitFor(pid, 0.5, false) < 0) {
    kill(-pid, SIGKILL);
    // Waits again to reap the killed child, so that it does not stay behind as a zombie.
    WaitFor(pid, 3, false);
  }
}

// A private X server: Xvfb chooses a free display and writes its number once it accepts clients.
class XServer {
public:
  // Failure is told through *error alone and leaves Display() empty. Success does not touch
  // *error, so the caller must pass an empty string to tell the two apart.
  explicit XServer(std::string *error) {
    int fds[2];
    if (pipe(fds) != 0) {
      *error = "pipe failed";
      return;
    }
    pid_t pid = fork();
    if (pid < 0) {
      *error = "fork failed";
      close(fds[0]);
      close(fds[1]);
      return;
    }
    if (pid == 0) {
      // Called here and again in the parent, since either may run first after the fork; whichever
      // does, the group exists by the time Stop could signal it.
      setpgid(0, 0);
      // Covers a bench that dies without running the destructor: the kernel then kills the server.
      // The setting survives the exec.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(fds[0]);
      // Keeps the server's own messages out of the bench's output; the display number travels on
      // the pipe instead.
      int null = open("/dev/null", O_RDWR);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      std::string fd = std::to_string(fds[1]);
      // The write end stays open across the exec because pipe sets no close-on-exec flag, and its
      // number is passed to -displayfd. -noreset keeps the server from resetting when its last
      // client leaves, which happens between one run and the next.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", kScreen, "-nolisten", "tcp",
             "-noreset", static_cast<char *>(nullptr));
      // Reached only when the exec failed. _exit skips the exit handlers and buffered output
      // copied from the parent; the pipe closes with the process, and the parent reports that Xvfb
      // did not start.
      _exit(127);
    }
    setpgid(pid, pid);
    pid_ = pid;
    // Without this the parent would itself hold the pipe open, and a server that died early would
    // show as a 30 second wait instead of an end of file.
    close(fds[1]);
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      pollfd readable = {fds[0], POLLIN, 0};
      if (StopRequested())
        break;
      // Waiting at most 100 ms at a time lets the loop notice a stop signal and the 30 second
      // limit while the server is silent.
      if (poll(&readable, 1, 100) <= 0)
        continue;
      char c = 0;
      // Reads byte by byte up to the newline: "99" and a newline give the display ":99". An end of
      // file before any digit leaves the number empty, which is the failure tested below.
      if (read(fds[0], &c, 1) != 1 || c == '\n')
        break;
      number += c;
    }
    close(fds[0]);
    if (StopRequested())
      *error = "stopped";
    else if (number.empty())
      *error = "Xvfb did not start (tools/bootstrap installs it)";
    else
      display_ = ":" + number;
  }
  ~XServer() {
    // pid_ is still -1 when the pipe or the fork failed; Stop would then negate it and signal
    // process 1.
    if (pid_ > 0)
      Stop(pid_);
  }
  const std::string &Display() const { return display_; }

private:
  pid_t pid_ = -1;
  std::string display_;
};

// The children's environment: the user's, on the private display with SDL's X11 driver, with the
// report file named and, for the cold cache, an empty shader cache of the run's own.
std::vector<std::string> Environment(const std::string &display, const std::string &report,
                                     const std::string &coldCache) {
  // These are removed and not just followed by new entries, because a lookup in an environment
  // with duplicates may find the old one. WAYLAND_DISPLAY gets no replacement, so that nothing in
  // the child finds the user's own session.
  std::vector<std::string> dropped = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                      startup_report::kVariable};
  // Only for the cold cache: a leftover setting could switch the cache off or name another
  // directory, and the run would no longer start from the empty one. Warm runs keep these
  // variables as the user set them.
  if (!coldCache.empty())
    dropped.insert(dropped.end(), {"MESA_SHADER_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE",
                                   "MESA_GLSL_CACHE_DIR", "MESA_GLSL_CACHE_DISABLE"});
  std::vector<std::string> variables;
  for (char **entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    // An entry without "=" counts as a name as a whole, since find then returns npos.
    std::string name = text.substr(0, text.find('='));
    if (std::find(dropped.begin(), dropped.end(), name) == dropped.end())
      variables.push_back(text);
  }
  variables.push_back("DISPLAY=" + display);
  variables.push_back("SDL_VIDEODRIVER=x11");
  variables.push_back(std::string(startup_report::kVariable) + "=" + report);
  if (!coldCache.empty())
    variables.push_back("MESA_SHADER_CACHE_DIR=" + coldCache);
  return variables;
}

// At most the last three lines, each indented on a new line to follow an error message: of five
// lines, the third to the fifth. A log that is empty or cannot be opened adds nothing.
std::string LastLines(const std::string &path) {
  std::ifstream in(path);
  std::string line, text;
  std::vector<std::string> lines;
  while (std::getline(in, line))
    lines.push_back(line);
  for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i)
    text += "\n  " + lines[i];
  return text;
}

// What the runs of one bench share. RunOnce counts serial up to give each run its own file names,
// and overwrites renderer and version from each report, so the tables show what the latest run
// named.
struct Context {
  std::string scratch, display;
  std::string renderer, version;
  int serial = 0;
  std::vector<std::string> warnings;
};

// A load above the CPUs this process may use means runs waited for a CPU: our part then grows with
// the load (it is work of our own), and the interval widens.
void CheckLoad(Context &context, const char *when) {
  double load[1];
  cpu_set_t allowed;
  if (getloadavg(load, 1) != 1 || sched_getaffinity(0, sizeof allowed, &allowed) != 0)
    return;
  // Counts the CPUs in this process's affinity mask, not those of the machine: bound to 4 CPUs, a
  // load of 4.5 gives a warning and 4.0 does not.
  const int cpus = CPU_COUNT(&allowed);
  if (load[0] > cpus) {
    char text[160];
    std::snprintf(text, sizeof text, "load average %.1f at the %s, above the %d CPUs this process may use",
                  load[0], when, cpus);
    context.warnings.push_back(text);
  }
}

// One run of the program to its first presented frame; false with a message when it did not get
// there or reported other marks than `expected`.
bool RunOnce(Context &context, const std::string &program, const std::vector<std::string> &expected,
             Cache cache, Run *run, std::string *error) {
  // The seventh run, for example, uses run7.marks, run7.log and, when cold, run7.cache. The number
  // rises even if the run fails, so no name is used twice.
  const std::string stem = context.scratch + "/run" + std::to_string(++context.serial);
  const std::string report = stem + ".marks";
  const std::string log = stem + ".log";
  std::string coldCache;
  if (cache == Cache::kCold) {
    coldCache = stem + ".cache";
    if (mkdir(coldCache.c_str(), 0700) != 0) {
      *error = "cannot make " + coldCache;
      return false;
    }
  }
  // Made empty in advance, readable by the user alone. A program that reports nothing leaves it
  // empty, which is read below as 0 marks.
  int reportFd = open(report.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (reportFd < 0) {
    *error = "cannot make " + report;
    return false;
  }
  close(reportFd);

  std::vector<std::string> variables = Environment(context.display, report, coldCache);
  // The pointers lead into the strings of variables, so that vector must stay alive and unchanged
  // until posix_spawn has returned.
  std::vector<char *> envp;
  for (std::string &variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string path = program;
  char *argv[] = {path.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The actions run in the order they are added: standard output must be the log before standard
  // error is made a copy of it.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // The program starts in the scratch directory, so a relative data/ is the prepared copy with the
  // bench's init.txt.
  posix_spawn_file_actions_addchdir_np(&actions, context.scratch.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own lets Stop reach the program with whatever it started. It also means that
  // Ctrl-C in the terminal signals the bench and not the program, so the bench has to end it, as
  // it does below.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  pid_t pid = -1;
  // Read last before the spawn, so that preparing the environment and the actions is not counted.
  // CLOCK_MONOTONIC is common to the processes of the system, so the child's marks can be
  // subtracted from it directly.
  const std::int64_t launched = startup_report::MonotonicNanoseconds();
  int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself and does not report it through errno.
  if (spawned != 0) {
    *error = "cannot start " + program + ": " + std::strerror(spawned);
    return false;
  }
  int status = WaitFor(pid, kRunSeconds);
  // Must come before the test for negative values: kStopped is -2 and would otherwise be reported
  // as a hung program.
  if (status == kStopped) {
    Stop(pid);
    *error = "stopped";
    return false;
  }
  if (status < 0) {
    Stop(pid);
    *error = program + " did not present its first frame within " + std::to_string(int(kRunSeconds)) + " s" +
             LastLines(log);
    return false;
  }
  std::error_code ignored;
  // Removed after each cold run so that the caches do not pile up. A failure does no harm to later
  // runs, which get directories of their own.
  if (!coldCache.empty())
    fs::remove_all(coldCache, ignored);

  std::ifstream in(report);
  std::string line;
  std::vector<std::string> names;
  std::vector<std::int64_t> times;
  while (std::getline(in, line)) {
    // A line holds kind, name and value, separated by tabs. A mark has its time in nanoseconds as
    // the value; for renderer and version the text itself is the second field.
    std::istringstream fields(line);
    std::string kind, name, value;
    std::getline(fields, kind, '\t');
    std::getline(fields, name, '\t');
    std::getline(fields, value);
    if (kind == "mark") {
      names.push_back(name);
      times.push_back(std::strtoll(value.c_str(), nullptr, 10));
    } else if (kind == "renderer") {
      context.renderer = name;
    } else if (kind == "version") {
      context.version = name;
    }
  }
  // Names must match in number, order and spelling, even after exit status 0. The code behind
  // relies on it: times is then not empty, and each Run of one program has the same number of
  // steps, so that Step can index them.
  if (status != 0 || names != expected) {
    *error = program + (status != 0 ? " ended with status " + std::to_string(status) : std::string()) +
             (names != expected ? " reported " + std::to_string(names.size()) + " of its " +
                                      std::to_string(expected.size()) + " marks"
                                : std::string()) +
             LastLines(log);
    return false;
  }
  // Each step is the distance from the mark before, the first from the launch. Launched at
  // 5,000,000 ns with marks at 8,000,000 and 9,500,000, the steps are 3.0 and 1.5 ms and the total
  // is 4.5 ms.
  std::int64_t previous = launched;
  for (std::int64_t time : times) {
    run->stepMs.push_back(static_cast<double>(time - previous) * 1e-6);
    previous = time;
  }
  run->totalMs = static_cast<double>(times.back() - launched) * 1e-6;
  // Only a successful run removes its files here; those of a failed run go with the scratch
  // directory.
  fs::remove(report, ignored);
  fs::remove(log, ignored);
  return true;
}

// Builds the data/ the programs see. The loop copies on only while nothing has failed: a later
// successful copy would clear the error code and hide the earlier failure.
bool PrepareData(const std::string &scratch, std::string *error) {
  std::error_code failed;
  fs::create_directory(scratch + "/data", failed);
  for (const char *name : kDataFiles)
    if (!failed)
      fs::copy_file(std::string("data/") + name, scratch + "/data/" + name, failed);
  if (!failed) {
    std::ofstream settings(scratch + "/data/init.txt");
    settings << kSettings;
    // Flushing here brings a write error, such as a full disk, to light while it can still be
    // reported; the destructor would swallow it.
    if (!settings.flush())
      failed = std::make_error_code(std::errc::io_error);
  }
  if (failed)
    *error = "cannot copy data/ to " + scratch + ": " + failed.message();
  return !failed;
}

// ---- Statistics ----

nlohmann::json IntervalJson(const StartupInterval &interval) {
  return {{"median", interval.median}, {"low", interval.low}, {"high", interval.high}};
}

std::string IntervalText(const StartupInterval &interval) {
  char text[96];
  std::snprintf(text, sizeof text, "%8.1f  [%7.1f, %7.1f]", interval.median, interval.low, interval.high);
  return text;
}

// Keeps the order of the rounds, which Difference needs to pair the values.
std::vector<double> Totals(const std::vector<Run> &runs) {
  std::vector<double> totals;
  for (const Run &run : runs)
    totals.push_back(run.totalMs);
  return totals;
}

// One step's time from each run, in round order. step must be below the number of marks, which
// RunOnce has checked for each run that gets this far.
std::vector<double> Step(const std::vector<Run> &runs, std::size_t step) {
  std::vector<double> values;
  for (const Run &run : runs)
    values.push_back(run.stepMs[step]);
  return values;
}

// Subtracts place by place, so both lists must be in the same round order: 300 and 320 less 200
// and 230 give 100 and 90. Whatever slowed both programs of a round alike cancels out. Values
// without a partner are dropped.
std::vector<double> Difference(const std::vector<double> &a, const std::vector<double> &b) {
  std::vector<double> difference;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    difference.push_back(a[i] - b[i]);
  return difference;
}

// ---- Reports ----

constexpr const char *kColdCacheText = "MESA_SHADER_CACHE_DIR on a fresh empty directory for every run";

// Reads the bench's own environment, which warm runs inherit. The first of the three names that is
// set is the one shown, even with an empty value; the text only describes the cache and sets
// nothing.
std::string WarmCacheText() {
  for (const char *name : {"MESA_SHADER_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR", "XDG_CACHE_HOME"})
    if (const char *value = std::getenv(name))
      return std::string("as you have it (") + name + "=" + value + ")";
  return "as you have it (~/.cache/mesa_shader_cache)";
}

// series[0] is the warm cache and series[1] the cold one, here and in ReportJson.
void PrintTable(std::FILE *out, const Context &context, int rounds, const Series series[2]) {
  std::fprintf(out, "Start-up to the first presented frame: %d round%s, viewer and floor in turn, Xvfb %s\n",
               rounds, rounds == 1 ? "" : "s", kScreen);
  std::fprintf(out, "%s, OpenGL %s\n", context.renderer.c_str(), context.version.c_str());
  std::fprintf(out, "warm: the shader cache %s\ncold: %s\n", WarmCacheText().c_str(), kColdCacheText);
  std::fprintf(out, "milliseconds, median [95 %% interval, bootstrap over rounds]\n\n");
  std::fprintf(out, "%-44s %8s %18s %8s %18s\n", "", "warm", "", "cold", "");
  // The differences are taken per round before the median, so "our part" need not equal the
  // viewer's row less the floor's. Viewer 10, 20, 30 and floor 1, 15, 9 have medians 20 and 9, 11
  // apart, but the differences 9, 5, 21 have the median 9.
  std::vector<double> own[2];
  for (int c = 0; c < 2; ++c)
    own[c] = Difference(Totals(series[c].viewer), Totals(series[c].floor));
  auto row = [out](const char *name, const std::vector<double> &warm, const std::vector<double> &cold) {
    std::fprintf(out, "%-44s %-28s %-28s\n", name, IntervalText(MedianInterval(warm)).c_str(),
                 IntervalText(MedianInterval(cold)).c_str());
  };
  row("viewer: process start to first frame", Totals(series[0].viewer), Totals(series[1].viewer));
  row("floor: process start to first frame", Totals(series[0].floor), Totals(series[1].floor));
  row("our part: viewer - floor, same round", own[0], own[1]);
  // Paired once more: the cold part less the warm part of the same round, since each counted round
  // measures both caches.
  std::fprintf(out, "%-44s %s\n", "a cold cache costs us: cold - warm, our part",
               IntervalText(MedianInterval(Difference(own[1], own[0]))).c_str());

  auto steps = [out](const char *title, const std::vector<std::string> &marks, bool floor,
                     const std::vector<Run> &warm, const std::vector<Run> &cold) {
    std::fprintf(out, "\n%-44s %8s %8s\n", title, "warm", "cold");
    // Each step gets its own median, so the column need not add up to the median total above.
    for (std::size_t step = 0; step < marks.size(); ++step)
      std::fprintf(out, "  %-42s %8.1f %8.1f\n", Describe(marks[step], floor).c_str(),
                   Median(Step(warm, step)), Median(Step(cold, step)));
  };
  steps("viewer, each step (median)", ViewerMarks(), false, series[0].viewer, series[1].viewer);
  steps("floor, each step (median)", kFloorMarks, true, series[0].floor, series[1].floor);
}

nlohmann::json ReportJson(const Context &context, int rounds, const Series series[2]) {
  nlohmann::json report = {
      {"rounds", rounds},
      {"screen", kScreen},
      {"renderer", context.renderer},
      {"gl_version", context.version},
      {"warm_cache", WarmCacheText()},
      {"cold_cache", kColdCacheText},
      {"interval", "95 %, percentile bootstrap of the median over rounds, " +
                       std::to_string(kStartupBootstrapResamples) + " resamples, fixed seed"},
      {"unit", "ms"},
      {"warnings", context.warnings},
  };
  std::vector<double> own[2];
  for (int c = 0; c < 2; ++c) {
    const Series &s = series[c];
    own[c] = Difference(Totals(s.viewer), Totals(s.floor));
    nlohmann::json cache = {{"viewer_ms", IntervalJson(MedianInterval(Totals(s.viewer)))},
                            {"floor_ms", IntervalJson(MedianInterval(Totals(s.floor)))},
                            {"own_ms", IntervalJson(MedianInterval(own[c]))}};
    auto steps = [](const std::vector<std::string> &marks, bool floor, const std::vector<Run> &runs) {
      nlohmann::json list = nlohmann::json::array();
      for (std::size_t step = 0; step < marks.size(); ++step)
        list.push_back({{"mark", marks[step]},
                        {"step", Describe(marks[step], floor)},
                        {"median_ms", Median(Step(runs, step))}});
      return list;
    };
    cache["viewer_steps"] = steps(ViewerMarks(), false, s.viewer);
    cache["floor_steps"] = steps(kFloorMarks, true, s.floor);
    nlohmann::json perRound = nlohmann::json::array();
    // The unreduced figures of each round, so that a reader of the JSON can work out other
    // statistics than the medians.
    for (std::size_t r = 0; r < s.viewer.size(); ++r)
      perRound.push_back({{"viewer_ms", s.viewer[r].totalMs},
                          {"floor_ms", s.floor[r].totalMs},
                          {"own_ms", own[c][r]},
                          {"viewer_steps_ms", s.viewer[r].stepMs},
                          {"floor_steps_ms", s.floor[r].stepMs}});
    cache["per_round"] = perRound;
    report[CacheName(c == 0 ? Cache::kWarm : Cache::kCold)] = cache;
  }
  report["cold_minus_warm_own_ms"] = IntervalJson(MedianInterval(Difference(own[1], own[0])));
  return report;
}

} // namespace

// Draws new sets of the same size from the samples, takes each set's median, and uses the 2.5 %
// and 97.5 % quantiles of those medians as the bounds. With the same seed the same samples give
// the same interval.
StartupInterval MedianInterval(const std::vector<double> &samples, std::uint64_t seed, int resamples) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (samples.empty())
    return {nan, nan, nan};
  StartupInterval interval{Median(samples), 0, 0};
  std::mt19937_64 engine(seed);
  std::vector<double> medians, draw(samples.size());
  medians.reserve(static_cast<std::size_t>(std::max(resamples, 1)));
  // At least one resample, even if asked for 0 or fewer, so that the quantiles below have a value
  // to read.
  for (int i = 0; i < std::max(resamples, 1); ++i) {
    // Drawn with replacement: from 10, 12, 50 a set may be 12, 12, 50 with median 12, or 50, 10,
    // 50 with median 50.
    for (double &value : draw)
      value = samples[engine() % samples.size()];
    medians.push_back(Median(draw));
  }
  std::sort(medians.begin(), medians.end());
  // With few resamples both quantiles can fall on one side of the sample median; min and max
  // stretch the interval so that it contains the median.
  interval.low = std::min(interval.median, Quantile(medians, 0.025));
  interval.high = std::max(interval.median, Quantile(medians, 0.975));
  return interval;
}

namespace {

// The build tree that holds the running program: the nearest of its folders, upwards, with a
// CMakeCache.txt (korvale-bench stands at its top, the test programs deeper). Empty for an installed
// program, which has none.
fs::path BuildTreeOfThisProgram() {
  // The kernel's link to the running executable, which depends neither on the working directory
  // nor on how the program was called.
  std::error_code failed;
  const fs::path self = fs::read_symlink("/proc/self/exe", failed);
  if (failed)
    return {};
  for (fs::path folder = self.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    if (fs::is_regular_file(folder / "CMakeCache.txt", failed))
      return folder;
    // The parent of the root is the root itself, so the loop would not end without this test.
    if (folder == folder.root_path())
      break;
  }
  return {};
}

} // namespace

StartupBenchRequest DefaultStartupBenchRequest() {
  // The two programs' places within the build tree, so that no path of the machine that built the
  // bench is compiled into it.
  const fs::path tree = BuildTreeOfThisProgram();
  // An empty path stands for "no build tree"; CheckRequest turns it into its message.
  const auto inTree = [&tree](const char *relative) {
    return tree.empty() ? std::string() : (tree / relative).string();
  };
  return {10, "", inTree(KORVALE_STARTUP_VIEWER), inTree(KORVALE_STARTUP_FLOOR), stdout, stderr};
}

int RunStartupBench(const StartupBenchRequest &request) {
  // Tested first, since even the message about a bad request goes to err. The result is 2 for a
  // bad request, 1 for a failure, 128 plus the signal's number when stopped, and 0 once the
  // reports are out.
  if (request.out == nullptr || request.err == nullptr)
    return 2;
  std::FILE *err = request.err;
  std::string mistake = CheckRequest(request);
  if (!mistake.empty()) {
    std::fprintf(err, "korvale-bench: %s\n", mistake.c_str());
    return 2;
  }

  // Declared before the X server and so destroyed after it: the server has been stopped before the
  // directory is removed.
  const TemporaryDirectory scratch("korvale-startup");
  std::string error;
  if (scratch.Path().empty()) {
    std::fprintf(err, "korvale-bench: cannot make a scratch directory\n");
    return 1;
  }
  if (!PrepareData(scratch.Path(), &error)) {
    std::fprintf(err, "korvale-bench: %s\n", error.c_str());
    return 1;
  }
  // A stop signal ends the bench at any step: what it started goes (the destructors end the X
  // server and remove the scratch directory), and nothing is written.
  auto stopped = [err] {
    std::fprintf(err, "korvale-bench: stopped by %s: nothing written\n", StopSignalName(StopSignal()));
    return 128 + StopSignal();
  };
  if (StopRequested())
    return stopped();
  XServer server(&error);
  // Asked before looking at error, because a stopped server start fills error too and would
  // otherwise end as a plain failure with status 1.
  if (StopRequested())
    return stopped();
  if (!error.empty()) {
    std::fprintf(err, "korvale-bench: %s\n", error.c_str());
    return 1;
  }
  Context context{scratch.Path(), server.Display(), "", "", 0, {}};
  CheckLoad(context, "start");
  const std::vector<std::string> viewerMarks = ViewerMarks();

  // Round 0 is not counted: it brings the programs and the data into the page cache and, if the
  // user's shader cache lacks the viewer's shaders, writes them there as any first start would.
  Series series[2];
  // The progress line rewrites itself with a carriage return, which makes sense on a terminal but
  // would clutter a file.
  const bool progress = isatty(fileno(err)) != 0;
  for (int round = 0; round <= request.runs; ++round) {
    if (progress) {
      std::fprintf(err, "\rstart-up: round %d of %d", round, request.runs);
      std::fflush(err);
    }
    // Both caches in every round, the first alternating, and within each the two programs in an
    // order that alternates every second round: every program and cache takes every place in turn.
    for (int half = 0; half < 2; ++half) {
      // The order repeats after four rounds. Round 1 is cold then warm with the floor first, round
      // 2 warm then cold with the viewer first, round 3 cold then warm with the viewer first,
      // round 4 warm then cold with the floor first.
      Cache cache = (round + half) % 2 == 0 ? Cache::kWarm : Cache::kCold;
      // A cold run starts from an empty directory of its own, so there is no shader cache to fill
      // for it in advance.
      if (round == 0 && cache == Cache::kCold)
        continue;
      bool floorFirst = (round / 2) % 2 == 0;
      Run viewerRun, floorRun;
      for (int turn = 0; turn < 2; ++turn) {
        bool floor = (turn == 0) == floorFirst;
        bool ok = floor ? RunOnce(context, request.floorPath, kFloorMarks, cache, &floorRun, &error)
                        : RunOnce(context, request.viewerPath, viewerMarks, cache, &viewerRun, &error);
        // A stop signal makes RunOnce fail as well; testing for it first gives the stop message
        // and status instead of an error about the program.
        if (!ok && StopRequested()) {
          if (progress)
            std::fprintf(err, "\n");
          return stopped();
        }
        if (!ok) {
          std::fprintf(err, "%skorvale-bench: %s cache, round %d: %s\n", progress ? "\n" : "",
                       CacheName(cache), round, error.c_str());
          return 1;
        }
      }
      if (round == 0)
        continue;
      // Reached only when both programs have succeeded, so the two lists grow together and stay
      // paired by round.
      Series &s = series[cache == Cache::kWarm ? 0 : 1];
      s.viewer.push_back(viewerRun);
      s.floor.push_back(floorRun);
    }
  }
  if (progress)
    std::fprintf(err, "\n");
  // Before the reports, so that this warning too is in the JSON.
  CheckLoad(context, "end");
  for (const std::string &warning : context.warnings)
    std::fprintf(err, "korvale-bench: warning: %s\n", warning.c_str());

  // The table goes out, flushed, before the JSON is written: if that write fails, the measured
  // figures are still on the screen.
  PrintTable(request.out, context, request.runs, series);
  std::fflush(request.out);
  if (!request.jsonPath.empty() &&
      !WriteOutput(request.jsonPath, ReportJson(context, request.runs, series).dump(2) + "\n", error)) {
    std::fprintf(err, "korvale-bench: cannot write %s: %s\n", request.jsonPath.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
