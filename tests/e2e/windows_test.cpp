// korvale.exe, the native Windows build, under Wine on a private Xvfb, driven through the X server
// as the Linux program is: the start view beside the Linux program's, the mode captions, the help
// screen, the top view, wireframe and Esc; the start-up question and the refused display mode; full
// screen at the screen's own size; a missing texture. Wine draws no window frame of its own here and places
// the client area where the frame would leave it, so every check reads the client rectangle that the X server
// reports. The tests need the Wine prefix that make test-windows creates (WINEPREFIX); without it they skip.
#include "harness.h"
#include "screen_text.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using e2e::FontSheet;
using e2e::Image;
using e2e::kSkyGrey;
using e2e::Pause;
using e2e::Program;
using e2e::ProgramOptions;
using e2e::ReadText;
using e2e::Rect;
using e2e::Rgb;
using e2e::WindowInfo;
using e2e::WindowManager;
using e2e::XServer;

constexpr double kAppearSeconds = 60; // Wine starts its own services with the first program.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kOverlayHeight = 3 * 16;
const char *const kWindowSettings = "width=1024\nheight=768\nfullscreen=n\n";
const char *const kModeCaption = "Chyba pri inicializacii grafickeho rezimu";

// Client coordinates of a 1024 x 768 view (those of the Linux scene tests).
constexpr Rect kSkyRightOfText = {560, 0, 240, 60};
constexpr Rect kNearGround = {0, kHeight - 48, kWidth, 48};
constexpr Rect kBelowText = {0, kOverlayHeight, kWidth, kHeight - kOverlayHeight};
constexpr Rect kTopViewLeftOfWedge = {200, 120, 100, 120};
constexpr Rect kTopViewInWedge = {490, 220, 40, 100};

ProgramOptions WindowsProgram(std::optional<std::string> initText, std::vector<std::string> removed = {}) {
  ProgramOptions options;
  options.initText = std::move(initText);
  options.removedData = std::move(removed);
  options.command = {KORVALE_WINE_RUN, KORVALE_WINDOWS_EXE};
  return options;
}

long CountSky(const Image &image, const Rect &area) { return image.CountNear(area, kSkyGrey, 1); }

bool ShowsStartPose(const Image &client) {
  return !client.Empty() && CountSky(client, kSkyRightOfText) > 0 && CountSky(client, kNearGround) == 0;
}

// How two views of the same size differ below the overlay (whose figures differ from run to run).
struct Comparison {
  int largest = 0;        // Largest channel difference of any pixel.
  double beyondTolerance; // Share of the pixels with a channel further apart than the tolerance.
};

Comparison Compare(const Image &a, const Image &b, int tolerance) {
  Comparison result{0, 0.0};
  long beyond = 0;
  for (int y = kBelowText.y; y < kBelowText.y + kBelowText.height; ++y)
    for (int x = kBelowText.x; x < kBelowText.x + kBelowText.width; ++x) {
      Rgb p = a.At(x, y), q = b.At(x, y);
      int difference = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
      result.largest = std::max(result.largest, difference);
      beyond += difference > tolerance;
    }
  result.beyondTolerance =
      static_cast<double>(beyond) / (static_cast<double>(kBelowText.width) * kBelowText.height);
  return result;
}

// The screen point the cursor is held at: the middle of the configured 800 x 600.
constexpr e2e::Point kHoldPoint = {400, 300};

// A window as the probe (wine_probe.exe) sees it from inside Wine.
struct ProbedWindow {
  std::string className;
  std::string title;
  Rect client = {0, 0, 0, 0}; // Screen pixels.
  bool active = false;
  bool iconic = false;
  std::vector<std::pair<std::string, std::string>> children; // Class and text.
};

std::vector<ProbedWindow> ParseWindows(const std::string &listing) {
  std::vector<ProbedWindow> windows;
  static const std::regex window(
      R"re(^window ([^\t]*)\t([^\t]*)\t(-?\d+) (-?\d+) (\d+) (\d+)\t(\S+)\t(\S+)$)re");
  static const std::regex child(R"re(^  child ([^\t]*)\t(.*)$)re");
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_match(line, match, window)) {
      ProbedWindow found;
      found.className = match[1].str();
      found.title = match[2].str();
      found.client = {std::stoi(match[3].str()), std::stoi(match[4].str()), std::stoi(match[5].str()),
                      std::stoi(match[6].str())};
      found.active = match[7].str() == "active";
      found.iconic = match[8].str() == "iconic";
      windows.push_back(found);
    } else if (std::regex_match(line, match, child) && !windows.empty()) {
      windows.back().children.emplace_back(match[1].str(), match[2].str());
    }
  }
  return windows;
}

std::optional<e2e::Point> PointerAt(const XServer &server) {
  const e2e::CommandResult result = server.Run({"xdotool", "getmouselocation"});
  std::smatch match;
  static const std::regex location(R"re(x:(-?\d+) y:(-?\d+))re");
  if (result.exitCode != 0 || !std::regex_search(result.output, match, location))
    return std::nullopt;
  return e2e::Point{std::stoi(match[1].str()), std::stoi(match[2].str())};
}

class WindowsTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::getenv("WINEPREFIX") == nullptr)
      GTEST_SKIP() << "no WINEPREFIX: run these through make test-windows";
    ASSERT_TRUE(std::filesystem::exists(KORVALE_WINDOWS_EXE)) << KORVALE_WINDOWS_EXE << " is not built";
  }

  void TearDown() override {
    if (HasFailure() && !last.Empty() && program) {
      std::string path = program->Directory() + "-failure.ppm";
      if (last.SavePpm(path))
        std::fprintf(stderr, "last screenshot: %s\n", path.c_str());
    }
    program.reset();
    // Wine's services of this prefix belong to this test's X server, which goes with the test.
    if (std::getenv("WINEPREFIX") != nullptr)
      static_cast<void>(
          std::system("/usr/lib/wine/wineserver64 -k >/dev/null 2>&1; /usr/lib/wine/wineserver64 -w"));
  }

  void Start(const XServer &server, const ProgramOptions &options) {
    ASSERT_TRUE(server.Ok()) << server.Error();
    program.emplace(server, options);
    ASSERT_TRUE(program->Started()) << program->Error();
  }

  void FindMainWindow(const XServer &server, int width, int height) {
    std::optional<WindowInfo> found = server.WaitForWindow("Korvale", kAppearSeconds);
    ASSERT_TRUE(found) << "no window; stderr: " << program->Stderr();
    window = found->geometry;
    ASSERT_EQ(window.width, width);
    ASSERT_EQ(window.height, height);
  }

  // The first client-area screenshot that satisfies the condition; empty after the timeout.
  Image WaitForView(const XServer &server, const std::function<bool(const Image &)> &condition) {
    Image shown;
    e2e::WaitUntil(
        [&] {
          last = server.Screenshot();
          if (last.Empty())
            return false;
          shown = last.Crop(window);
          return condition(shown);
        },
        kAppearSeconds);
    return condition(shown) ? shown : Image();
  }

  // Answers a Wine message box with its default button.
  void Answer(const XServer &server, const std::string &caption) {
    std::optional<WindowInfo> box = server.WaitForWindow(caption, kAppearSeconds);
    ASSERT_TRUE(box) << "no box \"" << caption << "\"; stderr: " << program->Stderr();
    ASSERT_TRUE(server.AnswerBox(*box, "Return", kAppearSeconds)) << "box \"" << caption << "\" stays";
  }

  void EscEndsWithZero(const XServer &server) {
    ASSERT_TRUE(server.KeyDown("Escape"));
    std::optional<int> code = program->WaitForExit(kAppearSeconds);
    server.KeyUp("Escape");
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 0);
  }

  // Starts the probe with these arguments inside the program's Wine desktop (the default one when
  // desktop is empty), in the background: the explorer that starts it may become the one that
  // holds the desktop, and that one stays as long as the desktop has windows.
  static bool StartProbe(const XServer &server, const std::vector<std::string> &arguments,
                         const std::string &desktop) {
    std::string command = "DISPLAY='" + server.Display() + "' '" + KORVALE_WINE_RUN + "'";
    if (!desktop.empty())
      command += " explorer /desktop=" + desktop;
    command += std::string(" '") + KORVALE_WINE_PROBE + "'";
    for (const std::string &argument : arguments)
      command += " '" + argument + "'";
    return std::system((command + " </dev/null >/dev/null 2>&1 &").c_str()) == 0;
  }

  // What the probe printed for these arguments; nothing when it did not answer in time.
  std::optional<std::string> Probe(const XServer &server, const std::vector<std::string> &arguments,
                                   const std::string &desktop = "") {
    const std::string path = program->Directory() + "/probe-" + std::to_string(++probes_) + ".txt";
    std::string windowsPath = "Z:" + path;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    std::vector<std::string> withOutput = {"--out", windowsPath};
    withOutput.insert(withOutput.end(), arguments.begin(), arguments.end());
    // The answer appears under its name once it is whole.
    if (!StartProbe(server, withOutput, desktop) ||
        !e2e::WaitUntil([&] { return std::filesystem::exists(path); }, kAppearSeconds))
      return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  // The window of that title in the probe's listing that satisfies the condition, waited for.
  std::optional<ProbedWindow> WaitForProbed(const XServer &server, const std::string &desktop,
                                            const std::string &title,
                                            const std::function<bool(const ProbedWindow &)> &accept) {
    std::optional<ProbedWindow> found;
    e2e::WaitUntil(
        [&] {
          std::optional<std::string> listing = Probe(server, {"windows"}, desktop);
          if (!listing)
            return false;
          for (const ProbedWindow &candidate : ParseWindows(*listing))
            if (candidate.title == title && accept(candidate)) {
              found = candidate;
              return true;
            }
          return false;
        },
        kAppearSeconds);
    return found;
  }

  // The client area below the overlay, whose figures change from frame to frame.
  Image SceneNow(const XServer &server) {
    last = server.Screenshot();
    return last.Crop({window.x, window.y + kOverlayHeight, window.width, window.height - kOverlayHeight});
  }

  // Until the pointer stands at the point; false when it does not come there in time.
  static bool PointerIsAt(const XServer &server, e2e::Point point) {
    return e2e::WaitUntil(
        [&] {
          std::optional<e2e::Point> at = PointerAt(server);
          return at && at->x == point.x && at->y == point.y;
        },
        kAppearSeconds);
  }

  // Two views of the scene that differ in no pixel: the camera has not moved or turned.
  static long DifferingPixels(const Image &a, const Image &b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
      return -1;
    long differing = 0;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x) {
        Rgb p = a.At(x, y), q = b.At(x, y);
        differing += p.r != q.r || p.g != q.g || p.b != q.b;
      }
    return differing;
  }

  // The program in a Wine virtual desktop, where a second program's window can take the focus as
  // on Windows; the desktop covers the screen from its corner.
  void StartInDesktop(const XServer &server, const std::string &desktop) {
    ProgramOptions options = WindowsProgram("width=800\nheight=600\nfullscreen=n\n");
    options.command = {KORVALE_WINE_RUN, "explorer", "/desktop=" + desktop, KORVALE_WINDOWS_EXE};
    // The hand rests on the mouse: the pointer is where the program holds it. The desktop's window
    // appears under the pointer, and Wine reports where the pointer is after the program has put
    // the cursor at its point, which would read as a turn at the start.
    ASSERT_TRUE(server.MoveMouse(kHoldPoint.x, kHoldPoint.y));
    ASSERT_NO_FATAL_FAILURE(Start(server, options));
    std::optional<ProbedWindow> korvale =
        WaitForProbed(server, desktop, "Korvale", [](const ProbedWindow &w) { return w.active; });
    ASSERT_TRUE(korvale) << "no active Korvale window in the desktop";
    window = korvale->client;
    ASSERT_EQ(window.width, 800);
    ASSERT_EQ(window.height, 600);
    ASSERT_FALSE(WaitForView(server, ShowsStartPose).Empty()) << "no start view";
  }

  std::optional<Program> program;
  Rect window = {0, 0, 0, 0};
  unsigned long windowId = 0; // The X window of the client area.
  Image last;
  int probes_ = 0;
};

// The 16 x 16 picture of the program's icon file, top row first, with its alpha.
struct SmallIcon {
  std::vector<std::array<int, 4>> rgba;
};

SmallIcon ReadSmallIcon() {
  std::ifstream file(KORVALE_WINDOWS_ICON, std::ios::binary);
  const std::vector<unsigned char> ico((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(ico[at] | ico[at + 1] << 8 | ico[at + 2] << 16 | ico[at + 3] << 24);
  };
  SmallIcon icon;
  if (ico.size() < 6)
    return icon;
  const unsigned count = ico[4] | ico[5] << 8;
  for (unsigned k = 0; k < count && 6 + 16 * (k + 1) <= ico.size(); ++k) {
    const std::size_t entry = 6 + 16 * k;
    if (ico[entry] != 16)
      continue;
    const std::size_t pixels = u32(entry + 12) + 40; // After the bitmap header; rows bottom up, BGRA.
    if (pixels + 16 * 16 * 4 > ico.size())
      return icon;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const std::size_t at = pixels + (static_cast<std::size_t>(15 - y) * 16 + x) * 4;
        icon.rgba.push_back({ico[at + 2], ico[at + 1], ico[at], ico[at + 3]});
      }
  }
  return icon;
}

// The smallest largest channel difference between the icon's opaque pixels and a 16 x 16 square of
// the title bar above the client area, over the places the icon may be drawn; 256 when none fits.
int SmallIconMismatch(const Image &screen, const Rect &client) {
  const SmallIcon icon = ReadSmallIcon();
  if (icon.rgba.size() != 256 || screen.Empty())
    return 256;
  int best = 256;
  for (int top = std::max(0, client.y - 24); top + 16 <= client.y; ++top)
    for (int left = std::max(0, client.x - 4); left <= client.x + 32; ++left) {
      int largest = 0;
      for (int y = 0; y < 16 && largest < best; ++y)
        for (int x = 0; x < 16; ++x) {
          const std::array<int, 4> &p = icon.rgba[static_cast<std::size_t>(y) * 16 + x];
          if (p[3] != 255)
            continue;
          const Rgb shown = screen.At(left + x, top + y);
          largest = std::max(
              {largest, std::abs(shown.r - p[0]), std::abs(shown.g - p[1]), std::abs(shown.b - p[2])});
        }
      best = std::min(best, largest);
    }
  return best;
}

constexpr const char *kDesktop = "korvale,1280x1024";

TEST_F(WindowsTest, StartViewIsTheLinuxProgramsTexturedFoggedTerrainWithTheOverlay) {
  // The Windows window has a frame and needs a larger screen for its 1024 x 768 client area.
  XServer server("1280x1024x24");
  ASSERT_NO_FATAL_FAILURE(Start(server, WindowsProgram(kWindowSettings)));
  ASSERT_NO_FATAL_FAILURE(FindMainWindow(server, kWidth, kHeight));
  FontSheet font(program->Directory() + "/data/font.bmp");
  ASSERT_TRUE(font.Ok());
  const Rect origin = {0, 0, kWidth, kHeight};
  Image windows = WaitForView(server, [&](const Image &client) {
    return ShowsStartPose(client) &&
           ReadText(client, font, origin, 0, 1, 20).Trimmed() == "Triangles on scene:";
  });
  ASSERT_FALSE(windows.Empty()) << "no start view with its overlay";
  EXPECT_EQ(ReadText(windows, font, origin, 6, 0, 46).Trimmed(), e2e::kModeCaptions[2]);
  EXPECT_GT(windows.DistinctColours(kNearGround), 200) << "the near ground is not textured";
  if (const char *directory = std::getenv("KORVALE_E2E_SHOTS"))
    windows.SavePpm(std::string(directory) + "/windows-start.ppm");
  ASSERT_NO_FATAL_FAILURE(EscEndsWithZero(server));

  // The Linux program on its own screen, framed by no one: same settings, same data.
  XServer linuxServer("1024x768x24");
  ASSERT_TRUE(linuxServer.Ok()) << linuxServer.Error();
  Program linuxProgram(linuxServer, ProgramOptions{kWindowSettings});
  ASSERT_TRUE(linuxProgram.Started()) << linuxProgram.Error();
  std::optional<WindowInfo> linuxWindow = linuxServer.WaitForWindow("Korvale", kAppearSeconds);
  ASSERT_TRUE(linuxWindow);
  Image linuxView;
  e2e::WaitUntil(
      [&] {
        Image screen = linuxServer.Screenshot();
        if (screen.Empty())
          return false;
        linuxView = screen.Crop(linuxWindow->geometry);
        return ShowsStartPose(linuxView);
      },
      kAppearSeconds);
  ASSERT_TRUE(ShowsStartPose(linuxView));
  if (const char *directory = std::getenv("KORVALE_E2E_SHOTS"))
    linuxView.SavePpm(std::string(directory) + "/linux-start.ppm");

  // Both are llvmpipe on the same data: the same picture but for rounding in a few pixels.
  Comparison comparison = Compare(windows, linuxView, 4);
  std::printf(
      "start view, Windows against Linux: largest channel difference %d, %.4f%% of the pixels beyond 4\n",
      comparison.largest, 100.0 * comparison.beyondTolerance);
  EXPECT_LT(comparison.beyondTolerance, 0.001);
}

TEST_F(WindowsTest, KeysSwitchModesHelpTopViewAndWireframeAndEscEndsWithZero) {
  XServer server("1280x1024x24");
  ASSERT_NO_FATAL_FAILURE(Start(server, WindowsProgram(kWindowSettings)));
  ASSERT_NO_FATAL_FAILURE(FindMainWindow(server, kWidth, kHeight));
  FontSheet font(program->Directory() + "/data/font.bmp");
  ASSERT_TRUE(font.Ok());
  const Rect origin = {0, 0, kWidth, kHeight};
  Image start = WaitForView(server, ShowsStartPose);
  ASSERT_FALSE(start.Empty()) << "no start view";

  for (int mode : {1, 2, 3, 4}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    ASSERT_TRUE(server.PressKey(std::to_string(mode)));
    EXPECT_FALSE(WaitForView(server, [&](const Image &client) {
                   return ReadText(client, font, origin, 6, 0, 46).Trimmed() == e2e::kModeCaptions[mode];
                 }).Empty());
  }

  // The help screen while H is down, and gone when it is up.
  auto help = [&](const Image &client) {
    return ReadText(client, font, origin, 15, 3, 16).chars == "Program: Korvale";
  };
  ASSERT_TRUE(server.KeyDown("h"));
  EXPECT_FALSE(WaitForView(server, help).Empty()) << "no help screen";
  ASSERT_TRUE(server.KeyUp("h"));
  EXPECT_FALSE(WaitForView(server, [&](const Image &client) { return !help(client); }).Empty());

  // The top view while K is down: from high above, fog everywhere but near the eye, the culled
  // wedge of mode 2 ahead of it.
  ASSERT_TRUE(server.PressKey("2"));
  ASSERT_TRUE(server.KeyDown("k"));
  EXPECT_FALSE(WaitForView(server,
                           [&](const Image &client) {
                             return CountSky(client, kTopViewLeftOfWedge) ==
                                        kTopViewLeftOfWedge.width * kTopViewLeftOfWedge.height &&
                                    CountSky(client, kTopViewInWedge) <
                                        kTopViewInWedge.width * kTopViewInWedge.height / 2;
                           })
                   .Empty())
      << "no top view";
  ASSERT_TRUE(server.KeyUp("k"));
  EXPECT_FALSE(WaitForView(server, ShowsStartPose).Empty()) << "the start view did not come back";

  // Wireframe: the sky shows between the lines of the near ground; P again fills it.
  ASSERT_TRUE(server.PressKey("p"));
  EXPECT_FALSE(
      WaitForView(server, [&](const Image &client) { return CountSky(client, kNearGround) > 1000; }).Empty())
      << "no wireframe";
  ASSERT_TRUE(server.PressKey("p"));
  EXPECT_FALSE(WaitForView(server, ShowsStartPose).Empty()) << "still wireframe";

  ASSERT_NO_FATAL_FAILURE(EscEndsWithZero(server));
}

TEST_F(WindowsTest, MissingSettingsAskAboutFullScreenAndYesOnAnotherSizeGivesTheModeMessagesAndAWindow) {
  XServer server("1024x768x24");
  ASSERT_NO_FATAL_FAILURE(Start(server, WindowsProgram(std::nullopt)));
  ASSERT_NO_FATAL_FAILURE(Answer(server, "Start FullScreen?")); // Yes is the default.
  // 800 x 600 is not a mode of this screen: ChangeDisplaySettingsA refuses it (DISP_CHANGE_BADMODE).
  ASSERT_NO_FATAL_FAILURE(Answer(server, kModeCaption));
  ASSERT_NO_FATAL_FAILURE(Answer(server, "Chyba")); // Yes: go on in a window.
  ASSERT_NO_FATAL_FAILURE(FindMainWindow(server, 800, 600));
  EXPECT_FALSE(WaitForView(server,
                           [](const Image &client) {
                             return client.CountNear({560, 0, 240, 40}, kSkyGrey, 1) > 0;
                           })
                   .Empty())
      << "no frame in the window";
  ASSERT_NO_FATAL_FAILURE(EscEndsWithZero(server));
}

TEST_F(WindowsTest, FullScreenAtTheScreensOwnSizeCoversTheScreenAndF1GivesAFramedWindow) {
  XServer server("1024x768x24");
  ASSERT_NO_FATAL_FAILURE(Start(server, WindowsProgram("width=1024\nheight=768\nfullscreen=y\n")));
  ASSERT_NO_FATAL_FAILURE(FindMainWindow(server, kWidth, kHeight));
  EXPECT_EQ(window.x, 0);
  EXPECT_EQ(window.y, 0);
  EXPECT_FALSE(WaitForView(server, ShowsStartPose).Empty()) << "no start view";
  for (const WindowInfo &other : server.Windows())
    EXPECT_EQ(other.name.find("Chyba"), std::string::npos) << "the mode was refused";

  // F1 tears everything down and builds it again in a framed window, whose client area the frame
  // moves away from the corner; the scene is loaded anew.
  ASSERT_TRUE(server.PressKey("F1"));
  std::optional<WindowInfo> framed = server.WaitForWindow(
      "Korvale", kAppearSeconds, [](const WindowInfo &w) { return w.geometry.x > 0 && w.geometry.y > 0; });
  ASSERT_TRUE(framed) << "no framed window after F1; stderr: " << program->Stderr();
  window = framed->geometry;
  // The system keeps a window within the screen's size plus its frame, so a framed window as large
  // as the screen loses a few rows of its client area, as it would on Windows.
  EXPECT_EQ(window.width, kWidth);
  EXPECT_LE(window.height, kHeight);
  EXPECT_GT(window.height, kHeight - 48);
  EXPECT_FALSE(
      WaitForView(
          server,
          [](const Image &client) {
            return CountSky(client, kSkyRightOfText) > 0 && client.DistinctColours({0, 600, 1000, 60}) > 200;
          })
          .Empty())
      << "no scene after F1";
  ASSERT_NO_FATAL_FAILURE(EscEndsWithZero(server));
}

TEST_F(WindowsTest, MissingTextureIsReportedWithItsPathAsCaptionAndEndsTheProgram) {
  XServer server("1024x768x24");
  ASSERT_NO_FATAL_FAILURE(
      Start(server, WindowsProgram("width=800\nheight=600\nfullscreen=n\n", {"trava.bmp"})));
  ASSERT_NO_FATAL_FAILURE(Answer(server, "data/trava.bmp"));
  ASSERT_NO_FATAL_FAILURE(Answer(server, "ERROR")); // The scene setup failed.
  std::optional<int> code = program->WaitForExit(kAppearSeconds);
  ASSERT_TRUE(code.has_value()) << "still running";
  EXPECT_EQ(*code, 1); // A failed start, as on Linux.
}

// Hold Up, let another window take the focus and release Up there: the walk stops with the focus.
// While the other window is active the cursor goes where the user moves it; activating Korvale
// again puts it back at its point without turning the view.
TEST_F(WindowsTest, FocusGoingReleasesHeldKeysAndTheCursorAndComingBackDoesNotTurnTheView) {
  XServer server("1280x1024x24");
  ASSERT_NO_FATAL_FAILURE(StartInDesktop(server, kDesktop));
  const std::string desktop = kDesktop;
  // Wine draws the frame in its desktop: the title bar shows the program's own small icon.
  EXPECT_LE(SmallIconMismatch(last, window), 8) << "the title bar does not show the program's icon";

  ASSERT_TRUE(server.KeyDown("Up"));
  const Image start = SceneNow(server);
  ASSERT_TRUE(e2e::WaitUntil([&] { return DifferingPixels(SceneNow(server), start) > 1000; }, kAppearSeconds))
      << "Up does not walk";

  // A second program's window, shown and activated away from Korvale's.
  ASSERT_TRUE(StartProbe(server, {"window", "Other", "850", "650", "300", "200"}, desktop));
  ASSERT_TRUE(WaitForProbed(server, desktop, "Other", [](const ProbedWindow &w) { return w.active; }))
      << "the other window did not take the focus";
  ASSERT_TRUE(server.KeyUp("Up")); // Goes to the other window.

  // The walk has stopped: the scene stays as it is, frame after frame.
  Pause(0.5);
  const Image stopped = SceneNow(server);
  Pause(1.5);
  EXPECT_EQ(DifferingPixels(SceneNow(server), stopped), 0) << "still walking after the focus went";

  // The cursor goes where it is moved, over the other window, the desktop and Korvale's own window.
  for (e2e::Point point : {e2e::Point{1000, 700}, e2e::Point{30, 1000}, e2e::Point{300, 200}}) {
    SCOPED_TRACE(testing::Message() << point.x << ", " << point.y);
    ASSERT_TRUE(server.MoveMouse(point.x, point.y));
    Pause(0.5);
    std::optional<e2e::Point> at = PointerAt(server);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->x, point.x);
    EXPECT_EQ(at->y, point.y);
  }
  EXPECT_EQ(DifferingPixels(SceneNow(server), stopped), 0) << "the mouse turned an inactive window's view";

  // Korvale active again: the cursor is held at its point once more, and where it was (100 pixels
  // left of and above that point) has not turned the view.
  ASSERT_TRUE(Probe(server, {"activate", "Korvale"}, desktop));
  ASSERT_TRUE(WaitForProbed(server, desktop, "Korvale", [](const ProbedWindow &w) { return w.active; }));
  EXPECT_TRUE(PointerIsAt(server, kHoldPoint)) << "the cursor is not held again";
  Pause(0.5);
  EXPECT_EQ(DifferingPixels(SceneNow(server), stopped), 0) << "coming back turned the view";
  ASSERT_TRUE(server.KeyDown("Escape"));
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        std::optional<std::string> listing = Probe(server, {"windows"}, desktop);
        return listing && listing->find("\tKorvale\t") == std::string::npos;
      },
      kAppearSeconds))
      << "Esc did not end the program";
  server.KeyUp("Escape");
}

// Minimised, the cursor stays where the user puts it; restored and active again, the view has not
// turned.
TEST_F(WindowsTest, MinimisedTheCursorIsFreeAndRestoringDoesNotTurnTheView) {
  XServer server("1280x1024x24");
  ASSERT_NO_FATAL_FAILURE(StartInDesktop(server, kDesktop));
  const std::string desktop = kDesktop;
  Pause(0.5);
  const Image before = SceneNow(server);

  ASSERT_TRUE(Probe(server, {"minimize", "Korvale"}, desktop));
  ASSERT_TRUE(WaitForProbed(server, desktop, "Korvale", [](const ProbedWindow &w) { return w.iconic; }))
      << "not minimised";
  for (e2e::Point point : {e2e::Point{900, 700}, e2e::Point{250, 150}}) {
    SCOPED_TRACE(testing::Message() << point.x << ", " << point.y);
    ASSERT_TRUE(server.MoveMouse(point.x, point.y));
    Pause(1.0); // Frames go on meanwhile.
    std::optional<e2e::Point> at = PointerAt(server);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->x, point.x) << "the cursor was pulled back";
    EXPECT_EQ(at->y, point.y) << "the cursor was pulled back";
  }

  ASSERT_TRUE(Probe(server, {"restore", "Korvale"}, desktop));
  std::optional<ProbedWindow> restored = WaitForProbed(server, desktop, "Korvale", [](const ProbedWindow &w) {
    return w.active && !w.iconic && w.client.width > 0;
  });
  ASSERT_TRUE(restored) << "not restored and active";
  window = restored->client;
  EXPECT_TRUE(PointerIsAt(server, kHoldPoint)) << "the cursor is not held again";
  Pause(0.5);
  EXPECT_EQ(DifferingPixels(SceneNow(server), before), 0) << "restoring turned the view";
}

// The held cursor as a user of Wine has it: with a window manager (openbox) or none, Wine's own
// windows then standing alone on the X server. The parameter says whether openbox runs.
class WindowsCursorHoldTest : public WindowsTest, public ::testing::WithParamInterface<bool> {
protected:
  bool Managed() const { return GetParam(); }

  // The scene as it stands once the frames have settled: no pixel changes over a second.
  Image SettledScene(const XServer &server) {
    Image settled;
    e2e::WaitUntil(
        [&] {
          settled = SceneNow(server);
          Pause(1.0);
          return DifferingPixels(SceneNow(server), settled) == 0;
        },
        kAppearSeconds);
    return settled;
  }

  // Korvale's client area, which a window manager puts inside its frame, below the top level.
  void FindFramedWindow(const XServer &server) {
    std::optional<WindowInfo> found;
    e2e::WaitUntil(
        [&] {
          const e2e::CommandResult search =
              server.Run({"xdotool", "search", "--onlyvisible", "--name", "^Korvale$"});
          if (search.exitCode != 0 || search.output.empty())
            return false;
          found = server.Describe(std::stoul(search.output));
          return found && found->viewable;
        },
        kAppearSeconds);
    ASSERT_TRUE(found) << "no window; stderr: " << program->Stderr();
    window = found->geometry;
    windowId = found->id;
    ASSERT_EQ(window.width, 800);
    ASSERT_EQ(window.height, 600);
  }

  bool XdoTool(const XServer &server, const std::vector<std::string> &arguments) {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return server.Run(command).exitCode == 0;
  }
};

TEST_P(WindowsCursorHoldTest, CursorStaysInTheWindowTurnsOnlyWhileHeldAndFocusLossStopsHeldKeys) {
  XServer server("1280x1024x24");
  ASSERT_TRUE(server.Ok()) << server.Error();
  std::optional<WindowManager> openbox;
  if (Managed()) {
    openbox.emplace(server);
    ASSERT_TRUE(openbox->Ok()) << openbox->Error();
  }
  // Another program's window, away from Korvale's.
  e2e::ClientWindow other(server, "Other", {900, 700, 300, 200});
  ASSERT_TRUE(other.Ok());
  // Placed by openbox as it sees fit once it has taken the window: moved back where it covers
  // nothing of Korvale's.
  if (Managed()) {
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
          XdoTool(server, {"windowmove", std::to_string(other.Id()), "900", "700"});
          Pause(0.2);
          std::optional<WindowInfo> placed = server.Describe(other.Id());
          return placed && placed->geometry.x >= 850 && placed->geometry.y >= 650;
        },
        kAppearSeconds))
        << "the other window stays where openbox put it";
  }
  // The pointer far from the hold point: the hold puts it there without turning the view.
  ASSERT_TRUE(server.MoveMouse(1100, 900));
  ASSERT_NO_FATAL_FAILURE(Start(server, WindowsProgram("width=800\nheight=600\nfullscreen=n\n")));
  ASSERT_NO_FATAL_FAILURE(FindFramedWindow(server));
  ASSERT_FALSE(WaitForView(server, ShowsStartPose).Empty()) << "no start view";
  EXPECT_TRUE(PointerIsAt(server, kHoldPoint)) << "the cursor is not held at its point";
  const Image start = SettledScene(server);
  EXPECT_FALSE(WaitForView(server, ShowsStartPose).Empty()) << "the start turned the view";

  // A move that would leave the window within one frame: the clip keeps the pointer in, and the
  // view turns by as far as it went.
  ASSERT_TRUE(server.MoveMouseBy(600, 0));
  std::optional<e2e::Point> moved = PointerAt(server);
  ASSERT_TRUE(moved);
  EXPECT_TRUE(moved->x >= window.x && moved->x < window.x + window.width && moved->y >= window.y &&
              moved->y < window.y + window.height)
      << "the pointer left the window: " << moved->x << ", " << moved->y;
  EXPECT_TRUE(PointerIsAt(server, kHoldPoint)) << "the cursor is not held at its point";
  const Image turned = SettledScene(server);
  EXPECT_GT(DifferingPixels(turned, start), 10000) << "the move did not turn the view";

  // Focus to the other window while Up walks: the walk stops, and the cursor is the user's.
  ASSERT_TRUE(server.KeyDown("Up"));
  ASSERT_TRUE(
      e2e::WaitUntil([&] { return DifferingPixels(SceneNow(server), turned) > 1000; }, kAppearSeconds))
      << "Up does not walk";
  ASSERT_TRUE(XdoTool(server, {Managed() ? "windowactivate" : "windowfocus", std::to_string(other.Id())}));
  Pause(0.5);
  ASSERT_TRUE(server.KeyUp("Up")); // Goes to the other window.
  const Image stopped = SettledScene(server);
  Pause(1.0);
  EXPECT_EQ(DifferingPixels(SceneNow(server), stopped), 0) << "still walking after the focus went";
  for (e2e::Point point : {e2e::Point{1000, 800}, e2e::Point{200, 150}}) {
    SCOPED_TRACE(testing::Message() << point.x << ", " << point.y);
    ASSERT_TRUE(server.MoveMouse(point.x, point.y));
    EXPECT_TRUE(PointerIsAt(server, point)) << "the cursor is still held";
  }

  // Back by the keyboard: Alt+Tab with openbox; with none, the focus given back and a key pressed
  // there. The cursor is put at its point, and where it was turns nothing.
  if (Managed()) {
    ASSERT_TRUE(server.Key("alt+Tab"));
  } else {
    ASSERT_TRUE(XdoTool(server, {"windowfocus", std::to_string(windowId)}));
    ASSERT_TRUE(server.PressKey("Shift_L"));
  }
  EXPECT_TRUE(PointerIsAt(server, kHoldPoint)) << "the cursor is not held again";
  EXPECT_EQ(DifferingPixels(SettledScene(server), stopped), 0) << "coming back turned the view";
  ASSERT_TRUE(server.MoveMouseBy(0, 40));
  EXPECT_TRUE(
      e2e::WaitUntil([&] { return DifferingPixels(SceneNow(server), stopped) > 1000; }, kAppearSeconds))
      << "the mouse does not turn the view once back";
  const Image back = SettledScene(server);

  // Minimised, the cursor goes where the user puts it; restored, it is held again and nothing
  // turned.
  if (Managed()) {
    ASSERT_TRUE(XdoTool(server, {"windowminimize", std::to_string(windowId)}));
  } else {
    ASSERT_TRUE(Probe(server, {"minimize", "Korvale"}));
  }
  ASSERT_TRUE(WaitForProbed(server, "", "Korvale", [](const ProbedWindow &w) { return w.iconic; }))
      << "not minimised";
  for (e2e::Point point : {e2e::Point{1100, 900}, e2e::Point{250, 150}}) {
    SCOPED_TRACE(testing::Message() << point.x << ", " << point.y);
    ASSERT_TRUE(server.MoveMouse(point.x, point.y));
    EXPECT_TRUE(PointerIsAt(server, point)) << "the cursor is held while minimised";
  }
  if (Managed()) {
    ASSERT_TRUE(XdoTool(server, {"windowactivate", std::to_string(windowId)}));
  } else {
    ASSERT_TRUE(Probe(server, {"restore", "Korvale"}));
  }
  ASSERT_TRUE(WaitForProbed(server, "", "Korvale", [](const ProbedWindow &w) {
    return w.active && !w.iconic && w.client.width > 0;
  })) << "not restored and active";
  EXPECT_TRUE(PointerIsAt(server, kHoldPoint)) << "the cursor is not held again";
  EXPECT_EQ(DifferingPixels(SettledScene(server), back), 0) << "restoring turned the view";

  ASSERT_NO_FATAL_FAILURE(EscEndsWithZero(server));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowsCursorHoldTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &run) {
                           return run.param ? "Openbox" : "NoWindowManager";
                         });

// Under a Western code page (Wine's under LANG=C.UTF-8) a box still reads the Slovak letters of its
// Windows-1250 text: the message of a texture that cannot be loaded, read back from the box itself.
TEST_F(WindowsTest, BoxTextsKeepTheirLettersUnderAWesternCodePage) {
  XServer server("1024x768x24");
  ProgramOptions options = WindowsProgram("width=800\nheight=600\nfullscreen=n\n", {"trava.bmp"});
  options.environment = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
  ASSERT_NO_FATAL_FAILURE(Start(server, options));
  std::optional<WindowInfo> box = server.WaitForWindow("data/trava.bmp", kAppearSeconds);
  ASSERT_TRUE(box) << "no box; stderr: " << program->Stderr();
  std::optional<std::string> listing = Probe(server, {"windows"});
  ASSERT_TRUE(listing);
  std::vector<std::string> texts;
  for (const ProbedWindow &probed : ParseWindows(*listing))
    if (probed.title == "data/trava.bmp")
      for (const auto &[className, text] : probed.children)
        texts.push_back(text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Chyba na\u010D\u00EDtania obr\u00E1zka."), texts.end())
      << "the box's texts: " << testing::PrintToString(texts) << "\n"
      << *listing;
  ASSERT_TRUE(server.AnswerBox(*box, "Return", kAppearSeconds));
  ASSERT_NO_FATAL_FAILURE(Answer(server, "ERROR"));
  EXPECT_TRUE(program->WaitForExit(kAppearSeconds).has_value());
}

// What every Windows program carries: a resource section with the version information, the
// manifest and the icon.
TEST_F(WindowsTest, ExecutableCarriesVersionInformationManifestAndIcon) {
  XServer server("1280x1024x24");
  ASSERT_NO_FATAL_FAILURE(Start(server, WindowsProgram(kWindowSettings)));
  ASSERT_NO_FATAL_FAILURE(FindMainWindow(server, kWidth, kHeight));

  const e2e::CommandResult sections =
      server.Run({"x86_64-w64-mingw32-objdump", "-h", KORVALE_WINDOWS_EXE}, 30);
  ASSERT_EQ(sections.exitCode, 0);
  EXPECT_NE(sections.output.find(" .rsrc "), std::string::npos) << sections.output;

  std::optional<std::string> version = Probe(server, {"version", KORVALE_WINDOWS_EXE});
  ASSERT_TRUE(version);
  // The fixed version has four numbers; the project's (1.1.0) three.
  const std::string project = KORVALE_VERSION;
  const std::vector<std::string> lines = {"fixed " + project + ".0\n",
                                          "ProductName=Korvale\n",
                                          "FileVersion=" + project + "\n",
                                          "ProductVersion=" + project + "\n",
                                          "CompanyName=The Korvale developers\n",
                                          "OriginalFilename=korvale.exe\n",
                                          "status 0\n"};
  for (const std::string &line : lines)
    EXPECT_NE(version->find(line), std::string::npos) << line << " missing in\n" << *version;
  EXPECT_TRUE(std::regex_search(
      *version, std::regex(R"(LegalCopyright=Copyright \(c\) \d{4} The Korvale developers\. MIT License\.)")))
      << *version;

  std::optional<std::string> manifest = Probe(server, {"manifest", KORVALE_WINDOWS_EXE});
  ASSERT_TRUE(manifest);
  for (const char *part :
       {"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, "
        "PerMonitor</dpiAwareness>",
        ">true/pm</dpiAware>", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "status 0\n"})
    EXPECT_NE(manifest->find(part), std::string::npos) << part;

  std::optional<std::string> icons = Probe(server, {"icons", KORVALE_WINDOWS_EXE});
  ASSERT_TRUE(icons);
  EXPECT_EQ(*icons, "icon 16x16 32\nicon 20x20 32\nicon 24x24 32\nicon 32x32 32\nicon 40x40 32\nicon 48x48 "
                    "32\nicon 64x64 32\nicon 128x128 32\nicon 256x256 32\nstatus 0\n");

  ASSERT_NO_FATAL_FAILURE(EscEndsWithZero(server));
}

// The reader reads a BMP by what its header says: trava.bmp padded with zeros to 1 GiB (a sparse
// file) starts as the plain one does, with a peak resident size far below the file's (it used to
// read the whole file: 2,135 MB).
TEST_F(WindowsTest, BitmapPaddedToAGibibyteStaysUnder200MegabytesResident) {
  XServer server("1280x1024x24"); // Room for the frame around the 1024 x 768 client area.
  ProgramOptions options = WindowsProgram(kWindowSettings);
  options.prepareData = [](const std::string &data) {
    std::filesystem::resize_file(data + "/trava.bmp", std::uintmax_t{1} << 30);
  };
  ASSERT_NO_FATAL_FAILURE(Start(server, options));
  ASSERT_NO_FATAL_FAILURE(FindMainWindow(server, kWidth, kHeight));
  ASSERT_FALSE(WaitForView(server, ShowsStartPose).Empty()) << "no start view";
  long peakKilobytes = 0;
  for (pid_t pid : e2e::LiveProcessesOfGroup(program->Pid())) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0)
        peakKilobytes = std::max(peakKilobytes, std::stol(line.substr(6)));
  }
  std::printf("peak resident size of the program: %ld kB\n", peakKilobytes);
  EXPECT_GT(peakKilobytes, 0);
  EXPECT_LT(peakKilobytes, 200 * 1000);
  ASSERT_NO_FATAL_FAILURE(EscEndsWithZero(server));
}

// Every file under the Wine prefix's drive C:, relative to it, in order. (Folders are left out:
// the Windows Installer's own cache folder appears with the first install and stays.)
std::vector<std::string> DriveListing(const std::filesystem::path &drive) {
  std::vector<std::string> paths;
  std::error_code error;
  for (auto entry = std::filesystem::recursive_directory_iterator(drive, error);
       !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
    if (!entry->is_directory())
      paths.push_back(entry->path().lexically_relative(drive).string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The live processes of this Wine prefix that run the program installed under Program Files: the
// desktop's start.exe hands the shortcut's program over and ends, so it is none of the test's
// children.
std::vector<pid_t> InstalledProgramProcesses(const std::string &prefix) {
  std::vector<pid_t> found;
  std::error_code error;
  for (auto entry = std::filesystem::directory_iterator("/proc", error);
       !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const auto read = [&](const char *file) {
      std::ifstream in(entry->path() / file, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string stat = read("stat");
    const std::size_t close = stat.rfind(')');
    if (read("cmdline").rfind("C:\\Program Files\\Korvale\\korvale.exe", 0) != 0 ||
        read("environ").find(std::string("WINEPREFIX=") + prefix + '\0') == std::string::npos ||
        (close != std::string::npos && stat.compare(close, 3, ") Z") == 0))
      continue;
    found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

// The Windows release as a user meets it: the installer of make windows-package, installed with
// msiexec, lists the product among the installed programs and puts the program, its data folder
// and the licences under Program Files\Korvale; its Start-menu shortcut starts the program in that
// folder (started from a directory without data\, it still finds its data) with the start view;
// msiexec /x then takes away every file the installer made, its folder and the uninstall entry.
TEST_F(WindowsTest, InstallerInstallsStartsFromItsShortcutAndRemovesEverything) {
  ASSERT_TRUE(std::filesystem::exists(KORVALE_WINDOWS_MSI)) << KORVALE_WINDOWS_MSI << " is not built";
  XServer server("1280x1024x24"); // Room for the frame around the 1024 x 768 client area.
  ASSERT_TRUE(server.Ok()) << server.Error();
  const std::string prefix = std::getenv("WINEPREFIX");
  const std::filesystem::path drive = std::filesystem::path(prefix) / "drive_c";
  const std::filesystem::path folder = drive / "Program Files" / "Korvale";
  // No menu entries of the user's desktop for the shortcut (Wine's winemenubuilder): the test stays
  // inside the prefix.
  const std::string overrides = "mscoree,mshtml=;winemenubuilder.exe=d";
  const std::string wine = "WINEDLLOVERRIDES='" + overrides + "' '" + KORVALE_WINE_RUN + "' ";
  const auto run = [&](const std::string &arguments, const std::string &output = "/dev/null") {
    return server.Run({"sh", "-c", wine + arguments + " >'" + output + "' 2>&1 </dev/null"}, 120).exitCode;
  };
  const TemporaryDirectory scratch("korvale-installer-test");
  ASSERT_FALSE(scratch.Path().empty());
  const std::string registry = (scratch.Path() / "uninstall.txt").string();
  const auto listedAsInstalled = [&] {
    EXPECT_EQ(run(R"(reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s)", registry), 0);
    std::ifstream file(registry);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return std::regex_search(text, std::regex(R"(DisplayName\s+REG_SZ\s+Korvale\r?\n)"));
  };

  const std::vector<std::string> before = DriveListing(drive);
  ASSERT_FALSE(std::filesystem::exists(folder));
  ASSERT_EQ(run(std::string("msiexec /i '") + KORVALE_WINDOWS_MSI + "' /qn"), 0);
  for (const char *file :
       {"korvale.exe", "LICENSE.txt", "FONT-LICENSE.txt", "data/init.txt", "data/height_map.raw",
        "data/font.bmp", "data/piesok.bmp", "data/trava.bmp", "data/hneda.bmp", "data/hneda2.bmp"})
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / file)) << file;
  EXPECT_TRUE(listedAsInstalled()) << "no uninstall entry named Korvale";
  std::string shortcut;
  for (const std::string &path : DriveListing(drive))
    if (path.find("Start Menu/Programs/Korvale.lnk") != std::string::npos)
      shortcut = (drive / path).string();
  ASSERT_FALSE(shortcut.empty()) << "no Korvale.lnk in a Start menu";

  // As the desktop opens a shortcut: start.exe follows it to its program and working directory.
  ProgramOptions options = WindowsProgram(std::nullopt);
  options.command = {"env", "WINEDLLOVERRIDES=" + overrides, KORVALE_WINE_RUN, "start", "/unix", shortcut};
  options.prepareData = [](const std::string &data) { std::filesystem::remove_all(data); };
  ASSERT_NO_FATAL_FAILURE(Start(server, options));
  ASSERT_NO_FATAL_FAILURE(FindMainWindow(server, kWidth, kHeight));
  ASSERT_FALSE(WaitForView(server, ShowsStartPose).Empty()) << "no start view";
  EXPECT_EQ(server.OtherWindows(), "");
  EXPECT_EQ(program->WaitForExit(kAppearSeconds), 0) << "start.exe: " << program->Stderr();
  ASSERT_EQ(InstalledProgramProcesses(prefix).size(), 1u) << "the window is not the installed program's";
  // Esc ends it; a file still in use would be removed only at the next restart.
  ASSERT_TRUE(server.KeyDown("Escape"));
  EXPECT_TRUE(e2e::WaitUntil([&] { return InstalledProgramProcesses(prefix).empty(); }, kAppearSeconds))
      << "the installed program still runs";
  server.KeyUp("Escape");

  ASSERT_EQ(run(std::string("msiexec /x '") + KORVALE_WINDOWS_MSI + "' /qn"), 0);
  EXPECT_FALSE(listedAsInstalled()) << "the uninstall entry stays";
  const std::vector<std::string> after = DriveListing(drive);
  std::vector<std::string> left;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(left));
  std::string leftText;
  for (const std::string &path : left)
    leftText += path + "\n";
  EXPECT_EQ(leftText, "") << "left under C: after the uninstall";
  EXPECT_FALSE(std::filesystem::exists(folder)) << folder << " stays";
}

} // namespace
