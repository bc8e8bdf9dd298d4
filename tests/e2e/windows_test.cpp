// korvale.exe, the native Windows build, under Wine on a private Xvfb, driven through the X server
// as the Linux program is: the start view beside the Linux program's, the mode captions, the help
// screen, the top view, wireframe and Esc; the start-up question and the refused display mode; full
// screen at the screen's own size; a missing texture. Wine draws no window frame of its own here and places
// the client area where the frame would leave it, so every check reads the client rectangle that the X server
// reports. The tests need the Wine prefix that make test-windows creates (WINEPREFIX); without it they skip.
#include "harness.h"
#include "screen_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using e2e::FontSheet;
using e2e::Image;
using e2e::kSkyGrey;
using e2e::Program;
using e2e::ProgramOptions;
using e2e::ReadText;
using e2e::Rect;
using e2e::Rgb;
using e2e::WindowInfo;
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

  std::optional<Program> program;
  Rect window = {0, 0, 0, 0};
  Image last;
};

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

} // namespace
