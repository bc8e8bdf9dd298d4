// Statistics of frame times and ratios between them, and the verdicts drawn from them: portable, no
// display needed.
//
// The unit of every interval is a repetition that is independent of the others: a run of a
// scenario's schedule in one process (its rounds share the machine's state of those seconds, so
// they are not independent of each other), or a pair of processes of --versus. Each run gives one
// value, the trimmed mean of its rounds' log ratios (method over reference in the same round); the
// interval is Student's t over those values. Nothing is random, so the same blocks always give the
// same interval.
#pragma once

#include <string>
#include <vector>

// Order statistics and moments of one set of samples (milliseconds). Percentiles interpolate
// linearly between the two nearest ranks, so min <= p5 <= median <= p95 <= p99 <= max always.
struct Summary {
  int count = 0;
  double mean = 0.0;
  double median = 0.0;
  double p5 = 0.0;
  double p95 = 0.0;
  double p99 = 0.0;
  double min = 0.0;
  double max = 0.0;
  double stddev = 0.0; // Sample standard deviation (n - 1); 0 for fewer than two samples.
};

// The q-quantile (0..1) of ascending samples, interpolated linearly between the two nearest ranks;
// 0 for none.
double Quantile(const std::vector<double> &sorted, double q);

// The median of the samples, in any order; NaN for none.
double Median(std::vector<double> samples);

Summary Summarize(std::vector<double> samples);

// (largest - smallest) / median of the per-run medians, in percent: how far apart repeated runs of
// one case landed. 0 for fewer than two runs.
double MedianSpreadPercent(const std::vector<double> &runMedians);

// Share of the values cut from each end by TrimmedMean: a round disturbed by a burst of other work
// moves a run's value no more than an undisturbed one.
constexpr double kTrimmedShare = 0.2;

// The mean of the values without the floor(n x kTrimmedShare) smallest and as many largest; NaN for
// none.
double TrimmedMean(std::vector<double> values);

// A value (a ratio, or milliseconds) with its 95 % interval, low <= value <= high, and how many
// independent samples (runs or pairs of processes) it rests on. NaN throughout where nothing was
// measured; low and high NaN where one sample gives a value but no interval.
struct Interval {
  double value;
  double low;
  double high;
  int samples = 0;
};

Interval NoInterval();

// The values of each run: the runs split the blocks into consecutive groups of the lengths in
// runBlocks (one group where they do not add up), and each run gives the trimmed mean of its values
// that are finite and kept (keep empty: all kept). A run with fewer than `least` such values gives
// none.
std::vector<double> RunValues(const std::vector<double> &values, const std::vector<int> &runBlocks,
                              const std::vector<bool> &keep = {}, int least = 1);

// exp of the mean of the logarithms with Student's t interval over them: one log value per
// independent sample.
Interval LogMeanInterval(const std::vector<double> &logs);

// Two independent sets of per-run log values (two processes or files): exp(mean(a) - mean(b)),
// Welch's interval (Student's t with the Welch-Satterthwaite degrees of freedom, rounded down).
// `setSpread` is how far one set's mean lies from its true value beyond what its own values show,
// as a standard deviation on the log scale (the runs of one process share that process's luck);
// it is added to each side's variance.
Interval WelchLogInterval(const std::vector<double> &a, const std::vector<double> &b, double setSpread = 0.0);

// a[i] against b[i] for a few independent pairs, such as processes run alternately (the shorter
// list sets the count; pairs where either value is not a positive number are left out):
// LogMeanInterval of log(a[i] / b[i]).
Interval PairedLogRatio(const std::vector<double> &a, const std::vector<double> &b);

// The interval made at least as wide as the measurement can resolve: a time known to `resolution`
// (relative, such as the clock's tick over the time measured) cannot give a ratio known better.
Interval AtLeastAsWideAs(Interval interval, double resolution);

// The two-sided 95 % quantile of Student's t with the given degrees of freedom (at least 1).
double StudentT95(int degreesOfFreedom);

// The two-sided quantile of Student's t for any level: t with P(|T| > t) = alpha (0 < alpha < 1),
// exact to 1e-9 relative; StudentT95 is its table for alpha 0.05.
double StudentTQuantile(double alpha, int degreesOfFreedom);

// The interval's half width relative to its value, the wider side, as a fraction (0.05 for
// +-5 %); NaN without an interval.
double RelativeHalfWidth(const Interval &interval);

// How many samples in all an interval like this one needs for a relative half width of `target`,
// taking its spread as what further samples would show; at least its own count, at most 10000.
int SamplesNeeded(const Interval &interval, double target);

enum class Verdict { Same, Slower, Faster, Inconclusive };

// Changes smaller than this fraction are not called, however narrow their interval.
constexpr double kNoiseFloor = 0.01;
// "same" is said only of an interval no wider than this either side: a wider one cannot tell a
// change of that size from none.
constexpr double kSameHalfWidth = 0.10;
// Fewer independent samples than this give no verdict: with two, Student's t is 12.7 and its
// interval says little about the spread it rests on.
constexpr int kLeastSamples = 3;

struct Judgement {
  Verdict verdict = Verdict::Inconclusive;
  std::string reason; // Why it is inconclusive; empty otherwise.
};

// A ratio (this / other): slower or faster when its interval excludes 1 and it differs from 1 by
// more than kNoiseFloor (above 1 this side is slower); same when it holds 1 (or excludes it by less
// than the floor) and is no wider than kSameHalfWidth either side; inconclusive otherwise, and
// always without a ratio, an interval or kLeastSamples samples.
Judgement Judge(const Interval &interval);

// The interval widened from 95 % to a simultaneous one for `cases` verdicts drawn together
// (Bonferroni: each at 1 - 0.05 / cases), about its value on the log scale. Its degrees of freedom
// are taken as its samples less one, never more than the interval had (Welch's lie between that and
// twice as many), so it comes out no narrower than Bonferroni's.
Interval Simultaneous(const Interval &interval, int cases);

// "same", "slower", "faster", "inconclusive"; with the reason: "inconclusive (contention)".
const char *VerdictName(Verdict verdict);
std::string JudgementText(const Judgement &judgement);
