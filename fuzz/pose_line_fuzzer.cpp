// The spans tool's pose line on any bytes, and the culling on every pose it accepts: no crash, no
// sanitizer report, and the spans stay what the drawing routines rely on (visible 0 or 1, both
// indices even, first >= 0, end <= 514), for non-finite numbers too.
#include "pose_line.h"
#include "visibility/row_spans.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kMaxLine = 1024; // The tool's longest line.
constexpr int kRows = 256;

void CheckSpans(const int *first, const int *end, const int *visible) {
  for (int r = 0; r < kRows; ++r)
    if ((visible[r] != 0 && visible[r] != 1) || first[r] < 0 || end[r] > 514 || first[r] % 2 != 0 ||
        end[r] % 2 != 0)
      std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // One line as the tool reads it: up to the first line feed, at most 1024 characters.
  const void *newline = std::memchr(data, '\n', size);
  std::size_t length = newline != nullptr ? static_cast<const std::uint8_t *>(newline) - data : size;
  if (length > kMaxLine)
    return 0;
  char line[kMaxLine + 1];
  std::memcpy(line, data, length);
  line[length] = '\0';

  Pose pose{};
  char error[96];
  if (!ParsePose(line, static_cast<int>(length), pose, error, sizeof error))
    return 0;
  int first[kRows];
  int end[kRows];
  int visible[kRows];
  const RowSpanArrays spans{first, end, visible};
  ComputeRowSpans(spans, pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
  CheckSpans(first, end, visible);
  TrimRowSpans(spans, 40.0f, pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
  CheckSpans(first, end, visible);
  return 0;
}
