// The pose line of korvale-spans: eight blank-separated fields, "x y z dx dy dz s shift".
#pragma once

#include "core/vector3.h"

#include <cstddef>

struct Pose {
  Vector3 position;
  Vector3 direction;
  bool sHeld;
  bool shiftHeld;
};

// Splits the line (length characters, written to in place) into its fields and reads them; on
// failure writes the reason to error and returns false.
bool ParsePose(char *line, int length, Pose &pose, char *error, std::size_t errorSize);
