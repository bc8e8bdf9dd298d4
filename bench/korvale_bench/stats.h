// Statistics of frame times and ratios between them: portable, no display needed.
#pragma once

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

// A ratio of frame times with its 95 % interval, low <= ratio <= high. NaN throughout where it
// could not be estimated (no usable samples); low and high NaN where one sample gives a ratio but
// no interval.
struct RatioInterval {
  double ratio = 1.0;
  double low = 1.0;
  double high = 1.0;
};

// Bootstrap resamples behind every interval; the generator's seed is fixed, so the same samples
// always give the same interval.
constexpr int kBootstrapResamples = 2000;

// a against b where a[i] and b[i] were measured in the same round (the shorter list sets the
// count): the median of the per-round ratios a[i] / b[i], its interval from a bootstrap over the
// rounds. Pairing cancels what a round did to both, such as a burst of load.
//
// runBlocks splits the rounds into consecutive runs of those lengths (a run stopped by --seconds
// may hold fewer than the others): the bootstrap then draws runs, then rounds within each, so that
// runs which disagree with each other widen the interval, as a repetition of the whole measurement
// would show. Rounds of one run are not independent of each other; taken as if they were, the
// interval comes out too narrow. Empty, or lengths that do not add up to the rounds: one run.
RatioInterval PairedRatio(const std::vector<double> &a, const std::vector<double> &b,
                          const std::vector<int> &runBlocks = {});

// a against b from two independent sets (two processes or files): median(a) / median(b), its
// interval from a bootstrap that resamples each side's values on its own; runsA and runsB as
// runBlocks above, for each side.
RatioInterval UnpairedRatio(const std::vector<double> &a, const std::vector<double> &b,
                            const std::vector<int> &runsA = {}, const std::vector<int> &runsB = {});

// runs runs of equal length over count values, for results that did not record their runs'
// lengths; empty (one run) where they do not divide evenly.
std::vector<int> EqualRuns(std::size_t count, int runs);

// a against b from a few independent pairs, such as processes run alternately (a[i] next to
// b[i]; the shorter list sets the count): the geometric mean of a[i] / b[i], its interval from
// Student's t on the logarithms. A bootstrap over so few pairs would give an interval far too
// narrow; t accounts for how little a handful of pairs says about their spread. No interval for
// fewer than two pairs.
RatioInterval PairedLogRatio(const std::vector<double> &a, const std::vector<double> &b);

// The two-sided 95 % quantile of Student's t with the given degrees of freedom (at least 1).
double StudentT95(int degreesOfFreedom);

enum class Verdict { Same, Slower, Faster };

// Changes smaller than this fraction are not called, however narrow their interval.
constexpr double kNoiseFloor = 0.01;

// A ratio (this / other) counts as a change only when its interval excludes 1 and it differs from
// 1 by more than kNoiseFloor; above 1 this side is slower.
Verdict Judge(const RatioInterval &interval);

const char *VerdictName(Verdict verdict); // "same", "slower", "faster"
