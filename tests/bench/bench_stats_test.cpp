// korvale-bench's statistics and schedule: the order in which methods take turns, the intervals
// over runs and pairs and the verdicts drawn from them. Fixed samples only: nothing here is timed.
#include "compare.h"
#include "options.h"
#include "schedule.h"
#include "stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const double kNaN = std::nan("");

TEST(BenchStats, SummariesOfSmallSamples) {
  struct Case {
    std::vector<double> samples;
    double median, p5, p95, min, max, mean, stddev;
  };
  const Case cases[] = {
      {{}, 0, 0, 0, 0, 0, 0, 0},
      {{7}, 7, 7, 7, 7, 7, 7, 0},
      {{3, 1}, 2, 1.1, 2.9, 1, 3, 2, std::sqrt(2.0)},
      // Unsorted, with an outlier: the median and low percentiles ignore it, the mean does not.
      {{5, 1, 4, 2, 3, 100}, 3.5, 1.25, 76.25, 1, 100, 115.0 / 6, 39.6253286},
      {{2, 2, 2, 2}, 2, 2, 2, 2, 2, 2, 0},
  };
  for (const Case &c : cases) {
    const Summary s = Summarize(c.samples);
    SCOPED_TRACE(testing::PrintToString(c.samples));
    EXPECT_EQ(s.count, int(c.samples.size()));
    EXPECT_NEAR(s.median, c.median, 1e-9);
    EXPECT_NEAR(s.p5, c.p5, 1e-9);
    EXPECT_NEAR(s.p95, c.p95, 1e-9);
    EXPECT_DOUBLE_EQ(s.min, c.min);
    EXPECT_DOUBLE_EQ(s.max, c.max);
    EXPECT_NEAR(s.mean, c.mean, 1e-9);
    EXPECT_NEAR(s.stddev, c.stddev, 1e-6);
    EXPECT_LE(s.min, s.p5);
    EXPECT_LE(s.p5, s.median);
    EXPECT_LE(s.median, s.p95);
    EXPECT_LE(s.p95, s.p99);
    EXPECT_LE(s.p99, s.max);
  }
  EXPECT_DOUBLE_EQ(MedianSpreadPercent({10.0}), 0.0);
  EXPECT_NEAR(MedianSpreadPercent({9.0, 10.0, 11.0}), 20.0, 1e-9);
  // One median for everything: the frames' and the start-up bench's.
  EXPECT_TRUE(std::isnan(Median({})));
  EXPECT_DOUBLE_EQ(Median({4, 1, 3}), 3.0);
  EXPECT_DOUBLE_EQ(Median({4, 1, 3, 2}), 2.5);
}

TEST(BenchStats, TrimmedMeanLeavesOutAFifthAtEachEnd) {
  struct Case {
    std::vector<double> values;
    double mean; // NaN: none.
  };
  const Case cases[] = {
      {{}, kNaN},
      {{5}, 5},
      {{1, 2, 3, 4}, 2.5},                     // Under five values nothing is cut.
      {{1, 2, 3, 4, 1000}, 3},                 // One cut from each end.
      {{-1000, 2, 3, 4, 1000}, 3},             // A burst either way moves it no more than a quiet round.
      {{9, 1, 8, 2, 7, 3, 6, 4, 5, 100}, 5.5}, // Ten values: two cut from each end, in any order.
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    if (std::isnan(c.mean))
      EXPECT_TRUE(std::isnan(TrimmedMean(c.values)));
    else
      EXPECT_DOUBLE_EQ(TrimmedMean(c.values), c.mean);
  }
}

TEST(BenchSchedule, EveryMethodOnceARoundInABalancedOrder) {
  struct Case {
    int methods, rounds, warmup;
  };
  for (const Case c :
       {Case{8, 16, 1}, Case{7, 14, 0}, Case{3, 12, 2}, Case{1, 4, 1}, Case{5, 10, 3}, Case{2, 6, 0}}) {
    SCOPED_TRACE(std::to_string(c.methods) + " methods, " + std::to_string(c.rounds) + " rounds, " +
                 std::to_string(c.warmup) + " warm-up");
    const std::vector<Block> blocks = MakeSchedule(c.methods, c.rounds, c.warmup);
    ASSERT_EQ(int(blocks.size()), c.methods * (c.rounds + c.warmup));
    std::map<int, int> timed, warmup;
    std::map<std::pair<int, int>, int> places, follows;
    std::set<int> inRound;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const Block &b = blocks[i];
      // In order: round by round, slot by slot, the warm-up rounds first.
      EXPECT_EQ(b.round, int(i) / c.methods);
      EXPECT_EQ(b.slot, int(i) % c.methods);
      EXPECT_EQ(b.warmup, b.round < c.warmup);
      ASSERT_GE(b.method, 0);
      ASSERT_LT(b.method, c.methods);
      ++(b.warmup ? warmup : timed)[b.method];
      if (b.slot == 0)
        inRound.clear();
      EXPECT_TRUE(inRound.insert(b.method).second) << "method " << b.method << " twice in round " << b.round;
      if (b.warmup)
        continue;
      ++places[{b.method, b.slot}];
      if (b.slot > 0)
        ++follows[{blocks[i - 1].method, b.method}];
    }
    for (int m = 0; m < c.methods; ++m) {
      EXPECT_EQ(timed[m], c.rounds) << "method " << m;
      EXPECT_EQ(warmup[m], c.warmup) << "method " << m;
    }
    // Over whole periods of the design (the timed rounds are whole periods), every method takes every
    // place equally often and follows every other method equally often: no method always comes
    // after the same one, whatever it leaves in the caches.
    if (c.methods > 1) {
      EXPECT_EQ(places.size(), std::size_t(c.methods * c.methods));
      EXPECT_EQ(follows.size(), std::size_t(c.methods * (c.methods - 1)));
      std::set<int> placeCounts, followCounts;
      for (const auto &[key, count] : places)
        placeCounts.insert(count);
      for (const auto &[key, count] : follows)
        followCounts.insert(count);
      EXPECT_EQ(placeCounts.size(), 1u) << testing::PrintToString(placeCounts);
      EXPECT_EQ(followCounts.size(), 1u) << testing::PrintToString(followCounts);
    }
  }
  // A run that starts where the last one ended carries the design on.
  const std::vector<Block> whole = MakeSchedule(4, 8, 0);
  const std::vector<Block> first = MakeSchedule(4, 3, 0), rest = MakeSchedule(4, 5, 0, 3);
  for (std::size_t i = 0; i < whole.size(); ++i)
    EXPECT_EQ(whole[i].method, (i < first.size() ? first[i] : rest[i - first.size()]).method) << i;
  EXPECT_TRUE(MakeSchedule(0, 5, 1).empty());
  EXPECT_TRUE(MakeSchedule(4, 0, 0).empty());
  EXPECT_TRUE(MakeSchedule(4, -1, 0).empty());
}

TEST(BenchIntervals, RunValuesSplitTheBlocksIntoRunsAndKeepWhatIsAsked) {
  const std::vector<double> values = {1, 2, 3, 4, kNaN, 6, 7, 8, 9};
  struct Case {
    const char *what;
    std::vector<int> runs;
    std::vector<bool> keep;
    int least;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"three runs, the NaN left out", {3, 3, 3}, {}, 1, {2, 5, 8}},
      {"lengths that do not add up: one run", {3, 3, 2}, {}, 1, {5}},
      {"no lengths: one run", {}, {}, 1, {5}},
      {"a run cut short", {4, 2, 3}, {}, 1, {2.5, 6, 8}},
      {"kept blocks only",
       {3, 3, 3},
       {true, false, true, true, true, false, false, true, true},
       1,
       {2, 4, 8.5}},
      {"a run with too few values gives none",
       {3, 3, 3},
       {true, true, true, false, true, true, true, true, true},
       2,
       {2, 8}},
      {"a keep list of another length keeps all", {3, 3, 3}, {false}, 1, {2, 5, 8}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunValues(values, c.runs, c.keep, c.least), c.expected);
  }
}

TEST(BenchIntervals, StudentsIntervalOverRunsAndWelchsBetweenTwoSets) {
  struct Case {
    const char *what;
    std::vector<double> a, b; // Log values; b empty: LogMeanInterval of a.
    double value, low, high;  // NaN: not estimated.
    int samples;
  };
  const double l = std::log(1.03);
  const Case cases[] = {
      {"one run: a value, no interval", {l}, {}, 1.03, kNaN, kNaN, 1},
      {"no runs", {}, {}, kNaN, kNaN, kNaN, 0},
      {"identical runs: no width", {l, l, l, l}, {}, 1.03, 1.03, 1.03, 4},
      // mean 0.02, sd 0.01, t(2) 4.303: half width 0.02484 in logs.
      {"three runs",
       {0.01, 0.02, 0.03},
       {},
       std::exp(0.02),
       std::exp(0.02 - 0.024843),
       std::exp(0.02 + 0.024843),
       3},
      {"NaN left out",
       {0.01, kNaN, 0.02, 0.03},
       {},
       std::exp(0.02),
       std::exp(0.02 - 0.024843),
       std::exp(0.02 + 0.024843),
       3},
      // Welch: both sides without spread, 3 % apart.
      {"two steady sets", {l, l, l}, {0, 0, 0, 0}, 1.03, 1.03, 1.03, 3},
      {"a set of one", {l}, {0, 0}, 1.03, kNaN, kNaN, 1},
      {"an empty set", {}, {0, 0}, kNaN, kNaN, kNaN, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Interval interval = c.b.empty() ? LogMeanInterval(c.a) : WelchLogInterval(c.a, c.b);
    for (const auto &[got, want] :
         {std::pair{interval.value, c.value}, {interval.low, c.low}, {interval.high, c.high}})
      if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << got;
      else
        EXPECT_NEAR(got, want, 1e-5);
    EXPECT_EQ(interval.samples, c.samples);
  }
  // Welch against two noisy sets: sd 0.01 and 0.03 over 4 and 6 runs, 2.5 % apart.
  const Interval welch = WelchLogInterval({0.035, 0.025, 0.015, 0.025}, {0.0, 0.03, -0.03, 0.03, -0.03, 0.0});
  const double se = std::sqrt(0.0002 / 3 / 4 + 0.00072 / 6);
  EXPECT_NEAR(std::log(welch.value), 0.025, 1e-9);
  EXPECT_NEAR(std::log(welch.high / welch.value), StudentT95(6) * se, 1e-9); // Welch's df: 6.3.
  // Each set's mean is further off by a known 1 % (two processes' own luck): added to both variances,
  // with more degrees of freedom, as that part is not estimated.
  const Interval lucky =
      WelchLogInterval({0.035, 0.025, 0.015, 0.025}, {0.0, 0.03, -0.03, 0.03, -0.03, 0.0}, 0.01);
  const double varA = 0.0002 / 3 / 4, varB = 0.00072 / 6, known = 2 * 0.01 * 0.01;
  const double df = (varA + varB + known) * (varA + varB + known) / (varA * varA / 3 + varB * varB / 5);
  EXPECT_NEAR(std::log(lucky.value), 0.025, 1e-9);
  EXPECT_NEAR(std::log(lucky.high / lucky.value),
              StudentT95(static_cast<int>(df)) * std::sqrt(varA + varB + known), 1e-9);
  EXPECT_GT(df, 6.3);
  EXPECT_DOUBLE_EQ(StudentT95(1), 12.706);
  EXPECT_DOUBLE_EQ(StudentT95(30), 2.042);
  EXPECT_NEAR(StudentT95(60), 2.000, 0.002);
  EXPECT_NEAR(StudentT95(1000), 1.962, 0.002);
}

TEST(BenchIntervals, RunsThatDisagreeWidenTheInterval) {
  // Three runs whose rounds agree within each run and whose levels differ by 8 %: over the runs
  // the interval shows it; the rounds taken as if independent would not.
  std::vector<double> logs;
  const std::vector<int> runs = {10, 10, 6};
  for (double level : {1.05, 0.97, 1.04})
    for (int i = 0; i < (level == 1.04 ? 6 : 10); ++i)
      logs.push_back(std::log(level * (1.0 + 0.001 * (i % 3))));
  const Interval overRuns = LogMeanInterval(RunValues(logs, runs));
  const Interval overRounds = LogMeanInterval(logs);
  EXPECT_EQ(overRuns.samples, 3);
  EXPECT_EQ(overRounds.samples, 26);
  EXPECT_LT(overRuns.low, 0.98);
  EXPECT_EQ(Judge(overRuns).verdict, Verdict::Inconclusive); // +-11 %: it cannot tell.
  EXPECT_GT(overRounds.low, 1.0); // What an interval over rounds would wrongly call.
  // The same blocks give the same interval: nothing is random.
  EXPECT_EQ(LogMeanInterval(RunValues(logs, runs)).low, overRuns.low);
}

TEST(BenchIntervals, FewIndependentPairsGetStudentsInterval) {
  struct Case {
    const char *what;
    std::vector<double> a, b;
    double ratio, low, high; // NaN: not estimated.
    Verdict verdict;
  };
  const Case cases[] = {
      {"identical pairs", {4, 5, 6}, {4, 5, 6}, 1.0, 1.0, 1.0, Verdict::Same},
      {"the same ratio in every pair", {4, 5, 6}, {5, 6.25, 7.5}, 0.8, 0.8, 0.8, Verdict::Faster},
      // Three pairs all above 1 but scattered: t with 2 degrees of freedom holds 1.
      {"three scattered pairs", {1.01, 1.03, 1.05}, {1, 1, 1}, kNaN, kNaN, kNaN, Verdict::Same},
      {"three close pairs, 20 % apart", {0.79, 0.80, 0.81}, {1, 1, 1}, kNaN, kNaN, kNaN, Verdict::Faster},
      {"two pairs: too few to judge", {0.79, 0.80}, {1, 1}, kNaN, kNaN, kNaN, Verdict::Inconclusive},
      {"one pair", {2}, {1}, 2.0, kNaN, kNaN, Verdict::Inconclusive},
      {"nothing", {}, {}, kNaN, kNaN, kNaN, Verdict::Inconclusive},
      {"zeros and NaN left out", {0, kNaN, 2, 2, 2}, {1, 1, 1, 1, 1}, 2.0, 2.0, 2.0, Verdict::Slower},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Interval interval = PairedLogRatio(c.a, c.b);
    if (!std::isnan(c.ratio)) {
      EXPECT_NEAR(interval.value, c.ratio, 1e-12);
      if (std::isnan(c.low)) {
        EXPECT_TRUE(std::isnan(interval.low));
      } else {
        EXPECT_NEAR(interval.low, c.low, 1e-12);
        EXPECT_NEAR(interval.high, c.high, 1e-12);
      }
    }
    EXPECT_EQ(Judge(interval).verdict, c.verdict)
        << interval.value << " [" << interval.low << ", " << interval.high << "]";
  }
  // The three scattered pairs: log ratios 0.00995, 0.02956, 0.04879, sd 0.01942, t 4.303.
  const Interval scattered = PairedLogRatio({1.01, 1.03, 1.05}, {1, 1, 1});
  EXPECT_NEAR(std::log(scattered.high / scattered.value), 4.303 * 0.019420 / std::sqrt(3.0), 1e-4);
}

TEST(BenchIntervals, ResolutionAndHowManyMoreSamples) {
  // Ties on a coarse clock: no interval narrower than the clock's step.
  const Interval tied = AtLeastAsWideAs({1.0, 1.0, 1.0, 6}, 0.04);
  EXPECT_NEAR(tied.low, 1 / 1.04, 1e-12);
  EXPECT_NEAR(tied.high, 1.04, 1e-12);
  const Interval wide = AtLeastAsWideAs({1.0, 0.9, 1.1, 6}, 0.04);
  EXPECT_DOUBLE_EQ(wide.low, 0.9);
  EXPECT_DOUBLE_EQ(wide.high, 1.1);
  EXPECT_TRUE(std::isnan(AtLeastAsWideAs({1.2, kNaN, kNaN, 1}, 0.04).low));

  EXPECT_NEAR(RelativeHalfWidth({1.0, 0.95, 1.02, 4}), 1.0 / 0.95 - 1.0, 1e-12); // The wider side.
  EXPECT_TRUE(std::isnan(RelativeHalfWidth({1.0, kNaN, kNaN, 1})));
  // An interval of +-14 % over 6 samples: +-10 % needs about twice as many (t falls too).
  const Interval sixRuns = LogMeanInterval({0.1, -0.1, 0.15, -0.15, 0.05, -0.05});
  const int needed = SamplesNeeded(sixRuns, 0.10);
  EXPECT_GT(needed, 6);
  EXPECT_LE(needed, 14);
  EXPECT_EQ(SamplesNeeded(sixRuns, 0.5), 6); // Narrow enough already.
  EXPECT_EQ(SamplesNeeded({1.2, kNaN, kNaN, 1}, 0.10), kLeastSamples);
}

TEST(BenchVerdict, RuleAndFailOnSlowersStatus) {
  struct Case {
    Interval interval;
    Verdict verdict;
  };
  const Case cases[] = {
      {{1.05, 1.02, 1.08, 4}, Verdict::Slower},         {{0.95, 0.92, 0.98, 4}, Verdict::Faster},
      {{1.05, 0.99, 1.10, 4}, Verdict::Same},    // The interval holds 1 and is narrow enough.
      {{1.008, 1.005, 1.011, 4}, Verdict::Same}, // Excludes 1, but under 1 %.
      {{0.992, 0.990, 0.995, 4}, Verdict::Same},        {{1.0, 1.0, 1.0, 4}, Verdict::Same},
      {{1.30, 1.10, 1.55, 4}, Verdict::Slower},         // Wide, but far from 1: still told.
      {{1.0, 0.86, 1.16, 6}, Verdict::Inconclusive},    // Holds 1, but could hide 14 %.
      {{2.69, 0.722, 10.02, 6}, Verdict::Inconclusive}, // LP_NUM_THREADS=1 against all, too few runs.
      {{1.0, 0.003, 805.0, 2}, Verdict::Inconclusive},  // Two pairs.
      {{1.05, 1.02, 1.08, 2}, Verdict::Inconclusive},   // Narrow, but two samples say little of it.
      {{1.2, kNaN, kNaN, 1}, Verdict::Inconclusive},    // No interval: no claim.
      {{kNaN, kNaN, kNaN, 0}, Verdict::Inconclusive},   // Nothing measured.
      {{kNaN, kNaN, kNaN, 6}, Verdict::Inconclusive},   // A NaN ratio.
  };
  for (const Case &c : cases) {
    const Judgement judgement = Judge(c.interval);
    EXPECT_EQ(judgement.verdict, c.verdict) << c.interval.value << " [" << c.interval.low << ", "
                                            << c.interval.high << "] " << c.interval.samples;
    EXPECT_EQ(judgement.reason.empty(), c.verdict != Verdict::Inconclusive) << judgement.reason;
  }
  EXPECT_EQ(Judge({1.0, 0.86, 1.16, 6}).reason, "interval +-16 %");
  EXPECT_EQ(Judge({1.05, 1.02, 1.08, 2}).reason, "too few runs");
  EXPECT_EQ(JudgementText({Verdict::Inconclusive, "contention"}), "inconclusive (contention)");
  EXPECT_EQ(JudgementText({Verdict::Slower, ""}), "slower");
  EXPECT_STREQ(VerdictName(Verdict::Same), "same");
  EXPECT_STREQ(VerdictName(Verdict::Faster), "faster");

  auto row = [](Verdict verdict, bool judged = true, bool together = false) {
    ComparisonRow r;
    r.judgement.verdict = verdict;
    r.judged = judged;
    r.slowerTogether = together;
    return r;
  };
  const std::vector<ComparisonRow> calm = {row(Verdict::Same), row(Verdict::Faster),
                                           row(Verdict::Inconclusive), row(Verdict::Slower, false)};
  const std::vector<ComparisonRow> chance = {row(Verdict::Same), row(Verdict::Slower)};
  const std::vector<ComparisonRow> worse = {row(Verdict::Same), row(Verdict::Slower, true, true),
                                            row(Verdict::Inconclusive)};
  EXPECT_EQ(ComparisonExitStatus(calm, true), 0);   // Inconclusive and the machine's rows do not fail.
  EXPECT_EQ(ComparisonExitStatus(chance, true), 0); // Slower alone, not taken together.
  EXPECT_EQ(ComparisonExitStatus(worse, true), kExitSlower);
  EXPECT_EQ(kExitSlower, 3);
  EXPECT_EQ(ComparisonExitStatus(worse, false), 0);
  EXPECT_EQ(ComparisonExitStatus({}, true), 0);
}

TEST(BenchVerdict, StudentsQuantileAtAnyLevel) {
  struct Case {
    double alpha;
    int df;
    double t; // Published two-sided quantiles.
  };
  const Case cases[] = {
      {0.05, 1, 12.7062}, {0.05, 2, 4.3027},   {0.05, 5, 2.5706},   {0.05, 24, 2.0639}, {0.01, 1, 63.6567},
      {0.01, 10, 3.1693}, {0.001, 3, 12.9240}, {0.001, 30, 3.6460}, {0.10, 7, 1.8946},  {0.05, 1000, 1.9623},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(StudentTQuantile(c.alpha, c.df), c.t, 2e-4 * c.t) << c.alpha << " " << c.df;
  for (int df = 1; df <= 30; ++df) // The table of 95 % quantiles agrees with it.
    EXPECT_NEAR(StudentTQuantile(0.05, df), StudentT95(df), 1e-3) << df;
  EXPECT_GT(StudentTQuantile(0.05 / 64, 24), StudentTQuantile(0.05 / 12, 24));
}

// Twelve cases judged at 95 % each: about every third run of unchanged code calls one of them slower
// by chance. Taken together each interval is widened for all twelve, and only what still stands
// out fails --fail-on-slower.
TEST(BenchVerdict, SlowerTakenTogetherWithEveryCaseJudged) {
  // 20 independent samples; a log interval of +-2.5 % at 95 %.
  const double half = 0.025;
  auto interval = [&](double ratio) {
    return Interval{ratio, ratio * std::exp(-half), ratio * std::exp(half), 20};
  };
  struct Case {
    const char *what;
    double ratio;  // The one slower row's, beside eleven rows of 1.
    double band;   // The machine's band in its scenario.
    bool judged;   // Whether the other eleven are judged.
    bool together; // Slower taken together.
  };
  const Case cases[] = {
      {"just past 1 at 95 %: a chance among twelve", 1.03, 1.0, true, false},
      {"past 1 for all twelve", 1.08, 1.0, true, true},
      {"alone, nothing to widen for", 1.03, 1.0, false, true},
      {"past 1 together, but within the machine's band", 1.10, 1.06, true, false},
      {"past the band together too", 1.14, 1.06, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ComparisonRow> rows(12);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i].method = std::to_string(i);
      rows[i].ratio = interval(i == 0 ? c.ratio : 1.0);
      rows[i].judged = i == 0 || c.judged;
      rows[i].judgement = Judge(rows[i].ratio);
    }
    rows[0].band = c.band;
    ASSERT_EQ(rows[0].judgement.verdict, Verdict::Slower);
    MarkSlowerTogether(rows);
    EXPECT_EQ(rows[0].slowerTogether, c.together);
    for (std::size_t i = 1; i < rows.size(); ++i)
      EXPECT_FALSE(rows[i].slowerTogether) << i;
    EXPECT_EQ(ComparisonExitStatus(rows, true), c.together ? kExitSlower : 0);
  }
  // The widening keeps the value and grows both sides alike on the log scale.
  const Interval wide = Simultaneous(interval(1.0), 12);
  EXPECT_DOUBLE_EQ(wide.value, 1.0);
  EXPECT_NEAR(std::log(wide.high), -std::log(wide.low), 1e-12);
  EXPECT_NEAR(std::log(wide.high) / half, StudentTQuantile(0.05 / 12, 19) / StudentT95(19), 1e-9);
  EXPECT_TRUE(std::isnan(Simultaneous({1.2, kNaN, kNaN, 1}, 12).low)); // No interval stays none.
  EXPECT_DOUBLE_EQ(Simultaneous(interval(1.0), 1).high, interval(1.0).high);
}

} // namespace
