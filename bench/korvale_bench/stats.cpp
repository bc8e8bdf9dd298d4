#include "stats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

double Quantile(const std::vector<double> &sorted, double q) {
  if (sorted.empty())
    return 0.0;
  const double position = std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(std::floor(position));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double fraction = position - static_cast<double>(below);
  return sorted[below] + (sorted[above] - sorted[below]) * fraction;
}

double Median(std::vector<double> samples) {
  if (samples.empty())
    return std::numeric_limits<double>::quiet_NaN();
  std::sort(samples.begin(), samples.end());
  return Quantile(samples, 0.5);
}

Summary Summarize(std::vector<double> samples) {
  Summary summary;
  if (samples.empty())
    return summary;
  std::sort(samples.begin(), samples.end());
  summary.count = static_cast<int>(samples.size());
  double sum = 0.0;
  for (double value : samples)
    sum += value;
  summary.mean = sum / summary.count;
  double squares = 0.0;
  for (double value : samples)
    squares += (value - summary.mean) * (value - summary.mean);
  summary.stddev = summary.count > 1 ? std::sqrt(squares / (summary.count - 1)) : 0.0;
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
  std::vector<double> sorted = runMedians;
  std::sort(sorted.begin(), sorted.end());
  const double middle = Quantile(sorted, 0.5);
  return middle > 0.0 ? 100.0 * (*high - *low) / middle : 0.0;
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool Usable(double value) { return std::isfinite(value) && value > 0.0; }

// The values split into consecutive groups of the given lengths, each without the unusable values;
// one group where the lengths do not add up to the values. Empty groups are left out.
std::vector<std::vector<double>> Groups(const std::vector<double> &values, const std::vector<int> &lengths) {
  std::size_t sum = 0;
  for (int length : lengths)
    sum += static_cast<std::size_t>(std::max(0, length));
  const std::vector<int> whole{static_cast<int>(values.size())};
  const std::vector<int> &split = sum == values.size() && !lengths.empty() ? lengths : whole;
  std::vector<std::vector<double>> groups;
  std::size_t begin = 0;
  for (int length : split) {
    const std::size_t end = begin + static_cast<std::size_t>(std::max(0, length));
    std::vector<double> group;
    for (std::size_t i = begin; i < end; ++i)
      if (Usable(values[i]))
        group.push_back(values[i]);
    if (!group.empty())
      groups.push_back(std::move(group));
    begin = end;
  }
  return groups;
}

std::size_t Total(const std::vector<std::vector<double>> &groups) {
  std::size_t total = 0;
  for (const std::vector<double> &group : groups)
    total += group.size();
  return total;
}

// The median of values, which it reorders.
double MedianOf(std::vector<double> &values) {
  std::sort(values.begin(), values.end());
  return Quantile(values, 0.5);
}

double MedianOfAll(const std::vector<std::vector<double>> &groups) {
  std::vector<double> all;
  for (const std::vector<double> &group : groups)
    all.insert(all.end(), group.begin(), group.end());
  return MedianOf(all);
}

// A fixed-seed generator: the same samples give the same interval in every run and on every
// machine (mt19937_64's output is fixed by the standard; the distributions' are not).
class Resampler {
public:
  // The median of one bootstrap sample: as many groups as there are, drawn with replacement, and
  // within each drawn group as many values as it holds, drawn with replacement.
  double Median(const std::vector<std::vector<double>> &groups) {
    work_.clear();
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const std::vector<double> &group = groups[Next(groups.size())];
      for (std::size_t i = 0; i < group.size(); ++i)
        work_.push_back(group[Next(group.size())]);
    }
    return MedianOf(work_);
  }

private:
  std::size_t Next(std::size_t count) { return static_cast<std::size_t>(generator_() % count); }

  std::mt19937_64 generator_{0x6b6f7276616c65ULL};
  std::vector<double> work_;
};

// The central 95 % of the bootstrap's estimates around the point estimate.
RatioInterval Around(double ratio, std::vector<double> &estimates) {
  std::sort(estimates.begin(), estimates.end());
  RatioInterval interval;
  interval.ratio = ratio;
  interval.low = std::min(ratio, Quantile(estimates, 0.025));
  interval.high = std::max(ratio, Quantile(estimates, 0.975));
  return interval;
}

RatioInterval Unknown() { return {kNaN, kNaN, kNaN}; }

} // namespace

RatioInterval PairedRatio(const std::vector<double> &a, const std::vector<double> &b,
                          const std::vector<int> &runBlocks) {
  std::vector<double> ratios(std::min(a.size(), b.size()));
  for (std::size_t i = 0; i < ratios.size(); ++i)
    ratios[i] = Usable(a[i]) && Usable(b[i]) ? a[i] / b[i] : kNaN; // Kept in place for the runs' split.
  const std::vector<std::vector<double>> groups = Groups(ratios, runBlocks);
  const std::size_t count = Total(groups);
  if (count == 0)
    return Unknown();
  const double ratio = MedianOfAll(groups);
  if (count < 2)
    return {ratio, kNaN, kNaN};
  Resampler resampler;
  std::vector<double> estimates;
  estimates.reserve(kBootstrapResamples);
  for (int resample = 0; resample < kBootstrapResamples; ++resample)
    estimates.push_back(resampler.Median(groups));
  return Around(ratio, estimates);
}

RatioInterval UnpairedRatio(const std::vector<double> &a, const std::vector<double> &b,
                            const std::vector<int> &runsA, const std::vector<int> &runsB) {
  const std::vector<std::vector<double>> left = Groups(a, runsA);
  const std::vector<std::vector<double>> right = Groups(b, runsB);
  if (left.empty() || right.empty())
    return Unknown();
  const double ratio = MedianOfAll(left) / MedianOfAll(right);
  if (Total(left) < 2 && Total(right) < 2)
    return {ratio, kNaN, kNaN};
  Resampler resampler;
  std::vector<double> estimates;
  estimates.reserve(kBootstrapResamples);
  for (int resample = 0; resample < kBootstrapResamples; ++resample) {
    const double numerator = resampler.Median(left);
    estimates.push_back(numerator / resampler.Median(right));
  }
  return Around(ratio, estimates);
}

std::vector<int> EqualRuns(std::size_t count, int runs) {
  if (runs < 2 || count % static_cast<std::size_t>(runs) != 0)
    return {};
  return std::vector<int>(static_cast<std::size_t>(runs),
                          static_cast<int>(count / static_cast<std::size_t>(runs)));
}

double StudentT95(int degreesOfFreedom) {
  static const double table[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
                                 2.201,  2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086,
                                 2.080,  2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
  const int df = std::max(1, degreesOfFreedom);
  if (df <= 30)
    return table[df - 1];
  return 1.96 + 2.5 / df; // Within 0.002 of the exact quantile from 30 degrees of freedom on.
}

RatioInterval PairedLogRatio(const std::vector<double> &a, const std::vector<double> &b) {
  std::vector<double> logs;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (Usable(a[i]) && Usable(b[i]))
      logs.push_back(std::log(a[i] / b[i]));
  if (logs.empty())
    return Unknown();
  const Summary summary = Summarize(logs);
  const double ratio = std::exp(summary.mean);
  if (logs.size() < 2)
    return {ratio, kNaN, kNaN};
  const double half = StudentT95(summary.count - 1) * summary.stddev / std::sqrt(double(summary.count));
  return {ratio, std::exp(summary.mean - half), std::exp(summary.mean + half)};
}

Verdict Judge(const RatioInterval &interval) {
  if (!std::isfinite(interval.ratio) || !std::isfinite(interval.low) || !std::isfinite(interval.high))
    return Verdict::Same;
  if (interval.low > 1.0 && interval.ratio - 1.0 > kNoiseFloor)
    return Verdict::Slower;
  if (interval.high < 1.0 && 1.0 - interval.ratio > kNoiseFloor)
    return Verdict::Faster;
  return Verdict::Same;
}

const char *VerdictName(Verdict verdict) {
  switch (verdict) {
  case Verdict::Slower:
    return "slower";
  case Verdict::Faster:
    return "faster";
  case Verdict::Same:
    break;
  }
  return "same";
}
