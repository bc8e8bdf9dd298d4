// korvale-bench's results: ratios against the baselines, warnings, the files it writes and reads
// back, and the comparison of two results. Fixed figures only: nothing here is timed.
#include "compare.h"
#include "report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A case whose blocks are base[i] x factor: the same rounds as every other case built from base.
CaseResult Case(const char *scenario, const char *method, const std::vector<double> &base, double factor) {
  // Each block time gives two frame times, 10 % below and above it, so their mean is the block
  // time again. With base 5.0 and factor 1.1 the block is 5.5 and its frames are 4.95 and 6.05.
  CaseResult result;
  result.scenario = scenario;
  result.method = method;
  for (double ms : base)
    result.blockMs.push_back(ms * factor);
  for (double ms : result.blockMs)
    result.frameMs.insert(result.frameMs.end(), {ms * 0.9, ms * 1.1});
  result.frame = Summarize(result.frameMs);
  // The case counts as a single run, so its one run median is the median over its frames.
  result.runMedians = {result.frame.median};
  // The std::string makes this a comparison of text; two const char pointers would compare
  // addresses. Method "0" draws no triangles, as it is the floor.
  result.trianglesPerFrame = method == std::string("0") ? 0 : 12000;
  return result;
}

// Per-round times with a slow drift and some noise of their own.
std::vector<double> Rounds(int count, double level, double drift) {
  // The same arguments give the same times, since the noise is a sine of the index and stays
  // within 0.2 %. For count 12, level 5 and drift 0.5 the last round is 5 x (1 + 0.5 x 11 / 12),
  // about 7.29, before noise. The product with drift comes first, so i / count is not an integer
  // division.
  std::vector<double> times;
  for (int i = 0; i < count; ++i)
    times.push_back(level * (1.0 + drift * i / count) * (1.0 + 0.002 * std::sin(i * 1.7)));
  return times;
}

// Catches what a writer sends to a FILE. It takes a plain function pointer and one untyped
// pointer, so callers pass a lambda without captures and cast the pointer back to the type they
// handed in.
std::string Printed(void (*write)(std::FILE *, const void *), const void *what) {
  std::FILE *file = std::tmpfile();
  write(file, what);
  // Switching from writing to reading needs this repositioning; without it the loop would start at
  // the end of the output.
  std::rewind(file);
  std::string text;
  // c is an int so that EOF stays distinct from a byte of value 0xFF.
  for (int c; (c = std::fgetc(file)) != EOF;)
    text += char(c);
  std::fclose(file);
  return text;
}

std::size_t Count(const std::string &text, const std::string &what) {
  std::size_t n = 0;
  // The search resumes one character further on, so overlapping matches count too: "aa" is found
  // twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(BenchReport, EachMethodAgainstTheReferenceThatDrawsTheSameTriangles) {
  // The machine slows by almost half over the rounds. As the cases share this base, the quotient
  // in each round is still just the quotient of their factors.
  const std::vector<double> base = Rounds(12, 5.0, 0.5);
  std::vector<CaseResult> results = {Case("start", "1", base, 1.8),   Case("start", "2", base, 1.1),
                                     Case("start", "3", base, 1.0),   Case("start", "arrays", base, 1.3),
                                     Case("start", "vbo", base, 1.0), Case("start", "vbo-full", base, 2.0),
                                     Case("start", "0", base, 0.5),   Case("top", "2", base, 1.2),
                                     Case("top", "1", base, 3.0)};
  FillRatios(results);
  struct Expected {
    const char *baseline;
    double ratio; // NaN: none.
  };
  // NaN stands for "no ratio" and has to be tested with isnan, as it does not equal even itself.
  const double nan = std::nan("");
  // In the order of the results above. Method 1 is held against vbo-full, 1.8 / 2.0 = 0.9, and
  // method 2 against vbo, 1.1 / 1.0. The two cases in top still name their baseline, but top did
  // not measure it, so they have no ratio.
  const Expected expected[] = {{"vbo-full", 0.9}, {"vbo", 1.1}, {"vbo", 1.0}, {"vbo", 1.3},     {"", nan},
                               {"", nan},         {"", nan},    {"vbo", nan}, {"vbo-full", nan}};
  for (std::size_t i = 0; i < results.size(); ++i) {
    const CaseResult &r = results[i];
    SCOPED_TRACE(r.scenario + " " + r.method);
    EXPECT_EQ(r.baseline, expected[i].baseline);
    if (std::isnan(expected[i].ratio)) {
      EXPECT_TRUE(std::isnan(r.toBaseline.ratio)); // No baseline, or none measured in its scenario.
    } else {
      EXPECT_NEAR(r.toBaseline.ratio, expected[i].ratio, 1e-9);
      EXPECT_NEAR(r.toBaseline.low, expected[i].ratio, 1e-9); // Paired by round: the drift cancels.
      EXPECT_NEAR(r.toBaseline.high, expected[i].ratio, 1e-9);
    }
  }
  // The floor is a column of its own, in every case of a scenario that measured it.
  EXPECT_NEAR(results[0].ratioToFloor, 1.8 / 0.5, 1e-9);
  // The floor measured against itself.
  EXPECT_NEAR(results[6].ratioToFloor, 1.0, 1e-9);
  // Scenario top has no method "0", and the floor of start is not borrowed for it.
  EXPECT_TRUE(std::isnan(results[7].ratioToFloor));
}

TEST(BenchReport, WarningsForWideIntervalsLoadAndSwapInterval) {
  const std::vector<double> base = Rounds(10, 5.0, 0.0);
  std::vector<double> noisy = base;
  // Alternate rounds go to 0.7 and 1.4 times the base while vbo in the same scenario stays steady,
  // so the paired ratios scatter widely and the interval with them.
  for (std::size_t i = 0; i < noisy.size(); ++i)
    noisy[i] *= i % 2 == 0 ? 0.7 : 1.4;
  std::vector<CaseResult> results = {Case("start", "2", base, 1.1), Case("start", "vbo", base, 1.0)};
  results.push_back(Case("down", "3", noisy, 1.0));
  results.push_back(Case("down", "vbo", base, 1.0));
  FillRatios(results);

  RunInfo calm;
  calm.swapIntervalGranted = true;
  calm.context.cpusAllowed = {0, 1, 2, 3};
  calm.context.loadStart = 3.5;
  // Exactly as high as the number of allowed CPUs, which is not yet a warning; the load has to
  // exceed it.
  calm.context.loadEnd = 4.0;
  // The two start cases keep a constant ratio in every round, so their intervals have no width to
  // warn about.
  std::vector<CaseResult> quiet = {results[0], results[1]};
  EXPECT_TRUE(CollectWarnings(calm, quiet).empty());

  // Differs from calm in two points: a load of 6.5 on 4 CPUs and a swap interval that was not
  // granted.
  RunInfo busy = calm;
  busy.context.loadEnd = 6.5;
  busy.swapIntervalGranted = false;
  const std::vector<std::string> warnings = CollectWarnings(busy, results);
  // One warning for down method 3, one for the load, one for the swap interval, in that order. The
  // other three cases add none. ASSERT stops here on a wrong count, because the lines below index
  // the list.
  ASSERT_EQ(warnings.size(), 3u) << testing::PrintToString(warnings);
  EXPECT_NE(warnings[0].find("down method 3"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("5 %"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("6.50"), std::string::npos) << warnings[1];
  EXPECT_NE(warnings[1].find("4 CPUs"), std::string::npos) << warnings[1];
  EXPECT_NE(warnings[2].find("swap interval"), std::string::npos) << warnings[2];
  for (const std::string &warning : warnings)
    EXPECT_EQ(warning.find('\n'), std::string::npos);
}

// A filled-in result for the JSON and table tests, with values that are awkward to write. The
// strict reader's cases search its JSON for literal pieces such as the width of 800, so changing a
// figure here can break them.
ResultsFile Sample() {
  ResultsFile file;
  RunInfo &info = file.info;
  RunContext &c = info.context;
  c.utc = "2026-12-25T17:02:03Z";
  // Bytes outside ASCII and quotation marks, so the writer has to escape the one and keep the
  // other intact.
  c.host = "h\xc3\xa9te \"quoted\"";
  c.kernel = "Linux 6.1.0 #1 SMP";
  c.loadStart = 2.25;
  c.loadEnd = 3.5;
  c.cpuModel = "Some CPU @ 2.0GHz";
  // The list has gaps, so a count or a first and last number could not bring it back.
  c.cpusAllowed = {0, 2, 4, 6};
  c.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
  c.glVersion = "4.5 (Compatibility Profile) Mesa 22.3.6";
  c.commit = "26db6df";
  c.buildType = "RelWithDebInfo";
  c.width = 800;
  c.height = 600;
  c.driver = "offscreen";
  info.benchVersion = "1.2.0";
  info.redBits = info.greenBits = info.blueBits = 8;
  info.depthBits = 24;
  info.doubleBuffered = true;
  info.swapIntervalGranted = true;
  info.runs = 2;
  info.rounds = 3;
  info.warmupRounds = 1;
  info.blockFrames = 4;
  // This text does not follow from the load of 3.5 and the four CPUs above, so it comes back only
  // if the file carries the warnings themselves.
  info.warnings = {"the load average at the end, 9.00, is above the 8 CPUs"};
  const std::vector<double> base = {4.125, 4.3, 3.9, 4.05, 4.2, 4.0};
  file.results = {Case("start", "2", base, 1.1), Case("start", "vbo", base, 1.0),
                  Case("start", "0", base, 0.5)};
  // Just the first case gets span figures. The others keep NaN there, which the file has to show
  // as null.
  file.results[0].spanRefreshUs = 2.5;
  file.results[0].spanRefreshes = 12;
  file.results[0].composeMs = 0.1 + 0.2; // Not a short decimal: written so that it reads back exactly.
  for (CaseResult &result : file.results) {
    // The counts have to add up to the six entries in blockMs, or the reader refuses the file.
    result.runBlocks = {4, 2}; // The second run cut short, as --seconds does.
    // One median per run, replacing the single one that Case set.
    result.runMedians = {result.frame.median, result.frame.median};
  }
  // Gives method 2 its ratio of 1.1 to vbo; vbo and the floor get no baseline. The file thus holds
  // both cases with a ratio and cases without.
  FillRatios(file.results);
  // Filled in by hand and not computed from the results, so the round trip has figures of its own
  // to keep.
  ComparisonRow row;
  row.scenario = "start";
  row.method = "2";
  row.ratio = 1.02;
  row.low = 1.01;
  row.high = 1.03;
  row.verdict = Verdict::Slower;
  row.thisMedian = 4.5;
  row.otherMedian = 4.4;
  file.comparison = {row};
  return file;
}

TEST(BenchJson, RoundTripWithEveryBlockAndTheContext) {
  const ResultsFile written = Sample();
  const std::string text = JsonText(written);
  ResultsFile read;
  std::string error;
  // ASSERT, because everything below reads what this call filled in.
  ASSERT_TRUE(ReadResultsJson(text, read, error)) << error << "\n" << text;

  const RunContext &a = written.info.context, &b = read.info.context;
  EXPECT_EQ(b.utc, a.utc);
  EXPECT_EQ(b.host, a.host);
  EXPECT_EQ(b.kernel, a.kernel);
  EXPECT_EQ(b.loadStart, a.loadStart);
  EXPECT_EQ(b.loadEnd, a.loadEnd);
  EXPECT_EQ(b.cpuModel, a.cpuModel);
  EXPECT_EQ(b.cpusAllowed, a.cpusAllowed);
  EXPECT_EQ(b.renderer, a.renderer);
  EXPECT_EQ(b.glVersion, a.glVersion);
  EXPECT_EQ(b.commit, a.commit);
  EXPECT_EQ(b.buildType, a.buildType);
  EXPECT_EQ(b.width, 800);
  EXPECT_EQ(b.height, 600);
  EXPECT_EQ(b.driver, a.driver);
  // An unset thread count is null in the file and an empty string again after reading.
  EXPECT_EQ(b.threads, "");
  EXPECT_EQ(read.info.warnings, written.info.warnings);
  EXPECT_EQ(read.info.rounds, 3);
  EXPECT_EQ(read.info.warmupRounds, 1);
  EXPECT_EQ(read.info.blockFrames, 4);
  EXPECT_EQ(read.info.depthBits, 24);
  EXPECT_TRUE(read.info.doubleBuffered);

  // Checked before the loop, which indexes both lists by the same number.
  ASSERT_EQ(read.results.size(), written.results.size());
  for (std::size_t i = 0; i < read.results.size(); ++i) {
    const CaseResult &w = written.results[i], &r = read.results[i];
    SCOPED_TRACE(w.method);
    EXPECT_EQ(r.scenario, w.scenario);
    EXPECT_EQ(r.method, w.method);
    EXPECT_EQ(r.blockMs, w.blockMs); // Exactly: the writer keeps every digit.
    EXPECT_EQ(r.frameMs, w.frameMs);
    EXPECT_EQ(r.runMedians, w.runMedians);
    EXPECT_EQ(r.runBlocks, w.runBlocks);
    EXPECT_EQ(r.frame.median, w.frame.median);
    EXPECT_EQ(r.frame.count, w.frame.count);
    EXPECT_EQ(r.composeMs, w.composeMs);
    EXPECT_EQ(r.baseline, w.baseline);
    // Compared through isnan first: two NaNs are unequal, so a plain EXPECT_EQ would fail for
    // cases that rightly have no ratio.
    EXPECT_EQ(std::isnan(r.toBaseline.ratio), std::isnan(w.toBaseline.ratio));
    if (!std::isnan(w.toBaseline.ratio)) {
      EXPECT_EQ(r.toBaseline.low, w.toBaseline.low);
      EXPECT_EQ(r.toBaseline.high, w.toBaseline.high);
    }
    EXPECT_EQ(std::isnan(r.spanRefreshUs), std::isnan(w.spanRefreshUs)); // NaN goes as null.
    EXPECT_EQ(r.spanRefreshes, w.spanRefreshes);
  }
  ASSERT_EQ(read.comparison.size(), 1u);
  EXPECT_EQ(read.comparison[0].verdict, Verdict::Slower);
  EXPECT_EQ(read.comparison[0].low, 1.01);

  // The fields a reader of another language looks for, by their names.
  const nlohmann::json document = nlohmann::json::parse(text);
  EXPECT_TRUE(document["context"]["threads"].is_null());
  // Entry 1 is vbo, the reference itself.
  EXPECT_TRUE(document["results"][1]["baseline"].is_null());
  EXPECT_TRUE(document["results"][1]["span_refresh_us"].is_null());
  EXPECT_EQ(document["results"][0]["block_ms"].size(), 6u);
  EXPECT_EQ(document["comparison"][0]["verdict"], "slower");
  for (const char *field : {"scenario", "method", "ratio", "low", "high", "verdict"})
    EXPECT_TRUE(document["comparison"][0].contains(field)) << field;

  // Escapes as any JSON writer may use them, surrogate pairs included, read as UTF-8.
  std::string escaped = text;
  // dump gives the host as a JSON string with its quotes and escapes, the form in which it stands
  // in the file, so the search below can find it whole.
  const std::string host = nlohmann::json(a.host).dump();
  // The raw literal keeps the backslashes for the JSON reader. The last two escapes are one
  // character: 0x10000 + 0x3D x 0x400 + 0x200 = 0x1F600, which is the four bytes f0 9f 98 80 in
  // UTF-8.
  escaped.replace(escaped.find(host), host.size(), R"("\u0068\u00e9\ud83d\ude00")");
  ASSERT_TRUE(ReadResultsJson(escaped, read, error)) << error;
  EXPECT_EQ(read.info.context.host, "h\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(BenchJson, StrictReaderRefusesWhatItDidNotWrite) {
  const std::string good = JsonText(Sample());
  // Changes the first occurrence in a copy of a valid file, so each case has one thing wrong. If
  // the piece to replace is missing, the EXPECT fails; otherwise a change in the writer's spacing
  // would leave the text valid without saying why.
  auto edited = [&good](const std::string &from, const std::string &to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  struct Case {
    std::string text;
    const char *reason;
  };
  // Some edits add a key "x" to take over the old value, which keeps the text well-formed:
  // "median_ms": "4", "x": and then the number. Adding 1 to run_blocks makes 1 + 4 + 2 = 7 for six
  // blocks. 1e999 has the form of a number but does not fit a double.
  const Case cases[] = {
      {"{}", "not a korvale-bench result"},
      {"", "not valid JSON"},
      {"[1, 2]", "not a korvale-bench result"},
      {R"({"results": [{"scenario": "start", "method": "2", "median_ms": 4}]})",
       "not a korvale-bench result"},
      {edited("\"korvale-bench results\"", "\"another bench\""), "not a korvale-bench result"},
      {edited("\"format_version\": 2", "\"format_version\": 1"), "format version"},
      {good.substr(0, good.size() / 2), "not valid JSON"},
      {edited("\"median_ms\": ", "\"median_ms\": 0x1"), "not valid JSON"}, // No hexadecimal numbers.
      {edited("\"median_ms\": ", "\"median_ms\": \"4\", \"x\": "), "\"median_ms\" is not a number"},
      {edited("\"median_ms\": ", "\"other_ms\": "), "has no \"median_ms\""},
      {edited("\"block_ms\": [", "\"block_ms\": [\"a\", "), "\"block_ms\""},
      {edited("\"width\": 800", "\"width\": 0"), "\"width\" is not an integer"},
      {edited("\"run_blocks\": [", "\"run_blocks\": [1, "), "\"run_blocks\" does not add up"},
      {edited("\"run_blocks\": [", "\"run_blocks\": [-1, "), "\"run_blocks\" holds something other"},
      {edited("\"results\": [", "\"results\": [7, "), "result 1 is not an object"},
      {edited("\"verdict\": \"slower\"", "\"verdict\": \"worse\""), "\"verdict\""},
      {edited("\"median_ms\": ", "\"median_ms\": 1e999, \"x\": "), "not valid JSON"},
      // Deep nesting is refused, not recursed into until the stack runs out.
      {std::string(200000, '[') + std::string(200000, ']'), "not a korvale-bench result"},
      {"{\"format\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
       "not a korvale-bench result"},
  };
  for (const Case &c : cases) {
    ResultsFile file;
    std::string error;
    // Cut to 80 characters because the nested cases run to hundreds of thousands.
    SCOPED_TRACE(c.text.substr(0, 80));
    EXPECT_FALSE(ReadResultsJson(c.text, file, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  ResultsFile emptied;
  // A complete context, so the reader gets as far as the results and the refusal is about them.
  emptied.info = Sample().info;
  std::string error;
  // One object can be both source and target here, because JsonText has finished its string before
  // the reader starts writing.
  EXPECT_FALSE(ReadResultsJson(JsonText(emptied), emptied, error));
  EXPECT_NE(error.find("\"results\" is empty"), std::string::npos) << error;
}

TEST(BenchCompare, AgainstAFileTheRatioToTheInRunReferenceCounts) {
  const std::vector<double> before = Rounds(12, 4.0, 0.2);
  // This run's machine is 40 % slower: the absolute times move, the ratios do not,
  // except method 3's, which really got 8 % slower, and arrays', 5 % faster.
  const std::vector<double> now = Rounds(12, 5.6, 0.2);
  // FillRatios has not run on this list or the next, so the comparison cannot lean on ratios
  // stored in the cases.
  const std::vector<CaseResult> older = {
      Case("start", "2", before, 1.1),      Case("start", "3", before, 1.2),
      Case("start", "arrays", before, 1.3), Case("start", "vbo", before, 1.0),
      Case("start", "1", before, 2.0),      Case("start", "vbo-full", before, 2.2),
      Case("top", "4", before, 1.0)};
  // Method 3 shows the arithmetic: its ratio to vbo goes from 1.2 to 1.2 x 1.08, and the quotient
  // is 1.08, while its absolute time rises by 1.4 x 1.08, about 1.51.
  const std::vector<CaseResult> newer = {Case("start", "2", now, 1.1),
                                         Case("start", "3", now, 1.2 * 1.08),
                                         Case("start", "arrays", now, 1.3 * 0.95),
                                         Case("start", "vbo", now, 1.0),
                                         Case("start", "1", now, 2.0),
                                         Case("start", "vbo-full", now, 2.2),
                                         Case("top", "4", now, 1.0),
                                         Case("look+x", "2", now, 1.0)};
  const std::vector<ComparisonRow> rows = CompareWithFile(newer, older);
  // vbo-full gets a row with ratio 1.0 although its times rose by 40 %, so it too is held against
  // another case of its own run, even though FillRatios gives it no baseline.
  struct Expected {
    const char *scenario, *method;
    double ratio;
    Verdict verdict;
  };
  // The yardstick has no row, nor a case the older file lacks; top has no reference on either side
  // and so compares absolute times: 40 % slower.
  const Expected expected[] = {
      {"start", "2", 1.0, Verdict::Same},         {"start", "3", 1.08, Verdict::Slower},
      {"start", "arrays", 0.95, Verdict::Faster}, {"start", "1", 1.0, Verdict::Same},
      {"start", "vbo-full", 1.0, Verdict::Same},  {"top", "4", 1.4, Verdict::Slower}};
  // The loop indexes expected by row, so a surplus row would read past its end. The order matters
  // too: rows follow this run's cases.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].scenario + " " + rows[i].method);
    EXPECT_EQ(rows[i].scenario, expected[i].scenario);
    EXPECT_EQ(rows[i].method, expected[i].method);
    EXPECT_NEAR(rows[i].ratio, expected[i].ratio, 0.01);
    EXPECT_EQ(rows[i].verdict, expected[i].verdict);
    EXPECT_LE(rows[i].low, rows[i].ratio);
    EXPECT_GE(rows[i].high, rows[i].ratio);
  }
  // The absolute medians stand beside the ratio, for the reader.
  EXPECT_NEAR(rows[0].thisMedian / rows[0].otherMedian, 1.4, 0.1);
}

TEST(BenchCompare, VersusPairsTheProcessesByIndex) {
  // Three processes a side, the machine drifting from one pair to the next.
  const double drift[] = {1.0, 1.3, 0.9};
  // The outer index is the process, the inner one the case within it.
  std::vector<std::vector<CaseResult>> ours, theirs;
  for (double d : drift) {
    // Both sides of a pair share this base, so the drift cancels inside it: 0.8 / 1.0 each time.
    // Pairing the second process here with the first one there would give 0.8 x 1.3 = 1.04.
    const std::vector<double> base = Rounds(8, 4.0 * d, 0.0);
    ours.push_back(
        {Case("start", "2", base, 0.8), Case("start", "0", base, 0.5), Case("down", "3", base, 1.0)});
    theirs.push_back({Case("start", "2", base, 1.0), Case("start", "0", base, 0.5)});
  }
  const std::vector<ComparisonRow> rows = CompareVersus(ours, theirs);
  ASSERT_EQ(rows.size(), 2u); // down/3 ran on this side only.
  EXPECT_NEAR(rows[0].ratio, 0.8, 1e-9);
  EXPECT_EQ(rows[0].verdict, Verdict::Faster);
  EXPECT_NEAR(rows[1].ratio, 1.0, 1e-9);
  EXPECT_EQ(rows[1].verdict, Verdict::Same);
  // Without processes on one side there is nothing to pair, and the result is empty rather than an
  // error.
  EXPECT_TRUE(CompareVersus({}, theirs).empty());
}

TEST(BenchCompare, OtherContextsOnlyWithForceAndTheTableSaysSo) {
  RunContext ours, theirs;
  ours.width = theirs.width = 800;
  ours.height = theirs.height = 600;
  ours.renderer = theirs.renderer = "llvmpipe";
  std::vector<std::string> differences;
  std::string error;
  EXPECT_TRUE(ContextDifferences(ours, theirs).empty());
  // The false says that --force was not given; equal contexts do not need it.
  EXPECT_TRUE(CheckComparable(ours, theirs, false, differences, error));

  theirs.width = 640;
  theirs.height = 480;
  theirs.renderer = "softpipe";
  theirs.threads = "2";
  // Four fields changed but three differences are listed, because width and height count together
  // as the window.
  EXPECT_EQ(ContextDifferences(ours, theirs).size(), 3u);
  EXPECT_FALSE(CheckComparable(ours, theirs, false, differences, error));
  EXPECT_NE(error.find("window 800x600 against 640x480"), std::string::npos) << error;
  EXPECT_NE(error.find("softpipe"), std::string::npos) << error;
  EXPECT_NE(error.find("--force"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  // Force lets the comparison through but still fills in the differences, which the table below
  // has to print.
  ASSERT_TRUE(CheckComparable(ours, theirs, true, differences, error));
  ASSERT_EQ(differences.size(), 3u);

  // Printed passes a single pointer, so the two arguments of the table writer travel together in
  // this struct.
  struct Table {
    std::vector<ComparisonRow> rows;
    std::vector<std::string> differences;
  };
  ComparisonRow row;
  row.scenario = "start";
  row.method = "3";
  row.ratio = 1.05;
  row.low = 1.02;
  row.high = 1.08;
  row.verdict = Verdict::Slower;
  const Table forced{{row}, differences};
  const std::string text = Printed(
      [](std::FILE *out, const void *what) {
        const Table &t = *static_cast<const Table *>(what);
        WriteComparisonTable(out, t.rows, "old.json", t.differences);
      },
      &forced);
  EXPECT_NE(text.find("old.json"), std::string::npos) << text;
  // Bounds are printed with three decimals, so 1.02 appears as 1.020.
  EXPECT_NE(text.find("[1.020, 1.080]"), std::string::npos) << text;
  EXPECT_NE(text.find("slower"), std::string::npos) << text;
  EXPECT_NE(text.find("note: the two sides differ in: window 800x600 against 640x480"), std::string::npos)
      << text;
  // An empty thread count is shown as "unset", and this side comes first.
  EXPECT_NE(text.find("LP_NUM_THREADS unset against 2"), std::string::npos) << text;
  // The same row without differences: the note has to depend on them and not appear in every
  // table.
  const Table plain{{row}, {}};
  const std::string unforced = Printed(
      [](std::FILE *out, const void *what) {
        const Table &t = *static_cast<const Table *>(what);
        WriteComparisonTable(out, t.rows, "old.json", t.differences);
      },
      &plain);
  EXPECT_EQ(unforced.find("note:"), std::string::npos) << unforced;
}

TEST(BenchReport, TableCsvAndChartShowTheIntervals) {
  ResultsFile file = Sample();
  file.results.push_back(Case("top", "1", Rounds(6, 9.0, 0.1), 1.0)); // No baseline measured there.
  // Run again because the new case was added after Sample had filled in the ratios.
  FillRatios(file.results);
  const std::string table = Printed(
      [](std::FILE *out, const void *what) {
        const ResultsFile &f = *static_cast<const ResultsFile *>(what);
        WriteTable(out, f.info, f.results);
      },
      &file);
  EXPECT_NE(table.find("baseline"), std::string::npos) << table;
  EXPECT_NE(table.find("/floor"), std::string::npos) << table;
  EXPECT_NE(table.find("1.100 [1.100,1.100]"), std::string::npos) << table;
  // The leading newline counts only lines that begin with the scenario, one for each of the three
  // start cases, and not mentions elsewhere.
  EXPECT_EQ(Count(table, "\nstart "), 3u) << table;

  // CSV: a header and one line per case, all of the same width, empty cells for what was not measured.
  const std::string csv = CsvText(file.results);
  std::vector<std::string> lines;
  for (std::size_t at = 0, next; at < csv.size(); at = next + 1) {
    // The split counts on a newline after the last line as well as between lines.
    next = csv.find('\n', at);
    lines.push_back(csv.substr(at, next - at));
  }
  ASSERT_EQ(lines.size(), file.results.size() + 1);
  EXPECT_NE(lines[0].find("baseline,ratio_to_baseline,low,high"), std::string::npos);
  // Comparing the number of commas is enough to compare widths here, as no name in these results
  // contains one.
  for (const std::string &line : lines)
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), std::count(lines[0].begin(), lines[0].end(), ','));
  EXPECT_NE(lines[1].find(",vbo,1.1,1.1,1.1,"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(",,,,,"), std::string::npos) << lines[2]; // vbo: no baseline.

  // The chart: a bar and a whisker for each method with a ratio, none for the rest.
  const std::string svg = SvgText(file.info, file.results);
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // prefix.
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  // Start method 2 is the one case with a ratio: vbo and the floor have no baseline, and top did
  // not measure the one for method 1. That leaves 1 + 1 + 5 = 7 rectangles.
  EXPECT_EQ(Count(svg, "<rect"), 1u + 1u + 5u); // Background, start/2, the legend.
  EXPECT_EQ(Count(svg, "stroke-width=\"1.5\""), 1u);
  EXPECT_EQ(Count(svg, ">start<"), 1u);
  // The scenario keeps its label even though it has no bar to show.
  EXPECT_EQ(Count(svg, ">top<"), 1u);
}

} // namespace
