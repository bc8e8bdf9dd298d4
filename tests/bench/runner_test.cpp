// The bench's runner on the viewer's real scene and frame composition, in a headless context: what
// the interleaved schedule made every method draw, frame by frame. No time is judged.
#include "runner.h"

#include "options.h"

#include "camera/camera.h"
#include "core/program_state.h"
#include "scene/frame.h"
#include "scene_start.h"
#include "terrain/terrain.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kWholeMesh = 131072;

// --method takes what --list shows, from the one table: a method added to the viewer's table is
// accepted on the command line without a second list to keep in step.
TEST(BenchMethodNames, TheCommandLineTakesEveryListedMethodAndNothingElse) {
  for (const BenchMethod &method : AllMethods()) {
    SCOPED_TRACE(method.name);
    const std::string option = "--method=" + method.name;
    const char *argv[] = {"korvale-bench", option.c_str()};
    BenchOptions options;
    std::string error;
    ASSERT_EQ(ParseOptions(2, argv, options, error), ParseOutcome::Run) << error;
    EXPECT_EQ(UnknownNames(options), "");
  }
  BenchOptions options;
  options.methods = {"2", "5", "vbo-half"};
  options.scenarios = {"start", "nowhere"};
  EXPECT_EQ(UnknownNames(options),
            "unknown scenario 'nowhere'; unknown method '5'; unknown method 'vbo-half'");
}

class BenchRunnerTest : public fixtures::SceneStartTest {
protected:
  // Hills of every ground class, so that the flight's height and spans change along the lap.
  BenchRunnerTest()
      : SceneStartTest(
            {160, 120, [](int i, int j) { return static_cast<unsigned char>((i * 3 + j * 5) % 256); }}) {}

  // Runs the schedule with frames that are drawn for real but not timed.
  std::vector<FrameRecord> Record(const BenchOptions &options, std::vector<CaseResult> &results) {
    Bench bench(options, [] {
      ComposeFrame();
      glFinish();
      return FrameTimes{1.0, 0.0, 0.0};
    });
    EXPECT_TRUE(bench.HasVbo());
    std::vector<FrameRecord> record;
    results = bench.Run(&record);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return record;
  }
};

BenchOptions SmallRun(std::vector<std::string> scenarios) {
  BenchOptions options;
  options.frames = 12; // Three rounds of four.
  options.blockFrames = 4;
  options.warmup = 1;
  options.runs = 2;
  options.scenarios = std::move(scenarios);
  return options;
}

bool Culled(const std::string &method) {
  return method == "2" || method == "3" || method == "4" || method == "arrays" || method == "vbo";
}

// Each method of the flight flies the same poses in the same rounds, the whole lap in every run, and
// the culled ones draw the same triangles in each of those frames; the references without culling
// draw the whole mesh, the floor nothing.
TEST_F(BenchRunnerTest, EveryMethodFliesTheSameLapAndTheCulledOnesDrawTheSameTriangles) {
  std::vector<CaseResult> results;
  const std::vector<FrameRecord> record = Record(SmallRun({"flight"}), results);
  std::map<std::string, std::vector<std::tuple<int, float, float, float, float, float, float>>> poses;
  std::map<std::string, std::vector<long>> triangles;
  for (const FrameRecord &frame : record) {
    const Pose &p = frame.pose;
    poses[frame.method].emplace_back(frame.round, p.position.x, p.position.y, p.position.z, p.direction.x,
                                     p.direction.y, p.direction.z);
    triangles[frame.method].push_back(frame.triangles);
  }
  ASSERT_EQ(poses.size(), 8u); // The viewer's four, three references and the floor.
  const auto &first = poses.begin()->second;
  ASSERT_EQ(first.size(), 2u * 12u);
  // One run's frames are the whole lap: twelve different poses, then the same twelve again.
  std::set<std::tuple<float, float, float>> places;
  for (std::size_t f = 0; f < 12; ++f)
    places.emplace(std::get<1>(first[f]), std::get<2>(first[f]), std::get<3>(first[f]));
  EXPECT_EQ(places.size(), 12u);
  for (std::size_t f = 0; f < 12; ++f)
    EXPECT_EQ(first[f], first[f + 12]);
  for (const auto &[method, sequence] : poses)
    EXPECT_EQ(sequence, first) << "method " << method << " flew other poses";

  const std::vector<long> &culled = triangles.at("vbo");
  EXPECT_GT(std::set<long>(culled.begin(), culled.end()).size(), 1u) << "the spans did not follow the lap";
  for (const auto &[method, counts] : triangles) {
    if (Culled(method))
      EXPECT_EQ(counts, culled) << "method " << method;
    else
      EXPECT_EQ(counts, std::vector<long>(counts.size(), method == "0" ? 0 : kWholeMesh))
          << "method " << method;
  }
  for (const CaseResult &result : results) {
    EXPECT_EQ(result.blockMs.size(), 2u * 3u) << result.method; // Three timed rounds in each of two runs.
    // The spans are refreshed in every frame of the flight, and the count is of both runs.
    EXPECT_EQ(result.spanRefreshes, Culled(result.method) ? 24 : 0) << result.method;
  }
}

// A still scenario keeps its spans for every method: no refresh in any timed frame, and all culled
// methods draw the spans of the pose.
TEST_F(BenchRunnerTest, StillScenariosRefreshNothingAndDrawTheSameSpansInEveryMethod) {
  std::vector<CaseResult> results;
  const std::vector<FrameRecord> record = Record(SmallRun({"start", "start-full"}), results);
  std::map<std::string, std::set<long>> triangles;
  for (const FrameRecord &frame : record)
    if (Culled(frame.method))
      triangles[frame.scenario].insert(frame.triangles);
  ASSERT_EQ(triangles["start"].size(), 1u);
  EXPECT_GT(*triangles["start"].begin(), 0);
  EXPECT_LT(*triangles["start"].begin(), kWholeMesh);
  EXPECT_EQ(triangles["start-full"], std::set<long>{kWholeMesh});
  for (const CaseResult &result : results)
    EXPECT_EQ(result.spanRefreshes, 0) << result.scenario << " " << result.method;
}

} // namespace
