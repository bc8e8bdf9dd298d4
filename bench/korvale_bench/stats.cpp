#include "stats.h"

#include <algorithm>
#include <cmath>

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

double MedianUncertainty(const std::vector<double> &runMedians, const std::vector<double> &allSamples) {
  std::vector<double> sorted = allSamples;
  std::sort(sorted.begin(), sorted.end());
  const double median = Quantile(sorted, 0.5);
  if (sorted.empty() || median <= 0.0)
    return 0.0;
  std::vector<double> deviations;
  deviations.reserve(sorted.size());
  for (double value : sorted)
    deviations.push_back(std::fabs(value - median));
  std::sort(deviations.begin(), deviations.end());
  const double sigma = 1.4826 * Quantile(deviations, 0.5);
  double relative = 1.2533 * sigma / std::sqrt(static_cast<double>(sorted.size())) / median;

  if (runMedians.size() >= 2) {
    const Summary runs = Summarize(runMedians);
    if (runs.mean > 0.0)
      relative = std::max(relative, runs.stddev / std::sqrt(static_cast<double>(runs.count)) / runs.mean);
  }
  return relative;
}

Comparison Compare(double oldMedian, double oldRelativeUncertainty, double newMedian,
                   double newRelativeUncertainty) {
  Comparison comparison;
  if (!(oldMedian > 0.0) || !(newMedian > 0.0))
    return comparison;
  comparison.ratio = newMedian / oldMedian;
  comparison.uncertainty = comparison.ratio * std::hypot(oldRelativeUncertainty, newRelativeUncertainty);
  const double change = comparison.ratio - 1.0;
  if (std::fabs(change) > 2.0 * comparison.uncertainty && std::fabs(change) > kNoiseFloor)
    comparison.verdict = change > 0.0 ? 1 : -1;
  return comparison;
}
