// A test that begins on the viewer's scene as the program sets it up: the process's GL context
// current, the scripted platform and the program's state fresh, the configured size, the five
// bitmaps and a height map of the test's own in a fresh working directory, InitScene and the view
// sized to the window. The scene is released, and the state reset, after every test.
#pragma once

#include "process_gl_context.h"
#include "scene_fixtures.h"
#include "work_directory.h"

#include "core/program_state.h"
#include "platform/scripted/scripted.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace fixtures {

// What the tests that start a scene choose.
struct SceneStart {
  // The window's client size, which DisplaySettings configures too.
  int width, height;
  // The height sample of column i and row j.
  std::function<unsigned char(int i, int j)> ground;
  // Writes a font sheet of the test's own over the plain one of WriteTextures when given.
  std::function<bool(const std::string &path)> fontSheet = nullptr;
};

class SceneStartTest : public ::testing::Test {
protected:
  explicit SceneStartTest(SceneStart start)
      : gl(ProcessGlContext(start.width, start.height)), start_(std::move(start)) {}

  // A fixture that adds to it calls this first and stops on HasFatalFailure().
  void SetUp() override {
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    ASSERT_TRUE(work.Ok());
    scripted::Reset();
    // The reset releases the current context; take this one back.
    ASSERT_TRUE(gl.MakeCurrent());
    ResetProgramState();
    DisplaySettings.width = start_.width;
    DisplaySettings.height = start_.height;
    ASSERT_TRUE(WriteTextures());
    if (start_.fontSheet) {
      ASSERT_TRUE(start_.fontSheet("data/font.bmp"));
    }
    ASSERT_TRUE(WriteHeightMap(start_.ground));
    ASSERT_TRUE(InitScene());
    ResizeView(start_.width, start_.height);
  }
  void TearDown() override {
    ReleaseScene();
    ResetProgramState();
  }

  HeadlessGlContext &gl;
  WorkDirectory work;

private:
  const SceneStart start_;
};

} // namespace fixtures
