// korvale-bench --startup N: the real viewer from process start to its first presented frame, N
// rounds in turn with the floor program (SDL, a window, a context and one cleared frame) on a
// private Xvfb, once with the shader cache as the user has it and once with an empty one; reports
// the viewer's own part (viewer minus the floor of the same round) with a 95 % interval, as a
// table and as JSON.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct StartupBenchRequest {
  int runs;               // Rounds; each starts the viewer and the floor once per cache.
  std::string jsonPath;   // Empty: no JSON.
  std::string viewerPath; // The viewer with its start-up observer (korvale_startup_viewer).
  std::string floorPath;  // startup_floor.
  std::FILE *out;         // The table.
  std::FILE *err;         // Progress and messages.
};

// The two programs in the build tree of the running program (empty paths for an installed one,
// which has none), 10 rounds, no JSON, stdout and stderr.
StartupBenchRequest DefaultStartupBenchRequest();

// Status 0 when every run reached its first frame and the files were written; 2 for bad input
// (rounds < 1 or > kMaxStartupRounds, a path that cannot be written, a program that is not
// there, no data/ in the working directory), refused before anything is started; 1 for a failure
// on the way (no Xvfb, a run that ends or hangs before its first frame).
int RunStartupBench(const StartupBenchRequest &request);
constexpr int kMaxStartupRounds = 1000;

// The median of the samples with a 95 % percentile-bootstrap interval over them: the samples are
// the rounds, each one difference of two runs that took turns, so no independence of single runs
// is assumed. Fixed seed: the same samples give the same interval. NaN for no samples.
struct StartupInterval {
  double median;
  double low;
  double high;
};
constexpr std::uint64_t kStartupBootstrapSeed = 0x6b6f7276616c65; // "korvale"
constexpr int kStartupBootstrapResamples = 10000;
StartupInterval MedianInterval(const std::vector<double> &samples, std::uint64_t seed = kStartupBootstrapSeed,
                               int resamples = kStartupBootstrapResamples);
