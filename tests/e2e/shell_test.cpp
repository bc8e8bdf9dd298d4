// The application shell end to end: the window and its size, Esc, the close request, F1 between
// window and full screen, the display-mode fallback and the start-up question, all through the X
// server as a person would use them. The scene is still the grey clear, so a live context shows as
// grey pixels.
#include "harness.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using e2e::Program;
using e2e::ProgramOptions;
using e2e::Rect;
using e2e::WindowInfo;
using e2e::XServer;

constexpr e2e::Rgb kSceneGrey = {153, 153, 153}; // The clear colour 0.6 on a 24-bit screen.
constexpr double kAppearSeconds = 30;            // For a window or box, sanitizer builds included.
constexpr double kExitSeconds = 30;

const char kModeCaption[] = "Chyba pri inicializacii grafickeho rezimu";

std::string Settings(int width, int height, bool fullscreen) {
  return "width=" + std::to_string(width) + "\nheight=" + std::to_string(height) +
         "\nfullscreen=" + (fullscreen ? "y" : "n") + "\n";
}

// Every pixel of the area shows the scene's grey, waiting for the first frames to be presented.
// Drawing mode 0 draws no terrain, so a live frame is the clear colour everywhere below the three
// lines of the statistics overlay.
constexpr int kOverlayHeight = 3 * 16;

bool ShowsGrey(const XServer &server, const Rect &area) {
  const Rect belowText = {area.x, area.y + kOverlayHeight, area.width, area.height - kOverlayHeight};
  return e2e::WaitUntil(
      [&] {
        // Pressed again on every try: a key that arrives before the window has the focus is lost.
        server.PressKey("0");
        e2e::Image screen = server.Screenshot();
        return !screen.Empty() && screen.Area(belowText) > 0 &&
               screen.CountNear(belowText, kSceneGrey, 1) == screen.Area(belowText);
      },
      kAppearSeconds);
}

std::optional<WindowInfo> WaitForMainWindow(const XServer &server, bool decorated) {
  return server.WaitForWindow("Korvale", kAppearSeconds, [&](const WindowInfo &window) {
    return server.Decorated(window.id) == decorated;
  });
}

void ExpectExitsWith(Program &program, int status) {
  std::optional<int> code = program.WaitForExit(kExitSeconds);
  ASSERT_TRUE(code.has_value()) << "still running; stderr: " << program.Stderr();
  EXPECT_EQ(*code, status) << "stderr: " << program.Stderr();
}

void ExpectExitsWithZero(Program &program) { ExpectExitsWith(program, 0); }

void ClickButton(const XServer &server, const WindowInfo &box, std::size_t index, std::size_t buttonCount) {
  std::vector<e2e::Point> buttons = e2e::MessageBoxButtons(server.Screenshot(), box);
  ASSERT_EQ(buttons.size(), buttonCount) << "box \"" << box.name << "\"";
  ASSERT_TRUE(server.ClickAt(buttons[index].x, buttons[index].y));
}

class ShellTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(server.Ok()) << server.Error(); }

  XServer server{"1024x768x24"};
};

TEST_F(ShellTest, WindowFromSettingsHasTheConfiguredClientSizeAndEscEndsItWithZero) {
  Program program(server, {Settings(640, 480, false)});
  ASSERT_TRUE(program.Started()) << program.Error();

  std::optional<WindowInfo> window = WaitForMainWindow(server, true);
  ASSERT_TRUE(window) << "no framed window; stderr: " << program.Stderr();
  EXPECT_EQ(window->geometry.width, 640);
  EXPECT_EQ(window->geometry.height, 480);
  EXPECT_TRUE(ShowsGrey(server, window->geometry));
  // The grey ends at the client area's edge.
  e2e::Image screen = server.Screenshot();
  Rect right = {window->geometry.x + 640, window->geometry.y, 8, 480};
  EXPECT_EQ(screen.CountNear(right, kSceneGrey, 1), 0);
  EXPECT_EQ(server.OtherWindows(), "");

  ASSERT_TRUE(server.KeyDown("Escape"));
  ExpectExitsWithZero(program);
  server.KeyUp("Escape");
}

TEST_F(ShellTest, CloseRequestOfTheWindowManagerEndsItWithZero) {
  Program program(server, {Settings(640, 480, false)});
  std::optional<WindowInfo> window = WaitForMainWindow(server, true);
  ASSERT_TRUE(window) << "stderr: " << program.Stderr();
  ASSERT_TRUE(ShowsGrey(server, window->geometry));

  ASSERT_TRUE(server.SendCloseRequest(window->id));
  ExpectExitsWithZero(program);
}

TEST_F(ShellTest, KeysPressedWithAltAreNotRecordedAndAltF4Closes) {
  Program program(server, {Settings(640, 480, false)});
  std::optional<WindowInfo> window = WaitForMainWindow(server, true);
  ASSERT_TRUE(window) << "stderr: " << program.Stderr();
  ASSERT_TRUE(ShowsGrey(server, window->geometry));

  // Recorded, Esc would end the program and F1 would replace the window.
  for (const char *keys : {"alt+Escape", "alt+F1"}) {
    SCOPED_TRACE(keys);
    ASSERT_TRUE(server.PressKey(keys));
    EXPECT_FALSE(program.WaitForExit(1.0).has_value()) << "ended on " << keys;
    std::optional<WindowInfo> same = server.Describe(window->id);
    EXPECT_TRUE(same && same->viewable) << "window replaced on " << keys;
  }

  ASSERT_TRUE(server.PressKey("alt+F4"));
  ExpectExitsWithZero(program);
}

TEST_F(ShellTest, F1SwitchesToFullScreenWhereTheScreenHasTheSizeAndBack) {
  Program program(server, {Settings(1024, 768, false)});
  std::optional<WindowInfo> framed = WaitForMainWindow(server, true);
  ASSERT_TRUE(framed) << "stderr: " << program.Stderr();
  ASSERT_TRUE(ShowsGrey(server, framed->geometry));

  ASSERT_TRUE(server.PressKey("F1"));
  std::optional<WindowInfo> full = WaitForMainWindow(server, false);
  ASSERT_TRUE(full) << "no borderless window after F1; stderr: " << program.Stderr();
  EXPECT_EQ(full->geometry.x, 0);
  EXPECT_EQ(full->geometry.y, 0);
  EXPECT_EQ(full->geometry.width, 1024);
  EXPECT_EQ(full->geometry.height, 768);
  EXPECT_TRUE(ShowsGrey(server, {0, 0, 1024, 768}));
  EXPECT_EQ(server.OtherWindows(), "");

  ASSERT_TRUE(server.PressKey("F1"));
  std::optional<WindowInfo> again = WaitForMainWindow(server, true);
  ASSERT_TRUE(again) << "no framed window after the second F1; stderr: " << program.Stderr();
  EXPECT_EQ(again->geometry.width, 1024);
  EXPECT_EQ(again->geometry.height, 768);
  EXPECT_TRUE(ShowsGrey(server, again->geometry));

  ASSERT_TRUE(server.KeyDown("Escape"));
  ExpectExitsWithZero(program);
  server.KeyUp("Escape");
}

TEST_F(ShellTest, SizeTheScreenLacksAsksToGoOnInAWindowAndYesGivesOne) {
  Program program(server, {Settings(800, 600, true)});
  std::optional<WindowInfo> refused = server.WaitForWindow(kModeCaption, kAppearSeconds);
  ASSERT_TRUE(refused) << "no display-mode message; stderr: " << program.Stderr();
  ASSERT_TRUE(server.AnswerBox(*refused, "Return", kAppearSeconds));

  std::optional<WindowInfo> question = server.WaitForWindow("Chyba", kAppearSeconds);
  ASSERT_TRUE(question) << "no window-mode question; stderr: " << program.Stderr();
  ASSERT_TRUE(server.AnswerBox(*question, "Return", kAppearSeconds)); // Yes is the default.

  std::optional<WindowInfo> window = WaitForMainWindow(server, true);
  ASSERT_TRUE(window) << "stderr: " << program.Stderr();
  EXPECT_EQ(window->geometry.width, 800);
  EXPECT_EQ(window->geometry.height, 600);
  EXPECT_TRUE(ShowsGrey(server, window->geometry));

  ASSERT_TRUE(server.KeyDown("Escape"));
  ExpectExitsWithZero(program);
  server.KeyUp("Escape");
}

TEST_F(ShellTest, SizeTheScreenLacksAnsweredNoEndsAfterSayingSoWithStatusOne) {
  Program program(server, {Settings(800, 600, true)});
  std::optional<WindowInfo> refused = server.WaitForWindow(kModeCaption, kAppearSeconds);
  ASSERT_TRUE(refused) << "stderr: " << program.Stderr();
  ASSERT_TRUE(server.AnswerBox(*refused, "Return", kAppearSeconds));

  std::optional<WindowInfo> question = server.WaitForWindow("Chyba", kAppearSeconds);
  ASSERT_TRUE(question) << "stderr: " << program.Stderr();
  ClickButton(server, *question, 1, 2);

  std::optional<WindowInfo> closing = server.WaitForWindow("ERROR", kAppearSeconds);
  ASSERT_TRUE(closing) << "no closing message; stderr: " << program.Stderr();
  EXPECT_TRUE(program.Running());
  for (const WindowInfo &window : server.Windows())
    EXPECT_NE(window.name, "Korvale") << "a window was made after No";
  ASSERT_TRUE(server.AnswerBox(*closing, "Return", kAppearSeconds));
  ExpectExitsWith(program, 1); // Full screen declined: the start failed.
}

// An X server without the core fonts SDL's boxes need shows no box at all. Each box then writes its
// caption and text to standard error with the answer it takes, the button Return would press: the
// start-up question (no settings file) takes Yes, the full screen of 800 x 600 that the screen lacks
// is reported and going on in a window takes Yes, so the program runs in a window.
TEST(ShellWithoutFontsTest, BoxesThatCannotBeShownTakeTheirDefaultAndSaySo) {
  XServer server("1024x768x24", {"-fp", "built-ins"});
  ASSERT_TRUE(server.Ok()) << server.Error();
  Program program(server, ProgramOptions{});

  std::optional<WindowInfo> window = WaitForMainWindow(server, true);
  ASSERT_TRUE(window) << "no framed window; stderr: " << program.Stderr();
  EXPECT_EQ(window->geometry.width, 800);
  EXPECT_EQ(window->geometry.height, 600);
  EXPECT_TRUE(ShowsGrey(server, window->geometry));
  EXPECT_EQ(server.OtherWindows(), "");

  const std::string printed = program.Stderr();
  const char *said[] = {
      "Start FullScreen?: Would You Like To Run In Fullscreen Mode?\n"
      "(the message box could not be shown; answering Yes)\n",
      "Chyba pri inicializacii grafickeho rezimu: The graphics mode is not supported.\n"
      "(the message box could not be shown; answering OK)\n",
      "Chyba: Chyba pri inicializacii grafickeho rezimu. Chcete pokracovat v okne?\n"
      "(the message box could not be shown; answering Yes)\n",
  };
  std::size_t at = 0;
  for (const char *text : said) {
    at = printed.find(text, at == std::string::npos ? 0 : at);
    EXPECT_NE(at, std::string::npos) << text << "\nnot in stderr:\n" << printed;
  }

  ASSERT_TRUE(server.KeyDown("Escape"));
  ExpectExitsWithZero(program);
  server.KeyUp("Escape");
}

// Without data/init.txt the program asks about full screen at its default 800 x 600.
struct StartQuestionCase {
  const char *name;
  const char *screen;
  int answer; // Index of the button pressed: 0 Yes, 1 No.
  bool fullscreen;
};

void PrintTo(const StartQuestionCase &answer, std::ostream *out) { *out << answer.name; }

class StartQuestionTest : public ::testing::TestWithParam<StartQuestionCase> {};

TEST_P(StartQuestionTest, MissingSettingsFileAsksAboutFullScreen) {
  const StartQuestionCase &param = GetParam();
  XServer server(param.screen);
  ASSERT_TRUE(server.Ok()) << server.Error();
  Program program(server, ProgramOptions{});

  std::optional<WindowInfo> question = server.WaitForWindow("Start FullScreen?", kAppearSeconds);
  ASSERT_TRUE(question) << "no start-up question; stderr: " << program.Stderr();
  ClickButton(server, *question, static_cast<std::size_t>(param.answer), 2);

  std::optional<WindowInfo> window = WaitForMainWindow(server, !param.fullscreen);
  ASSERT_TRUE(window) << "stderr: " << program.Stderr();
  EXPECT_EQ(window->geometry.width, 800);
  EXPECT_EQ(window->geometry.height, 600);
  EXPECT_TRUE(ShowsGrey(server, window->geometry));
  EXPECT_EQ(server.OtherWindows(), "");

  ASSERT_TRUE(server.KeyDown("Escape"));
  ExpectExitsWithZero(program);
  server.KeyUp("Escape");
}

INSTANTIATE_TEST_SUITE_P(Answers, StartQuestionTest,
                         ::testing::Values(StartQuestionCase{"YesOnAScreenOfThatSize", "800x600x24", 0, true},
                                           StartQuestionCase{"NoGivesAWindow", "1024x768x24", 1, false}),
                         [](const ::testing::TestParamInfo<StartQuestionCase> &answer) {
                           return answer.param.name;
                         });

} // namespace
