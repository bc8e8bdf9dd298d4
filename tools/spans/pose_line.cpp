// The pose line parser of korvale-spans, apart from the tool so that tests and the fuzzer reach it.
#include "pose_line.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kFields = 8;

} // namespace

bool ParsePose(char *line, int length, Pose &pose, char *error, std::size_t errorSize) {
  char *fields[kFields];
  int fieldLengths[kFields];
  int count = 0;
  for (int i = 0; i < length;) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      line[i++] = '\0';
      continue;
    }
    const int start = i;
    while (i < length && !std::isspace(static_cast<unsigned char>(line[i])))
      ++i;
    if (count < kFields) {
      fields[count] = line + start;
      fieldLengths[count] = i - start;
    }
    ++count;
  }
  if (count != kFields) {
    std::snprintf(error, errorSize, "expected 8 fields (x y z dx dy dz s shift), found %d", count);
    return false;
  }
  static const char *const kNames[kFields] = {"x", "y", "z", "dx", "dy", "dz", "s", "shift"};
  float numbers[6];
  for (int i = 0; i < 6; ++i) {
    char *end = nullptr;
    numbers[i] = std::strtof(fields[i], &end);
    // The whole field must be read; a NUL byte inside it stops strtof short as well.
    if (end != fields[i] + fieldLengths[i]) {
      std::snprintf(error, errorSize, "field %d (%s) is not a number", i + 1, kNames[i]);
      return false;
    }
  }
  bool flags[2];
  for (int i = 0; i < 2; ++i) {
    const char *field = fields[6 + i];
    if (fieldLengths[6 + i] != 1 || (field[0] != '0' && field[0] != '1')) {
      std::snprintf(error, errorSize, "field %d (%s) must be 0 or 1", 7 + i, kNames[6 + i]);
      return false;
    }
    flags[i] = field[0] == '1';
  }
  pose = {{numbers[0], numbers[1], numbers[2]}, {numbers[3], numbers[4], numbers[5]}, flags[0], flags[1]};
  return true;
}
