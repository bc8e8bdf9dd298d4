// SIGTERM, SIGINT and SIGHUP at every stage end the program as closing its window does: within a
// second, with no window, box or process of it left on the X server or in the process table, the
// screen in the mode it had, and the status the README gives (1 while the start has shown no
// frame, 0 after). kill -KILL during a box leaves no box and no process either.
#include "harness.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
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

  ASSERT_EQ(kill(program.Pid(), row.signal), 0);
  const auto sent = std::chrono::steady_clock::now();
  std::optional<int> status = program.WaitForExit(kEndSeconds + 10);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  ASSERT_TRUE(status) << "still running 10 s after the signal; stderr: " << program.Stderr();
  EXPECT_LT(took, kEndSeconds);
  EXPECT_EQ(*status, row.status) << "stderr: " << program.Stderr();

  // The box's process dies with the program; give the kernel and the X server the same second.
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::LiveProcessesOfGroup(program.Pid()).empty(); }, kEndSeconds))
      << e2e::LiveProcessesOfGroup(program.Pid()).size() << " processes of the program remain";
  std::vector<WindowInfo> left;
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        left.clear();
        for (const WindowInfo &window : server.Windows())
          if (window.name == "Korvale" || window.name == "Start FullScreen?" ||
              window.name == "data/hneda.bmp")
            left.push_back(window);
        return left.empty();
      },
      kEndSeconds))
      << "left on the screen: " << Names(left);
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

} // namespace
