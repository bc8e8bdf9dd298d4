// The cost of one span refresh, the wedge then the trim, as the viewer runs it when the camera moved.
//
// First, for each named pose, the refresh against the reference operations (the ones first written,
// test by test, kept in tests/visibility) timed interleaved: in each round both run a batch of
// refreshes, in alternating order, so that the machine's load falls on both alike. The table gives
// the median nanoseconds per refresh of each, the spread of the rounds (10th to 90th percentile)
// and the median of the rounds' ratios; `--json FILE` writes the same figures. Then the google
// benchmark cases run as usual (their own flags apply).
#include "platform/process_heap.h"
#include "visibility/row_spans.h"

#include "reference_row_spans.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>

namespace {

struct Pose {
  Vector3 position;
  Vector3 direction;
  bool sHeld;
  bool shiftHeld;
};

struct NamedPose {
  const char *name;
  Pose pose;
};

// The main camera's poses: the start pose (also the main camera while the top view is shown), each
// axis, and views down from 10 units up. Only a tilted view gives a near circle.
const NamedPose kPoses[] = {
    {"start (-z; also the top view's main camera)", {{0, 0.8f, 0}, {0, 0, -1}, false, false}},
    {"+x", {{0, 0.8f, 0}, {1, 0, 0}, false, false}},
    {"-x", {{0, 0.8f, 0}, {-1, 0, 0}, false, false}},
    {"+z", {{0, 0.8f, 0}, {0, 0, 1}, false, false}},
    {"45 degrees down", {{0, 10, 0}, {0, -0.70710677f, -0.70710677f}, false, false}},
    {"70 degrees down", {{0, 10, 0}, {0, -0.9396926f, -0.34202015f}, false, false}},
    {"85 degrees down", {{0, 10, 0}, {0, -0.9961947f, -0.08715574f}, false, false}},
};

// Eyes over the square at walking and flying heights, turned all round, level to looking down,
// with each key combination.
std::vector<Pose> SpreadOfPoses() {
  std::vector<Pose> poses;
  for (int i = 0; i < 256; ++i) {
    const double heading = i * 2.399963229728653; // The golden angle spreads the headings evenly.
    const double elevation = -1.5 * (i % 7) / 6.0;
    const float x = float(-45 + (i * 37) % 90);
    const float z = float(-45 + (i * 53) % 90);
    const float height = (i % 3 == 0) ? 10.0f : 0.8f;
    poses.push_back({{x, height, z},
                     {float(std::cos(elevation) * std::cos(heading)), float(std::sin(elevation)),
                      float(std::cos(elevation) * std::sin(heading))},
                     (i & 8) != 0,
                     (i & 16) != 0});
  }
  return poses;
}

struct Arrays {
  int first[256];
  int end[256];
  int visible[256];
  RowSpanArrays Spans() { return {first, end, visible}; }
};

void Refresh(Arrays &arrays, const Pose &pose) {
  ComputeRowSpans(arrays.Spans(), pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
  TrimRowSpans(arrays.Spans(), 40.0f, pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
}

void ReferenceRefresh(Arrays &arrays, const Pose &pose) {
  ReferenceComputeRowSpans(arrays.Spans(), pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
  ReferenceTrimRowSpans(arrays.Spans(), 40.0f, pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
}

// The thread's own CPU time in nanoseconds: on a loaded machine the time the thread spends
// waiting for a core would otherwise land on whichever batch it hits.
double ThreadNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Nanoseconds per refresh over a batch.
template <typename Run> double Batch(Run run, Arrays &arrays, const Pose &pose, int count) {
  const double start = ThreadNanoseconds();
  for (int i = 0; i < count; ++i) {
    run(arrays, pose);
    benchmark::DoNotOptimize(arrays);
    benchmark::ClobberMemory();
  }
  return (ThreadNanoseconds() - start) / count;
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const double position = fraction * double(values.size() - 1);
  const std::size_t low = std::size_t(position);
  const std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (position - double(low));
}

void CompareInterleaved(const char *jsonPath) {
  constexpr int kRounds = 41;
  constexpr int kBatch = 2000;
  std::FILE *json = jsonPath ? std::fopen(jsonPath, "w") : nullptr;
  if (json)
    std::fprintf(json, "{\"rounds\": %d, \"batch\": %d, \"poses\": [", kRounds, kBatch);
  std::printf("span refresh, ns per refresh, %d interleaved rounds of %d refreshes each\n", kRounds, kBatch);
  std::printf("%-46s %10s %19s %10s %19s %8s\n", "pose", "reference", "p10-p90", "fast", "p10-p90", "ratio");
  Arrays arrays;
  bool firstPose = true;
  for (const NamedPose &named : kPoses) {
    std::vector<double> reference, fast, ratios;
    for (int round = 0; round < kRounds; ++round) {
      double a, b;
      if (round % 2 == 0) {
        a = Batch(ReferenceRefresh, arrays, named.pose, kBatch);
        b = Batch(Refresh, arrays, named.pose, kBatch);
      } else {
        b = Batch(Refresh, arrays, named.pose, kBatch);
        a = Batch(ReferenceRefresh, arrays, named.pose, kBatch);
      }
      reference.push_back(a);
      fast.push_back(b);
      ratios.push_back(b / a);
    }
    const double ratio = Percentile(ratios, 0.5);
    std::printf("%-46s %10.0f %9.0f-%-9.0f %10.0f %9.0f-%-9.0f %8.3f\n", named.name,
                Percentile(reference, 0.5), Percentile(reference, 0.1), Percentile(reference, 0.9),
                Percentile(fast, 0.5), Percentile(fast, 0.1), Percentile(fast, 0.9), ratio);
    if (json) {
      std::fprintf(json,
                   "%s\n  {\"pose\": \"%s\", \"reference_median_ns\": %.1f, \"reference_p10_ns\": %.1f, "
                   "\"reference_p90_ns\": %.1f, \"median_ns\": %.1f, \"p10_ns\": %.1f, \"p90_ns\": %.1f, "
                   "\"ratio_median\": %.4f, \"ratio_p10\": %.4f, \"ratio_p90\": %.4f}",
                   firstPose ? "" : ",", named.name, Percentile(reference, 0.5), Percentile(reference, 0.1),
                   Percentile(reference, 0.9), Percentile(fast, 0.5), Percentile(fast, 0.1),
                   Percentile(fast, 0.9), ratio, Percentile(ratios, 0.1), Percentile(ratios, 0.9));
    }
    firstPose = false;
  }
  if (json) {
    std::fprintf(json, "\n]}\n");
    std::fclose(json);
  }
  std::fflush(stdout);
}

void RefreshSpans(benchmark::State &state, const std::vector<Pose> &poses) {
  Arrays arrays;
  std::size_t next = 0;
  for (auto _ : state) {
    Refresh(arrays, poses[next]);
    next = (next + 1) % poses.size();
    benchmark::DoNotOptimize(arrays);
    benchmark::ClobberMemory();
  }
}

void BM_SpanRefreshSpread(benchmark::State &state) { RefreshSpans(state, SpreadOfPoses()); }
BENCHMARK(BM_SpanRefreshSpread)->Repetitions(9)->ReportAggregatesOnly(true);

// The start pose: eye on the ground at the middle of the square, looking along -z.
void BM_SpanRefreshStartPose(benchmark::State &state) { RefreshSpans(state, {kPoses[0].pose}); }
BENCHMARK(BM_SpanRefreshStartPose)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
  // The heap policy the viewer runs with, so that the figures are the viewer's.
  KeepHeapResident();
  const char *jsonPath = nullptr;
  std::vector<char *> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0 && i + 1 < argc)
      jsonPath = argv[++i];
    else
      rest.push_back(argv[i]);
  }
  CompareInterleaved(jsonPath);
  int restCount = int(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
