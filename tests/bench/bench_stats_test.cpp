// korvale-bench's statistics and schedule: the order in which methods take turns, the intervals
// of their ratios and the verdicts drawn from them. Fixed samples only: nothing here is timed.
#include "compare.h"
#include "options.h"
#include "schedule.h"
#include "stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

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
}

TEST(BenchSchedule, EveryMethodAsOftenTheOrderRotatedWarmupApart) {
  struct Case {
    int methods, rounds, warmup;
  };
  for (const Case c : {Case{8, 15, 1}, Case{7, 7, 0}, Case{3, 10, 2}, Case{1, 4, 1}, Case{5, 1, 3}}) {
    SCOPED_TRACE(std::to_string(c.methods) + " methods, " + std::to_string(c.rounds) + " rounds, " +
                 std::to_string(c.warmup) + " warm-up");
    const std::vector<Block> blocks = MakeSchedule(c.methods, c.rounds, c.warmup);
    ASSERT_EQ(int(blocks.size()), c.methods * (c.rounds + c.warmup));
    std::map<int, int> timed, warmup;
    std::map<int, int> firstOfRound;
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
        firstOfRound[b.round] = b.method;
      // Each round holds every method once: the slots of a round are a rotation.
      EXPECT_EQ(b.method, (firstOfRound[b.round] + b.slot) % c.methods);
    }
    for (int m = 0; m < c.methods; ++m) {
      EXPECT_EQ(timed[m], c.rounds) << "method " << m;
      EXPECT_EQ(warmup[m], c.warmup) << "method " << m;
    }
    // The order moves on by one every round, so that the first place goes round the methods.
    for (const auto &[round, method] : firstOfRound)
      EXPECT_EQ(method, round % c.methods) << "round " << round;
  }
  EXPECT_TRUE(MakeSchedule(0, 5, 1).empty());
  EXPECT_TRUE(MakeSchedule(4, 0, 0).empty());
  EXPECT_TRUE(MakeSchedule(4, -1, 0).empty());
}

// Per-round times of a baseline on a machine whose load comes and goes: from 8 ms to 12 ms and
// back, with a burst in round 5.
std::vector<double> Drifting(int rounds) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i)
    times.push_back(10.0 + 2.0 * std::sin(i * 0.7) + (i == 5 ? 6.0 : 0.0));
  return times;
}

std::vector<double> Scaled(const std::vector<double> &times, double factor, double shift = 0.0) {
  std::vector<double> out;
  for (double t : times)
    out.push_back(t * factor + shift);
  return out;
}

TEST(BenchIntervals, FixedSamples) {
  const double nan = std::nan("");
  const std::vector<double> base = Drifting(20);
  struct Case {
    const char *what;
    std::vector<double> a, b;
    bool paired;
    double ratio;   // NaN: not estimated.
    bool zeroWidth; // low == ratio == high.
    bool intervalKnown;
    Verdict verdict;
  };
  const Case cases[] = {
      {"identical samples, paired", base, base, true, 1.0, true, true, Verdict::Same},
      {"identical constant samples, unpaired", std::vector<double>(9, 4.0), std::vector<double>(12, 4.0),
       false, 1.0, true, true, Verdict::Same},
      {"the same noisy samples, unpaired", base, base, false, 1.0, false, true, Verdict::Same},
      {"a constant shift of 0.5 ms, paired", Scaled(base, 1.0, 0.5), base, true, nan, false, true,
       Verdict::Slower},
      {"3 % slower in every round, paired", Scaled(base, 1.03), base, true, 1.03, false, true,
       Verdict::Slower},
      {"20 % faster, unpaired", Scaled(std::vector<double>(10, 5.0), 0.8, 0.0), std::vector<double>(10, 5.0),
       false, 0.8, true, true, Verdict::Faster},
      {"two samples with wide noise, paired",
       {10.0, 30.0},
       {30.0, 10.0},
       true,
       nan,
       false,
       true,
       Verdict::Same},
      {"two samples with wide noise, unpaired",
       {10.0, 30.0},
       {12.0, 28.0},
       false,
       nan,
       false,
       true,
       Verdict::Same},
      {"0.5 % slower, exactly: below the floor", Scaled(base, 1.005), base, true, 1.005, false, true,
       Verdict::Same},
      {"one round: a ratio, no interval", {12.0}, {10.0}, true, 1.2, false, false, Verdict::Same},
      {"nothing measured", {}, {}, true, nan, false, false, Verdict::Same},
      {"only zero times", {0.0, 0.0}, {1.0, 1.0}, false, nan, false, false, Verdict::Same},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const RatioInterval interval = c.paired ? PairedRatio(c.a, c.b) : UnpairedRatio(c.a, c.b);
    if (!std::isnan(c.ratio)) {
      EXPECT_NEAR(interval.ratio, c.ratio, 1e-12);
    }
    if (c.intervalKnown) {
      EXPECT_LE(interval.low, interval.ratio);
      EXPECT_GE(interval.high, interval.ratio);
      if (c.zeroWidth) {
        EXPECT_DOUBLE_EQ(interval.low, interval.ratio);
        EXPECT_DOUBLE_EQ(interval.high, interval.ratio);
      } else if (c.verdict == Verdict::Same && std::fabs(interval.ratio - 1.0) > 0.01) {
        EXPECT_LE(interval.low, 1.0); // Wide enough to hold 1: no change is claimed.
        EXPECT_GE(interval.high, 1.0);
      }
    } else {
      EXPECT_TRUE(std::isnan(interval.low));
      EXPECT_TRUE(std::isnan(interval.high));
    }
    if (c.verdict == Verdict::Slower) {
      EXPECT_GT(interval.low, 1.0);
    }
    EXPECT_EQ(Judge(interval), c.verdict)
        << interval.ratio << " [" << interval.low << ", " << interval.high << "]";
  }
}

TEST(BenchIntervals, PairingCancelsTheMachinesDriftAndRepeatsExactly) {
  // A method 3 % slower than its baseline round by round, while the machine moves both by up to 80 %.
  const std::vector<double> base = Drifting(30);
  const std::vector<double> method = Scaled(base, 1.03);
  const RatioInterval paired = PairedRatio(method, base);
  const RatioInterval unpaired = UnpairedRatio(method, base);
  EXPECT_EQ(Judge(paired), Verdict::Slower);
  EXPECT_LT(paired.high - paired.low, 1e-9); // Every round says 1.03.
  // Taken as two independent sets the drift swamps it.
  EXPECT_EQ(Judge(unpaired), Verdict::Same);
  EXPECT_GT(unpaired.high - unpaired.low, 0.1);

  // The same samples give the same interval, call after call.
  std::vector<double> noisy = base;
  for (std::size_t i = 0; i < noisy.size(); ++i)
    noisy[i] *= 1.0 + 0.04 * std::cos(i * 2.3);
  for (int repeat = 0; repeat < 3; ++repeat) {
    const RatioInterval again = UnpairedRatio(noisy, base);
    const RatioInterval first = UnpairedRatio(noisy, base);
    EXPECT_EQ(again.low, first.low);
    EXPECT_EQ(again.high, first.high);
    EXPECT_EQ(PairedRatio(noisy, base).low, PairedRatio(noisy, base).low);
  }
  // Pairs beyond the shorter list are ignored.
  EXPECT_DOUBLE_EQ(PairedRatio({2.0, 2.0, 100.0}, {1.0, 1.0}).ratio, 2.0);
}

TEST(BenchIntervals, RunsThatDisagreeWidenTheInterval) {
  // Three runs, the last cut short as --seconds does: within each the ratio holds still, between
  // them it moves by 8 %.
  struct Run {
    double level;
    int rounds;
  };
  const struct Case {
    const char *what;
    std::vector<Run> runs;
  } cases[] = {
      {"equal runs", {{1.05, 10}, {0.97, 10}, {1.04, 10}}},
      {"the disagreeing run shorter", {{1.05, 10}, {0.97, 6}, {1.04, 10}}},
      {"the last run shorter", {{1.05, 10}, {1.04, 10}, {0.97, 6}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> method, base;
    std::vector<int> runBlocks;
    for (const Run &run : c.runs) {
      runBlocks.push_back(run.rounds);
      for (int i = 0; i < run.rounds; ++i) {
        base.push_back(10.0 + i);
        method.push_back((10.0 + i) * run.level * (1.0 + 0.001 * (i % 3)));
      }
    }
    // Taken as independent rounds, the two runs that agree outvote the third.
    const RatioInterval rounds = PairedRatio(method, base);
    EXPECT_EQ(Judge(rounds), Verdict::Slower);
    const RatioInterval runs = PairedRatio(method, base, runBlocks);
    EXPECT_DOUBLE_EQ(runs.ratio, rounds.ratio);
    EXPECT_LT(runs.low, 0.98);
    EXPECT_EQ(Judge(runs), Verdict::Same);
    // Lengths that do not add up to the rounds: taken as one run.
    std::vector<int> wrong = runBlocks;
    wrong.back() += 1;
    EXPECT_EQ(PairedRatio(method, base, wrong).low, rounds.low);
    EXPECT_EQ(PairedRatio(method, base, {}).low, rounds.low);

    // The same between two sets, run by run on each side.
    std::vector<double> ours;
    for (std::size_t i = 0; i < method.size(); ++i)
      ours.push_back(method[i] / base[i]);
    const std::vector<double> theirs(30, 1.0);
    const std::vector<int> theirRuns{10, 10, 10};
    EXPECT_EQ(Judge(UnpairedRatio(ours, theirs)), Verdict::Slower);
    EXPECT_EQ(Judge(UnpairedRatio(ours, theirs, runBlocks, theirRuns)), Verdict::Same);
    EXPECT_EQ(Judge(UnpairedRatio(ours, theirs, {}, theirRuns)),
              Verdict::Slower); // Only this side's runs disagree.
    EXPECT_EQ(Judge(UnpairedRatio(ours, theirs, runBlocks, {})), Verdict::Same);
  }
  EXPECT_EQ(EqualRuns(30, 3), (std::vector<int>{10, 10, 10}));
  EXPECT_TRUE(EqualRuns(30, 7).empty());
  EXPECT_TRUE(EqualRuns(30, 1).empty());
}

TEST(BenchIntervals, FewIndependentPairsGetStudentsInterval) {
  struct Case {
    const char *what;
    std::vector<double> a, b;
    double ratio, low, high; // NaN: not estimated.
    Verdict verdict;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"identical pairs", {4, 5, 6}, {4, 5, 6}, 1.0, 1.0, 1.0, Verdict::Same},
      {"the same ratio in every pair", {4, 5, 6}, {5, 6.25, 7.5}, 0.8, 0.8, 0.8, Verdict::Faster},
      // Three pairs all above 1 but scattered: a bootstrap would call it, t with 2 degrees of
      // freedom does not.
      {"three scattered pairs", {1.01, 1.03, 1.05}, {1, 1, 1}, nan, nan, nan, Verdict::Same},
      {"three close pairs, 20 % apart", {0.79, 0.80, 0.81}, {1, 1, 1}, nan, nan, nan, Verdict::Faster},
      {"one pair", {2}, {1}, 2.0, nan, nan, Verdict::Same},
      {"nothing", {}, {}, nan, nan, nan, Verdict::Same},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const RatioInterval interval = PairedLogRatio(c.a, c.b);
    if (!std::isnan(c.ratio)) {
      EXPECT_NEAR(interval.ratio, c.ratio, 1e-12);
      if (std::isnan(c.low)) {
        EXPECT_TRUE(std::isnan(interval.low));
      } else {
        EXPECT_NEAR(interval.low, c.low, 1e-12);
        EXPECT_NEAR(interval.high, c.high, 1e-12);
      }
    }
    EXPECT_EQ(Judge(interval), c.verdict)
        << interval.ratio << " [" << interval.low << ", " << interval.high << "]";
  }
  // The three scattered pairs: log ratios 0.00995, 0.02956, 0.04879, sd 0.01942, t 4.303.
  const RatioInterval scattered = PairedLogRatio({1.01, 1.03, 1.05}, {1, 1, 1});
  EXPECT_NEAR(std::log(scattered.high / scattered.ratio), 4.303 * 0.019420 / std::sqrt(3.0), 1e-4);
  EXPECT_DOUBLE_EQ(StudentT95(1), 12.706);
  EXPECT_DOUBLE_EQ(StudentT95(30), 2.042);
  EXPECT_NEAR(StudentT95(60), 2.000, 0.002);
  EXPECT_NEAR(StudentT95(1000), 1.962, 0.002);
}

TEST(BenchVerdict, RuleAndFailOnSlowersStatus) {
  const double nan = std::nan("");
  struct Case {
    RatioInterval interval;
    Verdict verdict;
  };
  const Case cases[] = {
      {{1.05, 1.02, 1.08}, Verdict::Slower},  {{0.95, 0.92, 0.98}, Verdict::Faster},
      {{1.05, 0.99, 1.10}, Verdict::Same},    // The interval holds 1.
      {{1.008, 1.005, 1.011}, Verdict::Same}, // Excludes 1, but under 1 %.
      {{0.992, 0.990, 0.995}, Verdict::Same}, {{1.0, 1.0, 1.0}, Verdict::Same},
      {{1.2, nan, nan}, Verdict::Same}, // No interval: no claim.
      {{nan, nan, nan}, Verdict::Same},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Judge(c.interval), c.verdict)
        << c.interval.ratio << " [" << c.interval.low << ", " << c.interval.high << "]";
  EXPECT_STREQ(VerdictName(Verdict::Same), "same");
  EXPECT_STREQ(VerdictName(Verdict::Slower), "slower");
  EXPECT_STREQ(VerdictName(Verdict::Faster), "faster");

  auto row = [](Verdict verdict) {
    ComparisonRow r;
    r.verdict = verdict;
    return r;
  };
  const std::vector<ComparisonRow> calm = {row(Verdict::Same), row(Verdict::Faster)};
  const std::vector<ComparisonRow> worse = {row(Verdict::Same), row(Verdict::Slower), row(Verdict::Faster)};
  EXPECT_EQ(ComparisonExitStatus(calm, true), 0);
  EXPECT_EQ(ComparisonExitStatus(worse, true), kExitSlower);
  EXPECT_EQ(kExitSlower, 3);
  EXPECT_EQ(ComparisonExitStatus(worse, false), 0);
  EXPECT_EQ(ComparisonExitStatus({}, true), 0);
}

} // namespace
