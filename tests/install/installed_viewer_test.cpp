// The installed tree: this build installed with `cmake --install` into a temporary prefix, and the
// installed korvale command started from a directory that holds no data/, as from a desktop menu
// or a shell anywhere. It must find the installed data, take the user's own settings file from
// $XDG_CONFIG_HOME/korvale/init.txt when there is one, show the terrain under the grey sky with no
// message box, and end with exit code 0 on Esc.
#include "harness.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using e2e::Image;
using e2e::kSkyGrey;
using e2e::Program;
using e2e::Rect;
using e2e::Rgb;
using e2e::WindowInfo;
using e2e::XServer;

constexpr double kAppearSeconds = 60; // Sanitizer builds included.

std::string MakeScratchDirectory(const std::string &name) {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  std::string pattern = ((error ? fs::path("/tmp") : base) / (name + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// Removes a scratch directory when the test ends, also when an assertion ends it early.
struct ScratchDirectory {
  explicit ScratchDirectory(const std::string &name) : path(MakeScratchDirectory(name)) {}
  ~ScratchDirectory() {
    std::error_code error;
    if (!path.empty())
      fs::remove_all(path, error);
  }
  ScratchDirectory(const ScratchDirectory &) = delete;
  ScratchDirectory &operator=(const ScratchDirectory &) = delete;
  const std::string path;
};

std::string ReadText(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// With KORVALE_INSTALLED_ROOT set (to /usr, say, after installing the Debian package), the tests
// check that installed tree instead and install nothing.
class InstalledViewerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (const char *given = std::getenv("KORVALE_INSTALLED_ROOT"); given != nullptr && *given != '\0') {
      root = given;
      installed = true;
      return;
    }
    scratch = MakeScratchDirectory("korvale-prefix");
    if (scratch.empty())
      return;
    root = scratch + "/usr";
    const std::string log = scratch + "/install.log";
    const std::string command = std::string("'") + KORVALE_CMAKE + "' --install '" + KORVALE_BUILD_DIR +
                                "' --prefix '" + root + "' >'" + log + "' 2>&1";
    installed = std::system(command.c_str()) == 0;
    installLog = ReadText(log);
  }

  static void TearDownTestSuite() {
    std::error_code error;
    if (!scratch.empty())
      fs::remove_all(scratch, error);
  }

  void SetUp() override {
    ASSERT_FALSE(root.empty()) << "no temporary prefix";
    ASSERT_TRUE(installed) << installLog;
  }

  static fs::path Installed(const std::string &relative) { return fs::path(root) / relative; }

  static std::string scratch; // The temporary prefix's parent, removed at the end.
  static std::string root;    // The installed tree: bin/, libexec/, share/.
  static bool installed;
  static std::string installLog;
};

std::string InstalledViewerTest::scratch;
std::string InstalledViewerTest::root;
bool InstalledViewerTest::installed = false;
std::string InstalledViewerTest::installLog;

TEST_F(InstalledViewerTest, PutsTheCommandsDataDesktopEntryIconAndManualPagesInTheirPlaces) {
  const struct {
    const char *path;
    bool executable;
  } files[] = {
      {"bin/korvale", true},
      {"bin/korvale-spans", true},
      {"libexec/korvale/korvale", true},
      {"share/korvale/data/init.txt", false},
      {"share/korvale/data/height_map.raw", false},
      {"share/korvale/data/font.bmp", false},
      {"share/korvale/data/piesok.bmp", false},
      {"share/korvale/data/trava.bmp", false},
      {"share/korvale/data/hneda.bmp", false},
      {"share/korvale/data/hneda2.bmp", false},
      {"share/applications/org.korvale.korvale.desktop", false},
      {"share/metainfo/org.korvale.korvale.metainfo.xml", false},
      {"share/icons/hicolor/256x256/apps/korvale.png", false},
      {"share/man/man1/korvale.1.gz", false},
      {"share/man/man1/korvale-spans.1.gz", false},
      {"share/doc/korvale/copyright", false},
  };
  for (const auto &file : files) {
    const fs::path path = Installed(file.path);
    EXPECT_TRUE(fs::is_regular_file(path)) << file.path;
    if (file.executable) {
      EXPECT_EQ(access(path.c_str(), X_OK), 0) << file.path << " is not executable";
    }
  }
  // The icon is a real 256 x 256 PNG: its signature, then the IHDR chunk's width and height.
  const std::string png = ReadText(Installed("share/icons/hicolor/256x256/apps/korvale.png"));
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\1\0\0\0\1\0", 8));
}

// The installed korvale-bench answers --version and --help, and measures from a directory without
// data/ on the installed data, writing its result where the user asked, relative to where they were.
TEST_F(InstalledViewerTest, BenchFindsTheInstalledDataAndWritesWhereTheUserStands) {
  const fs::path bench = Installed("bin/korvale-bench");
  if (!fs::exists(bench))
    GTEST_SKIP() << "korvale-bench is not built in this configuration";
  ScratchDirectory user("korvale-bench-user");
  ASSERT_FALSE(user.path.empty());
  auto run = [&](const std::string &arguments) {
    const std::string command = "cd '" + user.path + "' && '" + bench.string() + "' " + arguments + " >'" +
                                user.path + "/out.txt' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("--version"), 0) << ReadText(user.path + "/out.txt");
  EXPECT_EQ(run("--help"), 0) << ReadText(user.path + "/out.txt");
  ASSERT_EQ(run("--scenario=start --method=0 --frames=2 --block=1 --warmup=0 --runs=1 --json=result.json"), 0)
      << ReadText(user.path + "/out.txt");
  EXPECT_NE(ReadText(user.path + "/result.json").find("korvale-bench results"), std::string::npos);
  // An output it could not write is refused before the first frame.
  EXPECT_EQ(run("--scenario=start --json=missing/result.json"), 2);
  EXPECT_NE(ReadText(user.path + "/out.txt").find("cannot write --json file"), std::string::npos);
}

// The value of a key of the desktop entry, or nullopt.
std::optional<std::string> DesktopValue(const std::string &entry, const std::string &key) {
  std::istringstream lines(entry);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + "=", 0) == 0)
      return line.substr(key.size() + 1);
  return std::nullopt;
}

TEST_F(InstalledViewerTest, DesktopEntryAndMetadataNameTheInstalledCommandIconAndEachOther) {
  const std::string entry = ReadText(Installed("share/applications/org.korvale.korvale.desktop"));
  const std::optional<std::string> exec = DesktopValue(entry, "Exec");
  const std::optional<std::string> icon = DesktopValue(entry, "Icon");
  ASSERT_TRUE(exec && icon) << entry;
  EXPECT_EQ(access(Installed("bin/" + exec->substr(0, exec->find(' '))).c_str(), X_OK), 0)
      << "Exec=" << *exec;
  EXPECT_TRUE(fs::is_regular_file(Installed("share/icons/hicolor/256x256/apps/" + *icon + ".png")))
      << "Icon=" << *icon;
  const std::string metainfo = ReadText(Installed("share/metainfo/org.korvale.korvale.metainfo.xml"));
  EXPECT_NE(metainfo.find("<id>org.korvale.korvale</id>"), std::string::npos);
  EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">org.korvale.korvale.desktop</launchable>"),
            std::string::npos);
  EXPECT_NE(metainfo.find("<icon type=\"stock\">" + *icon + "</icon>"), std::string::npos);
}

// The installed program's first frame: the terrain under the grey sky. Regions are fractions of
// the client area, so they hold for any 4:3 window: the sky left of the hills below the overlay's
// text, and the ground across the bottom, textured.
bool ShowsTerrainUnderSky(const Image &screen, const WindowInfo &window) {
  const int w = window.geometry.width, h = window.geometry.height;
  const Rect sky = {window.geometry.x + w / 4, window.geometry.y + h / 12, w / 5, h / 16};
  const Rect ground = {window.geometry.x, window.geometry.y + h - h / 16, w, h / 16};
  if (screen.Empty() || screen.Area(sky) == 0 || screen.Area(ground) == 0)
    return false;
  if (screen.CountNear(sky, kSkyGrey, 1) < screen.Area(sky) * 9 / 10 ||
      screen.CountNear(ground, kSkyGrey, 1) > 0)
    return false;
  std::set<std::tuple<int, int, int>> colours;
  for (int y = ground.y; y < ground.y + ground.height; ++y)
    for (int x = ground.x; x < ground.x + ground.width; ++x) {
      const Rgb c = screen.At(x, y);
      colours.insert({c.r, c.g, c.b});
    }
  return colours.size() >= 20;
}

struct StartCase {
  const char *name;
  const char *userSettings; // The user's $XDG_CONFIG_HOME/korvale/init.txt; none when null.
  int width;
  int height;
};

void PrintTo(const StartCase &start, std::ostream *out) { *out << start.name; }

class InstalledViewerStartTest : public InstalledViewerTest,
                                 public ::testing::WithParamInterface<StartCase> {};

TEST_P(InstalledViewerStartTest, StartsFromAnUnrelatedDirectoryShowsTheTerrainAndEscEndsWithZero) {
  const StartCase &start = GetParam();
  XServer server("1024x768x24");
  ASSERT_TRUE(server.Ok()) << server.Error();
  // The user's home: settings and cache kept apart from the real ones.
  const ScratchDirectory scratchHome("korvale-home");
  const std::string &home = scratchHome.path;
  ASSERT_FALSE(home.empty());
  const fs::path config = fs::path(home) / "config";
  fs::create_directories(config / "korvale");
  if (start.userSettings != nullptr)
    std::ofstream(config / "korvale" / "init.txt", std::ios::binary) << start.userSettings;

  std::optional<Program> program;
  e2e::ProgramOptions options;
  options.executable = Installed("bin/korvale").string();
  options.environment = {
      {"HOME", home}, {"XDG_CONFIG_HOME", config.string()}, {"XDG_CACHE_HOME", home + "/cache"}};
  program.emplace(server, options);
  ASSERT_TRUE(program->Started()) << program->Error();
  EXPECT_FALSE(fs::exists(fs::path(program->Directory()) / "data"));

  std::optional<WindowInfo> window = server.WaitForWindow("Korvale", kAppearSeconds);
  ASSERT_TRUE(window) << "no window; windows: " << server.OtherWindows() << "stderr: " << program->Stderr();
  EXPECT_EQ(window->geometry.width, start.width);
  EXPECT_EQ(window->geometry.height, start.height);
  Image shown;
  const bool terrain = e2e::WaitUntil(
      [&] {
        shown = server.Screenshot();
        return ShowsTerrainUnderSky(shown, *window);
      },
      kAppearSeconds);
  if (!terrain)
    shown.SavePpm(::testing::TempDir() + "installed_viewer_" + start.name + ".ppm");
  EXPECT_TRUE(terrain) << "no terrain under the grey sky; screenshot in " << ::testing::TempDir();
  EXPECT_EQ(server.OtherWindows(), "");

  server.KeyDown("Escape");
  std::optional<int> code = program->WaitForExit(kAppearSeconds);
  server.KeyUp("Escape");
  ASSERT_TRUE(code.has_value()) << "still running; stderr: " << program->Stderr();
  EXPECT_EQ(*code, 0) << "stderr: " << program->Stderr();
  // The user's settings directory is only read.
  std::size_t configEntries = 0;
  for ([[maybe_unused]] const auto &entry : fs::recursive_directory_iterator(config))
    ++configEntries;
  EXPECT_EQ(configEntries, start.userSettings != nullptr ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, InstalledViewerStartTest,
    ::testing::Values(
        // The installed data/init.txt: a framed window of 1024 x 768.
        StartCase{"InstalledSettings", nullptr, 1024, 768},
        // The user's own file wins, CRLF line ends and all.
        StartCase{"UserSettings", "// mine\r\nwidth = 640\r\nheight = 480\r\nfullscreen = n\r\n", 640, 480}),
    [](const ::testing::TestParamInfo<StartCase> &param) { return std::string(param.param.name); });

} // namespace
