// Statistics of frame times and the comparison of two results: portable, no display needed.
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

// The q-quantile (0..1) of ascending samples; 0 for none.
double Quantile(const std::vector<double> &sorted, double q);

Summary Summarize(std::vector<double> samples);

// (largest - smallest) / median of the per-run medians, in percent: how far apart repeated runs of
// one case landed. 0 for fewer than two runs.
double MedianSpreadPercent(const std::vector<double> &runMedians);

// Relative standard uncertainty of a case's median. The standard error over the runs' medians where
// there are at least two runs, never below the median's own standard error from the pooled frames
// (1.2533 x sigma / sqrt(n), sigma estimated robustly as 1.4826 x the median absolute deviation).
double MedianUncertainty(const std::vector<double> &runMedians, const std::vector<double> &allSamples);

// new / old with its relative uncertainty combined from both, and a verdict: the change counts only
// when the interval ratio +- 2 x uncertainty excludes 1 and the change exceeds kNoiseFloor.
struct Comparison {
  double ratio = 1.0;
  double uncertainty = 0.0; // Absolute, on the ratio.
  int verdict = 0;          // -1 faster, 0 within the noise, +1 slower.
};
constexpr double kNoiseFloor = 0.01;

Comparison Compare(double oldMedian, double oldRelativeUncertainty, double newMedian,
                   double newRelativeUncertainty);
