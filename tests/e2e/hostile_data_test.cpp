// Damaged data files end to end, one at a time in a copy of data/: a FIFO in place of the height
// file or of a bitmap gets that file's message and then exit status 1 within seconds (it used to
// block the program in its open for good); a missing bitmap ends with status 1; a long comment in
// the settings file changes nothing.
#include "harness.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using e2e::Program;
using e2e::ProgramOptions;
using e2e::WindowInfo;
using e2e::XServer;

constexpr double kAppearSeconds = 30; // For a window or box, sanitizer builds included.
constexpr double kExitSeconds = 10;   // From the last answered box to the end of the process.
#ifdef KORVALE_E2E_SANITIZED
constexpr double kSlowBuild = 5; // The sanitizers slow the start several times over.
#else
constexpr double kSlowBuild = 1;
#endif

const char kWindowed[] = "width=640\nheight=480\nfullscreen=n\n";

std::function<void(const std::string &)> MakeFifo(const std::string &name) {
  return [name](const std::string &data) {
    std::filesystem::remove(data + "/" + name);
    ASSERT_EQ(mkfifo((data + "/" + name).c_str(), 0644), 0);
  };
}

std::function<void(const std::string &)> RemoveFile(const std::string &name) {
  return [name](const std::string &data) { std::filesystem::remove(data + "/" + name); };
}

struct DamageCase {
  const char *name;
  std::function<void(const std::string &)> damage;
  std::vector<std::string> boxes; // Captions of the boxes, in order; each is answered with Return.
  std::string diagnostic;         // Part of the program's one line on standard error.
};

void PrintTo(const DamageCase &damage, std::ostream *out) { *out << damage.name; }

class DamagedDataTest : public ::testing::TestWithParam<DamageCase> {
protected:
  void SetUp() override { ASSERT_TRUE(server.Ok()) << server.Error(); }

  XServer server{"1024x768x24"};
};

TEST_P(DamagedDataTest, ShowsTheFilesMessageThenEndsWithStatusOne) {
  const DamageCase &damage = GetParam();
  ProgramOptions options;
  options.initText = kWindowed;
  options.prepareData = damage.damage;
  Program program(server, options);
  ASSERT_TRUE(program.Started()) << program.Error();

  for (const std::string &caption : damage.boxes) {
    std::optional<WindowInfo> box = server.WaitForWindow(caption, kAppearSeconds);
    ASSERT_TRUE(box) << "no box \"" << caption << "\"; stderr: " << program.Stderr();
    ASSERT_TRUE(server.AnswerBox(*box, "Return", kAppearSeconds)) << "box \"" << caption << "\" stays";
  }
  const auto answered = std::chrono::steady_clock::now();
  std::optional<int> code = program.WaitForExit(kExitSeconds);
  ASSERT_TRUE(code.has_value()) << "still running " << kExitSeconds
                                << " s after the last box; stderr: " << program.Stderr();
  EXPECT_EQ(*code, 1) << "stderr: " << program.Stderr();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - answered).count(), kExitSeconds);
  EXPECT_NE(program.Stderr().find(damage.diagnostic), std::string::npos) << program.Stderr();
  for (const WindowInfo &window : server.Windows())
    EXPECT_NE(window.name, "Korvale") << "a main window is still there";
}

INSTANTIATE_TEST_SUITE_P(
    OneFileAtATime, DamagedDataTest,
    ::testing::Values(DamageCase{"FifoAsHeightFile",
                                 MakeFifo("height_map.raw"),
                                 {"Chyba"},
                                 "data/height_map.raw: not a regular file (a FIFO)"},
                      DamageCase{"FifoAsBitmap",
                                 MakeFifo("trava.bmp"),
                                 {"data/trava.bmp", "ERROR"},
                                 "data/trava.bmp: not a regular file (a FIFO)"},
                      DamageCase{"MissingBitmap",
                                 RemoveFile("hneda.bmp"),
                                 {"data/hneda.bmp", "ERROR"},
                                 "data/hneda.bmp: No such file or directory"},
                      DamageCase{"DirectoryAsHeightFile",
                                 [](const std::string &data) {
                                   std::filesystem::remove(data + "/height_map.raw");
                                   std::filesystem::create_directory(data + "/height_map.raw");
                                 },
                                 {"Chyba"},
                                 "data/height_map.raw: not a regular file (a directory)"}),
    [](const ::testing::TestParamInfo<DamageCase> &damage) { return damage.param.name; });

// The tail of a comment longer than any old line buffer is no setting: the window keeps the width
// of the earlier line, whether the tail would have set another width or an impossible one; Esc then
// ends the program with status 0.
TEST(LongCommentTest, WindowKeepsTheEarlierWidth) {
  for (const char *tail : {"width = 320", "width = -1"}) {
    SCOPED_TRACE(tail);
    XServer server("1024x768x24");
    ASSERT_TRUE(server.Ok()) << server.Error();
    Program program(server, {std::string(kWindowed) + "// " + std::string(96, 'x') + tail + "\n"});
    ASSERT_TRUE(program.Started()) << program.Error();

    std::optional<WindowInfo> window = server.WaitForWindow("Korvale", kAppearSeconds);
    ASSERT_TRUE(window) << "no window; stderr: " << program.Stderr();
    EXPECT_EQ(window->geometry.width, 640);
    EXPECT_EQ(window->geometry.height, 480);

    // Held until the program ends, so that the frame that reads the key sees it.
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
          server.PressKey("Escape", 0.3);
          return !program.Running();
        },
        kAppearSeconds));
    std::optional<int> code = program.WaitForExit(0);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0) << "stderr: " << program.Stderr();
  }
}

// A settings file over the limit, or a /proc file that streams 256 GiB from a size of 0, is read no
// further than 1 MiB: the built-in values and the full-screen question follow at once (it used to
// take minutes, with no word), with one line on standard error that says why.
TEST(EndlessSettingsTest, AskTheStartQuestionWithinASecond) {
  // The name each case's message gives the file: a linked one by what it links to.
  const std::vector<std::pair<const char *, std::function<void(const std::string &)>>> cases = {
      {"data/init.txt",
       [](const std::string &data) {
         std::ofstream(data + "/init.txt", std::ios::binary | std::ios::trunc) << "fullscreen=n\n"
                                                                               << std::string(3 << 20, '/');
       }},
      {"/proc/self/pagemap",
       [](const std::string &data) {
         std::filesystem::remove(data + "/init.txt");
         std::filesystem::create_symlink("/proc/self/pagemap", data + "/init.txt");
       }},
  };
  for (const auto &[name, make] : cases) {
    SCOPED_TRACE(name);
    XServer server("1024x768x24");
    ASSERT_TRUE(server.Ok()) << server.Error();
    ProgramOptions options;
    options.initText = "";
    options.prepareData = make;
    const auto start = std::chrono::steady_clock::now();
    Program program(server, options);
    ASSERT_TRUE(program.Started()) << program.Error();

    std::optional<WindowInfo> box = server.WaitForWindow("Start FullScreen?", kAppearSeconds);
    ASSERT_TRUE(box) << "no question; stderr: " << program.Stderr();
    // SDL and the box's own start are part of that second; sanitizer builds get more.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              1.0 * kSlowBuild);
    EXPECT_NE(
        program.Stderr().find(std::string(name) + ": larger than 1048576 bytes; using the built-in settings"),
        std::string::npos)
        << program.Stderr();
  }
}

} // namespace
