// korvale-spans: prints the row spans that the culling keeps for camera poses read from standard
// input, one JSON line per pose, without a window or a GL context.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "pose_line.h"
#include "visibility/row_spans.h"

namespace {

constexpr int kRows = 256;
constexpr int kMaxLine = 1024;   // Characters of one pose line, the newline excluded.
constexpr float kRadius = 40.0f; // The distance the viewer trims to.
constexpr int kBadInput = 2;

const char kUsage[] =
    "Usage: korvale-spans [--wedge] < poses\n"
    "\n"
    "Reads camera poses from standard input, one a line:\n"
    "  x y z dx dy dz s shift\n"
    "x y z is the eye position and dx dy dz the unit view direction, six numbers in any form that\n"
    "strtof reads (decimal, C hexadecimal floats such as 0x1.8p-1, inf, nan); s and shift are 0 or 1\n"
    "for the S and Shift keys held. Fields are separated by blanks.\n"
    "\n"
    "For each pose prints one line of JSON,\n"
    "  {\"first\":[...],\"end\":[...],\"visible\":[...]}\n"
    "the 256 values of spanFirst, spanEnd and spanVisible, row 0 first, after ComputeRowSpans and\n"
    "then TrimRowSpans with radius 40, as the viewer refreshes them.\n"
    "\n"
    "Options:\n"
    "  --wedge    print the spans after ComputeRowSpans alone\n"
    "  --help     print this text\n"
    "  --version  print the version\n"
    "\n"
    "A malformed line (missing or extra fields, trailing characters after a number, a flag other\n"
    "than 0 or 1, more than 1024 characters) stops the run with a message on standard error that\n"
    "names its line number, and exit code 2; the poses before it have been printed.\n";

enum class LineRead { kLine, kEnd, kTooLong };

// Reads one line without its newline into line (kMaxLine + 1 characters); a last line without a
// newline counts as a line.
LineRead ReadLine(char *line, int &length) {
  length = 0;
  int c;
  while ((c = std::getc(stdin)) != EOF && c != '\n') {
    if (length == kMaxLine)
      return LineRead::kTooLong;
    line[length++] = static_cast<char>(c);
  }
  line[length] = '\0';
  return c == EOF && length == 0 ? LineRead::kEnd : LineRead::kLine;
}

char *AppendArray(char *out, const char *name, const int *values) {
  *out++ = '"';
  const std::size_t nameLength = std::strlen(name);
  std::memcpy(out, name, nameLength);
  out += nameLength;
  *out++ = '"';
  *out++ = ':';
  *out++ = '[';
  for (int r = 0; r < kRows; ++r) {
    if (r > 0)
      *out++ = ',';
    out = std::to_chars(out, out + 12, values[r]).ptr;
  }
  *out++ = ']';
  return out;
}

} // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
  // The same bytes on every system: text mode would put a carriage return before each line feed.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  bool wedgeOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--wedge") == 0) {
      wedgeOnly = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("korvale-spans " KORVALE_VERSION);
      return 0;
    } else {
      std::fprintf(stderr, "korvale-spans: unknown option '%s' (try --help)\n", argv[i]);
      return kBadInput;
    }
  }

  int first[kRows];
  int end[kRows];
  int visible[kRows];
  const RowSpanArrays spans{first, end, visible};
  char line[kMaxLine + 1];
  // Three arrays of 256 ints of at most 11 characters each, with commas and the keys.
  static char out[3 * kRows * 12 + 64];
  for (long lineNumber = 1;; ++lineNumber) {
    int length = 0;
    const LineRead read = ReadLine(line, length);
    if (read == LineRead::kEnd)
      break;
    char error[96];
    Pose pose{};
    if (read == LineRead::kTooLong) {
      std::snprintf(error, sizeof error, "longer than %d characters", kMaxLine);
    }
    if (read == LineRead::kTooLong || !ParsePose(line, length, pose, error, sizeof error)) {
      std::fflush(stdout);
      std::fprintf(stderr, "korvale-spans: line %ld: %s\n", lineNumber, error);
      return kBadInput;
    }

    ComputeRowSpans(spans, pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
    if (!wedgeOnly)
      TrimRowSpans(spans, kRadius, pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
    char *cursor = out;
    *cursor++ = '{';
    cursor = AppendArray(cursor, "first", first);
    *cursor++ = ',';
    cursor = AppendArray(cursor, "end", end);
    *cursor++ = ',';
    cursor = AppendArray(cursor, "visible", visible);
    *cursor++ = '}';
    *cursor++ = '\n';
    std::fwrite(out, 1, static_cast<std::size_t>(cursor - out), stdout);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("korvale-spans: cannot write the output\n", stderr);
    return 1;
  }
  return 0;
}
