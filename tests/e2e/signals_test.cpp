// SIGTERM, SIGINT and SIGHUP at every stage end the program as closing its window does: within a
// second, with no window, box or process of it left on the X server or in the process table, the
// screen in the mode it had, and the status the README gives (1 while the start has shown no
// frame, 0 after). kill -KILL during a box leaves no box and no process either. No box is started
// after the signal, not even the zenity SDL falls back to when its own box fails, and a signal the
// program was started with ignored (nohup) stays ignored.
#include "harness.h"
#include "temporary_directory.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::Program;
using e2e::ProgramOptions;
using e2e::WindowInfo;
using e2e::XServer;

constexpr double kAppearSeconds = 30; // For a window or box, sanitizer builds included.
#ifdef KORVALE_E2E_SANITIZED
// The sanitizers' own exit-time checks run after the program has released everything.
constexpr double kEndSeconds = 5;
#else
constexpr double kEndSeconds = 1;
#endif

enum class Stage { StartQuestion, TextureBox, FramesInAWindow, FramesInFullScreen };

struct SignalCase {
  const char *name;
  Stage stage;
  int signal;
  int status; // 128 + the signal for one that cannot be caught.
};

void PrintTo(const SignalCase &row, std::ostream *out) { *out << row.name; }

ProgramOptions OptionsFor(Stage stage) {
  ProgramOptions options;
  switch (stage) {
  case Stage::StartQuestion: // No settings file: the question is asked.
    break;
  case Stage::TextureBox:
    options.initText = "width=640\nheight=480\nfullscreen=n\n";
    options.removedData = {"hneda.bmp"};
    break;
  case Stage::FramesInAWindow:
    options.initText = "width=640\nheight=480\nfullscreen=n\n";
    break;
  case Stage::FramesInFullScreen: // The screen's own size: the one mode Xvfb has.
    options.initText = "width=1024\nheight=768\nfullscreen=y\n";
    break;
  }
  return options;
}

// The caption of what is on screen when the signal is sent.
const char *ShownWindow(Stage stage) {
  switch (stage) {
  case Stage::StartQuestion:
    return "Start FullScreen?";
  case Stage::TextureBox:
    return "data/hneda.bmp";
  default:
    return "Korvale";
  }
}

std::string RootSize(const XServer &server) {
  const e2e::CommandResult root = server.Run({"xwininfo", "-root"});
  std::string size;
  for (const char *field : {"Width:", "Height:"}) {
    const std::size_t at = root.output.find(field);
    size += at == std::string::npos ? "?" : root.output.substr(at, root.output.find('\n', at) - at);
  }
  return size;
}

std::string Names(const std::vector<WindowInfo> &windows) {
  std::string names;
  for (const WindowInfo &window : windows)
    if (!window.name.empty())
      names += "\"" + window.name + "\" ";
  return names;
}

// Sends the signal and expects what every case expects: the program ends within kEndSeconds with the
// status, and neither a process of it (a box's child dies with it; the kernel and the X server get
// the same second) nor a window of the names given is left.
void ExpectTheEndOnSignal(const XServer &server, Program &program, int signal, int expectedStatus,
                          const std::vector<std::string> &windows) {
  ASSERT_EQ(kill(program.Pid(), signal), 0);
  const auto sent = std::chrono::steady_clock::now();
  std::optional<int> status = program.WaitForExit(kEndSeconds + 10);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  ASSERT_TRUE(status) << "still running 10 s after the signal; stderr: " << program.Stderr();
  EXPECT_LT(took, kEndSeconds);
  EXPECT_EQ(*status, expectedStatus) << "stderr: " << program.Stderr();
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::LiveProcessesOfGroup(program.Pid()).empty(); }, kEndSeconds))
      << e2e::LiveProcessesOfGroup(program.Pid()).size() << " processes of the program remain";
  std::vector<WindowInfo> left;
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        left.clear();
        for (const WindowInfo &window : server.Windows())
          if (std::find(windows.begin(), windows.end(), window.name) != windows.end())
            left.push_back(window);
        return left.empty();
      },
      kEndSeconds))
      << "left on the screen: " << Names(left);
}

class SignalTest : public testing::TestWithParam<SignalCase> {
protected:
  void SetUp() override { ASSERT_TRUE(server.Ok()) << server.Error(); }

  XServer server{"1024x768x24"};
};

TEST_P(SignalTest, EndsWithinASecondLeavingNothing) {
  const SignalCase &row = GetParam();
  const std::string modeBefore = RootSize(server);
  Program program(server, OptionsFor(row.stage));
  ASSERT_TRUE(program.Started()) << program.Error();

  std::optional<WindowInfo> shown = server.WaitForWindow(ShownWindow(row.stage), kAppearSeconds);
  ASSERT_TRUE(shown) << "no \"" << ShownWindow(row.stage) << "\"; stderr: " << program.Stderr();
  if (row.stage == Stage::FramesInAWindow || row.stage == Stage::FramesInFullScreen) {
    // Steady frames: the ground is drawn (the window holds many colours, not only the clear colour).
    const e2e::Rect area = shown->geometry;
    ASSERT_TRUE(
        e2e::WaitUntil([&] { return server.Screenshot().DistinctColours(area) > 50; }, kAppearSeconds))
        << "no frame drawn; stderr: " << program.Stderr();
  }

  ExpectTheEndOnSignal(server, program, row.signal, row.status,
                       {"Korvale", "Start FullScreen?", "data/hneda.bmp"});
  EXPECT_EQ(RootSize(server), modeBefore);
}

const SignalCase kCases[] = {
    {"TermDuringTheStartQuestion", Stage::StartQuestion, SIGTERM, 1},
    {"IntDuringTheStartQuestion", Stage::StartQuestion, SIGINT, 1},
    {"HupDuringTheStartQuestion", Stage::StartQuestion, SIGHUP, 1},
    {"TermDuringATexturesBox", Stage::TextureBox, SIGTERM, 1},
    {"IntDuringATexturesBox", Stage::TextureBox, SIGINT, 1},
    {"HupDuringATexturesBox", Stage::TextureBox, SIGHUP, 1},
    {"TermInFramesInAWindow", Stage::FramesInAWindow, SIGTERM, 0},
    {"IntInFramesInAWindow", Stage::FramesInAWindow, SIGINT, 0},
    {"HupInFramesInAWindow", Stage::FramesInAWindow, SIGHUP, 0},
    {"TermInFramesInFullScreen", Stage::FramesInFullScreen, SIGTERM, 0},
    {"IntInFramesInFullScreen", Stage::FramesInFullScreen, SIGINT, 0},
    {"HupInFramesInFullScreen", Stage::FramesInFullScreen, SIGHUP, 0},
    // A signal no program can catch: the box's process still dies with the program.
    {"KillDuringTheStartQuestion", Stage::StartQuestion, SIGKILL, 128 + SIGKILL},
    {"KillDuringATexturesBox", Stage::TextureBox, SIGKILL, 128 + SIGKILL},
};

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SignalCase> &test) { return test.param.name; });

// SDL shows a box in a child process and, when that box fails, tries zenity. A signal during the
// box ends the box's child, which SDL takes for a failed box; its zenity must then not start. On an
// X server without the core fonts SDL's own box fails at once and zenity is the box: the signal
// ends it with the program. The stand-in zenity here shows an X window (xmessage) and notes every
// start of it.
struct FallbackCase {
  const char *name;
  Stage stage;
  bool coreFonts; // Without them SDL's own box cannot be shown and zenity shows it.
  int signal;
};

void PrintTo(const FallbackCase &row, std::ostream *out) { *out << row.name; }

class ZenityFallbackTest : public testing::TestWithParam<FallbackCase> {};

std::vector<std::string> Lines(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST_P(ZenityFallbackTest, SignalDuringABoxStartsNoOtherBoxAndEndsWithinASecond) {
  const FallbackCase &row = GetParam();
  XServer server("1024x768x24",
                 row.coreFonts ? std::vector<std::string>{} : std::vector<std::string>{"-fp", "built-ins"});
  ASSERT_TRUE(server.Ok()) << server.Error();
  // The stand-in's folder, put first on PATH.
  const TemporaryDirectory folder("korvale-zenity");
  ASSERT_FALSE(folder.Path().empty());
  const std::string bin = folder.Path().string();
  const std::string log = bin + "/started";
  {
    std::ofstream zenity(bin + "/zenity");
    zenity << "#!/bin/sh\necho $$ >>'" << log << "'\nexec xmessage -title 'zenity stand-in' 'a box'\n";
  }
  std::filesystem::permissions(bin + "/zenity", std::filesystem::perms::owner_all);
  ProgramOptions options = OptionsFor(row.stage);
  const char *path = std::getenv("PATH");
  options.environment.push_back({"PATH", bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
  Program program(server, options);
  ASSERT_TRUE(program.Started()) << program.Error();

  const std::string shown = row.coreFonts ? ShownWindow(row.stage) : "zenity stand-in";
  ASSERT_TRUE(server.WaitForWindow(shown, kAppearSeconds))
      << "no \"" << shown << "\"; stderr: " << program.Stderr();
  const std::size_t startsBefore = Lines(log).size();
  EXPECT_EQ(startsBefore, row.coreFonts ? 0u : 1u);
  ExpectTheEndOnSignal(server, program, row.signal, 1, {shown, "zenity stand-in", "Korvale"});
  EXPECT_EQ(Lines(log).size(), startsBefore) << "a box was started after the signal";
}

const FallbackCase kFallbackCases[] = {
    {"TermDuringTheStartQuestion", Stage::StartQuestion, true, SIGTERM},
    {"IntDuringTheStartQuestion", Stage::StartQuestion, true, SIGINT},
    {"HupDuringTheStartQuestion", Stage::StartQuestion, true, SIGHUP},
    {"TermDuringATexturesBox", Stage::TextureBox, true, SIGTERM},
    {"HupDuringATexturesBox", Stage::TextureBox, true, SIGHUP},
    {"TermDuringZenitysStartQuestion", Stage::StartQuestion, false, SIGTERM},
    {"TermDuringZenitysTexturesBox", Stage::TextureBox, false, SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Signals, ZenityFallbackTest, testing::ValuesIn(kFallbackCases),
                         [](const testing::TestParamInfo<FallbackCase> &test) { return test.param.name; });

// Started by nohup, the program keeps SIGHUP ignored: a hang-up signal changes nothing, and the
// other signals still end it.
TEST(NohupTest, HangUpIsIgnoredAndTermStillEnds) {
  XServer server("1024x768x24");
  ASSERT_TRUE(server.Ok()) << server.Error();
  ProgramOptions options = OptionsFor(Stage::FramesInAWindow);
  options.command = {"nohup", KORVALE_VIEWER};
  Program program(server, options);
  ASSERT_TRUE(program.Started()) << program.Error();
  std::optional<WindowInfo> shown = server.WaitForWindow("Korvale", kAppearSeconds);
  ASSERT_TRUE(shown) << "stderr: " << program.Stderr();
  ASSERT_TRUE(e2e::WaitUntil([&] { return server.Screenshot().DistinctColours(shown->geometry) > 50; },
                             kAppearSeconds));

  ASSERT_EQ(kill(program.Pid(), SIGHUP), 0);
  e2e::Pause(1.5);
  EXPECT_TRUE(program.Running()) << "ended on an ignored SIGHUP";
  EXPECT_TRUE(server.WaitForWindow("Korvale", 1));

  ExpectTheEndOnSignal(server, program, SIGTERM, 0, {"Korvale"});
}

} // namespace
