// The cost of one span refresh, the wedge then the trim, as the viewer runs it when the camera moved.
#include "platform/process_heap.h"
#include "visibility/row_spans.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

struct Pose {
  Vector3 position;
  Vector3 direction;
  bool sHeld;
  bool shiftHeld;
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

void RefreshSpans(benchmark::State &state, const std::vector<Pose> &poses) {
  int first[256];
  int end[256];
  int visible[256];
  const RowSpanArrays spans{first, end, visible};
  std::size_t next = 0;
  for (auto _ : state) {
    const Pose &pose = poses[next];
    next = (next + 1) % poses.size();
    ComputeRowSpans(spans, pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
    TrimRowSpans(spans, 40.0f, pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(end);
    benchmark::DoNotOptimize(visible);
    benchmark::ClobberMemory();
  }
}

void BM_SpanRefreshSpread(benchmark::State &state) { RefreshSpans(state, SpreadOfPoses()); }
BENCHMARK(BM_SpanRefreshSpread)->Repetitions(9)->ReportAggregatesOnly(true);

// The start pose: eye on the ground at the middle of the square, looking along -z.
void BM_SpanRefreshStartPose(benchmark::State &state) {
  RefreshSpans(state, {{{0, 0.8f, 0}, {0, 0, -1}, false, false}});
}
BENCHMARK(BM_SpanRefreshStartPose)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
  // The heap policy the viewer runs with, so that the figures are the viewer's.
  KeepHeapResident();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
