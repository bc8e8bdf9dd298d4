// The whole program in-process on the scripted backend with real GL: start-up, first frame, exit.
#include "app/settings.h"
#include "core/key_state.h"
#include "platform/scripted.h"
#include "scene_fixtures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

} // namespace
