// korvale-bench's results: ratios against the baselines and the verdicts on constructed blocks,
// contention, the notes, the files it writes and reads back, and the comparison of two results.
// Fixed figures only: nothing here is timed.
#include "compare.h"
#include "options.h"
#include "report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds results from fixed figures, runs them through the judging, comparing and writing
// functions, and checks the ratios, verdicts and texts that come out. Cases made from the same
// base share their rounds, so dividing one by the other cancels the drift and leaves the ratio of
// their factors. The tests change blocks first, then call FillRatios, and only then judge against
// a reference, compare with a file or collect notes; CompareVersus takes the cases unfilled.
// Sample makes one well-filled ResultsFile for the JSON, table, CSV, Markdown and chart tests.
const double kNaN = std::nan("");
constexpr double kTick = 4.0; // The scheduler's tick of the machines here, in ms.

// A case whose blocks are base[i] x factor, split into runs of `perRun` blocks: the same rounds as
// every other case built from base. Every block had its CPUs; its two frames straddle the block.
CaseResult Case(const char *scenario, const char *method, const std::vector<double> &base, double factor,
                int perRun = 6) {
  CaseResult result;
  result.scenario = scenario;
  result.method = method;
  for (double ms : base)
    result.blockMs.push_back(ms * factor);
  // Two frames per block, 10 % below and above it, so their mean is the block's time: 5 ms gives
  // 4.5 and 5.5.
  for (double ms : result.blockMs)
    result.frameMs.insert(result.frameMs.end(), {ms * 0.9, ms * 1.1});
  // A small wait share beside a clean mark; Preempted raises the one and clears the other.
  result.blockWait.assign(result.blockMs.size(), 0.05);
  result.blockClean.assign(result.blockMs.size(), true);
  // 24 blocks in runs of 6 give {6, 6, 6, 6}, and 6 blocks in runs of 4 give {4, 2}. The counts
  // add up to the number of blocks, which the JSON reader insists on.
  for (std::size_t done = 0; done < base.size(); done += static_cast<std::size_t>(perRun))
    result.runBlocks.push_back(static_cast<int>(std::min<std::size_t>(perRun, base.size() - done)));
  result.frame = Summarize(result.frameMs);
  // Each run gets the median of the whole case, not one of its own, so these figures cannot be
  // used to test differences between runs.
  result.runMedians.assign(result.runBlocks.size(), result.frame.median);
  // Wrapped in a string because == on two char pointers would compare addresses. Method "0" is the
  // floor and draws no triangles.
  result.trianglesPerFrame = method == std::string("0") ? 0 : 12000;
  return result;
}

// Per-round times with a slow drift and some noise of their own.
std::vector<double> Rounds(int count, double level, double drift, double noise = 0.002) {
  std::vector<double> times;
  // With 24 rounds, level 4.0 and drift 0.2 the last round is at 4.0 x (1 + 0.2 x 23 / 24), about
  // 4.77 ms, before the noise. The noise is a sine of the index, so equal arguments give equal
  // times in each call.
  for (int i = 0; i < count; ++i)
    times.push_back(level * (1.0 + drift * i / count) * (1.0 + noise * std::sin(i * 1.7)));
  return times;
}

// Every block of the case marked as not having had its CPUs, from `from` on.
CaseResult Preempted(CaseResult result, std::size_t from = 0) {
  for (std::size_t i = from; i < result.blockMs.size(); ++i) {
    // The times are left alone, so a verdict that changes does so through the marks and not
    // through slower blocks.
    result.blockWait[i] = 0.6;
    result.blockClean[i] = false;
  }
  return result;
}

// Catches what a writer sends to a FILE. The writer is a plain function pointer, which a lambda
// without captures converts to, so the object to write has to travel through the untyped pointer.
std::string Printed(void (*write)(std::FILE *, const void *), const void *what) {
  std::FILE *file = std::tmpfile();
  write(file, what);
  std::rewind(file);
  std::string text;
  // The character is held in an int so that EOF stays distinct from a byte of 0xFF.
  for (int c; (c = std::fgetc(file)) != EOF;)
    text += char(c);
  std::fclose(file);
  return text;
}

std::size_t Count(const std::string &text, const std::string &what) {
  std::size_t n = 0;
  // The search resumes one character further on, so overlapping matches count as well.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

std::vector<std::string> Split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator))
    parts.push_back(part);
  // getline yields nothing after a final separator. Without this a CSV row that ends in an empty
  // cell would come out one cell short: "a," has to give "a" and "".
  if (!text.empty() && text.back() == separator)
    parts.push_back("");
  return parts;
}

TEST(BenchReport, EachMethodAgainstTheReferenceThatDrawsTheSameTriangles) {
  const std::vector<double> base = Rounds(24, 5.0, 0.5);
  // The factors are the expected figures: method 1 over vbo-full is 1.8 / 2.0 = 0.9, and method 2
  // over vbo is 1.1 / 1.0. Scenario top has neither reference, so its cases name a baseline but
  // get no ratio.
  std::vector<CaseResult> results = {Case("start", "1", base, 1.8),   Case("start", "2", base, 1.1),
                                     Case("start", "3", base, 1.05),  Case("start", "arrays", base, 1.3),
                                     Case("start", "vbo", base, 1.0), Case("start", "vbo-full", base, 2.0),
                                     Case("start", "0", base, 0.5),   Case("top", "2", base, 1.2),
                                     Case("top", "1", base, 3.0)};
  FillRatios(results, kTick);
  struct Expected {
    const char *baseline;
    double ratio; // NaN: none.
  };
  // In the order of the results above; the two are matched by index.
  const Expected expected[] = {{"vbo-full", 0.9}, {"vbo", 1.1}, {"vbo", 1.05}, {"vbo", 1.3},      {"", kNaN},
                               {"", kNaN},        {"", kNaN},   {"vbo", kNaN}, {"vbo-full", kNaN}};
  for (std::size_t i = 0; i < results.size(); ++i) {
    const CaseResult &r = results[i];
    SCOPED_TRACE(r.scenario + " " + r.method);
    EXPECT_EQ(r.baseline, expected[i].baseline);
    EXPECT_FALSE(r.baselineContention);
    EXPECT_DOUBLE_EQ(r.cleanShare, 1.0);
    if (std::isnan(expected[i].ratio)) {
      EXPECT_TRUE(std::isnan(r.toBaseline.value)); // No baseline, or none measured in its scenario.
    } else {
      EXPECT_NEAR(r.toBaseline.value, expected[i].ratio, 1e-9);
      EXPECT_NEAR(r.toBaseline.low, expected[i].ratio, 1e-9); // Paired by round: the drift cancels.
      EXPECT_NEAR(r.toBaseline.high, expected[i].ratio, 1e-9);
      EXPECT_EQ(r.toBaseline.samples, 4); // Four runs of six rounds.
    }
    // The time per frame, over the runs: the drift of 50 % makes its interval wide.
    EXPECT_EQ(r.time.samples, 4);
    // Strictly below, unlike the ratios: a case's own times keep the drift that pairing removes.
    EXPECT_LT(r.time.low, r.time.value);
    EXPECT_GT(r.time.high, r.time.value);
  }
  // The floor is a column of its own, in every case of a scenario that measured it.
  EXPECT_NEAR(results[0].ratioToFloor, 1.8 / 0.5, 1e-9);
  EXPECT_NEAR(results[6].ratioToFloor, 1.0, 1e-9);
  EXPECT_TRUE(std::isnan(results[7].ratioToFloor));
}

// The verdicts of --reference from constructed blocks: each method of the scenario against "vbo".
TEST(BenchVerdicts, FromConstructedBlocks) {
  const std::vector<double> base = Rounds(24, 10.0, 0.3);
  // Rounds whose own noise is larger than a 3 % change could stand out of.
  std::vector<double> noisy = base;
  // The factor swings between 0.4 and 1.6 from round to round, on one side of the pair only, so
  // pairing by round cannot cancel it.
  for (std::size_t i = 0; i < noisy.size(); ++i)
    noisy[i] *= 1.0 + 0.6 * std::sin(i * 2.9);
  // The same method twice, each round within a tenth of a per cent of the other.
  std::vector<double> twin = base;
  // Near the reference but not equal to it: exact ties count as contention, as a row below shows,
  // so a plain copy could not give "same".
  for (std::size_t i = 0; i < twin.size(); ++i)
    twin[i] *= 1.0 + 0.001 * std::sin(i * 1.1);
  // Times on the scheduler's tick: frames cut into 8, 12 and 16 ms, whatever either method did.
  CaseResult onTick = Case("start", "3", std::vector<double>(24, 12.0), 1.0);
  CaseResult tickReference = Case("start", "vbo", std::vector<double>(24, 12.0), 1.0);
  // The reference runs through the same three times one step ahead, so the round ratios are 8/12,
  // 12/16 and 16/8 while both sides have a median of 12 ms. Block and frames are overwritten
  // together to keep them consistent.
  for (std::size_t i = 0; i < 24; ++i) {
    const double cut[] = {8.0, 12.0, 16.0};
    onTick.blockMs[i] = onTick.frameMs[2 * i] = onTick.frameMs[2 * i + 1] = cut[i % 3];
    tickReference.blockMs[i] = tickReference.frameMs[2 * i] = tickReference.frameMs[2 * i + 1] =
        cut[(i + 1) % 3];
  }
  // A method whose frames all take about a tick is not on it: they spread over less than a tick.
  CaseResult nearTick = Case("start", "3", std::vector<double>(24, 4.0), 1.03);
  // The frames here lie at 0.9 and 1.1 times the block, from about 3.5 to 4.5 ms over both cases,
  // a spread well under the tick of 4 ms.
  CaseResult nearReference = Case("start", "vbo", std::vector<double>(24, 3.9), 1.0);
  // A NaN in some blocks (a broken clock), the rest 3 % slower.
  CaseResult withNaN = Case("start", "3", base, 1.03);
  // Blocks 0, 5, 10, 15 and 20 go, which still leaves each run of six at least four usable rounds.
  for (std::size_t i = 0; i < withNaN.blockMs.size(); i += 5)
    withNaN.blockMs[i] = kNaN;
  // Preempted blocks that say anything at all are left out while enough rounds are clean.
  CaseResult someOut = Case("start", "3", base, 1.03);
  // Blocks 0, 4, 8 and so on, six of 24, are tripled as well as marked. Counting even one of them
  // would pull the ratio away from 1.03.
  for (std::size_t i = 0; i < someOut.blockMs.size(); i += 4) {
    someOut.blockMs[i] *= 3.0;
    someOut.blockClean[i] = false;
  }
  // Both sides of the pair are stored ready-made, so a row can spoil either of them.
  struct Row {
    const char *what;
    CaseResult method, reference;
    Verdict verdict;
    const char *reason;
    double ratio; // NaN: not checked.
  };
  const Row rows[] = {
      {"3 % slower in every round", Case("start", "3", base, 1.03), Case("start", "vbo", base, 1.0),
       Verdict::Slower, "", 1.03},
      {"8 % faster", Case("start", "3", base, 0.92), Case("start", "vbo", base, 1.0), Verdict::Faster, "",
       0.92},
      {"the same method", Case("start", "3", twin, 1.0), Case("start", "vbo", base, 1.0), Verdict::Same, "",
       kNaN},
      // Times that tie to the nanosecond come only from a clock or a scheduler that rounds them.
      {"the same blocks: ties", Case("start", "3", base, 1.0), Case("start", "vbo", base, 1.0),
       Verdict::Inconclusive, "contention", 1.0},
      {"noise of 60 % a round", Case("start", "3", noisy, 1.0), Case("start", "vbo", base, 1.0),
       Verdict::Inconclusive, "interval", kNaN},
      {"two runs", Case("start", "3", Rounds(8, 10.0, 0.0), 1.03, 4),
       Case("start", "vbo", Rounds(8, 10.0, 0.0), 1.0, 4), Verdict::Inconclusive, "too few runs", 1.03},
      {"frames on the tick", onTick, tickReference, Verdict::Inconclusive, "contention", kNaN},
      {"frames of about a tick", nearTick, nearReference, Verdict::Slower, "", 4.0 * 1.03 / 3.9},
      {"NaN blocks left out", withNaN, Case("start", "vbo", base, 1.0), Verdict::Slower, "", 1.03},
      {"every block preempted", Preempted(Case("start", "3", base, 1.0)), Case("start", "vbo", base, 1.0),
       Verdict::Inconclusive, "contention", 1.0},
      {"the reference preempted from round 6 on", Case("start", "3", base, 1.0),
       Preempted(Case("start", "vbo", base, 1.0), 6), Verdict::Inconclusive, "contention", kNaN},
      {"a quarter preempted and left out", someOut, Case("start", "vbo", base, 1.0), Verdict::Slower, "",
       1.03},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<CaseResult> results = {row.method, row.reference};
    // Sets the contention marks and intervals of this pair afresh, from the blocks as the row left
    // them.
    FillRatios(results, kTick);
    const std::vector<ComparisonRow> judged = AgainstReference(results, "vbo", {}, kTick);
    // The reference gets no row of its own, so two cases give one row. The assertion is fatal
    // because the row is read next.
    ASSERT_EQ(judged.size(), 1u);
    const ComparisonRow &r = judged[0];
    EXPECT_EQ(r.against, "vbo");
    EXPECT_EQ(r.judgement.verdict, row.verdict) << JudgementText(r.judgement) << " " << r.ratio.value << " ["
                                                << r.ratio.low << ", " << r.ratio.high << "]";
    // An empty reason is found in whatever text there is, so the rows that expect a clear verdict
    // do not check the reason.
    EXPECT_NE(r.judgement.reason.find(row.reason), std::string::npos) << r.judgement.reason;
    if (!std::isnan(row.ratio)) {
      EXPECT_NEAR(r.ratio.value, row.ratio, 1e-6);
    }
    // A "same" never rests on an interval that leaves out a 3 % change the noise could hide.
    if (r.judgement.verdict == Verdict::Same) {
      // Holds each "same" to an interval that contains 1, whichever row produced it.
      EXPECT_TRUE(r.ratio.high >= 1.0 && r.ratio.low <= 1.0);
    }
  }
  // On the tick, the interval is at least as wide as a tick over the block: blocks of two frames,
  // the shorter case's median block 12 ms.
  std::vector<CaseResult> tick = {onTick, tickReference};
  FillRatios(tick, kTick);
  // The flag is set on the case itself, so a report can mark it without a reference being asked
  // for.
  EXPECT_TRUE(tick[0].baselineContention);
  // Two frames of 12 ms make 24 ms, of which a tick of 4 ms is a sixth: the upper end is at least
  // 1.1667 times the ratio. The tiny allowance is for rounding.
  EXPECT_GE(tick[0].toBaseline.high / tick[0].toBaseline.value, 1.0 + kTick / (2 * 12.0) - 1e-9);
  // 8, 12 and 16 ms are all multiples of the tick. Where the frames spread over less than a tick
  // the question has no answer, and the share is NaN.
  EXPECT_DOUBLE_EQ(tick[0].onTickShare, 1.0);
  std::vector<CaseResult> near = {nearTick, nearReference};
  FillRatios(near, kTick);
  EXPECT_TRUE(std::isnan(near[0].onTickShare));
}

// A run that gives no cause for a note: the swap interval was granted and other work is small
// beside four CPUs. Tests spoil a field or two of it. The precision is a fraction, printed as
// +-1.5 %.
RunInfo QuietInfo() {
  RunInfo info;
  info.swapIntervalGranted = true;
  info.precision = 0.015;
  info.maxSeconds = 600;
  info.context.cpusAllowed = {0, 1, 2, 3};
  info.context.otherLoad = 0.1;
  return info;
}

TEST(BenchReport, NotesSayWhatTheFiguresCannotTellInOneLine) {
  const std::vector<double> base = Rounds(24, 5.0, 0.0);
  std::vector<CaseResult> quiet = {Case("start", "2", base, 1.1), Case("start", "vbo", base, 1.0)};
  FillRatios(quiet, kTick);
  RunInfo calm = QuietInfo();
  // Fills in the summary and the warnings from the run and its cases. A quiet run must leave both
  // empty, or the spoiled cases below would prove little.
  CollectNotes(calm, quiet, {}, {});
  EXPECT_EQ(calm.summary, "");
  EXPECT_TRUE(calm.warnings.empty()) << testing::PrintToString(calm.warnings);

  // The underscore keeps the name apart from the function Case, which the changes below call.
  struct Case_ {
    const char *what;
    // Adds cases or alters the run before the ratios are filled. A plain function pointer, so the
    // changes cannot capture and build their own rounds.
    void (*spoil)(RunInfo &, std::vector<CaseResult> &);
    std::vector<std::string> summary; // Parts of the one line.
  };
  const Case_ cases[] = {
      {"a wide interval, the budget spent",
       [](RunInfo &info, std::vector<CaseResult> &r) {
         info.budgetSpent = true;
         // Noise of up to 15 % on this side against 0.2 % on its reference makes the interval
         // wider than the 1.5 % asked for. The count is "1 of 2" because only start 2 and down 3
         // have a baseline to be judged by.
         std::vector<double> times = Rounds(24, 5.0, 0.0, 0.15);
         r.push_back(Case("down", "3", times, 1.0));
         r.push_back(Case("down", "vbo", Rounds(24, 5.0, 0.0), 1.0));
       },
       {"1 of 2 intervals wider than +-1.5 % (down 3)", "budget of 600 s spent", "a larger --max-seconds"}},
      {"contention and other work on its CPUs",
       [](RunInfo &info, std::vector<CaseResult> &r) {
         // Over half of the four CPUs went to other work, against 0.1 in the quiet run; the advice
         // to look for idle CPUs goes with this.
         info.context.otherLoad = 2.3;
         r.push_back(Preempted(Case("down", "3", Rounds(24, 5.0, 0.0), 1.0)));
         r.push_back(Case("down", "vbo", Rounds(24, 5.0, 0.0), 1.0));
       },
       {"1 of 2 cases had too few blocks with their CPUs (down 3)", "other work used 2.3 of the 4 CPUs",
        "idle CPUs for the bench (taskset -c)"}},
      {"stopped, swap interval refused",
       [](RunInfo &info, std::vector<CaseResult> &) {
         info.stoppedBy = "SIGTERM";
         info.swapIntervalGranted = false;
       },
       {"stopped by SIGTERM (partial results)", "swap interval 0 not granted"}},
  };
  for (const Case_ &c : cases) {
    SCOPED_TRACE(c.what);
    RunInfo info = QuietInfo();
    // A copy, so what one case adds does not reach the next.
    std::vector<CaseResult> results = quiet;
    c.spoil(info, results);
    // Has to follow the change: the added cases have no ratios or clean shares until this call,
    // and the notes are drawn from those.
    FillRatios(results, kTick);
    CollectNotes(info, results, {}, {});
    EXPECT_EQ(info.summary.find('\n'), std::string::npos);
    for (const std::string &part : c.summary)
      EXPECT_NE(info.summary.find(part), std::string::npos) << "no '" << part << "' in: " << info.summary;
    // The one line leaves out detail, so it must say where the rest is; the warnings hold it.
    EXPECT_NE(info.summary.find("--verbose"), std::string::npos) << info.summary;
    EXPECT_FALSE(info.warnings.empty());
  }

  // Inconclusive verdicts say how many more runs would tell.
  ComparisonRow row;
  row.scenario = "start";
  row.method = "3";
  // Six logarithms of ratios that sum to zero, so the ratio is exactly 1. Their standard deviation
  // is about 0.118, which leaves the interval wider than the +-10 % named below and the verdict
  // open.
  row.ratio = LogMeanInterval({0.1, -0.1, 0.15, -0.15, 0.05, -0.05});
  row.judgement = Judge(row.ratio);
  ASSERT_EQ(row.judgement.verdict, Verdict::Inconclusive);
  RunInfo info = QuietInfo();
  CollectNotes(info, quiet, {}, {row});
  // The number is the total and not what to add: nine runs, counting the six there are.
  EXPECT_NE(info.summary.find("1 of 1 cases inconclusive (start 3), the widest needing about 9 runs in all"),
            std::string::npos)
      << info.summary;
  // Exactly one warning, as the run and its cases are otherwise quiet.
  ASSERT_EQ(info.warnings.size(), 1u);
  EXPECT_NE(info.warnings[0].find("about 9 runs in all would narrow it to +-10"), std::string::npos)
      << info.warnings[0];
}

// Fills nearly every field with a value of its own, so that a field dropped or swapped on the way
// through a writer shows. The governor and the thread count stay empty to test the unknown case.
// Several tests match these literals, so a change here has to be followed there.
ResultsFile Sample() {
  ResultsFile file;
  RunInfo &info = file.info;
  RunContext &c = info.context;
  c.utc = "2026-12-25T17:02:03Z";
  c.commandLine = "korvale-bench -S start 'a b'";
  // Holds a two-byte UTF-8 letter and quotation marks, so the JSON writer has to escape the one
  // and carry the other.
  c.host = "h\xc3\xa9te \"quoted\"";
  c.kernel = "Linux 6.1.0 #1 SMP";
  c.distribution = "Debian GNU/Linux 12 (bookworm)";
  c.loadStart = 2.25;
  c.loadEnd = 3.5;
  // Exact in binary, so it reads back unchanged; the table shows it with two decimals as 0.12.
  c.otherLoad = 0.125;
  c.cpuModel = "Some CPU @ 2.0GHz";
  c.cpusAllowed = {0, 2, 4, 6};
  c.cpuMhz = "2000-2600";
  c.caches = {"L1d 32K", "L2 1024K"};
  c.tickMs = 4.0;
  c.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
  c.glVersion = "4.5 (Compatibility Profile) Mesa 22.3.6";
  c.glVendor = "Mesa";
  c.rendererThreads = 4;
  c.sdlVersion = "2.26.5 (built with 2.26.5)";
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
  info.rounds = 4;
  info.warmupRounds = 1;
  info.blockFrames = 4;
  info.precision = 0.015;
  info.maxSeconds = 600;
  info.seconds = 12.5;
  info.preemptedShare = 0.25;
  info.stoppedBy = "SIGINT";
  info.versusProgram = "/old/korvale-bench";
  info.versusVersion = "korvale-bench 1.1.0 (commit abc, Release)";
  info.versusEnv = {"LP_NUM_THREADS=2"};
  info.reference = "vbo";
  info.summary = "one line";
  info.warnings = {"other work used 2.3 of the 4 CPUs this run may use"};
  const std::vector<double> base = {4.125, 4.3, 3.9, 4.05, 4.2, 4.0};
  // Six blocks in runs of four make run counts of 4 and 2.
  file.results = {Case("start", "2", base, 1.1, 4), Case("start", "vbo", base, 1.0, 4),
                  Case("start", "0", base, 0.5, 4)};
  // Only this case has span figures; in the others the time stays NaN and tests the way through
  // null.
  file.results[0].spanRefreshUs = 2.5;
  file.results[0].spanRefreshes = 12;
  file.results[0].composeMs = 0.1 + 0.2; // Not a short decimal: written so that it reads back exactly.
  file.results[0].blockWait[1] = kNaN;   // Unknown: no /proc.
  // One block of the reference, so the marks of the cases differ and a mix-up between them shows.
  file.results[1].blockClean[2] = false;
  // After the edits above, so that the clean shares and ratios agree with the marks.
  FillRatios(file.results, 4.0);
  // Gives two rows, one for each method listed.
  file.reference = AgainstReference(file.results, "vbo", {"2", "0"}, 4.0);
  ComparisonRow row;
  row.scenario = "start";
  row.method = "2";
  // In the order value, low, high, samples.
  row.ratio = {1.02, 1.01, 1.03, 5};
  row.judgement = {Verdict::Inconclusive, "machine changed: start floor 12 % slower"};
  row.thisMs = 4.5;
  row.otherMs = 4.4;
  ComparisonRow machine = row;
  machine.method = "0";
  // The copied row still carries an inconclusive verdict. Because it is not judged, the JSON must
  // give null there, which the round trip checks.
  machine.judged = false;
  file.comparison = {row, machine};
  return file;
}

TEST(BenchJson, RoundTripWithEveryBlockAndTheContext) {
  const ResultsFile written = Sample();
  const std::string text = JsonText(written);
  ResultsFile read;
  std::string error;
  // Fatal, since the fields compared below mean nothing if the reading failed. The whole text goes
  // into the message.
  ASSERT_TRUE(ReadResultsJson(text, read, error)) << error << "\n" << text;

  const RunContext &a = written.info.context, &b = read.info.context;
  EXPECT_EQ(b.utc, a.utc);
  EXPECT_EQ(b.commandLine, a.commandLine);
  EXPECT_EQ(b.host, a.host);
  EXPECT_EQ(b.kernel, a.kernel);
  EXPECT_EQ(b.distribution, a.distribution);
  // Plain equality on doubles is meant here and below: the written digits must give back the same
  // value, not one close to it.
  EXPECT_EQ(b.loadStart, a.loadStart);
  EXPECT_EQ(b.loadEnd, a.loadEnd);
  EXPECT_EQ(b.otherLoad, a.otherLoad);
  EXPECT_EQ(b.cpuModel, a.cpuModel);
  EXPECT_EQ(b.cpusAllowed, a.cpusAllowed);
  EXPECT_EQ(b.cpuMhz, a.cpuMhz);
  // Sample leaves the governor unset, and unset has to come back as empty text.
  EXPECT_EQ(b.governor, "");
  EXPECT_EQ(b.caches, a.caches);
  EXPECT_EQ(b.tickMs, a.tickMs);
  EXPECT_EQ(b.renderer, a.renderer);
  EXPECT_EQ(b.glVersion, a.glVersion);
  EXPECT_EQ(b.glVendor, a.glVendor);
  EXPECT_EQ(b.rendererThreads, 4);
  EXPECT_EQ(b.sdlVersion, a.sdlVersion);
  EXPECT_EQ(b.commit, a.commit);
  EXPECT_EQ(b.buildType, a.buildType);
  EXPECT_EQ(b.width, 800);
  EXPECT_EQ(b.height, 600);
  EXPECT_EQ(b.driver, a.driver);
  // Empty here and null in the file, as the document is checked to hold further down.
  EXPECT_EQ(b.threads, "");
  const RunInfo &wi = written.info, &ri = read.info;
  EXPECT_EQ(ri.warnings, wi.warnings);
  EXPECT_EQ(ri.summary, wi.summary);
  EXPECT_EQ(ri.stoppedBy, "SIGINT");
  EXPECT_EQ(ri.versusProgram, wi.versusProgram);
  EXPECT_EQ(ri.versusVersion, wi.versusVersion);
  EXPECT_EQ(ri.versusEnv, wi.versusEnv);
  EXPECT_EQ(ri.reference, "vbo");
  EXPECT_EQ(ri.precision, 0.015);
  EXPECT_EQ(ri.seconds, 12.5);
  EXPECT_EQ(ri.rounds, 4);
  EXPECT_EQ(ri.warmupRounds, 1);
  EXPECT_EQ(ri.blockFrames, 4);
  EXPECT_EQ(ri.depthBits, 24);
  EXPECT_TRUE(ri.doubleBuffered);

  ASSERT_EQ(read.results.size(), written.results.size());
  for (std::size_t i = 0; i < read.results.size(); ++i) {
    const CaseResult &w = written.results[i], &r = read.results[i];
    SCOPED_TRACE(w.method);
    EXPECT_EQ(r.scenario, w.scenario);
    EXPECT_EQ(r.method, w.method);
    EXPECT_EQ(r.blockMs, w.blockMs); // Exactly: the writer keeps every digit.
    EXPECT_EQ(r.blockClean, w.blockClean);
    ASSERT_EQ(r.blockWait.size(), w.blockWait.size());
    // NaN is unequal to itself, so comparing the vectors whole would fail on the one unknown wait
    // even if it was read properly.
    for (std::size_t k = 0; k < r.blockWait.size(); ++k)
      EXPECT_TRUE(r.blockWait[k] == w.blockWait[k] ||
                  (std::isnan(r.blockWait[k]) && std::isnan(w.blockWait[k])));
    EXPECT_EQ(r.frameMs, w.frameMs);
    EXPECT_EQ(r.runMedians, w.runMedians);
    EXPECT_EQ(r.runBlocks, w.runBlocks);
    EXPECT_EQ(r.frame.median, w.frame.median);
    EXPECT_EQ(r.frame.count, w.frame.count);
    EXPECT_EQ(r.composeMs, w.composeMs);
    EXPECT_EQ(r.baseline, w.baseline);
    EXPECT_EQ(r.time.value, w.time.value);
    EXPECT_EQ(r.time.samples, w.time.samples);
    EXPECT_EQ(r.cleanShare, w.cleanShare);
    EXPECT_EQ(r.baselineContention, w.baselineContention);
    // The references and the floor have no baseline; for them it is enough that both sides are
    // NaN.
    EXPECT_EQ(std::isnan(r.toBaseline.value), std::isnan(w.toBaseline.value));
    if (!std::isnan(w.toBaseline.value)) {
      EXPECT_EQ(r.toBaseline.low, w.toBaseline.low);
      EXPECT_EQ(r.toBaseline.high, w.toBaseline.high);
    }
    EXPECT_EQ(std::isnan(r.spanRefreshUs), std::isnan(w.spanRefreshUs)); // NaN goes as null.
    EXPECT_EQ(r.spanRefreshes, w.spanRefreshes);
  }
  ASSERT_EQ(read.reference.size(), 2u);
  EXPECT_EQ(read.reference[0].against, "vbo");
  EXPECT_EQ(read.reference[0].judgement.verdict, written.reference[0].judgement.verdict);
  ASSERT_EQ(read.comparison.size(), 2u);
  EXPECT_EQ(read.comparison[0].judgement.verdict, Verdict::Inconclusive);
  EXPECT_EQ(read.comparison[0].judgement.reason, "machine changed: start floor 12 % slower");
  EXPECT_EQ(read.comparison[0].ratio.low, 1.01);
  EXPECT_EQ(read.comparison[0].ratio.samples, 5);
  EXPECT_FALSE(read.comparison[1].judged);

  // The fields a reader of another language looks for, by their names.
  const nlohmann::json document = nlohmann::json::parse(text);
  // True because Sample was stopped by a signal; there is no field of that name in RunInfo to set.
  EXPECT_EQ(document["partial"], true);
  EXPECT_TRUE(document["context"]["threads"].is_null());
  EXPECT_TRUE(document["results"][1]["baseline"].is_null());
  EXPECT_TRUE(document["results"][1]["span_refresh_us"].is_null());
  EXPECT_TRUE(document["results"][0]["block_wait_share"][1].is_null());
  EXPECT_EQ(document["results"][1]["block_clean"][2], false);
  EXPECT_EQ(document["results"][0]["block_ms"].size(), 6u);
  EXPECT_EQ(document["comparison"][0]["verdict"], "inconclusive");
  // The unjudged row: a reader of the file must not find a verdict that was never given.
  EXPECT_TRUE(document["comparison"][1]["verdict"].is_null());
  EXPECT_EQ(document["statistics"]["preempted_share"], 0.25);
  for (const char *field : {"scenario", "method", "ratio", "low", "high", "samples", "verdict", "reason"})
    EXPECT_TRUE(document["comparison"][0].contains(field)) << field;

  // Escapes as any JSON writer may use them, surrogate pairs included, read as UTF-8.
  std::string escaped = text;
  // Dumped by the library, so that the quoted and escaped form can be found in the text. It relies
  // on JsonText escaping the name the same way; otherwise find gives npos and replace throws.
  const std::string host = nlohmann::json(a.host).dump();
  // The last two escapes are a surrogate pair for the code point 1F600, which is the four bytes f0
  // 9f 98 80 in UTF-8. Read one by one they would give no valid text.
  escaped.replace(escaped.find(host), host.size(), R"("\u0068\u00e9\ud83d\ude00")");
  ASSERT_TRUE(ReadResultsJson(escaped, read, error)) << error;
  EXPECT_EQ(read.info.context.host, "h\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(BenchJson, StrictReaderRefusesWhatItDidNotWrite) {
  const std::string good = JsonText(Sample());
  // Replaces the first match only and fails if there is none, so a renamed field cannot turn a
  // case into a test of the untouched text. Some replacements end in a new key "x", which takes
  // over the old value and keeps the text valid JSON; the refusal then comes from the field under
  // test.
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
  // The figures are those of Sample: its run counts are 4 and 2, so one more at the front makes 7
  // for six blocks, and one more clean mark makes seven marks for six. 1e999 is well-formed but
  // beyond a double, and is refused as the text is parsed.
  const Case cases[] = {
      {"{}", "not a korvale-bench result"},
      {"", "not valid JSON"},
      {"[1, 2]", "not a korvale-bench result"},
      {R"({"results": [{"scenario": "start", "method": "2", "median_ms": 4}]})",
       "not a korvale-bench result"},
      {edited("\"korvale-bench results\"", "\"another bench\""), "not a korvale-bench result"},
      {edited("\"format_version\": 3", "\"format_version\": 2"), "format version"},
      {good.substr(0, good.size() / 2), "not valid JSON"},
      {edited("\"median_ms\": ", "\"median_ms\": 0x1"), "not valid JSON"}, // No hexadecimal numbers.
      {edited("\"median_ms\": ", "\"median_ms\": \"4\", \"x\": "), "\"median_ms\" is not a number"},
      {edited("\"median_ms\": ", "\"other_ms\": "), "has no \"median_ms\""},
      {edited("\"block_ms\": [", "\"block_ms\": [\"a\", "), "\"block_ms\""},
      {edited("\"block_clean\": [", "\"block_clean\": [true, "), "one \"block_clean\" per block"},
      {edited("\"block_clean\": [", "\"block_clean\": [1, "), "\"block_clean\" holds something other"},
      {edited("\"width\": 800", "\"width\": 0"), "\"width\" is not an integer"},
      {edited("\"run_blocks\": [", "\"run_blocks\": [1, "), "\"run_blocks\" does not add up"},
      {edited("\"run_blocks\": [", "\"run_blocks\": [-1, "), "\"run_blocks\" holds something other"},
      {edited("\"results\": [", "\"results\": [7, "), "result 1 is not an object"},
      {edited("\"verdict\": \"inconclusive\"", "\"verdict\": \"worse\""), "\"verdict\""},
      {edited("\"median_ms\": ", "\"median_ms\": 1e999, \"x\": "), "not valid JSON"},
      {edited("\"versus\": {", "\"versus\": 7, \"x\": {"), "\"versus\" is not an object"},
      // Deep nesting is refused, not recursed into until the stack runs out.
      {std::string(200000, '[') + std::string(200000, ']'), "not a korvale-bench result"},
      {"{\"format\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
       "not a korvale-bench result"},
  };
  for (const Case &c : cases) {
    ResultsFile file;
    std::string error;
    // Cut to 80 characters, as the nested cases are hundreds of thousands long.
    SCOPED_TRACE(c.text.substr(0, 80));
    EXPECT_FALSE(ReadResultsJson(c.text, file, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  ResultsFile emptied;
  // A full run but no cases: everything else in the file is right, so the empty list is the only
  // cause.
  emptied.info = Sample().info;
  std::string error;
  // The same object may serve as source and target, because its text is complete before the reader
  // is called.
  EXPECT_FALSE(ReadResultsJson(JsonText(emptied), emptied, error));
  EXPECT_NE(error.find("\"results\" is empty"), std::string::npos) << error;
}

// Two results as --compare sees them: the older file's and this run's, with their contexts.
struct TwoRuns {
  // Both sides start out alike, so a machine change that is found comes from what the test
  // altered.
  RunInfo olderInfo = QuietInfo(), newerInfo = QuietInfo();
  std::vector<CaseResult> older, newer;
};

TEST(BenchCompare, AgainstAFileTheRatioToTheInRunReferenceCounts) {
  const std::vector<double> before = Rounds(24, 4.0, 0.2);
  // This run's machine is 3 % slower: the absolute times move, the ratios do not, except method
  // 3's, which really got 8 % slower, and mode 4's, 5 % faster.
  const std::vector<double> now = Rounds(24, 4.12, 0.2);
  TwoRuns runs;
  runs.older = {Case("start", "2", before, 1.1), Case("start", "3", before, 1.2),
                Case("start", "4", before, 1.3), Case("start", "vbo", before, 1.0),
                Case("start", "1", before, 2.0), Case("start", "vbo-full", before, 2.2),
                Case("start", "0", before, 0.2), Case("start", "arrays", before, 1.0),
                Case("top", "4", before, 1.0)};
  // Only two factors differ from the older list. Method 3 over vbo goes from 1.2 to 1.296, a ratio
  // of 1.08, while method 2 stays at 1.1 over vbo and comes out as 1.0.
  runs.newer = {Case("start", "2", now, 1.1),        Case("start", "3", now, 1.2 * 1.08),
                Case("start", "4", now, 1.3 * 0.95), Case("start", "vbo", now, 1.0),
                Case("start", "1", now, 2.0),        Case("start", "vbo-full", now, 2.2),
                Case("start", "0", now, 0.2),        Case("start", "arrays", now, 1.0),
                Case("top", "4", now, 1.0),          Case("look+x", "2", now, 1.0)};
  FillRatios(runs.older, kTick);
  FillRatios(runs.newer, kTick);
  // Both references and the floor moved by 3 %, which still counts as drift and not as another
  // machine.
  EXPECT_TRUE(MachineChanges(runs.newerInfo, runs.newer, runs.olderInfo, runs.older).empty());
  const std::vector<ComparisonRow> rows = CompareWithFile(runs.newer, runs.older, {});
  struct Expected {
    const char *scenario, *method;
    double ratio;
    bool judged;
    Verdict verdict;
  };
  // A case the older file lacks has no row; top has no reference on either side and so compares
  // absolute times, which the drift within each run makes too wide to tell 3 %. The references and the floor
  // are not judged: their rows are the machine's state, 3 % slower.
  const Expected expected[] = {{"start", "2", 1.0, true, Verdict::Same},
                               {"start", "3", 1.08, true, Verdict::Slower},
                               {"start", "4", 0.95, true, Verdict::Faster},
                               {"start", "vbo", 1.03, false, Verdict::Inconclusive},
                               {"start", "1", 1.0, true, Verdict::Same},
                               {"start", "vbo-full", 1.03, false, Verdict::Inconclusive},
                               {"start", "0", 1.03, false, Verdict::Inconclusive},
                               {"start", "arrays", 1.03, false, Verdict::Inconclusive},
                               {"top", "4", 1.03, true, Verdict::Inconclusive}};
  // Nine rows for ten newer cases, as look+x has no counterpart. The rows follow the order of the
  // newer results.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].scenario + " " + rows[i].method);
    EXPECT_EQ(rows[i].scenario, expected[i].scenario);
    EXPECT_EQ(rows[i].method, expected[i].method);
    // Narrow enough to tell 1.0 from 1.03, and so the ratio of ratios from the ratio of absolute
    // times.
    EXPECT_NEAR(rows[i].ratio.value, expected[i].ratio, 0.005);
    EXPECT_EQ(rows[i].judged, expected[i].judged);
    // A row that is not judged has no verdict to rely on, so the one in its table entry is not
    // compared.
    if (rows[i].judged) {
      EXPECT_EQ(rows[i].judgement.verdict, expected[i].verdict) << JudgementText(rows[i].judgement);
    }
    EXPECT_LE(rows[i].ratio.low, rows[i].ratio.value);
    EXPECT_GE(rows[i].ratio.high, rows[i].ratio.value);
  }
  // The times per frame stand beside the ratio, for the reader.
  EXPECT_NEAR(rows[0].thisMs / rows[0].otherMs, 1.03, 0.01);
  // Method 3's 8 % is enough to make the whole comparison fail when that is asked for.
  EXPECT_EQ(ComparisonExitStatus(rows, true), kExitSlower);
}

TEST(BenchCompare, AMachineThatChangedMakesEveryVerdictInconclusive) {
  const std::vector<double> before = Rounds(24, 4.0, 0.0, 0.02), now = Rounds(24, 4.0, 0.0, 0.02);
  // Builds one scenario of five cases in a fixed order that the rows rely on: method 3 first and
  // the floor last. Method 1 moves together with vbo-full, so its ratio to that reference stays
  // the same when the reference moves.
  auto scenario = [](const std::vector<double> &base, double floor, double vboFull) {
    return std::vector<CaseResult>{Case("start", "3", base, 1.2), Case("start", "vbo", base, 1.0),
                                   Case("start", "1", base, 2.0 * vboFull),
                                   Case("start", "vbo-full", base, 2.0 * vboFull),
                                   Case("start", "0", base, 0.2 * floor)};
  };
  struct Row {
    const char *what;
    // Applied to two equal runs before their ratios are filled.
    void (*change)(TwoRuns &);
    const char *reason; // Empty: the machine did not change.
  };
  const Row rows[] = {
      {"nothing", [](TwoRuns &) {}, ""},
      {"the floor 20 % slower",
       [](TwoRuns &r) { r.newer.back().blockMs = Case("", "", r.newer.back().blockMs, 1.2).blockMs; },
       "start floor 20 % slower"},
      {"vbo-full 10 % faster",
       [](TwoRuns &r) {
         // Case serves only to scale the blocks here; its empty names and its frames are thrown
         // away. Method 1 is scaled along with its reference, so its ratio shows nothing and only
         // the reference gives the change away.
         for (CaseResult &c : r.newer)
           if (c.method == "vbo-full" || c.method == "1")
             c.blockMs = Case("", "", c.blockMs, 0.9).blockMs;
       },
       "start vbo-full 10 % faster"},
      {"3 % more time for all: within the drift",
       [](TwoRuns &r) {
         // All cases by the same 3 %, so the ratios stay and the references move less than what
         // counts as a change.
         for (CaseResult &c : r.newer)
           c.blockMs = Case("", "", c.blockMs, 1.03).blockMs;
       },
       ""},
      {"other CPUs",
       [](TwoRuns &r) {
         r.newerInfo.context.cpusAllowed = {0, 1};
       },
       "CPUs 0,1 against 0,1,2,3"},
      {"another thread count", [](TwoRuns &r) { r.newerInfo.context.threads = "2"; },
       "LP_NUM_THREADS 2 against unset"},
      {"other work on its CPUs", [](TwoRuns &r) { r.newerInfo.context.otherLoad = 2.0; },
       "other work on the bench's CPUs 2.0 against 0.1 CPUs"},
      {"fewer renderer threads",
       [](TwoRuns &r) {
         // Both sides are set, so that two known counts are compared.
         r.newerInfo.context.rendererThreads = 2;
         r.olderInfo.context.rendererThreads = 4;
       },
       "2 renderer threads against 4"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    TwoRuns runs;
    runs.older = scenario(before, 1.0, 1.0);
    runs.newer = scenario(now, 1.0, 1.0);
    // Before FillRatios, since changes to the blocks must be in the ratios and intervals that are
    // compared.
    row.change(runs);
    FillRatios(runs.older, kTick);
    FillRatios(runs.newer, kTick);
    const std::vector<MachineChange> changes =
        MachineChanges(runs.newerInfo, runs.newer, runs.olderInfo, runs.older);
    const std::vector<ComparisonRow> compared = CompareWithFile(runs.newer, runs.older, changes);
    ASSERT_EQ(compared.size(), 5u);
    if (*row.reason == '\0') {
      // front() would be undefined on an empty list, but the message is built only when the
      // expectation fails, and then there is an entry.
      EXPECT_TRUE(changes.empty()) << changes.front().what;
      EXPECT_EQ(compared[0].judgement.verdict, Verdict::Same) << JudgementText(compared[0].judgement);
      continue;
    }
    ASSERT_FALSE(changes.empty());
    EXPECT_NE(changes.front().what.find(row.reason), std::string::npos) << changes.front().what;
    for (const ComparisonRow &r : compared) {
      if (!r.judged)
        continue;
      EXPECT_EQ(r.judgement.verdict, Verdict::Inconclusive);
      // rfind from position 0 finds the text only at the very start, so this asks for a prefix.
      EXPECT_EQ(r.judgement.reason.rfind("machine changed: ", 0), 0u) << r.judgement.reason;
    }
    // Fails nothing even with the flag set, since an inconclusive verdict is not a slower one.
    EXPECT_EQ(ComparisonExitStatus(compared, true), 0);
  }
  // A reference that moved in one scenario makes that scenario's verdicts inconclusive, not the
  // others': the machine changed under that one.
  TwoRuns split;
  split.older = scenario(before, 1.0, 1.0);
  split.newer = scenario(now, 1.0, 1.0);
  // The same scenario once more as "down", its floor 20 % slower in the newer run.
  for (const auto &[into, floorFactor] : {std::pair{&split.older, 1.0}, {&split.newer, 1.2}})
    for (CaseResult c : scenario(before, floorFactor, 1.0)) {
      // Renamed before FillRatios runs, so the copies form a scenario of their own with their own
      // reference and floor.
      c.scenario = "down";
      into->push_back(c);
    }
  FillRatios(split.older, kTick);
  FillRatios(split.newer, kTick);
  const std::vector<MachineChange> changes =
      MachineChanges(split.newerInfo, split.newer, split.olderInfo, split.older);
  // A single change, tied to its scenario: the floor of start did not move.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].scenario, "down");
  for (const ComparisonRow &r : CompareWithFile(split.newer, split.older, changes))
    if (r.judged) {
      SCOPED_TRACE(r.scenario + " " + r.method);
      EXPECT_EQ(r.judgement.verdict, r.scenario == "down" ? Verdict::Inconclusive : Verdict::Same)
          << JudgementText(r.judgement);
    }

  // A change larger than the machine's is the code's still: the floor 20 % slower, mode 3 half as
  // slow again is slower, 10 % slower inconclusive. A change of the context has no size to go by.
  struct Beyond {
    double mode3;
    bool otherCpus;
    Verdict verdict;
  };
  for (const Beyond &b : {Beyond{1.5, false, Verdict::Slower}, Beyond{1.1, false, Verdict::Inconclusive},
                          Beyond{0.6, false, Verdict::Faster}, Beyond{1.5, true, Verdict::Inconclusive}}) {
    SCOPED_TRACE(std::to_string(b.mode3) + (b.otherCpus ? " on other CPUs" : ""));
    TwoRuns moved;
    moved.older = scenario(before, 1.0, 1.0);
    // The floor is 20 % slower in each of these cases; only method 3 and the CPUs vary.
    moved.newer = scenario(now, 1.2, 1.0);
    // The first case is method 3. At 1.5 it moved further than the floor's 1.2 and is judged; at
    // 1.1 it did not, and stays open; at 0.6 it went clearly the other way.
    moved.newer[0].blockMs = Case("", "", moved.newer[0].blockMs, b.mode3).blockMs;
    if (b.otherCpus)
      moved.newerInfo.context.cpusAllowed = {0, 1};
    FillRatios(moved.older, kTick);
    FillRatios(moved.newer, kTick);
    const std::vector<MachineChange> found =
        MachineChanges(moved.newerInfo, moved.newer, moved.olderInfo, moved.older);
    ASSERT_FALSE(found.empty());
    const std::vector<ComparisonRow> compared = CompareWithFile(moved.newer, moved.older, found);
    EXPECT_EQ(compared[0].judgement.verdict, b.verdict) << JudgementText(compared[0].judgement);
  }

  // Contention on either side is inconclusive too, with its own reason.
  TwoRuns runs;
  runs.older = scenario(before, 1.0, 1.0);
  runs.newer = scenario(now, 1.0, 1.0);
  // Marks only: the times still equal the older ones, so without the marks this would be "same".
  runs.newer[0] = Preempted(runs.newer[0]);
  FillRatios(runs.older, kTick);
  FillRatios(runs.newer, kTick);
  // An empty list of changes, so that the reason can only come from the blocks.
  const std::vector<ComparisonRow> compared = CompareWithFile(runs.newer, runs.older, {});
  EXPECT_EQ(JudgementText(compared[0].judgement), "inconclusive (contention)");
}

TEST(BenchCompare, VersusPairsTheProcessesByIndexAndLeavesContendedPairsOut) {
  // Three processes a side, the machine drifting from one pair to the next.
  const double drift[] = {1.0, 1.3, 0.9, 1.1};
  std::vector<std::vector<CaseResult>> ours, theirs;
  for (std::size_t p = 0; p < std::size(drift); ++p) {
    // Both sides of a pair share this base, so the drift from pair to pair, up to 30 %, cancels in
    // each ratio.
    const std::vector<double> base = Rounds(8, 4.0 * drift[p], 0.0);
    // Three times slower in the second pair. Counted with the other three pairs it would put the
    // geometric mean near 1.32 instead of 1.
    CaseResult contended = Case("start", "4", base, p == 1 ? 3.0 : 1.0);
    if (p == 1)
      contended = Preempted(contended); // Only this pair saw the load: it is left out.
    // The two sides list their cases at different positions, because down/3 stands in between
    // here. They have to be matched by scenario and method, not by index; only the processes go by
    // index.
    ours.push_back({Case("start", "2", base, 0.8), Case("start", "0", base, 0.5),
                    Case("down", "3", base, 1.0), contended, Preempted(Case("start", "3", base, 1.0))});
    theirs.push_back({Case("start", "2", base, 1.0), Case("start", "0", base, 0.5),
                      Case("start", "4", base, 1.0), Case("start", "3", base, 1.0)});
  }
  const std::vector<ComparisonRow> rows = CompareVersus(ours, theirs);
  ASSERT_EQ(rows.size(), 4u); // down/3 ran on this side only.
  EXPECT_NEAR(rows[0].ratio.value, 0.8, 1e-9);
  EXPECT_EQ(rows[0].ratio.samples, 4);
  EXPECT_EQ(rows[0].judgement.verdict, Verdict::Faster);
  EXPECT_NEAR(rows[1].ratio.value, 1.0, 1e-9);
  EXPECT_EQ(rows[1].judgement.verdict, Verdict::Same);
  EXPECT_NEAR(rows[2].ratio.value, 1.0, 1e-9);
  // Four pairs less the contended one.
  EXPECT_EQ(rows[2].ratio.samples, 3);
  EXPECT_EQ(rows[2].judgement.verdict, Verdict::Same);
  // Method 3 was preempted in each pair, so leaving those out leaves nothing to judge.
  EXPECT_EQ(JudgementText(rows[3].judgement), "inconclusive (contention)");
  // With no process on one side there are no pairs, and so no rows.
  EXPECT_TRUE(CompareVersus({}, theirs).empty());
  // Two pairs: a ratio, but no verdict.
  const std::vector<ComparisonRow> two = CompareVersus({ours[0], ours[2]}, {theirs[0], theirs[2]});
  // The same 0.8 in both pairs, which was "faster" with four of them.
  EXPECT_EQ(two[0].judgement.verdict, Verdict::Inconclusive);
  EXPECT_EQ(two[0].judgement.reason, "too few runs");
}

TEST(BenchCompare, OtherContextsOnlyWithForce) {
  RunContext ours, theirs;
  ours.width = theirs.width = 800;
  ours.height = theirs.height = 600;
  ours.renderer = theirs.renderer = "llvmpipe";
  std::string error;
  EXPECT_TRUE(ContextDifferences(ours, theirs).empty());
  EXPECT_TRUE(CheckComparable(ours, theirs, false, error));

  theirs.width = 640;
  theirs.height = 480;
  theirs.renderer = "softpipe";
  theirs.threads = "2";
  // Three differences from four changed fields: width and height make up one, the window.
  EXPECT_EQ(ContextDifferences(ours, theirs).size(), 3u);
  EXPECT_FALSE(CheckComparable(ours, theirs, false, error));
  EXPECT_NE(error.find("window 800x600 against 640x480"), std::string::npos) << error;
  EXPECT_NE(error.find("softpipe"), std::string::npos) << error;
  EXPECT_NE(error.find("--force"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  // The same contexts as just refused; --force alone lets them through.
  EXPECT_TRUE(CheckComparable(ours, theirs, true, error));
}

TEST(BenchReport, TheSummarySaysWhichSlowerCasesHoldTakenTogether) {
  ResultsFile file = Sample();
  ComparisonRow alone = file.comparison[0];
  // Slower by its own interval only, as the mark for all cases taken together stays unset.
  alone.judgement = {Verdict::Slower, ""};
  ComparisonRow together = alone;
  together.method = "3";
  together.slowerTogether = true;
  file.comparison = {alone, together};
  // The table is made from the file as it stands, so the sentences below come from the verdicts
  // and marks just set and not from a new judgement.
  const std::string table =
      Printed([](std::FILE *out,
                 const void *what) { WriteTable(out, *static_cast<const ResultsFile *>(what), "old.json"); },
              &file);
  EXPECT_NE(table.find("2 of 2 cases slower"), std::string::npos) << table;
  EXPECT_NE(table.find("widened for the 2 cases judged"), std::string::npos) << table;
  // Both rows are slower one at a time, but just the marked one still is with the widened
  // intervals, and the exit status goes by that.
  EXPECT_NE(table.find("): 1 of them slower; --fail-on-slower fails on these alone."), std::string::npos)
      << table;
  ResultsFile read;
  std::string error;
  ASSERT_TRUE(ReadResultsJson(JsonText(file), read, error)) << error;
  ASSERT_EQ(read.comparison.size(), 2u);
  // The mark has to survive the file, for each row by itself.
  EXPECT_FALSE(read.comparison[0].slowerTogether);
  EXPECT_TRUE(read.comparison[1].slowerTogether);
  // Without a slower case, or in the reference's table, nothing more is said.
  file.comparison = {file.comparison[0]};
  file.comparison[0].judgement = {Verdict::Same, ""};
  // A slower row, but in the reference's table: it must not bring the note about --fail-on-slower
  // along.
  file.reference = {alone};
  file.info.reference = "vbo";
  const std::string calm =
      Printed([](std::FILE *out,
                 const void *what) { WriteTable(out, *static_cast<const ResultsFile *>(what), "old.json"); },
              &file);
  EXPECT_EQ(calm.find("Taken together"), std::string::npos) << calm;
}

TEST(BenchReport, TableMarkdownAndCsvShowTheFiguresAndReadBack) {
  ResultsFile file = Sample();
  // Gives the writers a case without a ratio, whose cells have to stay empty instead of showing
  // nan.
  file.results.push_back(Case("top", "1", Rounds(6, 9.0, 0.1), 1.0)); // No baseline measured there.
  file.results.back().blockClean[0] = false;
  FillRatios(file.results, kTick);
  // Set after FillRatios, which would overwrite it. The computed ratio need not be exactly 1.1,
  // and the CSV line is later searched for that short form.
  file.results[0].toBaseline.value = 1.1; // A ratio written as a short decimal.
  const std::string table =
      Printed([](std::FILE *out,
                 const void *what) { WriteTable(out, *static_cast<const ResultsFile *>(what), "old.json"); },
              &file);
  for (const char *part :
       {"commit 26db6df", "korvale-bench -S start 'a b'", "CPUs 0,2,4,6 of 4 allowed", "Debian GNU/Linux 12",
        "SDL 2.26.5", "other work on its CPUs 0.12 CPUs", "PARTIAL",
        "versus /old/korvale-bench (korvale-bench 1.1.0", "baseline", "/floor", "Each method against vbo",
        "This run against old.json", "inconclusive (machine changed", "the machine's state, not judged"})
    EXPECT_NE(table.find(part), std::string::npos) << part << "\n" << table;
  // The newline in front ties the match to the start of a line. The three start cases, two
  // reference rows and two comparison rows make seven; the top case does not count.
  EXPECT_EQ(Count(table, "\nstart "), 3u + 2u + 2u)
      << table; // Cases, the reference's rows, the comparison's.

  // CSV: a header and one line per case, all of the same width, every number as written.
  const std::vector<std::string> lines = Split(CsvText(file.results), '\n');
  ASSERT_EQ(lines.size(), file.results.size() + 2); // And the empty text after the last newline.
  EXPECT_EQ(lines.back(), "");
  const std::vector<std::string> header = Split(lines[0], ',');
  auto column = [&header](const std::string &name) {
    // An unknown name gives the header's size, one past the last cell, so the names asked for must
    // be in the header.
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  for (std::size_t i = 0; i < file.results.size(); ++i) {
    const CaseResult &r = file.results[i];
    const std::vector<std::string> cells = Split(lines[i + 1], ',');
    SCOPED_TRACE(lines[i + 1]);
    // Fatal, because the cells are indexed by the header's columns from here on.
    ASSERT_EQ(cells.size(), header.size());
    EXPECT_EQ(cells[column("scenario")], r.scenario);
    EXPECT_EQ(cells[column("method")], r.method);
    EXPECT_EQ(std::stoul(cells[column("blocks")]), r.blockMs.size());
    // Full precision: the text reads back as the same double.
    for (const auto &[name, value] :
         std::vector<std::pair<std::string, double>>{{"median_ms", r.frame.median},
                                                     {"stddev_ms", r.frame.stddev},
                                                     {"time_ms", r.time.value},
                                                     {"compose_ms", r.composeMs},
                                                     {"ratio_to_baseline", r.toBaseline.value},
                                                     {"span_refresh_us", r.spanRefreshUs}})
      if (std::isfinite(value))
        EXPECT_EQ(std::strtod(cells[column(name)].c_str(), nullptr), value) << name;
      else
        EXPECT_EQ(cells[column(name)], "") << name;
    EXPECT_EQ(cells[column("baseline_contention")], r.baselineContention ? "true" : "false");
  }
  EXPECT_NE(lines[1].find(",vbo,1.1,"), std::string::npos) << lines[1]; // The shortest exact form.
  // All 17 digits are needed: 0.3 would read back as a different double from 0.1 + 0.2.
  EXPECT_EQ(Split(lines[1], ',')[column("compose_ms")], "0.30000000000000004");

  // Markdown: tables whose rows have as many cells as their header, the figures readable back.
  const std::string markdown = MarkdownText(file);
  // Holds the rows of all tables one after the other, so the first indices below belong to the
  // table of cases.
  std::vector<std::vector<std::string>> rows;
  std::size_t tables = 0, cells = 0;
  for (const std::string &line : Split(markdown, '\n')) {
    if (line.empty() || line[0] != '|') {
      // A line that is no table row ends the table; the zero makes the next row count as a new
      // header.
      cells = 0;
      continue;
    }
    ASSERT_EQ(line.back(), '|') << line;
    std::vector<std::string> parts;
    std::string cell;
    // Starts behind the leading bar. Each further bar closes a cell, so the one at the end of the
    // line closes the last.
    for (std::size_t i = 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        // The character after a backslash is taken as it is, so an escaped bar stays part of the
        // cell and does not split it.
        cell += line[++i];
      } else if (line[i] == '|') {
        // The padding is cut off; a cell of spaces alone has no first character and becomes empty
        // text.
        const std::size_t first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
        parts.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        cell.clear();
      } else {
        cell += line[i];
      }
    }
    // The first row of a table sets the width that its other rows must have.
    if (cells == 0) {
      ++tables;
      cells = parts.size();
    } else {
      EXPECT_EQ(parts.size(), cells) << line;
    }
    rows.push_back(parts);
  }
  // The cases, the methods against the reference, and the comparison.
  EXPECT_EQ(tables, 3u) << markdown;
  // The header, the line of dashes and a row per case must be there before they are indexed.
  ASSERT_GE(rows.size(), 2 + file.results.size());
  EXPECT_EQ(rows[0][0], "scenario");
  EXPECT_EQ(rows[1][2], "---:"); // Numbers aligned right.
  EXPECT_EQ(rows[2][0], "start");
  EXPECT_EQ(rows[2][1], "2");
  // Half of the last of three decimals is the most that rounding can take away.
  EXPECT_NEAR(std::stod(rows[2][3]), file.results[0].frame.median, 5e-4);
  EXPECT_NE(markdown.find("partial: stopped by SIGINT"), std::string::npos) << markdown;
  EXPECT_NE(markdown.find("| inconclusive (machine changed: start floor 12 % slower) |"), std::string::npos)
      << markdown;
}

TEST(BenchReport, ChartHasBothPanelsWithTheirAxesAndLegends) {
  ResultsFile file = Sample();
  const std::string svg = SvgText(file);
  // The text has to begin with the element itself, with nothing in front of it.
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  // The angle brackets tie each text to a whole element, so "slower" inside a longer label does
  // not count.
  for (const char *part :
       {">milliseconds per frame<", ">Frame time per method<", ">This run against the other side<",
        ">this / other, 95 % interval<", ">slower<", ">inconclusive<", ">mode 2<", ">floor<"})
    EXPECT_NE(svg.find(part), std::string::npos) << part;
  // Without a comparison, the second panel is the reference's, then the baselines'.
  file.comparison.clear();
  // Sample holds both kinds of rows, so with them all present the comparison takes the panel; the
  // reference's rows show once it is gone.
  EXPECT_NE(SvgText(file).find(">Each method against vbo<"), std::string::npos);
  file.reference.clear();
  EXPECT_NE(SvgText(file).find(">Each method against the reference that draws the same triangles<"),
            std::string::npos);
}

} // namespace
