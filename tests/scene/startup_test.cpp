// The whole program in-process on the scripted backend with real GL: start-up, first frame, exit,
// and the marks of the start-up steps.
#include "app/settings.h"
#include "core/key_state.h"
#include "core/program_state.h"
#include "core/startup_phases.h"
#include "platform/scripted/scripted.h"
#include "scene_fixtures.h"
#include "terrain/terrain.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class StartupTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(work.Ok());
    // Keeps Mesa loaded after the program's own contexts are gone.
    ASSERT_TRUE(fixtures::ProcessContext().Ok());
    scripted::Reset();
    // Process state as at program start, whatever an earlier test left.
    ResetProgramState();
    scripted::UseRealGl(true);
    // No data/init.txt: the program asks about full screen; run in a window.
    scripted::AnswerBoxes({IDNO});
    ASSERT_TRUE(fixtures::WriteTextures());
    ASSERT_TRUE(
        fixtures::WriteHeightMap([](int i, int j) { return static_cast<unsigned char>((i + j) / 2); }));
  }

  // The boxes after the start-up question.
  static std::vector<scripted::MessageBoxRecord> BoxesAfterQuestion() {
    const auto &boxes = scripted::MessageBoxes();
    if (boxes.empty() || boxes[0].caption != "Start FullScreen?")
      return boxes;
    return {boxes.begin() + 1, boxes.end()};
  }

  void ExpectAllReleased() {
    EXPECT_EQ(scripted::LiveWindows(), 0);
    EXPECT_EQ(scripted::LiveContexts(), 0);
    EXPECT_TRUE(scripted::Errors().empty()) << scripted::Errors().front();
  }

  fixtures::WorkDirectory work;
};

TEST_F(StartupTest, MissingHeightMapEndsWithoutPresentingAFrame) {
  std::remove("data/height_map.raw");
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 1);
  auto boxes = BoxesAfterQuestion();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Nemozem otvorit data/height_map.raw !");
  EXPECT_EQ(boxes[0].caption, "Chyba");
  EXPECT_EQ(scripted::Swaps(), 0);
  ExpectAllReleased();
}

TEST_F(StartupTest, MissingTextureFailsWindowCreation) {
  std::remove("data/trava.bmp");
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 1);
  auto boxes = BoxesAfterQuestion();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Chyba na\xE8\xEDtania obr\xE1zka.");
  EXPECT_EQ(boxes[0].caption, "data/trava.bmp");
  EXPECT_EQ(boxes[1].text, "Chyba pri inicializ\xE1"
                           "cii.");
  EXPECT_EQ(boxes[1].liveWindows, 0);
  EXPECT_EQ(scripted::Swaps(), 0);
  ExpectAllReleased();
}

TEST_F(StartupTest, FirstFrameShowsTerrainUnderTheGreySkyAndTheModeCaption) {
  // The first frame is presented; Esc arrives after it and ends the loop.
  scripted::KeyDownAtPass(1, VK_ESCAPE);
  struct Shot {
    GLint viewport[4];
    unsigned char sky[3], caption[3], ground[3];
  } shot = {};
  scripted::OnSwap([&shot] {
    glFinish();
    glGetIntegerv(GL_VIEWPORT, shot.viewport);
    int w = shot.viewport[2], h = shot.viewport[3];
    glReadPixels(w - 4, h - 24, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, shot.sky);
    glReadPixels(3, h - 5, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, shot.caption);
    glReadPixels(w / 2, 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, shot.ground);
  });
  WinMain(nullptr, nullptr, nullptr, 0);
  EXPECT_TRUE(BoxesAfterQuestion().empty());
  ASSERT_EQ(scripted::Swaps(), 1);
  EXPECT_EQ(shot.viewport[2], 800);
  EXPECT_EQ(shot.viewport[3], 600);
  // Clear colour 0.6 grey above the horizon; the white fixture sheet makes the caption white.
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(shot.sky[c], 153, 1) << c;
    EXPECT_EQ(shot.caption[c], 255) << c;
  }
  // Near ground, before the fog starts: the sand texture (200, 180, 120), not the sky.
  EXPECT_NEAR(shot.ground[0], 200, 2);
  EXPECT_NEAR(shot.ground[1], 180, 2);
  EXPECT_NEAR(shot.ground[2], 120, 2);
  ExpectAllReleased();
}

TEST_F(StartupTest, ModeOneFromTheFirstFrameDrawsTheWholeList) {
  // 1 is down before the first frame; Esc ends the loop after the third.
  scripted::KeyDownAtPass(0, '1');
  scripted::KeyDownAtPass(3, VK_ESCAPE);
  struct Frame {
    int triangles;
    GLint viewport[4];
    std::vector<unsigned char> pixels;
  };
  std::vector<Frame> frames;
  scripted::OnSwap([&frames] {
    glFinish();
    Frame frame{terrain->triangleCount, {}, {}};
    glGetIntegerv(GL_VIEWPORT, frame.viewport);
    frame.pixels.resize(static_cast<std::size_t>(frame.viewport[2]) * frame.viewport[3] * 4);
    glReadPixels(0, 0, frame.viewport[2], frame.viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
    frames.push_back(frame);
  });
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
  ASSERT_EQ(frames.size(), 3u);
  for (const Frame &frame : frames)
    EXPECT_EQ(frame.triangles, kTerrainTriangles);
  // The same pose in every frame: below the three text rows at the top (whose figures change), the
  // first frame shows all that the third does.
  const std::size_t rowBytes = static_cast<std::size_t>(frames[0].viewport[2]) * 4;
  const std::size_t sceneBytes = (static_cast<std::size_t>(frames[0].viewport[3]) - 48) * rowBytes;
  EXPECT_TRUE(
      std::equal(frames[0].pixels.begin(), frames[0].pixels.begin() + sceneBytes, frames[2].pixels.begin()));
  // And that is terrain: the bottom row, near ground before the fog starts, is all sand texture.
  long sand = 0;
  for (std::size_t i = 0; i < rowBytes; i += 4)
    sand += std::abs(frames[0].pixels[i] - 200) <= 2 && std::abs(frames[0].pixels[i + 1] - 180) <= 2 &&
            std::abs(frames[0].pixels[i + 2] - 120) <= 2;
  EXPECT_EQ(sand, frames[0].viewport[2]);
  ExpectAllReleased();
}

const std::string kMarkPrefix = "mark ";

std::vector<StartupPhase> PhasesFrom(StartupPhase first) {
  std::vector<StartupPhase> phases;
  for (int phase = static_cast<int>(first); phase < kStartupPhaseCount; ++phase)
    phases.push_back(static_cast<StartupPhase>(phase));
  return phases;
}

// What the program had made when a mark came.
struct Snapshot {
  StartupPhase phase;
  int liveWindows;
  bool contextCurrent;
  bool font, heightField, terrain, cameras;
  int swaps;
};

// The start-up marks: each comes once, in order, right after the step it names, and the program
// makes the same calls with or without an observer.
class StartupPhasesTest : public StartupTest {
protected:
  void TearDown() override { SetStartupObserver(nullptr); }

  static void Reached(StartupPhase phase, void *context) {
    auto *self = static_cast<StartupPhasesTest *>(context);
    self->seen.push_back({phase, scripted::LiveWindows(), scripted::ContextCurrent(), font != nullptr,
                          heightField != nullptr, terrain != nullptr,
                          mainCamera != nullptr && topViewCamera != nullptr, scripted::Swaps()});
    scripted::Note(kMarkPrefix + StartupPhaseName(phase));
  }

  int RunObserved() {
    SetStartupObserver(&observer);
    return WinMain(nullptr, nullptr, nullptr, 0);
  }

  std::vector<StartupPhase> Phases() const {
    std::vector<StartupPhase> phases;
    for (const Snapshot &snapshot : seen)
      phases.push_back(snapshot.phase);
    return phases;
  }

  // The platform call logged last before the mark, leaving out the messages the backend sends
  // from inside a call.
  static std::string CallBefore(StartupPhase phase) {
    const auto &calls = scripted::Calls();
    auto mark = std::find(calls.begin(), calls.end(), kMarkPrefix + StartupPhaseName(phase));
    while (mark != calls.begin()) {
      --mark;
      if (mark->rfind("send ", 0) != 0 && mark->rfind(kMarkPrefix, 0) != 0)
        return *mark;
    }
    return "(none)";
  }

  static std::vector<std::string> PlatformCalls() {
    std::vector<std::string> calls;
    for (const std::string &call : scripted::Calls())
      if (call.rfind(kMarkPrefix, 0) != 0)
        calls.push_back(call);
    return calls;
  }

  StartupObserver observer{Reached, this};
  std::vector<Snapshot> seen;
};

TEST_F(StartupPhasesTest, EveryStepIsMarkedOnceInOrderRightAfterItIsDone) {
  scripted::KeyDownAtPass(1, VK_ESCAPE);
  EXPECT_EQ(RunObserved(), 0);
  ASSERT_EQ(Phases(), PhasesFrom(StartupPhase::kEntered));

  // The platform steps: the call each mark follows.
  const struct {
    StartupPhase phase;
    const char *callBefore;
  } kPlatformSteps[] = {
      {StartupPhase::kSettingsRead, "MessageBoxA"},
      {StartupPhase::kWindowCreated, "CreateWindowExA"},
      {StartupPhase::kContextCreated, "wglCreateContext"},
      {StartupPhase::kContextCurrent, "wglMakeCurrent"},
      {StartupPhase::kWindowShown, "SetFocus"},
      {StartupPhase::kProjectionSet, "GetClientRect"},
      {StartupPhase::kSceneReady, "ShowCursor(FALSE)"},
      {StartupPhase::kFirstFramePresented, "SwapBuffers"},
  };
  for (const auto &step : kPlatformSteps)
    EXPECT_EQ(CallBefore(step.phase), step.callBefore) << StartupPhaseName(step.phase);

  // The scene's steps: what existed when each came.
  for (const Snapshot &at : seen) {
    const int index = static_cast<int>(at.phase);
    SCOPED_TRACE(StartupPhaseName(at.phase));
    EXPECT_EQ(at.liveWindows, index >= static_cast<int>(StartupPhase::kWindowCreated) ? 1 : 0);
    EXPECT_EQ(at.contextCurrent, index >= static_cast<int>(StartupPhase::kContextCurrent));
    EXPECT_EQ(at.font, index >= static_cast<int>(StartupPhase::kFontCreated));
    EXPECT_EQ(at.heightField, index >= static_cast<int>(StartupPhase::kHeightFieldRead));
    // The terrain's reference is stored once its constructor, which marks two steps, is done.
    EXPECT_EQ(at.terrain, index >= static_cast<int>(StartupPhase::kSceneReady));
    EXPECT_EQ(at.cameras, index >= static_cast<int>(StartupPhase::kSceneReady));
    EXPECT_EQ(at.swaps, at.phase == StartupPhase::kFirstFramePresented ? 1 : 0);
  }
}

TEST_F(StartupPhasesTest, TheMarksChangeNoCallOfTheProgram) {
  scripted::KeyDownAtPass(1, 'P');
  scripted::KeyDownAtPass(2, VK_F1);
  scripted::KeyDownAtPass(4, VK_ESCAPE);
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
  const std::vector<std::string> unobserved = scripted::Calls();
  const std::vector<scripted::MessageBoxRecord> boxes = scripted::MessageBoxes();
  ASSERT_TRUE(seen.empty());

  SetUp();
  scripted::KeyDownAtPass(1, 'P');
  scripted::KeyDownAtPass(2, VK_F1);
  scripted::KeyDownAtPass(4, VK_ESCAPE);
  EXPECT_EQ(RunObserved(), 0);
  EXPECT_FALSE(seen.empty());
  EXPECT_EQ(PlatformCalls(), unobserved);
  EXPECT_EQ(scripted::MessageBoxes().size(), boxes.size());
}

TEST_F(StartupPhasesTest, ARebuildMarksItsWindowAgainUpToItsFirstPresentedFrame) {
  scripted::KeyDownAtPass(1, VK_F1);
  scripted::KeyDownAtPass(3, VK_ESCAPE);
  EXPECT_EQ(RunObserved(), 0);
  std::vector<StartupPhase> expected = PhasesFrom(StartupPhase::kEntered);
  std::vector<StartupPhase> rebuilt = PhasesFrom(StartupPhase::kWindowCreated);
  expected.insert(expected.end(), rebuilt.begin(), rebuilt.end());
  EXPECT_EQ(Phases(), expected);
}

// A start that fails marks the steps done before the failure and none after it.
TEST_F(StartupPhasesTest, AFailedStartStopsTheMarksAtTheFailedStep) {
  const struct {
    const char *name;
    void (*fail)();
    StartupPhase last; // The last step that is marked.
  } kCases[] = {
      {"no window", [] { scripted::Fail(scripted::Step::CreateWindow); }, StartupPhase::kSettingsRead},
      {"context not current", [] { scripted::Fail(scripted::Step::MakeCurrent); },
       StartupPhase::kContextCreated},
      {"missing texture", [] { std::remove("data/hneda.bmp"); }, StartupPhase::kProjectionSet},
      // A missing height file ends the loop after the first frame, which is not presented.
      {"missing height map", [] { std::remove("data/height_map.raw"); }, StartupPhase::kFirstFrameComposed},
  };
  for (const auto &failure : kCases) {
    SCOPED_TRACE(failure.name);
    SetUp();
    seen.clear();
    failure.fail();
    EXPECT_EQ(RunObserved(), 1);
    std::vector<StartupPhase> expected = PhasesFrom(StartupPhase::kEntered);
    expected.resize(static_cast<std::size_t>(failure.last) + 1);
    EXPECT_EQ(Phases(), expected);
  }
}

} // namespace
