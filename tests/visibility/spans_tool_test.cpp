// korvale-spans run as a program: its output against the span operations, and its refusals.
#include "visibility/row_spans.h"

#include "temporary_directory.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <array>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace {

// A result with exitCode -1 means that no exit code was obtained: there was no temporary directory
// or, outside Windows, the shell did not exit normally.
struct ToolRun {
  int exitCode;
  std::string out;
  std::string err;
};

// Binary mode keeps the bytes as written, so line endings count in the comparisons. A file that
// can't be opened reads as an empty string.
std::string ReadAll(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the tool through the shell with its three streams redirected to files beside each other,
// then reads the two outputs back. The arguments go into the command unquoted, so the shell splits
// them at blanks.
ToolRun RunTool(const std::string &input, const std::string &arguments = "") {
  const TemporaryDirectory directory("korvale-spans-test");
  if (directory.Path().empty())
    return {-1, "", "no temporary directory"};
  const std::string base = (directory.Path() / "run").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command opens it. Binary mode passes CRLF and NUL bytes through unchanged.
  std::ofstream(base + ".in", std::ios::binary) << input;
#ifdef _WIN32
  // cmd.exe quotes with double quotes and drops the outermost pair; the status is the exit code.
  const std::string command = "\"\"" + std::string(KORVALE_SPANS_TOOL) + "\" " + arguments + " < \"" + base +
                              ".in\" > \"" + base + ".out\" 2> \"" + base + ".err\"\"";
  const int exitCode = std::system(command.c_str());
#else
  const std::string command = std::string("'") + KORVALE_SPANS_TOOL + "' " + arguments + " < '" + base +
                              ".in' > '" + base + ".out' 2> '" + base + ".err'";
  const int status = std::system(command.c_str());
  // On POSIX, system returns a wait status rather than the exit code: exit code 2 has to be
  // extracted before it can be compared.
  const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  return {exitCode, ReadAll(base + ".out"), ReadAll(base + ".err")};
}

// The line the tool should print for a pose, from the operations themselves.
std::string ExpectedLine(Vector3 position, Vector3 direction, bool sHeld, bool shiftHeld, bool wedgeOnly) {
  // The arrays start uninitialised, so ComputeRowSpans must come first: it writes every row, while
  // the trim narrows what is already there.
  std::array<int, 256> first, end, visible;
  const RowSpanArrays spans{first.data(), end.data(), visible.data()};
  ComputeRowSpans(spans, position, direction, sHeld, shiftHeld);
  if (!wedgeOnly)
    TrimRowSpans(spans, 40.0f, position, direction, sHeld, shiftHeld);
  std::string line = "{";
  const char *names[] = {"first", "end", "visible"};
  const std::array<int, 256> *arrays[] = {&first, &end, &visible};
  for (int a = 0; a < 3; ++a) {
    line += std::string(a ? ",\"" : "\"") + names[a] + "\":[";
    for (int r = 0; r < 256; ++r)
      line += (r ? "," : "") + std::to_string((*arrays[a])[r]);
    line += "]";
  }
  return line + "}\n";
}

TEST(SpansTool, PrintsTheTrimmedSpansOfEachPoseInOrder) {
  // The two poses differ in position, direction and keys, so swapped lines or ignored key fields
  // would change the output.
  const ToolRun run = RunTool("0 0.8 0 0 0 -1 0 0\n47 10 0 -0.25 -0.8926785588264465 -0.375 1 1\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            ExpectedLine({0, 0.8f, 0}, {0, 0, -1}, false, false, false) +
                ExpectedLine({47, 10, 0}, {-0.25f, -0.8926785588264465f, -0.375f}, true, true, false));
  EXPECT_EQ(run.err, "");
  // Rows hidden by the trim keep the wedge's spans: row 0 holds [106, 406).
  EXPECT_EQ(run.out.substr(0, 27), "{\"first\":[106,106,108,108,1");
}

TEST(SpansTool, WedgeOptionSkipsTheTrim) {
  const ToolRun run = RunTool("0 0.8 0 0 0 -1 0 0\n", "--wedge");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, ExpectedLine({0, 0.8f, 0}, {0, 0, -1}, false, false, true));
  // Guards against a pose on which the option makes no difference: here the trim hides rows 0 to
  // 24, so the two outputs must differ.
  EXPECT_NE(run.out, ExpectedLine({0, 0.8f, 0}, {0, 0, -1}, false, false, false));
}

// Any form strtof reads, blanks of any kind between fields, CRLF, and a last line without newline.
TEST(SpansTool, ReadsEveryNumberFormOfStrtof) {
  const std::string decimal = ExpectedLine({0, 0.8f, 0}, {0, 0, -1}, false, false, false);
  // 0x1.99999ap-1 is exactly 0.8f, so the first two lines describe the same pose and must print
  // the same spans, the negative zero in the second included.
  const ToolRun run = RunTool("0x0p+0 0x1.99999ap-1 0x0p+0 0x0p+0 0x0p+0 -0x1p+0 0 0\n"
                              "  0\t8e-1 -0 +0 0.0 -1.0 0 0 \r\n"
                              "nan 0.8 0 0 0 -1 1 1\n"
                              "1e39 -inf INF 0 Infinity -1 0 1");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const float inf = std::numeric_limits<float>::infinity();
  // 1e39 exceeds the largest float, about 3.4e38, so strtof returns infinity for it. Such values,
  // like NaN, are accepted as input and not refused.
  EXPECT_EQ(run.out, decimal + decimal +
                         ExpectedLine({std::numeric_limits<float>::quiet_NaN(), 0.8f, 0}, {0, 0, -1}, true,
                                      true, false) +
                         ExpectedLine({inf, -inf, inf}, {0, inf, -1}, false, true, false));
}

TEST(SpansTool, RefusesAMalformedLineByItsNumber) {
  const std::string good = "0 0.8 0 0 0 -1 0 0\n";
  // The lines are std::string so that the one with an embedded NUL keeps the text after it. The
  // last case has eight valid fields in 18 characters; 1100 blanks bring it to 1118, so only its
  // length is at fault.
  const struct {
    std::string line;
    std::string reason;
  } cases[] = {
      {"0 0.8 0 0 0 -1 0", "expected 8 fields"},
      {"0 0.8 0 0 0 -1 0 0 0", "expected 8 fields"},
      {"", "expected 8 fields"},
      {"   ", "expected 8 fields"},
      {"0 0.8 0 0 0 -1x 0 0", "field 6 (dz) is not a number"},
      {"0 0.8, 0 0 0 -1 0 0", "field 2 (y) is not a number"},
      {"0 0.8 0 0 0 - 0 0", "field 6 (dz) is not a number"},
      {"0 0.8 0 0 0 -1 2 0", "field 7 (s) must be 0 or 1"},
      {"0 0.8 0 0 0 -1 0 01", "field 8 (shift) must be 0 or 1"},
      {"0 0.8 0 0 0 -1 1.0 0", "field 7 (s) must be 0 or 1"},
      {std::string("0 0.8 0 0") + '\0' + "5 0 -1 0 0", "field 4 (dx) is not a number"},
      {"0 0.8 0 0 0 -1 0 0" + std::string(1100, ' '), "longer than 1024 characters"},
  };
  for (const auto &c : cases) {
    // The bad line comes third, between good ones. The expected output holds two lines: poses
    // before the error are still printed, and the good line after it is not.
    const ToolRun run = RunTool(good + good + c.line + "\n" + good);
    EXPECT_EQ(run.exitCode, 2) << c.reason;
    // rfind with position 0 can match only at the start, so this is a prefix test and the message
    // may go on after the reason.
    EXPECT_EQ(run.err.rfind("korvale-spans: line 3: " + c.reason, 0), 0u) << run.err;
    EXPECT_EQ(run.out, ExpectedLine({0, 0.8f, 0}, {0, 0, -1}, false, false, false) +
                           ExpectedLine({0, 0.8f, 0}, {0, 0, -1}, false, false, false))
        << c.reason;
  }
}

TEST(SpansTool, HelpAndOptions) {
  const ToolRun help = RunTool("", "--help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char *part :
       {"x y z dx dy dz s shift", "strtof", "--wedge", "radius 40", "exit code 2", "line number"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;

  const ToolRun unknown = RunTool("", "--trim");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("--trim"), std::string::npos);

  // Input without any line is valid and prints nothing, unlike an empty line, which is refused for
  // its missing fields.
  const ToolRun empty = RunTool("");
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.out, "");
}

} // namespace
