// The installed tree: this build installed with `cmake --install` into a temporary prefix, and the
// installed korvale command started from a directory that holds no data/, as from a desktop menu
// or a shell anywhere. It must find the installed data, take the user's own settings file from
// $XDG_CONFIG_HOME/korvale/init.txt when there is one, show the terrain under the grey sky with no
// message box, and end with exit code 0 on Esc. The launcher's arguments, its run directories (one
// of its own for every run, never written through a link, gone when the viewer ends) and what it
// does when the cache or the user's file cannot be used.
#include "harness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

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
    // As a component, so that the install writes a manifest of its own and leaves the build's
    // install_manifest.txt, which `make uninstall` reads, to the user's installs.
    const std::string command = std::string("'") + KORVALE_CMAKE + "' --install '" + KORVALE_BUILD_DIR +
                                "' --component Unspecified --prefix '" + root + "' >'" + log + "' 2>&1";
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
      {"share/icons/hicolor/16x16/apps/korvale.png", false},
      {"share/icons/hicolor/32x32/apps/korvale.png", false},
      {"share/icons/hicolor/48x48/apps/korvale.png", false},
      {"share/icons/hicolor/64x64/apps/korvale.png", false},
      {"share/icons/hicolor/128x128/apps/korvale.png", false},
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
  // Each icon is a real PNG of its size: the signature, then the IHDR chunk's width and height.
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::string png = ReadText(Installed("share/icons/hicolor/" + name + "/apps/korvale.png"));
    ASSERT_GE(png.size(), 24u) << name;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
    const char side[4] = {0, 0, static_cast<char>(size >> 8), static_cast<char>(size & 255)};
    EXPECT_EQ(png.substr(16, 8), std::string(side, 4) + std::string(side, 4)) << name;
  }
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

// A file's type and contents, to show that nothing was written through a link.
std::string Snapshot(const fs::path &directory) {
  std::string text;
  std::error_code error;
  std::set<std::string> lines;
  for (fs::recursive_directory_iterator it(directory, fs::directory_options::none, error), end;
       !error && it != end; it.increment(error)) {
    const fs::path &path = it->path();
    std::string line = fs::relative(path, directory).string();
    if (fs::is_symlink(fs::symlink_status(path)))
      line += " -> " + fs::read_symlink(path).string();
    else if (fs::is_regular_file(fs::symlink_status(path)))
      line += " = " + ReadText(path).substr(0, 64);
    lines.insert(line);
  }
  for (const std::string &line : lines)
    text += line + "\n";
  return text;
}

// The run directories the launcher made under a directory and left there.
std::vector<std::string> RunDirectories(const fs::path &directory) {
  std::vector<std::string> runs;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().rfind("run.", 0) == 0)
      runs.push_back(it->path().string());
  return runs;
}

// A scratch home: settings, cache and runtime directories kept apart from the real ones, and a
// directory of the user's own files that the launcher must never write to.
struct Home {
  fs::path home, config, cache, runtime, pictures;
};

// How a case prepares the home before the launcher starts.
enum class Setup {
  kNone,
  kRunLinkedToPictures,   // ~/.cache/korvale/run, where the launcher once ran, links to ~/Pictures.
  kRunIsAFile,            // ~/.cache/korvale/run is an ordinary file of the user's.
  kCacheLinkedToPictures, // ~/.cache/korvale itself links to ~/Pictures.
  kCacheIsAFile,          // XDG_CACHE_HOME is a file: no run directory can be made there.
  kCacheIsAFileRuntime,   // ... but XDG_RUNTIME_DIR is there.
  kCacheOpenToOthers,     // ~/.cache/korvale is the user's, but anybody may write to it (mode 777).
  kCacheOpenToOthersRuntime,
  kCacheOfAnotherUser, // ~/.cache/korvale belongs to another user (only root can make that).
  kSettingsIsADirectory,
  kSettingsIsAFifo,
  kSettingsDanglingLink,
};

struct StartCase {
  const char *name;
  const char *userSettings; // The user's $XDG_CONFIG_HOME/korvale/init.txt; none when null.
  Setup setup;
  int width;
  int height;
  const char *stderrLine; // Part of a line the launcher writes on stderr; none expected when null.
};

void PrintTo(const StartCase &start, std::ostream *out) { *out << start.name; }

const char kUserSettings[] = "// mine\r\nwidth = 640\r\nheight = 480\r\nfullscreen = n\r\n";

void Prepare(const Home &home, const StartCase &start) {
  fs::create_directories(home.config / "korvale");
  fs::create_directories(home.pictures);
  fs::create_directories(home.runtime);
  fs::permissions(home.runtime, fs::perms::owner_all);
  // The names the launcher links in a run's data/, with the user's own contents.
  for (const char *name : {"font.bmp", "trava.bmp", "init.txt", "data"})
    std::ofstream(home.pictures / name, std::ios::binary) << "the user's " << name;
  const fs::path settings = home.config / "korvale" / "init.txt";
  if (start.userSettings != nullptr)
    std::ofstream(settings, std::ios::binary) << start.userSettings;
  switch (start.setup) {
  case Setup::kNone:
    break;
  case Setup::kRunLinkedToPictures:
    fs::create_directories(home.cache / "korvale");
    fs::create_directory_symlink(home.pictures, home.cache / "korvale" / "run");
    break;
  case Setup::kRunIsAFile:
    fs::create_directories(home.cache / "korvale");
    std::ofstream(home.cache / "korvale" / "run", std::ios::binary) << "the user's file";
    break;
  case Setup::kCacheLinkedToPictures:
    fs::create_directories(home.cache);
    fs::create_directory_symlink(home.pictures, home.cache / "korvale");
    break;
  case Setup::kCacheIsAFile:
  case Setup::kCacheIsAFileRuntime:
    std::ofstream(home.cache, std::ios::binary) << "not a directory";
    break;
  case Setup::kCacheOpenToOthers:
  case Setup::kCacheOpenToOthersRuntime:
    fs::create_directories(home.cache / "korvale");
    fs::permissions(home.cache / "korvale", fs::perms::all);
    break;
  case Setup::kCacheOfAnotherUser:
    fs::create_directories(home.cache / "korvale");
    fs::permissions(home.cache / "korvale", fs::perms::owner_all);
    EXPECT_EQ(chown((home.cache / "korvale").c_str(), 65534, 65534), 0);
    break;
  case Setup::kSettingsIsADirectory:
    fs::create_directory(settings);
    break;
  case Setup::kSettingsIsAFifo:
    mkfifo(settings.c_str(), 0600);
    break;
  case Setup::kSettingsDanglingLink:
    fs::create_symlink(home.home / "gone.txt", settings);
    break;
  }
}

// The window's WM_CLASS, as xprop prints it: `"korvale", "korvale"` (instance, class).
std::string WindowProperty(const XServer &server, unsigned long id, const std::string &property) {
  return server.Run({"xprop", "-id", std::to_string(id), property}).output;
}

class InstalledViewerStartTest : public InstalledViewerTest,
                                 public ::testing::WithParamInterface<StartCase> {};

TEST_P(InstalledViewerStartTest, StartsFromAnUnrelatedDirectoryShowsTheTerrainAndEscEndsWithZero) {
  const StartCase &start = GetParam();
  if (start.setup == Setup::kCacheOfAnotherUser && getuid() != 0)
    GTEST_SKIP() << "only root can give a directory to another user";
  XServer server("1024x768x24");
  ASSERT_TRUE(server.Ok()) << server.Error();
  const ScratchDirectory scratchHome("korvale-home");
  ASSERT_FALSE(scratchHome.path.empty());
  const fs::path base = scratchHome.path;
  const Home home = {base, base / "config", base / "cache", base / "runtime", base / "Pictures"};
  Prepare(home, start);
  const std::string configBefore = Snapshot(home.config);
  const std::string picturesBefore = Snapshot(home.pictures);
  // Mesa keeps its shader cache in the same cache directory; only the launcher's part is looked at.
  const auto cacheState = [&] {
    const fs::path ours = home.cache / "korvale";
    if (!fs::exists(home.cache) || (fs::is_directory(home.cache) && !fs::exists(ours)))
      return std::string("none");
    if (!fs::is_directory(home.cache))
      return "file: " + ReadText(home.cache);
    if (fs::is_symlink(ours))
      return "link: " + fs::read_symlink(ours).string();
    return "directory:\n" + Snapshot(ours);
  };
  const std::string cacheBefore = cacheState();

  std::optional<Program> program;
  e2e::ProgramOptions options;
  options.executable = Installed("bin/korvale").string();
  const bool withRuntime =
      start.setup == Setup::kCacheIsAFileRuntime || start.setup == Setup::kCacheOpenToOthersRuntime;
  options.environment = {{"HOME", home.home.string()},
                         {"XDG_CONFIG_HOME", home.config.string()},
                         {"XDG_CACHE_HOME", home.cache.string()},
                         {"XDG_RUNTIME_DIR", withRuntime ? home.runtime.string() : ""}};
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
  std::string kept; // A directory of its own, left for a look at the failure.
  if (!terrain && !(kept = MakeScratchDirectory("korvale-installed-viewer-failure")).empty())
    shown.SavePpm(kept + "/" + start.name + ".ppm");
  EXPECT_TRUE(terrain) << "no terrain under the grey sky; screenshot in " << kept;
  EXPECT_EQ(server.OtherWindows(), "");

  // While it runs, the user's settings come from a run directory of this run's own: private, not a
  // link, its data/init.txt linking the user's file.
  const bool userRun = start.width == 640;
  const fs::path runParent = (withRuntime ? home.runtime : home.cache) / "korvale";
  if (userRun) {
    const std::vector<std::string> runs = RunDirectories(runParent);
    ASSERT_EQ(runs.size(), 1u) << Snapshot(runParent);
    struct stat info = {};
    ASSERT_EQ(lstat(runs[0].c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, getuid());
    // By the name the user gave it, which the viewer's messages then show.
    EXPECT_EQ(fs::read_symlink(fs::path(runs[0]) / "data" / "init.txt"),
              home.config / "korvale" / "init.txt");
  }

  // Docks tie the window to the desktop entry by its class, and show the icon it sets.
  const std::string entry = ReadText(Installed("share/applications/org.korvale.korvale.desktop"));
  const std::optional<std::string> wmClass = DesktopValue(entry, "StartupWMClass");
  ASSERT_TRUE(wmClass) << entry;
  EXPECT_NE(WindowProperty(server, window->id, "WM_CLASS").find(", \"" + *wmClass + "\""), std::string::npos)
      << WindowProperty(server, window->id, "WM_CLASS");
  // xprop draws the icon's pixels as text after its size.
  EXPECT_NE(WindowProperty(server, window->id, "_NET_WM_ICON").find("Icon (64 x 64)"), std::string::npos)
      << WindowProperty(server, window->id, "_NET_WM_ICON").substr(0, 200);

  server.KeyDown("Escape");
  std::optional<int> code = program->WaitForExit(kAppearSeconds);
  server.KeyUp("Escape");
  ASSERT_TRUE(code.has_value()) << "still running; stderr: " << program->Stderr();
  EXPECT_EQ(*code, 0) << "stderr: " << program->Stderr();
  const std::string errors = program->Stderr();
  if (start.stderrLine != nullptr) {
    // One line, the launcher's.
    const std::size_t first = errors.find("korvale: ");
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find("korvale: ", first + 1), std::string::npos) << errors;
    EXPECT_NE(errors.find(start.stderrLine), std::string::npos) << errors;
  } else
    EXPECT_EQ(errors.find("korvale: "), std::string::npos) << errors;

  // Only read: the user's settings; never written through a link nor replaced: the user's files;
  // gone: the run directory.
  EXPECT_EQ(Snapshot(home.config), configBefore);
  EXPECT_EQ(Snapshot(home.pictures), picturesBefore);
  if (start.setup == Setup::kNone && start.userSettings != nullptr)
    EXPECT_EQ(cacheState(), "directory:\n");
  else
    EXPECT_EQ(cacheState(), cacheBefore);
  EXPECT_EQ(Snapshot(home.runtime), withRuntime ? "korvale\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, InstalledViewerStartTest,
    ::testing::Values(
        // The installed data/init.txt: a framed window of 1024 x 768.
        StartCase{"InstalledSettings", nullptr, Setup::kNone, 1024, 768, nullptr},
        // The user's own file wins, CRLF line ends and all.
        StartCase{"UserSettings", kUserSettings, Setup::kNone, 640, 480, nullptr},
        // What an older launcher left, or the user put, where the run directory once was.
        StartCase{"RunLinkedToPictures", kUserSettings, Setup::kRunLinkedToPictures, 640, 480, nullptr},
        StartCase{"RunIsAFile", kUserSettings, Setup::kRunIsAFile, 640, 480, nullptr},
        StartCase{"CacheLinkedToPictures", kUserSettings, Setup::kCacheLinkedToPictures, 640, 480, nullptr},
        // No cache: the viewer starts all the same, with the installed settings or from the runtime
        // directory.
        StartCase{"CacheUnusable", kUserSettings, Setup::kCacheIsAFile, 1024, 768,
                  "cannot make a run directory"},
        StartCase{"CacheUnusableRuntimeDirectory", kUserSettings, Setup::kCacheIsAFileRuntime, 640, 480,
                  nullptr},
        // A cache that others may write to, or another user's, is refused with one line: they could
        // move the run directory away or put another in its place.
        StartCase{"CacheOpenToOthers", kUserSettings, Setup::kCacheOpenToOthers, 1024, 768,
                  "korvale is not a directory of your own that only you can write to; "},
        StartCase{"CacheOpenToOthersRuntimeDirectory", kUserSettings, Setup::kCacheOpenToOthersRuntime, 640,
                  480, "the run directory is made in"},
        StartCase{"CacheOfAnotherUser", kUserSettings, Setup::kCacheOfAnotherUser, 1024, 768,
                  "korvale is not a directory of your own that only you can write to; "},
        // A settings file that cannot be read as one is named, and the installed one applies.
        StartCase{"SettingsIsADirectory", nullptr, Setup::kSettingsIsADirectory, 1024, 768, "not used"},
        StartCase{"SettingsIsAFifo", nullptr, Setup::kSettingsIsAFifo, 1024, 768, "not used"},
        StartCase{"SettingsDanglingLink", nullptr, Setup::kSettingsDanglingLink, 1024, 768, "not used"}),
    [](const ::testing::TestParamInfo<StartCase> &param) { return std::string(param.param.name); });

// The viewing windows titled Korvale, each with its size.
std::vector<WindowInfo> ViewerWindows(const XServer &server) {
  std::vector<WindowInfo> viewers;
  for (const WindowInfo &window : server.Windows())
    if (window.name == "Korvale")
      if (std::optional<WindowInfo> described = server.Describe(window.id); described && described->viewable)
        viewers.push_back(*described);
  return viewers;
}

// Two users' settings (two XDG_CONFIG_HOME) and one cache: each viewer gets its own run directory
// and so its own settings.
TEST_F(InstalledViewerTest, TwoLaunchersAtOnceEachGetTheirOwnSettings) {
  XServer server("1280x1024x24");
  ASSERT_TRUE(server.Ok()) << server.Error();
  const ScratchDirectory scratchHome("korvale-home");
  ASSERT_FALSE(scratchHome.path.empty());
  const fs::path home = scratchHome.path;
  const struct {
    const char *config;
    const char *settings;
    int width;
  } users[] = {{"a", "width=640\nheight=480\nfullscreen=n\n", 640},
               {"b", "width=800\nheight=600\nfullscreen=n\n", 800}};
  std::vector<std::unique_ptr<Program>> programs;
  for (const auto &user : users) {
    fs::create_directories(home / user.config / "korvale");
    std::ofstream(home / user.config / "korvale" / "init.txt") << user.settings;
  }
  for (const auto &user : users) {
    e2e::ProgramOptions options;
    options.executable = Installed("bin/korvale").string();
    options.environment = {{"HOME", home.string()},
                           {"XDG_CONFIG_HOME", (home / user.config).string()},
                           {"XDG_CACHE_HOME", (home / "cache").string()},
                           {"XDG_RUNTIME_DIR", ""}};
    programs.push_back(std::make_unique<Program>(server, options));
    ASSERT_TRUE(programs.back()->Started()) << programs.back()->Error();
  }
  std::vector<WindowInfo> viewers;
  e2e::WaitUntil(
      [&] {
        viewers = ViewerWindows(server);
        return viewers.size() == 2;
      },
      kAppearSeconds);
  ASSERT_EQ(viewers.size(), 2u) << "stderr: " << programs[0]->Stderr() << programs[1]->Stderr();
  std::multiset<int> widths = {viewers[0].geometry.width, viewers[1].geometry.width};
  EXPECT_EQ(widths, (std::multiset<int>{640, 800}));
  EXPECT_EQ(RunDirectories(home / "cache" / "korvale").size(), 2u);

  for (const WindowInfo &viewer : viewers)
    server.SendCloseRequest(viewer.id);
  for (auto &program : programs) {
    std::optional<int> code = program->WaitForExit(kAppearSeconds);
    ASSERT_TRUE(code.has_value()) << "still running; stderr: " << program->Stderr();
    EXPECT_EQ(*code, 0) << "stderr: " << program->Stderr();
  }
  EXPECT_EQ(Snapshot(home / "cache" / "korvale"), "");
}

// The launcher passes the signals that end a program on to the viewer, waits for it and removes
// the run directory; its status is the viewer's.
struct SignalCase {
  const char *name;
  int signal;
};

void PrintTo(const SignalCase &signal, std::ostream *out) { *out << signal.name; }

class InstalledLauncherSignalTest : public InstalledViewerTest,
                                    public ::testing::WithParamInterface<SignalCase> {};

// The process id in xprop's `_NET_WM_PID(CARDINAL) = 1234`, or -1.
pid_t WindowPid(const XServer &server, unsigned long id) {
  const std::string text = WindowProperty(server, id, "_NET_WM_PID");
  const std::size_t equals = text.find("= ");
  return equals == std::string::npos ? -1 : static_cast<pid_t>(std::atol(text.c_str() + equals + 2));
}

// The parent of a process, from /proc/PID/stat (the field after the state), or -1.
pid_t ParentOf(pid_t pid) {
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos)
    return -1;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long parent = -1;
  fields >> state >> parent;
  return static_cast<pid_t>(parent);
}

// A scratch home with a settings file of the user's own, so that every start of the launcher makes
// a run directory, in cache/korvale.
struct UserHome {
  UserHome() {
    fs::create_directories(home / "config" / "korvale");
    std::ofstream(home / "config" / "korvale" / "init.txt") << kUserSettings;
  }
  e2e::ProgramOptions Options(const fs::path &launcher) const {
    e2e::ProgramOptions options;
    options.executable = launcher.string();
    options.environment = {{"HOME", home.string()},
                           {"XDG_CONFIG_HOME", (home / "config").string()},
                           {"XDG_CACHE_HOME", (home / "cache").string()},
                           {"XDG_RUNTIME_DIR", ""}};
    return options;
  }
  fs::path Runs() const { return home / "cache" / "korvale"; }

  const ScratchDirectory scratch{"korvale-home"};
  const fs::path home = scratch.path;
};

// The viewer of a launcher's window: the window's process and its parent, the launcher.
struct Started {
  pid_t viewer = -1;
  pid_t launcher = -1;
};

Started WaitForTheViewer(const XServer &server) {
  Started started;
  std::optional<WindowInfo> window = server.WaitForWindow("Korvale", kAppearSeconds);
  if (!window)
    return started;
  started.viewer = WindowPid(server, window->id);
  started.launcher = started.viewer > 0 ? ParentOf(started.viewer) : -1;
  return started;
}

TEST_P(InstalledLauncherSignalTest, EndsTheViewerAndRemovesTheRunDirectory) {
  // A shell may not trap a signal that was ignored when it started (nohup, some CI runners), so
  // the launcher gets the signal's default disposition from this process, as from a desktop.
  std::signal(GetParam().signal, SIG_DFL);
  XServer server("1024x768x24");
  ASSERT_TRUE(server.Ok()) << server.Error();
  const UserHome user;
  ASSERT_FALSE(user.scratch.path.empty());
  Program program(server, user.Options(Installed("bin/korvale")));
  ASSERT_TRUE(program.Started()) << program.Error();
  const Started started = WaitForTheViewer(server);
  ASSERT_GT(started.viewer, 0) << "stderr: " << program.Stderr();
  ASSERT_EQ(started.launcher, program.Pid());
  ASSERT_EQ(RunDirectories(user.Runs()).size(), 1u);

  ASSERT_EQ(kill(started.launcher, GetParam().signal), 0);
  std::optional<int> code = program.WaitForExit(kAppearSeconds);
  ASSERT_TRUE(code.has_value()) << "still running; stderr: " << program.Stderr();
  EXPECT_NE(kill(started.viewer, 0), 0) << "the viewer outlived its launcher";
  EXPECT_EQ(Snapshot(user.Runs()), "");
  EXPECT_EQ(program.Stderr().find("korvale: "), std::string::npos) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Signals, InstalledLauncherSignalTest,
                         ::testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT},
                                           SignalCase{"Hup", SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalCase> &param) {
                           return std::string(param.param.name);
                         });

// A signal in the launcher's first milliseconds, before or while it makes its run directory or
// starts the viewer: whatever it hits, nothing is left, neither a process nor a directory, and the
// launcher ends as the viewer ends on the signal (1 before its first frame, 0 after: the signal is
// sent again until the starting viewer takes it) or, where it comes before any handler, as the
// signal ends a program.
struct EarlySignalCase {
  std::string name;
  int signal;
  int delayMilliseconds;
};

void PrintTo(const EarlySignalCase &early, std::ostream *out) { *out << early.name; }

class InstalledLauncherEarlySignalTest : public InstalledViewerTest,
                                         public ::testing::WithParamInterface<EarlySignalCase> {};

TEST_P(InstalledLauncherEarlySignalTest, LeavesNothing) {
  const EarlySignalCase &early = GetParam();
  std::signal(early.signal, SIG_DFL);
  XServer server("1024x768x24");
  ASSERT_TRUE(server.Ok()) << server.Error();
  const UserHome user;
  ASSERT_FALSE(user.scratch.path.empty());
  Program program(server, user.Options(Installed("bin/korvale")));
  ASSERT_TRUE(program.Started()) << program.Error();
  e2e::Pause(early.delayMilliseconds / 1000.0);
  ASSERT_EQ(kill(program.Pid(), early.signal), 0);

  std::optional<int> code = program.WaitForExit(kAppearSeconds);
  ASSERT_TRUE(code.has_value()) << "still running; stderr: " << program.Stderr();
  EXPECT_TRUE(*code == 0 || *code == 1 || *code == 128 + early.signal)
      << *code << "; stderr: " << program.Stderr();
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::LiveProcessesOfGroup(program.Pid()).empty(); }, 2))
      << "a process of the launcher remains";
  EXPECT_TRUE(RunDirectories(user.Runs()).empty()) << Snapshot(user.Runs());
}

// Each signal at each delay after the launcher was started.
std::vector<EarlySignalCase> EarlySignalCases() {
  const std::pair<const char *, int> signals[] = {{"Term", SIGTERM}, {"Int", SIGINT}, {"Hup", SIGHUP}};
  std::vector<EarlySignalCase> cases;
  for (const auto &[name, signal] : signals)
    for (const int delay : {0, 1, 2, 4, 7, 10, 15, 25, 40, 60})
      cases.push_back({std::string(name) + "At" + std::to_string(delay) + "ms", signal, delay});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, InstalledLauncherEarlySignalTest, ::testing::ValuesIn(EarlySignalCases()),
                         [](const ::testing::TestParamInfo<EarlySignalCase> &param) {
                           return param.param.name;
                         });

// A launcher killed outright (SIGKILL, which it cannot catch) at any moment of the start: its viewer
// notices and ends, and the run directory it leaves is removed by the next start.
TEST_F(InstalledViewerTest, LauncherKilledLeavesNoViewerAndTheNextStartNoDirectory) {
  XServer server("1024x768x24");
  ASSERT_TRUE(server.Ok()) << server.Error();
  const UserHome user;
  ASSERT_FALSE(user.scratch.path.empty());
  constexpr int kKills = 20;
  int killedWithAViewer = 0;
  for (int attempt = 0; attempt < kKills; ++attempt) {
    SCOPED_TRACE("kill " + std::to_string(attempt));
    Program program(server, user.Options(Installed("bin/korvale")));
    ASSERT_TRUE(program.Started()) << program.Error();
    // The last ones when the window is up, the others at a moment of the start, 25 ms apart.
    if (attempt >= kKills - 4) {
      ASSERT_GT(WaitForTheViewer(server).viewer, 0) << "stderr: " << program.Stderr();
    } else {
      e2e::Pause(attempt * 0.025);
    }
    killedWithAViewer += e2e::LiveProcessesOfGroup(program.Pid()).size() > 1;
    ASSERT_EQ(kill(program.Pid(), SIGKILL), 0);
    ASSERT_TRUE(program.WaitForExit(10).has_value());
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::LiveProcessesOfGroup(program.Pid()).empty(); }, 3))
        << e2e::LiveProcessesOfGroup(program.Pid()).size() << " processes outlived the launcher";
  }
  EXPECT_GE(killedWithAViewer, 4);
  EXPECT_TRUE(e2e::WaitUntil([&] { return ViewerWindows(server).empty(); }, 3));

  Program next(server, user.Options(Installed("bin/korvale")));
  ASSERT_TRUE(next.Started()) << next.Error();
  const Started started = WaitForTheViewer(server);
  ASSERT_GT(started.viewer, 0) << "stderr: " << next.Stderr();
  EXPECT_EQ(RunDirectories(user.Runs()).size(), 1u) << Snapshot(user.Runs());
  server.KeyDown("Escape");
  std::optional<int> code = next.WaitForExit(kAppearSeconds);
  server.KeyUp("Escape");
  ASSERT_TRUE(code.has_value()) << "still running; stderr: " << next.Stderr();
  EXPECT_EQ(*code, 0) << "stderr: " << next.Stderr();
  EXPECT_EQ(Snapshot(user.Runs()), "");
}

// The signal mask of the processes the launcher starts: what it was ignoring when it started (nohup
// ignores SIGHUP, a shell's background job SIGINT and SIGQUIT), the viewer ignores too, and nothing
// else; an ignored SIGHUP then ends neither the launcher nor the viewer.
struct DispositionCase {
  const char *name;
  std::vector<std::string> prefix; // Runs the launcher.
  std::vector<int> ignored;
};

void PrintTo(const DispositionCase &disposition, std::ostream *out) { *out << disposition.name; }

class InstalledLauncherDispositionTest : public InstalledViewerTest,
                                         public ::testing::WithParamInterface<DispositionCase> {};

// The signals of SigIgn in /proc/PID/status, among the four that end a program.
std::vector<int> IgnoredSignals(pid_t pid) {
  std::istringstream lines(ReadText("/proc/" + std::to_string(pid) + "/status"));
  unsigned long long mask = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("SigIgn:", 0) == 0)
      mask = std::stoull(line.substr(7), nullptr, 16);
  std::vector<int> ignored;
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM})
    if ((mask >> (signal - 1)) & 1)
      ignored.push_back(signal);
  return ignored;
}

TEST_P(InstalledLauncherDispositionTest, ViewerIgnoresWhatTheLauncherIgnoredAndNothingElse) {
  const DispositionCase &disposition = GetParam();
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM})
    std::signal(signal, SIG_DFL);
  XServer server("1024x768x24");
  ASSERT_TRUE(server.Ok()) << server.Error();
  const UserHome user;
  ASSERT_FALSE(user.scratch.path.empty());
  e2e::ProgramOptions options = user.Options(Installed("bin/korvale"));
  options.command = disposition.prefix;
  options.command.push_back(options.executable);
  Program program(server, options);
  ASSERT_TRUE(program.Started()) << program.Error();
  const Started started = WaitForTheViewer(server);
  ASSERT_GT(started.viewer, 0) << "stderr: " << program.Stderr();
  EXPECT_EQ(IgnoredSignals(started.launcher), disposition.ignored);
  EXPECT_EQ(IgnoredSignals(started.viewer), disposition.ignored);

  const bool hupIgnored =
      std::find(disposition.ignored.begin(), disposition.ignored.end(), SIGHUP) != disposition.ignored.end();
  if (hupIgnored) {
    ASSERT_EQ(kill(started.launcher, SIGHUP), 0);
    ASSERT_EQ(kill(started.viewer, SIGHUP), 0);
    e2e::Pause(1.5);
    EXPECT_TRUE(program.Running()) << "the launcher ended on an ignored SIGHUP";
    EXPECT_EQ(kill(started.viewer, 0), 0) << "the viewer ended on an ignored SIGHUP";
  }
  server.KeyDown("Escape");
  std::optional<int> code = program.WaitForExit(kAppearSeconds);
  server.KeyUp("Escape");
  ASSERT_TRUE(code.has_value()) << "still running; stderr: " << program.Stderr();
  EXPECT_EQ(*code, 0) << "stderr: " << program.Stderr();
  EXPECT_EQ(Snapshot(user.Runs()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InstalledLauncherDispositionTest,
    ::testing::Values(DispositionCase{"NothingIgnored", {}, {}},
                      DispositionCase{"Nohup", {"nohup"}, {SIGHUP}},
                      DispositionCase{"InterruptIgnored", {"env", "--ignore-signal=INT"}, {SIGINT}},
                      DispositionCase{"QuitIgnored", {"env", "--ignore-signal=QUIT"}, {SIGQUIT}}),
    [](const ::testing::TestParamInfo<DispositionCase> &param) { return std::string(param.param.name); });

// A command run with no display at all, as from a text console: its status and output.
struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Quoted(const std::string &word) {
  std::string quoted = "'";
  for (const char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The environment is HOME=home and an empty XDG_RUNTIME_DIR unless given (NAME=VALUE each).
Ran RunWithoutDisplay(const std::vector<std::string> &argv, const std::string &home,
                      std::vector<std::string> environment = {}) {
  if (environment.empty())
    environment = {"HOME=" + home, "XDG_RUNTIME_DIR="};
  std::string command = "cd " + Quoted(home) + " && env -i PATH=/usr/bin:/bin";
  for (const std::string &variable : environment)
    command += " " + Quoted(variable);
  command += " timeout 60";
  for (const std::string &word : argv)
    command += " " + Quoted(word);
  command += " >" + Quoted(home + "/out") + " 2>" + Quoted(home + "/err") + " </dev/null";
  Ran ran;
  const int status = std::system(command.c_str());
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.out = ReadText(home + "/out");
  ran.err = ReadText(home + "/err");
  return ran;
}

struct ArgumentsCase {
  const char *name;
  const char *command; // Under bin/.
  std::vector<std::string> arguments;
  int status;
  const char *out;   // Part of standard output; it is empty when null.
  const char *err;   // Part of standard error; it is empty when null.
  bool oneErrorLine; // Standard error is one line, the launcher's.
};

void PrintTo(const ArgumentsCase &arguments, std::ostream *out) { *out << arguments.name; }

class InstalledCommandArgumentsTest : public InstalledViewerTest,
                                      public ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(InstalledCommandArgumentsTest, AnswersWithoutADisplay) {
  const ArgumentsCase &arguments = GetParam();
  const ScratchDirectory home("korvale-home");
  ASSERT_FALSE(home.path.empty());
  std::vector<std::string> argv = {Installed(std::string("bin/") + arguments.command).string()};
  argv.insert(argv.end(), arguments.arguments.begin(), arguments.arguments.end());
  const Ran ran = RunWithoutDisplay(argv, home.path);
  EXPECT_EQ(ran.status, arguments.status) << ran.err;
  if (arguments.out != nullptr)
    EXPECT_NE(ran.out.find(arguments.out), std::string::npos) << ran.out;
  else
    EXPECT_EQ(ran.out, "");
  if (arguments.err != nullptr)
    EXPECT_NE(ran.err.find(arguments.err), std::string::npos) << ran.err;
  else
    EXPECT_EQ(ran.err, "");
  if (arguments.oneErrorLine) {
    EXPECT_EQ(ran.err.rfind("korvale: ", 0), 0u) << ran.err;
    EXPECT_EQ(ran.err.find('\n'), ran.err.size() - 1) << ran.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, InstalledCommandArgumentsTest,
    ::testing::Values(
        ArgumentsCase{
            "Help", "korvale", {"--help"}, 0, "Usage: korvale [--help | --version]", nullptr, false},
        ArgumentsCase{"HelpNamesTheKeysAndTheSettings", "korvale", {"--help"}, 0, "Esc", nullptr, false},
        // The version, and after it the package build for an installed package (the packages' own
        // check looks at that).
        ArgumentsCase{"Version", "korvale", {"--version"}, 0, "korvale " KORVALE_VERSION, nullptr, false},
        ArgumentsCase{"UnknownOption",
                      "korvale",
                      {"--fullscreen"},
                      2,
                      nullptr,
                      "korvale: unknown argument '--fullscreen'",
                      true},
        ArgumentsCase{
            "AnArgumentTooMany", "korvale", {"--help", "now"}, 2, nullptr, "too many arguments", true},
        // No argument: the viewer itself starts, and with no display fails to as it always has.
        ArgumentsCase{"NoneStartsTheViewer", "korvale", {}, 1, nullptr, "no display found", false},
        ArgumentsCase{"SpansHelp", "korvale-spans", {"--help"}, 0, "Usage: korvale-spans", nullptr, false},
        ArgumentsCase{"SpansVersion",
                      "korvale-spans",
                      {"--version"},
                      0,
                      "korvale-spans " KORVALE_VERSION,
                      nullptr,
                      false}),
    [](const ::testing::TestParamInfo<ArgumentsCase> &param) { return std::string(param.param.name); });

// A display number with no X server behind it on this machine.
std::string DisplayWithoutAServer() {
  for (int number = 499;; ++number)
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
        !fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
      return ":" + std::to_string(number);
}

// No display to show a window on: the first line of standard error says what is wrong, with no
// line of SDL's probes before it (a Wayland probe's complaint about XDG_RUNTIME_DIR, a failed
// zenity), and no box program is started; the start then fails with status 1. A stand-in zenity on
// PATH notes every start of it.
struct NoDisplayCase {
  const char *name;
  bool displaySet;       // DISPLAY names a display where no server runs; otherwise it is unset.
  bool runtimeDirectory; // XDG_RUNTIME_DIR is a directory (without a Wayland socket).
  const char *line;      // The first line, after "korvale: no display found: "; DISPLAY as %s.
};

void PrintTo(const NoDisplayCase &none, std::ostream *out) { *out << none.name; }

class InstalledNoDisplayTest : public InstalledViewerTest,
                               public ::testing::WithParamInterface<NoDisplayCase> {};

TEST_P(InstalledNoDisplayTest, SaysWhatIsWrongInOneLineFirst) {
  const NoDisplayCase &none = GetParam();
  const ScratchDirectory home("korvale-home");
  ASSERT_FALSE(home.path.empty());
  fs::create_directories(fs::path(home.path) / "bin");
  fs::create_directories(fs::path(home.path) / "runtime");
  fs::permissions(fs::path(home.path) / "runtime", fs::perms::owner_all);
  {
    std::ofstream zenity(fs::path(home.path) / "bin" / "zenity");
    zenity << "#!/bin/sh\necho \"$*\" >>" << Quoted(home.path + "/zenity.log") << "\nexit 1\n";
  }
  fs::permissions(fs::path(home.path) / "bin" / "zenity", fs::perms::owner_all);
  const std::string display = DisplayWithoutAServer();
  std::vector<std::string> environment = {"HOME=" + home.path, "PATH=" + home.path + "/bin:/usr/bin:/bin"};
  environment.push_back("XDG_RUNTIME_DIR=" +
                        (none.runtimeDirectory ? home.path + "/runtime" : std::string()));
  if (none.displaySet)
    environment.push_back("DISPLAY=" + display);

  const Ran ran = RunWithoutDisplay({Installed("bin/korvale").string()}, home.path, environment);
  EXPECT_EQ(ran.status, 1) << ran.err;
  char expected[256];
  std::snprintf(expected, sizeof expected, none.line, display.c_str());
  const std::string first = ran.err.substr(0, ran.err.find('\n'));
  EXPECT_EQ(first, std::string("korvale: no display found: ") + expected) << ran.err;
  EXPECT_EQ(ran.err.find("display", first.size()), std::string::npos) << ran.err;
  for (const char *probe : {"XDG_RUNTIME_DIR", "zenity", "platform:"})
    EXPECT_EQ(ran.err.find(probe), std::string::npos) << probe << " in: " << ran.err;
  EXPECT_FALSE(fs::exists(home.path + "/zenity.log")) << ReadText(home.path + "/zenity.log");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, InstalledNoDisplayTest,
    ::testing::Values(NoDisplayCase{"Unset", false, false, "DISPLAY is not set"},
                      NoDisplayCase{"UnsetWithARuntimeDirectory", false, true, "DISPLAY is not set"},
                      NoDisplayCase{"NoServer", true, false,
                                    "cannot open the X display \"%s\" that DISPLAY names"}),
    [](const ::testing::TestParamInfo<NoDisplayCase> &param) { return std::string(param.param.name); });

// The launcher's settings as the user wrote them: a line that sets nothing is named by the user's
// own file and its line, not by the run directory's link; the run directory is gone afterwards.
TEST_F(InstalledViewerTest, SettingsMessagesNameTheUsersFile) {
  const ScratchDirectory home("korvale-home");
  ASSERT_FALSE(home.path.empty());
  const fs::path settings = fs::path(home.path) / ".config" / "korvale" / "init.txt";
  fs::create_directories(settings.parent_path());
  std::ofstream(settings) << "width = 640\nwidht = 800\nfullscreen = n\n";

  const Ran ran = RunWithoutDisplay({Installed("bin/korvale").string()}, home.path);
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_EQ(ran.err.rfind("korvale: " + settings.string() + ":2: \"widht = 800\" sets nothing\n", 0), 0u)
      << ran.err;
  EXPECT_EQ(ran.err.find("data/init.txt"), std::string::npos) << ran.err;
  EXPECT_TRUE(RunDirectories(fs::path(home.path) / ".cache" / "korvale").empty());
}

// Without HOME the launcher has no default cache: a run directory goes into XDG_RUNTIME_DIR, and with
// none the installed settings apply; nothing is made anywhere else (it used to make /.cache).
TEST_F(InstalledViewerTest, MakesNoDirectoryOutsideTheUsersOwn) {
  const ScratchDirectory place("korvale-home");
  ASSERT_FALSE(place.path.empty());
  const fs::path config = fs::path(place.path) / "config";
  fs::create_directories(config / "korvale");
  std::ofstream(config / "korvale" / "init.txt") << "width = 640\nwidht = 800\n";
  const fs::path runtime = fs::path(place.path) / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const bool rootCacheBefore = fs::exists("/.cache/korvale");

  // No runtime directory either: one line, and the installed settings.
  Ran ran = RunWithoutDisplay({Installed("bin/korvale").string()}, place.path,
                              {"XDG_CONFIG_HOME=" + config.string()});
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_EQ(
      ran.err.rfind("korvale: cannot make a run directory (no HOME, XDG_CACHE_HOME or XDG_RUNTIME_DIR); ", 0),
      0u)
      << ran.err;
  EXPECT_EQ(ran.err.find("widht"), std::string::npos) << ran.err;
  if (!rootCacheBefore) {
    EXPECT_FALSE(fs::exists("/.cache/korvale"));
  }
  EXPECT_FALSE(fs::exists(fs::path(place.path) / ".cache"));
  EXPECT_EQ(Snapshot(runtime), "");

  // With one: the user's settings, from a run directory there, removed at the end.
  ran = RunWithoutDisplay({Installed("bin/korvale").string()}, place.path,
                          {"XDG_CONFIG_HOME=" + config.string(), "XDG_RUNTIME_DIR=" + runtime.string()});
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_NE(ran.err.find((config / "korvale" / "init.txt").string() + ":2: \"widht = 800\" sets nothing"),
            std::string::npos)
      << ran.err;
  EXPECT_EQ(Snapshot(runtime), "korvale\n");
}

// make uninstall's script, on installs into temporary prefixes with the manifests they wrote.
struct UninstallCase {
  const char *name;
  bool otherPrefix;   // PREFIX is another directory than the one installed into.
  bool outsideListed; // The manifest also names a file outside the prefix.
  bool removes;       // The installed files go; otherwise everything stays.
};

void PrintTo(const UninstallCase &uninstall, std::ostream *out) { *out << uninstall.name; }

class UninstallTest : public ::testing::TestWithParam<UninstallCase> {};

TEST_P(UninstallTest, RemovesExactlyWhatTheInstallPutIntoThatPrefix) {
  const UninstallCase &uninstall = GetParam();
  const ScratchDirectory scratch("korvale-uninstall");
  ASSERT_FALSE(scratch.path.empty());
  const fs::path prefix = fs::path(scratch.path) / "usr";
  const std::string log = scratch.path + "/log";
  const std::string cmake = Quoted(KORVALE_CMAKE);
  ASSERT_EQ(
      std::system((cmake + " --install " + Quoted(KORVALE_BUILD_DIR) + " --component Unspecified --prefix " +
                   Quoted(prefix.string()) + " >" + Quoted(log) + " 2>&1")
                      .c_str()),
      0)
      << ReadText(log);
  const fs::path manifest = fs::path(scratch.path) / "manifest.txt";
  fs::copy_file(fs::path(KORVALE_BUILD_DIR) / "install_manifest_Unspecified.txt", manifest);
  std::vector<fs::path> installed;
  {
    std::istringstream lines(ReadText(manifest));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty())
        installed.emplace_back(line);
  }
  ASSERT_GT(installed.size(), 20u);
  // The user's own files: one beside ours, in a directory of ours, and one outside the prefix.
  std::ofstream(prefix / "share" / "korvale" / "notes.txt") << "mine";
  const fs::path outside = fs::path(scratch.path) / "outside.txt";
  std::ofstream(outside) << "mine";
  if (uninstall.outsideListed)
    std::ofstream(manifest, std::ios::app) << "\n" << outside.string() << "\n";
  fs::create_directories(fs::path(scratch.path) / "other");
  const fs::path given = uninstall.otherPrefix ? fs::path(scratch.path) / "other" : prefix;

  const int status = std::system(
      (cmake + " -DMANIFEST=" + Quoted(manifest.string()) + " -DPREFIX=" + Quoted(given.string()) + " -P " +
       Quoted(KORVALE_SOURCE_DIR "/cmake/Uninstall.cmake") + " >" + Quoted(log) + " 2>&1")
          .c_str());
  EXPECT_EQ(status == 0, uninstall.removes) << ReadText(log);
  for (const fs::path &path : installed)
    EXPECT_EQ(fs::exists(fs::symlink_status(path)), !uninstall.removes) << path;
  EXPECT_EQ(ReadText(prefix / "share" / "korvale" / "notes.txt"), "mine");
  EXPECT_EQ(ReadText(outside), "mine");
  // Our own directories go when empty; shared ones stay.
  EXPECT_EQ(fs::exists(prefix / "libexec" / "korvale"), !uninstall.removes);
  EXPECT_TRUE(fs::is_directory(prefix / "share" / "applications"));
  if (!uninstall.removes) {
    EXPECT_NE(ReadText(log).find("nothing removed"), std::string::npos) << ReadText(log);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, UninstallTest,
    ::testing::Values(UninstallCase{"ThePrefixInstalledInto", false, false, true},
                      UninstallCase{"AnotherPrefixIsRefused", true, false, false},
                      UninstallCase{"AManifestNamingAFileOutsideIsRefused", false, true, false}),
    [](const ::testing::TestParamInfo<UninstallCase> &param) { return std::string(param.param.name); });

} // namespace
