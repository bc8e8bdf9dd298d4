/*
 * Turns measured times and ratios into summaries, 95 % intervals and verdicts. Block values are
 * first reduced to one trimmed mean per run, and the interval functions then work on logarithms of
 * ratios, so an interval reaches as far by factor below its value as above and comes back through
 * exp. Such an interval may be widened for clock resolution or for several verdicts at once before
 * Judge reads it. NaN bounds stand for "no interval" throughout: widening leaves them as they are
 * and Judge answers inconclusive. Functions that sort take their vector by value, so the caller's
 * order survives, and no state is kept between calls.
 */
#include "stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

// The log of a ratio needs both times finite and above zero.
bool Usable(double value) { return std::isfinite(value) && value > 0.0; }

// Mean and sample standard deviation of the values.
void MeanAndSd(const std::vector<double> &values, double &mean, double &sd) {
  double sum = 0.0;
  for (double value : values)
    sum += value;
  // Divides by the count, so callers rule out an empty vector first.
  mean = sum / static_cast<double>(values.size());
  double squares = 0.0;
  for (double value : values)
    squares += (value - mean) * (value - mean);
  sd = values.size() > 1 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) : 0.0;
}

} // namespace

// The input must already be sorted. With 5 samples and q = 0.95 the position is 3.8, so the result
// lies 80 % of the way from sorted[3] to sorted[4].
double Quantile(const std::vector<double> &sorted, double q) {
  if (sorted.empty())
    return 0.0;
  const double position = std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(std::floor(position));
  // At q = 1 the lower rank is already the last element; without the limit the next one would be
  // read past the end.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double fraction = position - static_cast<double>(below);
  return sorted[below] + (sorted[above] - sorted[below]) * fraction;
}

double Median(std::vector<double> samples) {
  if (samples.empty())
    return kNaN;
  std::sort(samples.begin(), samples.end());
  return Quantile(samples, 0.5);
}

Summary Summarize(std::vector<double> samples) {
  Summary summary;
  if (samples.empty())
    return summary;
  // Sorting comes first: Quantile, front and back all rely on ascending order.
  std::sort(samples.begin(), samples.end());
  summary.count = static_cast<int>(samples.size());
  MeanAndSd(samples, summary.mean, summary.stddev);
  summary.median = Quantile(samples, 0.5);
  summary.p5 = Quantile(samples, 0.05);
  summary.p95 = Quantile(samples, 0.95);
  summary.p99 = Quantile(samples, 0.99);
  summary.min = samples.front();
  summary.max = samples.back();
  return summary;
}

double MedianSpreadPercent(const std::vector<double> &runMedians) {
  if (runMedians.size() < 2)
    return 0.0;
  const auto [low, high] = std::minmax_element(runMedians.begin(), runMedians.end());
  const double middle = Median(runMedians);
  // Medians of 10, 11 and 12 ms give 100 * 2 / 11, about 18.2 %. The test avoids dividing by a
  // zero median.
  return middle > 0.0 ? 100.0 * (*high - *low) / middle : 0.0;
}

double TrimmedMean(std::vector<double> values) {
  if (values.empty())
    return kNaN;
  std::sort(values.begin(), values.end());
  // Rounded down, so fewer than 5 values lose none; 5 lose one at each end and the middle three
  // are averaged. The share stays below one half, so at least one value is left to divide by.
  const std::size_t cut =
      static_cast<std::size_t>(std::floor(static_cast<double>(values.size()) * kTrimmedShare));
  double sum = 0.0;
  for (std::size_t i = cut; i < values.size() - cut; ++i)
    sum += values[i];
  return sum / static_cast<double>(values.size() - 2 * cut);
}

Interval NoInterval() { return {kNaN, kNaN, kNaN, 0}; }

std::vector<double> RunValues(const std::vector<double> &values, const std::vector<int> &runBlocks,
                              const std::vector<bool> &keep, int least) {
  std::size_t sum = 0;
  for (int length : runBlocks)
    sum += static_cast<std::size_t>(std::max(0, length));
  // Fallback when the lengths do not add up to the number of values: everything counts as one run,
  // which also keeps the indexes below within the vector.
  const std::vector<int> whole{static_cast<int>(values.size())};
  const std::vector<int> &split = sum == values.size() && !runBlocks.empty() ? runBlocks : whole;
  std::vector<double> runs;
  std::size_t begin = 0;
  for (int length : split) {
    const std::size_t end = begin + static_cast<std::size_t>(std::max(0, length));
    std::vector<double> run;
    // A keep list of a different length than the values is ignored, so an empty one keeps
    // everything.
    for (std::size_t i = begin; i < end; ++i)
      if (std::isfinite(values[i]) && (keep.size() != values.size() || keep[i]))
        run.push_back(values[i]);
    // The minimum is raised to 1, so a run with nothing left is dropped instead of adding a NaN.
    if (static_cast<int>(run.size()) >= std::max(1, least))
      runs.push_back(TrimmedMean(std::move(run)));
    begin = end;
  }
  return runs;
}

double StudentT95(int degreesOfFreedom) {
  static const double table[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
                                 2.201,  2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086,
                                 2.080,  2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
  // Raised to 1 so that the table index below cannot go negative.
  const int df = std::max(1, degreesOfFreedom);
  if (df <= 30)
    return table[df - 1];
  return 1.96 + 2.5 / df; // Within 0.002 of the exact quantile from 30 degrees of freedom on.
}

double StudentTQuantile(double alpha, int degreesOfFreedom) {
  const int df = std::max(1, degreesOfFreedom);
  // P(|T| < t) in closed form for whole degrees of freedom (the finite series in cos(theta) of
  // Student's distribution, theta = atan(t / sqrt(df))), then bisection on t.
  const auto inside = [df](double t) {
    const double theta = std::atan(t / std::sqrt(static_cast<double>(df)));
    const double c2 = std::cos(theta) * std::cos(theta);
    double term = 1.0, sum = 1.0;
    // Even and odd degrees of freedom have different series. For df = 2 the loop adds nothing and
    // the result is sin(theta); for df = 4 the sum is 1 + c2 / 2.
    if (df % 2 == 0) {
      for (int k = 2; k <= df - 2; k += 2) {
        term *= c2 * (k - 1) / k;
        sum += term;
      }
      return std::sin(theta) * sum;
    }
    if (df == 1)
      return 2.0 * theta / kPi;
    for (int k = 3; k <= df - 2; k += 2) {
      term *= c2 * (k - 1) / k;
      sum += term;
    }
    return 2.0 / kPi * (theta + std::sin(theta) * std::cos(theta) * sum);
  };
  const double wanted = 1.0 - std::clamp(alpha, 1e-12, 1.0 - 1e-12);
  double low = 0.0, high = 1.0;
  // Doubles the upper end until it encloses the quantile. For alpha 0.05 and df = 1 it stops at
  // 16, and bisection then closes in on 12.706.
  while (inside(high) < wanted && high < 1e12)
    high *= 2.0;
  for (int step = 0; step < 200 && high - low > 1e-10 * high; ++step) {
    const double middle = 0.5 * (low + high);
    (inside(middle) < wanted ? low : high) = middle;
  }
  return 0.5 * (low + high);
}

Interval LogMeanInterval(const std::vector<double> &logs) {
  std::vector<double> finite;
  for (double value : logs)
    if (std::isfinite(value))
      finite.push_back(value);
  if (finite.empty())
    return NoInterval();
  double mean = 0.0, sd = 0.0;
  MeanAndSd(finite, mean, sd);
  const int count = static_cast<int>(finite.size());
  // One sample has no spread to estimate, so the value is given without bounds.
  if (count < 2)
    return {std::exp(mean), kNaN, kNaN, count};
  // Logs 0.0 and 0.2 have mean 0.1 and a standard error of 0.1, so half is 12.706 * 0.1 = 1.27 and
  // the interval runs from 0.31 to 3.94 around 1.105.
  const double half = StudentT95(count - 1) * sd / std::sqrt(static_cast<double>(count));
  return {std::exp(mean), std::exp(mean - half), std::exp(mean + half), count};
}

Interval WelchLogInterval(const std::vector<double> &a, const std::vector<double> &b, double setSpread) {
  if (a.empty() || b.empty())
    return NoInterval();
  double meanA = 0.0, sdA = 0.0, meanB = 0.0, sdB = 0.0;
  MeanAndSd(a, meanA, sdA);
  MeanAndSd(b, meanB, sdB);
  const double ratio = std::exp(meanA - meanB);
  const int count = static_cast<int>(std::min(a.size(), b.size()));
  if (a.size() < 2 || b.size() < 2)
    return {ratio, kNaN, kNaN, count};
  const double varA = sdA * sdA / static_cast<double>(a.size());
  const double varB = sdB * sdB / static_cast<double>(b.size());
  // The sets' own spread is known, not estimated: it adds no uncertainty to the degrees of freedom.
  const double known = 2.0 * setSpread * setSpread;
  const double se = std::sqrt(varA + varB + known);
  // Welch-Satterthwaite; with no spread on either side the smaller side's count stands in.
  double df = static_cast<double>(count - 1);
  // Two sides of 5 values with equal variance and no set spread give 8 degrees of freedom. The
  // test avoids 0 / 0 when neither side varies.
  if (varA + varB > 0.0)
    df = (varA + varB + known) * (varA + varB + known) /
         (varA * varA / static_cast<double>(a.size() - 1) + varB * varB / static_cast<double>(b.size() - 1));
  const double half = StudentT95(static_cast<int>(std::floor(std::max(1.0, df)))) * se;
  return {ratio, ratio * std::exp(-half), ratio * std::exp(half), count};
}

Interval PairedLogRatio(const std::vector<double> &a, const std::vector<double> &b) {
  std::vector<double> logs;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (Usable(a[i]) && Usable(b[i]))
      logs.push_back(std::log(a[i] / b[i]));
  return LogMeanInterval(logs);
}

Interval AtLeastAsWideAs(Interval interval, double resolution) {
  // Missing bounds stay missing: resolution alone does not make an interval out of a single
  // sample.
  if (!std::isfinite(interval.low) || !std::isfinite(resolution) || resolution <= 0.0)
    return interval;
  // Bounds only move outwards. A ratio of 1.0 with resolution 0.02 gets at least 0.980 to 1.02.
  interval.low = std::min(interval.low, interval.value / (1.0 + resolution));
  interval.high = std::max(interval.high, interval.value * (1.0 + resolution));
  return interval;
}

double RelativeHalfWidth(const Interval &interval) {
  if (!std::isfinite(interval.value) || !std::isfinite(interval.low) || !std::isfinite(interval.high) ||
      interval.value <= 0.0 || interval.low <= 0.0)
    return kNaN;
  // Both sides are compared as factors: 0.8 to 1.1 around 1.0 gives 0.25, from 1.0 / 0.8, not
  // 0.10.
  return std::max(interval.high / interval.value - 1.0, interval.value / interval.low - 1.0);
}

int SamplesNeeded(const Interval &interval, double target) {
  constexpr int kMost = 10000;
  const double half = RelativeHalfWidth(interval);
  if (!std::isfinite(half) || target <= 0.0)
    return std::max(interval.samples, kLeastSamples);
  if (half <= target)
    return interval.samples;
  // The spread of one sample's log value, as this interval shows it.
  const double spread =
      std::log1p(half) * std::sqrt(static_cast<double>(interval.samples)) / StudentT95(interval.samples - 1);
  const double wanted = std::log1p(target);
  for (int n = std::max(interval.samples, kLeastSamples); n < kMost; ++n)
    if (StudentT95(n - 1) * spread / std::sqrt(static_cast<double>(n)) <= wanted)
      return n;
  return kMost;
}

Interval Simultaneous(const Interval &interval, int cases) {
  if (cases <= 1 || !std::isfinite(interval.low) || !std::isfinite(interval.high) || interval.samples < 2 ||
      !(interval.value > 0.0) || !(interval.low > 0.0))
    return interval;
  const int df = interval.samples - 1;
  // Ratio of the stricter t to the 95 % one. Five samples and five cases use alpha 0.01, so 4.604
  // / 2.776 = 1.66.
  const double widen = StudentTQuantile(0.05 / cases, df) / StudentT95(df);
  Interval wide = interval;
  // The power multiplies the bound's log distance from the value by widen: an upper bound 1.10
  // times the value becomes about 1.17 times.
  wide.low = interval.value * std::pow(interval.low / interval.value, widen);
  wide.high = interval.value * std::pow(interval.high / interval.value, widen);
  return wide;
}

Judgement Judge(const Interval &interval) {
  if (!std::isfinite(interval.value) || !std::isfinite(interval.low) || !std::isfinite(interval.high))
    return {Verdict::Inconclusive, interval.samples < 2 ? "too few runs" : "no interval"};
  if (interval.samples < kLeastSamples)
    return {Verdict::Inconclusive, "too few runs"};
  // Both conditions must hold: a ratio of 1.005 with a low of 1.002 is under the noise floor and
  // goes on to the width test.
  if (interval.low > 1.0 && interval.value - 1.0 > kNoiseFloor)
    return {Verdict::Slower, ""};
  if (interval.high < 1.0 && 1.0 - interval.value > kNoiseFloor)
    return {Verdict::Faster, ""};
  const double half = RelativeHalfWidth(interval);
  // Written as a negation so that a NaN half width also ends as inconclusive rather than same.
  if (!(half <= kSameHalfWidth)) {
    char text[64];
    std::snprintf(text, sizeof text, "interval +-%.0f %%", half * 100.0);
    return {Verdict::Inconclusive, text};
  }
  return {Verdict::Same, ""};
}

const char *VerdictName(Verdict verdict) {
  switch (verdict) {
  case Verdict::Slower:
    return "slower";
  case Verdict::Faster:
    return "faster";
  case Verdict::Same:
    return "same";
  case Verdict::Inconclusive:
    break;
  }
  return "inconclusive";
}

std::string JudgementText(const Judgement &judgement) {
  std::string text = VerdictName(judgement.verdict);
  if (!judgement.reason.empty())
    text += " (" + judgement.reason + ")";
  return text;
}
