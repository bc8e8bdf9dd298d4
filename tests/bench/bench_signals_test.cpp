// korvale-bench stopped by SIGINT, SIGTERM and SIGHUP at each stage a run goes through: drawing its
// frames, waiting for the processes of --versus, and starting the viewer for --startup. Each must
// end within a second with status 128 + the signal, leave no process of its own and nothing in its
// TMPDIR, and write the results so far whole (marked partial) or not at all.
#include "report.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Slurp(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The processes whose parent is `parent`, by /proc.
std::set<pid_t> Children(pid_t parent) {
  std::set<pid_t> children;
  DIR *proc = opendir("/proc");
  if (proc == nullptr)
    return children;
  while (const dirent *entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0)
      continue;
    // "pid (comm) state ppid ...": the name may hold spaces, so read after its closing bracket.
    const std::string stat = Slurp("/proc/" + std::string(entry->d_name) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && state != 'Z')
      children.insert(pid);
  }
  closedir(proc);
  return children;
}

// Threads of the process whose names start with `prefix`.
int Threads(pid_t pid, const std::string &prefix) {
  int count = 0;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code failed;
  for (const auto &task : fs::directory_iterator(tasks, failed))
    if (Slurp(task.path() / "comm").rfind(prefix, 0) == 0)
      ++count;
  return count;
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0; }

class BenchSignals : public testing::TestWithParam<int> {
protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() /
                 ("korvale-bench-signals-" + std::to_string(getpid()) + "-" + std::to_string(GetParam()));
    fs::remove_all(directory_);
    fs::create_directories(directory_ / "tmp");
  }
  void TearDown() override {
    if (pid_ > 0 && Alive(pid_)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  // Starts korvale-bench from the source tree with the arguments, its output in files, TMPDIR the
  // test's own.
  void Start(const std::vector<std::string> &arguments, int ignored = 0) {
    std::vector<std::string> argv = {KORVALE_BENCH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (chdir(KORVALE_SOURCE_DIR) != 0)
        _exit(126);
      setenv("TMPDIR", (directory_ / "tmp").c_str(), 1);
      if (ignored != 0)
        signal(ignored, SIG_IGN); // As nohup leaves SIGHUP, or a shell a background job's SIGINT.
      const std::string out = (directory_ / "out.txt").string(), err = (directory_ / "err.txt").string();
      if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr))
        _exit(126);
      std::vector<char *> pointers;
      for (std::string &argument : argv)
        pointers.push_back(argument.data());
      pointers.push_back(nullptr);
      execv(pointers[0], pointers.data());
      _exit(127);
    }
  }

  // Waits until `ready` holds of the running program (or it ended), at most `seconds`.
  bool WaitFor(const std::function<bool()> &ready, double seconds) {
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
      if (waitpid(pid_, nullptr, WNOHANG) != 0)
        return false;
      if (ready())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Sends the signal (the test's own unless told); the seconds until the program ended and its exit
  // status.
  std::pair<double, int> Stop(const std::set<pid_t> &alsoMine, int signal = 0) {
    const Clock::time_point sent = Clock::now();
    kill(pid_, signal != 0 ? signal : GetParam());
    int status = 0;
    const Clock::time_point limit = sent + std::chrono::seconds(10);
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    if (done == pid_)
      pid_ = -1;
    // What it started is gone too (a moment for the kernel to reap orphans).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (pid_t child : alsoMine)
      EXPECT_FALSE(Alive(child) &&
                   Slurp("/proc/" + std::to_string(child) + "/stat").find(") Z") == std::string::npos)
          << "process " << child << " outlived the bench";
    return {seconds, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }

  std::string SignalName() const {
    return GetParam() == SIGINT ? "SIGINT" : GetParam() == SIGTERM ? "SIGTERM" : "SIGHUP";
  }

  fs::path directory_;
  pid_t pid_ = -1;
};

TEST_P(BenchSignals, WhileDrawingFrames) {
  const std::string json = (directory_ / "partial.json").string();
  Start({"-S", "start", "-S", "flight", "--runs=100000", "--precision=0", "--json=" + json});
  // Drawing: llvmpipe's threads are up, and a round has had time to finish.
  ASSERT_TRUE(WaitFor([this] { return Threads(pid_, "llvmpipe-") > 0; }, 30))
      << Slurp(directory_ / "err.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto [seconds, status] = Stop({});
  EXPECT_LT(seconds, 1.0);
  EXPECT_EQ(status, 128 + GetParam()) << Slurp(directory_ / "err.txt");
  // The runs done so far, whole and marked partial.
  ResultsFile file;
  std::string error;
  ASSERT_TRUE(ReadResultsJson(Slurp(json), file, error)) << error;
  EXPECT_EQ(file.info.stoppedBy, SignalName());
  EXPECT_FALSE(file.results.empty());
  // Whole rounds only: every method of a scenario has as many blocks as its floor.
  for (const CaseResult &result : file.results)
    EXPECT_EQ(result.blockMs.size(), FindCase(file.results, result.scenario, "0")->blockMs.size())
        << result.method;
  EXPECT_NE(Slurp(directory_ / "out.txt").find("PARTIAL: stopped by " + SignalName()), std::string::npos);
  EXPECT_TRUE(fs::is_empty(directory_ / "tmp"));
}

// Ignored when the bench starts (nohup, a background job), the signal stays ignored; another one
// still stops it.
TEST_P(BenchSignals, AnIgnoredSignalStaysIgnored) {
  Start({"-S", "start", "--runs=100000", "--precision=0"}, GetParam());
  ASSERT_TRUE(WaitFor([this] { return Threads(pid_, "llvmpipe-") > 0; }, 30))
      << Slurp(directory_ / "err.txt");
  kill(pid_, GetParam());
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "ended by the ignored signal\n"
                                                << Slurp(directory_ / "err.txt");
  const int other = GetParam() == SIGTERM ? SIGINT : SIGTERM;
  const auto [seconds, status] = Stop({}, other);
  EXPECT_LT(seconds, 1.0);
  EXPECT_EQ(status, 128 + other) << Slurp(directory_ / "err.txt");
  EXPECT_TRUE(fs::is_empty(directory_ / "tmp"));
}

TEST_P(BenchSignals, WhileVersusWaitsForItsProcesses) {
  const std::string json = (directory_ / "versus.json").string();
  Start({"-S", "start", "-m", "0", "--frames=100000", "--runs=2", "--precision=0",
         "--versus-env=KORVALE_SIDE=b", "--json=" + json});
  // A measuring child, past the probe: one that has drawn for a while.
  std::set<pid_t> children;
  ASSERT_TRUE(WaitFor(
      [&] {
        children = Children(pid_);
        for (pid_t child : children)
          if (Threads(child, "llvmpipe-") > 0 && fs::exists(directory_ / "tmp") &&
              !fs::is_empty(directory_ / "tmp"))
            return true;
        return false;
      },
      30))
      << Slurp(directory_ / "err.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  children = Children(pid_);
  ASSERT_FALSE(children.empty());
  const auto [seconds, status] = Stop(children);
  EXPECT_LT(seconds, 1.0);
  EXPECT_EQ(status, 128 + GetParam()) << Slurp(directory_ / "err.txt");
  // No pair was done: nothing written, and the temporary results are gone.
  EXPECT_FALSE(fs::exists(json));
  EXPECT_NE(Slurp(directory_ / "err.txt").find("nothing written"), std::string::npos)
      << Slurp(directory_ / "err.txt");
  EXPECT_TRUE(fs::is_empty(directory_ / "tmp"));
}

TEST_P(BenchSignals, WhileStartingTheViewer) {
  const std::string json = (directory_ / "startup.json").string();
  Start({"--startup=50", "--json=" + json});
  // The X server is up and a program of the rounds has been started beside it.
  std::set<pid_t> children;
  ASSERT_TRUE(WaitFor(
      [&] {
        children = Children(pid_);
        return children.size() >= 2;
      },
      60))
      << Slurp(directory_ / "err.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  children = Children(pid_);
  const auto [seconds, status] = Stop(children);
  EXPECT_LT(seconds, 1.0);
  EXPECT_EQ(status, 128 + GetParam()) << Slurp(directory_ / "err.txt");
  EXPECT_FALSE(fs::exists(json));
  EXPECT_TRUE(fs::is_empty(directory_ / "tmp")) << "the scratch copy of data/ was left behind";
}

std::string ParamName(const testing::TestParamInfo<int> &signal) {
  return signal.param == SIGINT ? "SIGINT" : signal.param == SIGTERM ? "SIGTERM" : "SIGHUP";
}

INSTANTIATE_TEST_SUITE_P(EachStopSignal, BenchSignals, testing::Values(SIGINT, SIGTERM, SIGHUP), ParamName);

} // namespace
