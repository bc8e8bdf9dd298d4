// Damaged data files end to end, one at a time in a copy of data/: a FIFO in place of the height
// file or of a bitmap gets that file's message and then exit status 1 within seconds (it used to
// block the program in its open for good); a missing bitmap ends with status 1; a long comment in
// the settings file changes nothing. Bitmaps of a kilobyte that stand for pictures of hundreds of
// megabytes are refused at no cost in memory, and one at the largest size taken still loads.
#include "harness.h"
#include "run_length_bitmaps.h"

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
// Files of data/ replaced by the bytes given.
std::function<void(const std::string &)>
Replace(const std::vector<std::pair<std::string, run_length::Bytes>> &files) {
  return [files](const std::string &data) {
    for (const auto &[name, bytes] : files)
      ASSERT_TRUE(run_length::Write(data + "/" + name, bytes)) << name;
  };
}

// Runs the program windowed on the data as prepare leaves them, answers the boxes with Return or,
// with none, presses Esc once a frame is drawn; its exit code and peak resident memory in kB.
struct RunResult {
  int code = -1;
  long peakKilobytes = 0;
};

RunResult RunOn(const XServer &server, const std::function<void(const std::string &)> &prepare,
                const std::vector<std::string> &boxes) {
  ProgramOptions options;
  options.initText = kWindowed;
  options.prepareData = prepare;
  Program program(server, options);
  RunResult run;
  EXPECT_TRUE(program.Started()) << program.Error();
  for (const std::string &caption : boxes) {
    std::optional<WindowInfo> box = server.WaitForWindow(caption, kAppearSeconds);
    EXPECT_TRUE(box) << "no box \"" << caption << "\"; stderr: " << program.Stderr();
    if (!box || !server.AnswerBox(*box, "Return", kAppearSeconds))
      return run;
  }
  if (boxes.empty()) {
    std::optional<WindowInfo> window = server.WaitForWindow("Korvale", kAppearSeconds);
    EXPECT_TRUE(window) << "no window; stderr: " << program.Stderr();
    if (!window)
      return run;
    EXPECT_TRUE(e2e::WaitUntil([&] { return server.Screenshot().DistinctColours(window->geometry) > 50; },
                               kAppearSeconds))
        << "no frame drawn; stderr: " << program.Stderr();
    EXPECT_EQ(server.OtherWindows(), "");
    e2e::WaitUntil(
        [&] {
          server.PressKey("Escape", 0.3);
          return !program.Running();
        },
        kAppearSeconds);
  }
  std::optional<int> code = program.WaitForExit(kExitSeconds);
  EXPECT_TRUE(code.has_value()) << "still running; stderr: " << program.Stderr();
  run.code = code.value_or(-1);
  run.peakKilobytes = program.PeakResidentKilobytes();
  return run;
}

// Each crafted file once took the program's peak memory from about 108 MB to 681 MB (one of them as
// the sand texture) and 2 GB (all five); refused before anything of their size is allocated, the
// run costs no more than one on the shipped data (a tenth more for the noise of the driver's
// allocations). A picture at the bound, 4096 x 4096, loads and is drawn.
TEST(CraftedBitmapTest, RefusedAtNoCostInMemoryWhileOneAtTheBoundLoads) {
  XServer server("1024x768x24");
  ASSERT_TRUE(server.Ok()) << server.Error();
  const RunResult shipped = RunOn(server, nullptr, {});
  ASSERT_EQ(shipped.code, 0);
  ASSERT_GT(shipped.peakKilobytes, 0);

  // A kilobyte of deltas to the last row of 8192 x 8192, and 32 KiB of ends of line for 4096 x 16384.
  const run_length::Bytes kDeltas = run_length::File(8192, 8192, 8, run_length::DeltasToTheLastRow(8192));
  const run_length::Bytes kEndsOfLine = run_length::File(4096, 16384, 4, run_length::EndsOfLine(16384));
  const struct {
    const char *name;
    std::vector<std::pair<std::string, run_length::Bytes>> files;
    std::vector<std::string> boxes;
  } crafted[] = {
      {"sand texture by deltas", {{"piesok.bmp", kDeltas}}, {"data/piesok.bmp", "ERROR"}},
      {"sand texture by ends of line", {{"piesok.bmp", kEndsOfLine}}, {"data/piesok.bmp", "ERROR"}},
      {"all five",
       {{"font.bmp", kDeltas},
        {"piesok.bmp", kEndsOfLine},
        {"trava.bmp", kDeltas},
        {"hneda.bmp", kEndsOfLine},
        {"hneda2.bmp", kDeltas}},
       {"data/font.bmp", "data/piesok.bmp", "data/trava.bmp", "data/hneda.bmp", "data/hneda2.bmp", "ERROR"}},
  };
  for (const auto &row : crafted) {
    SCOPED_TRACE(row.name);
    const RunResult run = RunOn(server, Replace(row.files), row.boxes);
    EXPECT_EQ(run.code, 1);
    EXPECT_LE(run.peakKilobytes, shipped.peakKilobytes * 11 / 10)
        << "shipped data: " << shipped.peakKilobytes << " kB";
  }

  const run_length::Bytes atTheBound[] = {
      run_length::File(4096, 4096, 8, run_length::DeltasToTheLastRow(4096)),
      run_length::File(4096, 4096, 4, run_length::EndsOfLine(4096))};
  for (const run_length::Bytes &file : atTheBound) {
    SCOPED_TRACE(file[28] == 8 ? "RLE8" : "RLE4");
    EXPECT_EQ(RunOn(server, Replace({{"piesok.bmp", file}}), {}).code, 0);
  }
}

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
