// Shared by the drawing-mode tests: a height map whose ground classes are known by construction,
// the scene objects the terrain draw reads, built in the process's GL context, and a set of main
// camera poses that take the span operations through their distinct cases.
#pragma once

#include "core/vector3.h"
#include "height_map_fixture.h"
#include "platform/headless_gl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// GroundClass of sample (i, j) of the test map: patches of two columns by three rows, mixed along
// the diagonals so that runs of every length and every neighbouring pair of classes occur.
int TestClass(int i, int j);
// A sample inside the range of TestClass(i, j), varied so that the ground is not flat.
int TestSample(int i, int j);

struct CameraPose {
  const char *name;
  Vector3 position;
  Vector3 direction; // Normalised when the pose is applied.
  bool sHeld;
  bool shiftHeld;
};

// Level on the ground along each axis, the start pose, looking down, straight down, near and
// beyond the border, the fill toward -z, S and S with Shift, an apex outside the grid, oblique.
const std::vector<CameraPose> &TestPoses();

// Builds heightField, terrain and mainCamera from the test map; deletes them after the test.
class DrawModesTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Puts mainCamera at the pose with changeState 1 and sets S and Shift in KeyState.
  static void ApplyPose(const CameraPose &pose);
  // Every row visible with the span [first, end).
  static void SetAllSpans(int first, int end);

  HeadlessGlContext *gl_ = nullptr;
  std::unique_ptr<HeightMapDirectory> directory_;
};
