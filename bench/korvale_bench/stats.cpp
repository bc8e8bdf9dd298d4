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

std::vector<double> UsableOnly(const std::vector<double> &values) {
  std::vector<double> kept;
  for (double value : values)
    if (Usable(value))
      kept.push_back(value);
  return kept;
}

// The median of values, which it reorders.
double MedianOf(std::vector<double> &values) {
  std::sort(values.begin(), values.end());
  return Quantile(values, 0.5);
}

// A fixed-seed generator: the same samples give the same interval in every run and on every
// machine (mt19937_64's output is fixed by the standard; the distributions' are not).
class Resampler {
public:
  // An index below count.
  std::size_t Next(std::size_t count) { return static_cast<std::size_t>(generator_() % count); }

  void Draw(const std::vector<double> &from, std::vector<double> &into) {
    into.resize(from.size());
    for (double &value : into)
      value = from[Next(from.size())];
  }

private:
  std::mt19937_64 generator_{0x6b6f7276616c65ULL};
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

RatioInterval PairedRatio(const std::vector<double> &a, const std::vector<double> &b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (Usable(a[i]) && Usable(b[i]))
      ratios.push_back(a[i] / b[i]);
  if (ratios.empty())
    return Unknown();
  std::vector<double> work = ratios;
  const double ratio = MedianOf(work);
  if (ratios.size() < 2)
    return {ratio, kNaN, kNaN};
  Resampler resampler;
  std::vector<double> estimates;
  estimates.reserve(kBootstrapResamples);
  for (int resample = 0; resample < kBootstrapResamples; ++resample) {
    resampler.Draw(ratios, work);
    estimates.push_back(MedianOf(work));
  }
  return Around(ratio, estimates);
}

RatioInterval UnpairedRatio(const std::vector<double> &a, const std::vector<double> &b) {
  const std::vector<double> left = UsableOnly(a);
  const std::vector<double> right = UsableOnly(b);
  if (left.empty() || right.empty())
    return Unknown();
  std::vector<double> workLeft = left;
  std::vector<double> workRight = right;
  const double ratio = MedianOf(workLeft) / MedianOf(workRight);
  if (left.size() < 2 && right.size() < 2)
    return {ratio, kNaN, kNaN};
  Resampler resampler;
  std::vector<double> estimates;
  estimates.reserve(kBootstrapResamples);
  for (int resample = 0; resample < kBootstrapResamples; ++resample) {
    resampler.Draw(left, workLeft);
    resampler.Draw(right, workRight);
    estimates.push_back(MedianOf(workLeft) / MedianOf(workRight));
  }
  return Around(ratio, estimates);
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
